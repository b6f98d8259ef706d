// A certificate's fields for the window's certificate view.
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
#include <string_view>
#include <vector>

namespace {

// An IP alternative name is bare address bytes with no family mark, so IpText tells the two
// families apart by these lengths alone.
constexpr int kIpv4Bytes = 4;
constexpr int kIpv6Bytes = 16;

// Lets the unique_ptr in Pem free the BIO on each return path.
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

std::string Drain(BIO* bio) {
    char* data = nullptr;
    // The pointer goes into the BIO's own buffer and dies with it, hence the copy; the text has no
    // closing NUL, so the length must go along.
    long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

using Runs = std::vector<TlsTextRun>;

// Runs of one kind that touch become one.
void Add(Runs& runs, const std::string& bytes, bool sevenBit = false) {
    // A name with CN "a" and O "b", both PrintableString, becomes four runs: "O=", "b" as 7-bit,
    // ",CN=", "a" as 7-bit.
    if (!runs.empty() && runs.back().sevenBit == sevenBit) {
        runs.back().bytes += bytes;
    } else {
        runs.push_back({bytes, sevenBit});
    }
}

// RFC 2253's escapes: its special characters, a space or '#' that starts a value and a space
// that ends it. Nothing else: the view escapes what is not plain text.
std::string Escaped(std::string_view text) {
    constexpr std::string_view kSpecial = ",+\"\\<>;";
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // A value of one space meets both the first and the last test but gets a single backslash.
        // Working bytewise is sound for UTF-8, whose multi-byte characters hold no byte below
        // 0x80.
        if (kSpecial.find(c) != std::string_view::npos || (at == 0 && (c == ' ' || c == '#')) ||
            (at + 1 == text.size() && c == ' ')) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string Bytes(const ASN1_STRING* value) {
    // The explicit length keeps a NUL inside the value, so a name cannot appear cut short at it.
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                       static_cast<size_t>(ASN1_STRING_length(value)));
}

// Upper-case hex pairs, with between put between each two.
std::string Hex(const unsigned char* bytes, size_t length, const char* between) {
    std::string text;
    for (size_t at = 0; at < length; ++at) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", bytes[at]);
        text += (at == 0 ? "" : between);
        text += pair;
    }
    return text;
}

// RFC 2253's form for a value not shown as text: '#' and its DER encoding in hex.
std::string DerHex(const ASN1_STRING* value) {
    // A wrapper on the stack that only borrows the value for encoding, so it must not be freed. An
    // IA5String "A" encodes as 16 01 41 and gives "#160141".
    ASN1_TYPE any{};
    any.type = ASN1_STRING_type(value);
    any.value.asn1_string = const_cast<ASN1_STRING*>(value);
    unsigned char* der = nullptr;
    const int length = i2d_ASN1_TYPE(&any, &der);
    // If encoding fails the length is not positive, Hex then reads nothing, and the text is "#"
    // alone.
    std::string text = "#" + Hex(der, length > 0 ? static_cast<size_t>(length) : 0, "");
    OPENSSL_free(der);
    return text;
}

// A name's value decoded by its string type: UTF-8 as it is (the view checks it), the 7-bit
// types as 7-bit, T61String (read as Latin-1, as OpenSSL reads it), BMPString and
// UniversalString converted to UTF-8; any other type, and a field OpenSSL does not know, in hex.
void AddValue(Runs& runs, const ASN1_STRING* value, bool knownField) {
    // V_ASN1_UNDEF matches no case, which sends a value of an unknown field to the hex form
    // whatever its string type.
    switch (knownField ? ASN1_STRING_type(value) : V_ASN1_UNDEF) {
    case V_ASN1_UTF8STRING:
        Add(runs, Escaped(Bytes(value)));
        return;
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_VISIBLESTRING:
        Add(runs, Escaped(Bytes(value)), true);
        return;
    case V_ASN1_T61STRING:
    case V_ASN1_BMPSTRING:
    case V_ASN1_UNIVERSALSTRING: {
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, value);
        if (length >= 0) {
            // Escaping has to follow the conversion: in the two- and four-byte types a byte equal
            // to ',' may be half of another character.
            Add(runs, Escaped({reinterpret_cast<const char*>(utf8), static_cast<size_t>(length)}));
            OPENSSL_free(utf8);
            return;
        }
        // A failed conversion, such as a BMPString of odd length, falls through to the hex form.
        break;
    }
    default:
        break;
    }
    Add(runs, DerHex(value));
}

