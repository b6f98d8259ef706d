// The TLS toolkit's inner rules: which host texts are IP literals, and a certificate's text.
#include "ctlsdetail.h"

#include "casename.h"
#include "tlstest.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// One row of the table: the host text, the expected return value, and the normalised address
// expected in the out string, which stays empty for names.
struct LiteralCase {
    const char* host;
    int literal;
    const char* canonical;
};

TEST(TlsIpLiteral, TellsAddressesFromNames) {
    const LiteralCase rows[] = {
        {"127.0.0.1", 1, "127.0.0.1"},
        // Only the four-part form is an address; inet_aton's shorter ones are names.
        {"127.1", 0, ""},
        {"10.1", 0, ""},
        {"1.2.3", 0, ""},
        {"1", 0, ""},
        {"0x7f.0.0.1", 0, ""},
        {"010.0.0.1", 0, ""},
        {"1.2.3.4", 1, "1.2.3.4"},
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
        // Made anew for each row, so an address from an earlier row can't stand in for the result
        // of this one.
        std::string canonical;
        EXPECT_EQ(TlsIpLiteral(row.host, &canonical), row.literal) << row.host;
        EXPECT_EQ(canonical, row.canonical) << row.host;
    }
    // No host and no place for the canonical text: the answer is 0, as for a name.
    EXPECT_EQ(TlsIpLiteral(nullptr, nullptr), 0);
}

// Lets unique_ptr release a certificate through OpenSSL, since an X509 must go back through
// X509_free and not delete.
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

// The caller owns the result. It is null when the file can't be opened or holds no readable
// certificate, so tests assert on it before use.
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
    // The cut runs from the file's first byte through the first end marker, so the block has to
    // open the file. A file that can't be opened, or has no marker, gives an empty string.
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
    // The marker includes its line break, so the block returned ends with one too.
    return at == std::string::npos ? std::string() : text.substr(0, at + end.size());
}

// SHA-256 over the DER bytes, in upper-case hex pairs joined by colons.
std::string DerFingerprint(X509* certificate) {
    // A null pointer here makes i2d_X509 allocate the buffer itself, which is why it goes back
    // through OPENSSL_free once hashed.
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
        // High half first: a byte 0xAF becomes "AF". The 32 bytes of a SHA-256 digest give 95
        // characters, 64 digits and 31 colons.
        text += kHex[digest[at] >> 4];
        text += kHex[digest[at] & 15];
    }
    return text;
}

TEST(TlsCertificateOf, ShowsEveryFieldThenThePem) {
    ASSERT_TRUE(TestCa::Shared().Ok()) << TestCa::Shared().Why();
    const std::string& path = TestCa::Shared().Get(TestCa::kIpAddress).certificateFile;
    auto certificate = ReadFirstCertificate(path);
    ASSERT_NE(certificate, nullptr);
    const std::string text = CertificateText(TlsCertificateOf(certificate.get()));

    const std::string head = "Subject: CN=127.0.0.1\nIssuer: CN=Quorvin Test CA\nNot before: ";
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test.
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    // The dates themselves are not compared, only that the first ends in UTC and the second
    // follows on the next line.
    EXPECT_NE(text.find(" UTC\nNot after: "), std::string::npos) << text;
    // "IP:::1" is the prefix "IP:" followed by the address "::1". The line breaks on both sides
    // pin the whole line.
    EXPECT_NE(text.find("\nSubject alternative names: IP:127.0.0.1, IP:::1\n"), std::string::npos)
        << text;
    // The fingerprint is worked out here from the certificate's own DER bytes, so the toolkit's
    // value is checked against a separate calculation.
    EXPECT_NE(text.find("\nSHA-256 fingerprint: " + DerFingerprint(certificate.get()) + "\n"),
              std::string::npos)
        << text;
    const std::string pem = FirstPemBlock(path);
    // An empty block would make the comparison below succeed on any text.
    ASSERT_FALSE(pem.empty());
    EXPECT_EQ(text.substr(text.size() - pem.size()), pem) << "the PEM text comes last, whole";
    EXPECT_EQ(CertificateText(TlsCertificateOf(nullptr)), "");
}

