// A certificate as plain text for the window's certificate view.
#include "ctlsdetail.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int kIpv4Bytes = 4;
constexpr int kIpv6Bytes = 16;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

std::string Drain(BIO* bio) {
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

// RFC 2253 order and escaping, but UTF-8 left as it is: names in Korean stay readable.
std::string NameText(const X509_NAME* name) {
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    if (!out || name == nullptr) {
        return {};
    }
    X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    return Drain(out.get());
}

std::string TimeText(const ASN1_TIME* time) {
    std::tm parts{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) {
        return "?";
    }
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

std::string IpText(const ASN1_OCTET_STRING* ip) {
    char text[INET6_ADDRSTRLEN] = "";
    int length = ASN1_STRING_length(ip);
    const unsigned char* bytes = ASN1_STRING_get0_data(ip);
    int family = length == kIpv4Bytes ? AF_INET : length == kIpv6Bytes ? AF_INET6 : 0;
    if (family == 0 || ::inet_ntop(family, bytes, text, sizeof text) == nullptr) {
        return "?";
    }
    return text;
}

std::string AsciiText(const ASN1_IA5STRING* text) {
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                       static_cast<size_t>(ASN1_STRING_length(text)));
}

std::string AlternativeNames(X509* certificate) {
    auto* names = static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    if (names == nullptr) {
        return "(none)";
    }
    std::string text;
    for (int at = 0; at < sk_GENERAL_NAME_num(names); ++at) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, at);
        if (!text.empty()) {
            text += ", ";
        }
        switch (name->type) {
        case GEN_DNS:
            text += "DNS:" + AsciiText(name->d.dNSName);
            break;
        case GEN_IPADD:
            text += "IP:" + IpText(name->d.iPAddress);
            break;
        case GEN_EMAIL:
            text += "email:" + AsciiText(name->d.rfc822Name);
            break;
        case GEN_URI:
            text += "URI:" + AsciiText(name->d.uniformResourceIdentifier);
            break;
        case GEN_DIRNAME:
            text += "DirName:" + NameText(name->d.directoryName);
            break;
        default:
            text += "other";
            break;
        }
    }
    GENERAL_NAMES_free(names);
    return text;
}

std::string Fingerprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
        return "?";
    }
    std::string text;
    for (unsigned int at = 0; at < length; ++at) {
        char pair[4];
        std::snprintf(pair, sizeof pair, at == 0 ? "%02X" : ":%02X", digest[at]);
        text += pair;
    }
    return text;
}

std::string Pem(X509* certificate) {
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_X509(out.get(), certificate) != 1) {
        return {};
    }
    return Drain(out.get());
}

} // namespace

std::string TlsCertificateText(X509* certificate) {
    if (certificate == nullptr) {
        return {};
    }
    return "Subject: " + NameText(X509_get_subject_name(certificate)) +
           "\nIssuer: " + NameText(X509_get_issuer_name(certificate)) +
           "\nNot before: " + TimeText(X509_get0_notBefore(certificate)) +
           "\nNot after: " + TimeText(X509_get0_notAfter(certificate)) +
           "\nSubject alternative names: " + AlternativeNames(certificate) +
           "\nSHA-256 fingerprint: " + Fingerprint(certificate) + "\n" + Pem(certificate);
}