// RFC 2253's order and separators: the last entry first, "+" within a multi-valued RDN.
void AddName(Runs& runs, const X509_NAME* name) {
    const int count = name != nullptr ? X509_NAME_entry_count(name) : 0;
    // Set numbers start at 0, so -1 means no entry has been written yet. Entries C, O, OU, CN in
    // sets 0, 1, 1, 2 come out as CN,OU+O,C.
    int previousSet = -1;
    for (int at = count - 1; at >= 0; --at) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, at);
        const int set = X509_NAME_ENTRY_set(entry);
        if (previousSet != -1) {
            Add(runs, set == previousSet ? "+" : ",");
        }
        previousSet = set;
        const ASN1_OBJECT* field = X509_NAME_ENTRY_get_object(entry);
        const int nid = OBJ_obj2nid(field);
        const char* shortName = nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
        char numeric[80] = "";
        if (shortName == nullptr) {
            // The final 1 asks for the dotted number, so an unknown field reads like
            // "1.2.3=#0C0141".
            OBJ_obj2txt(numeric, sizeof numeric, field, 1);
        }
        Add(runs, std::string(shortName != nullptr ? shortName : numeric) + "=");
        AddValue(runs, X509_NAME_ENTRY_get_data(entry), nid != NID_undef);
    }
}

Runs NameRuns(const X509_NAME* name) {
    Runs runs;
    AddName(runs, name);
    return runs;
}

std::string TimeText(const ASN1_TIME* time) {
    std::tm parts{};
    // The null test must come first, since ASN1_TIME_to_tm takes null to mean the current time and
    // would show a plausible date.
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
    // With any other length the family is 0 and inet_ntop is not called, so it cannot read past
    // the bytes.
    if (family == 0 || ::inet_ntop(family, bytes, text, sizeof text) == nullptr) {
        return "?";
    }
    return text;
}

// An IA5String's bytes, 7-bit as the type says.
void AddIa5(Runs& runs, const char* kind, const ASN1_IA5STRING* text) {
    // The value is not escaped, so the separate runs are what tells a comma inside it from the ",
    // " between names.
    Add(runs, kind);
    Add(runs, Bytes(text), true);
}

Runs AlternativeNames(X509* certificate) {
    // The decoded list is a new object owned here; the runs copy what they need before it is freed
    // below.
    auto* names = static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    if (names == nullptr) {
        return {{"(none)"}};
    }
    Runs runs;
    for (int at = 0; at < sk_GENERAL_NAME_num(names); ++at) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, at);
        if (at > 0) {
            Add(runs, ", ");
        }
        switch (name->type) {
        case GEN_DNS:
            AddIa5(runs, "DNS:", name->d.dNSName);
            break;
        case GEN_IPADD:
            Add(runs, "IP:" + IpText(name->d.iPAddress));
            break;
        case GEN_EMAIL:
            AddIa5(runs, "email:", name->d.rfc822Name);
            break;
        case GEN_URI:
            AddIa5(runs, "URI:", name->d.uniformResourceIdentifier);
            break;
        case GEN_DIRNAME:
            Add(runs, "DirName:");
            AddName(runs, name->d.directoryName);
            break;
        default:
            // An unhandled kind still takes its place in the list, as in "DNS:a, other".
            Add(runs, "other");
            break;
        }
    }
    GENERAL_NAMES_free(names);
    return runs;
}

std::string Pem(X509* certificate) {
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_X509(out.get(), certificate) != 1) {
        return {};
    }
    // Drain copies the text out before the BIO is freed on return.
    return Drain(out.get());
}

} // namespace

// Builds the six rows in display order, each from its own helper, then the PEM text. A value that
// cannot be read shows as "?" in its row, while a failed PEM leaves only that text empty.
// Everything is copied, so the result may outlive the certificate, which stays the caller's. Null
// gives no rows at all.
TlsCertificate TlsCertificateOf(X509* certificate) {
    if (certificate == nullptr) {
        return {};
    }
    return {{
                {"Subject", NameRuns(X509_get_subject_name(certificate))},
                {"Issuer", NameRuns(X509_get_issuer_name(certificate))},
                {"Not before", {{TimeText(X509_get0_notBefore(certificate))}}},
                {"Not after", {{TimeText(X509_get0_notAfter(certificate))}}},
                {"Subject alternative names", AlternativeNames(certificate)},
                {"SHA-256 fingerprint", {{TlsFingerprint(certificate)}}},
            },
            Pem(certificate)};
}

std::string TlsFingerprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The digest covers the certificate's whole DER encoding; its 32 bytes become 95 characters,
    // 64 digits and 31 colons.
    if (certificate == nullptr || X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
        return "?";
    }
    return Hex(digest, length, ":");
}
