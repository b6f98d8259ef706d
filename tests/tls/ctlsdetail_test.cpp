// The TLS toolkit's inner rules: which host texts are IP literals, and a certificate's text.
#include "ctlsdetail.h"

#include "tlstest.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct LiteralCase {
    const char* host;
    int literal;
    const char* canonical;
};

TEST(TlsIpLiteral, TellsAddressesFromNames) {
    const LiteralCase rows[] = {
        {"127.0.0.1", 1, "127.0.0.1"},
        {"127.1", 1, "127.0.0.1"}, // as the socket toolkit connects to it
        {"10.1", 1, "10.0.0.1"},
        {"255.255.255.255", 1, "255.255.255.255"},
        {"::1", 1, "::1"},
        {"[::1]", 1, "::1"},
        {"[2001:DB8:0:0::1]", 1, "2001:db8::1"},
        {"::ffff:127.0.0.1", 1, "::ffff:127.0.0.1"},
        {"fe80::1%eth0", 1, "fe80::1"},
        {"[fe80::1%25eth0]", 1, "fe80::1"},
        {"[fe80::1%eth0]", 1, "fe80::1"},
        {"fe80::1%", 1, "fe80::1"},
        {"127.0.0.1%eth0", 0, ""},
        {"quorvin.test", 0, ""},
        {"localhost", 0, ""},
        {"1.2.3.4.5", 0, ""},
        {"256.1.1.1", 0, ""},
        {"[127.0.0.1]", 0, ""}, // brackets hold IPv6 only
        {"[::1", 0, ""},
        {"1e100.net", 0, ""},
        {"", 0, ""},
    };
    for (const LiteralCase& row : rows) {
        std::string canonical;
        EXPECT_EQ(TlsIpLiteral(row.host, &canonical), row.literal) << row.host;
        EXPECT_EQ(canonical, row.canonical) << row.host;
    }
    EXPECT_EQ(TlsIpLiteral(nullptr, nullptr), 0);
}

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

std::unique_ptr<X509, X509Free> ReadFirstCertificate(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return nullptr;
    }
    X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    return std::unique_ptr<X509, X509Free>(certificate);
}

// The file's first PEM block, as written.
std::string FirstPemBlock(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    std::string text;
    char buffer[4096];
    size_t got;
    while (file != nullptr && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    if (file != nullptr) {
        std::fclose(file);
    }
    const std::string end = "-----END CERTIFICATE-----\n";
    size_t at = text.find(end);
    return at == std::string::npos ? std::string() : text.substr(0, at + end.size());
}

// SHA-256 over the DER bytes, in upper-case hex pairs joined by colons.
std::string DerFingerprint(X509* certificate) {
    unsigned char* der = nullptr;
    int length = i2d_X509(certificate, &der);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(der, static_cast<size_t>(length), digest, &size, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int at = 0; at < size; ++at) {
        if (at > 0) {
            text += ':';
        }
        text += kHex[digest[at] >> 4];
        text += kHex[digest[at] & 15];
    }
    return text;
}

TEST(TlsCertificateText, ShowsEveryFieldThenThePem) {
    ASSERT_TRUE(TestCa::Shared().Ok()) << TestCa::Shared().Why();
    const std::string& path = TestCa::Shared().Get(TestCa::kIpAddress).certificateFile;
    auto certificate = ReadFirstCertificate(path);
    ASSERT_NE(certificate, nullptr);
    const std::string text = TlsCertificateText(certificate.get());

    const std::string head = "Subject: CN=127.0.0.1\nIssuer: CN=Quorvin Test CA\nNot before: ";
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_NE(text.find(" UTC\nNot after: "), std::string::npos) << text;
    EXPECT_NE(text.find("\nSubject alternative names: IP:127.0.0.1, IP:::1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nSHA-256 fingerprint: " + DerFingerprint(certificate.get()) + "\n"),
              std::string::npos)
        << text;
    const std::string pem = FirstPemBlock(path);
    ASSERT_FALSE(pem.empty());
    EXPECT_EQ(text.substr(text.size() - pem.size()), pem) << "the PEM text comes last, whole";
    EXPECT_EQ(TlsCertificateText(nullptr), "");
}

} // namespace