// The subject and DNS names go into the certificate issued for the case; label picks the field
// whose runs are then compared.
struct DecodeCase {
    const char* name;
    std::vector<TestCa::NameEntry> subject;
    std::vector<std::string> dnsNames;
    const char* label;
    // The field's runs: bytes, and whether they are 7-bit.
    std::vector<std::pair<std::string, bool>> runs;
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of the struct's contents.
void PrintTo(const DecodeCase& row, std::ostream* out) {
    *out << row.name;
}

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// Each name by its string type: UTF-8 as it is, BMPString and T61String (as Latin-1) converted,
// the 7-bit types and IA5String SANs marked 7-bit, an unknown field in hex; RFC 2253's escapes
// and order; nothing else escaped or left out.
TEST_P(DecodeTest, NamesAreDecodedByTheirTypes) {
    const DecodeCase& c = GetParam();
    ASSERT_TRUE(TestCa::Shared().Ok()) << TestCa::Shared().Why();
    const TestCa::Issued issued = TestCa::Shared().IssueOdd(c.subject, c.dnsNames);
    auto certificate = ReadFirstCertificate(issued.certificateFile);
    ASSERT_NE(certificate, nullptr);
    const TlsCertificate shown = TlsCertificateOf(certificate.get());
    const auto field =
        std::find_if(shown.fields.begin(), shown.fields.end(),
                     [&](const TlsCertificateField& f) { return f.label == c.label; });
    // Must stop the test here, since the end iterator can't be dereferenced below.
    ASSERT_NE(field, shown.fields.end());
    // Copied into plain pairs, which compare with == and print on failure. Run boundaries count:
    // the same bytes split differently don't match.
    std::vector<std::pair<std::string, bool>> runs;
    for (const TlsTextRun& run : field->value) {
        runs.emplace_back(run.bytes, run.sevenBit);
    }
    EXPECT_EQ(runs, c.runs);
}

// BMPString is big-endian UTF-16, so D5 5C is U+D55C and 20 0B is U+200B; its length is given as 6
// explicitly. In Latin-1, E9 is U+00E9, or C3 A9 in UTF-8. O comes before CN because RFC 2253
// writes the last name first. In #0C0178, 0C is the UTF8String tag, 01 the length and 78 the "x".
// A DNS name keeps its line break and high bytes and is still marked 7-bit. The IP entry closes
// the list though the case gives only DNS names.
INSTANTIATE_TEST_SUITE_P(
    Names, DecodeTest,
    ::testing::Values(
        DecodeCase{"Utf8StringAsItIs",
                   {{"CN", V_ASN1_UTF8STRING, "evil\u202Emoc.knab"}},
                   {},
                   "Subject",
                   {{"CN=evil\u202Emoc.knab", false}}},
        DecodeCase{"BmpString",
                   {{"CN", V_ASN1_BMPSTRING, std::string("\xD5\x5C\xAD\x6D\x20\x0B", 6)}},
                   {},
                   "Subject",
                   {{"CN=한국\u200B", false}}},
        DecodeCase{"T61StringAsLatin1",
                   {{"CN", V_ASN1_UTF8STRING, "q"}, {"O", V_ASN1_T61STRING, "Caf\xE9\x9B"}},
                   {},
                   "Subject",
                   {{"O=Caf\xC3\xA9\xC2\x9B,CN=q", false}}},
        DecodeCase{"PrintableStringIsSevenBitAndEscaped",
                   {{"CN", V_ASN1_PRINTABLESTRING, " a,b+c "}},
                   {},
                   "Subject",
                   {{"CN=", false}, {"\\ a\\,b\\+c\\ ", true}}},
        DecodeCase{"UnknownFieldInHex",
                   {{"1.2.3.4", V_ASN1_UTF8STRING, "x"}},
                   {},
                   "Subject",
                   {{"1.2.3.4=#0C0178", false}}},
        DecodeCase{"DnsNamesAreSevenBit",
                   {{"CN", V_ASN1_UTF8STRING, "q"}},
                   {"a\nb\xC3\xA9", "c"},
                   "Subject alternative names",
                   {{"DNS:", false},
                    {"a\nb\xC3\xA9", true},
                    {", DNS:", false},
                    {"c", true},
                    {", IP:127.0.0.1", false}}}),
    CaseName());

} // namespace
