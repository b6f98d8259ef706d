// What a paste into the address field names as a whole: a URL, host:port, or nothing.
#include "casename.h"
#include "pasteurl.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TargetCase {
    const char* name;
    const char* line;
    // Empty: not a target, pasted as it is.
    const char* address;
    unsigned short port;
    // Null for host:port, which leaves the parameter and the TLS box alone.
    const char* parameter;
    bool tls;
};

void PrintTo(const TargetCase& row, std::ostream* out) {
    *out << row.name;
}

constexpr TargetCase kCases[] = {
    // URLs
    {"HttpFull", "http://example.test:8080/a/b?c=1&d", "example.test", 8080, "/a/b?c=1&d", false},
    {"HttpDefaultPort", "http://example.test/x", "example.test", 80, "/x", false},
    {"HttpsDefaultPort", "https://example.test/x", "example.test", 443, "/x", true},
    {"HttpsOtherPort", "https://example.test:8443/", "example.test", 8443, "/", true},
    {"NoPathIsTheRoot", "http://example.test", "example.test", 80, "/", false},
    {"NoPathWithAQuery", "http://example.test?q=1", "example.test", 80, "/?q=1", false},
    {"FragmentDropped", "http://example.test/p?q#frag", "example.test", 80, "/p?q", false},
    {"FragmentWithoutPath", "http://example.test#top", "example.test", 80, "/", false},
    {"QueryMarkAfterFragmentStaysInIt", "http://h.test/p#a?b", "h.test", 80, "/p", false},
    {"UppercaseScheme", "HTTPS://Example.TEST/Path", "Example.TEST", 443, "/Path", true},
    {"MixedCaseScheme", "hTtP://h.test/", "h.test", 80, "/", false},
    {"DottedIpv4", "http://127.0.0.1:8080/path", "127.0.0.1", 8080, "/path", false},
    {"ShortIpv4", "http://127.1/", "127.1", 80, "/", false},
    {"Ipv6Loopback", "http://[::1]:8080/x", "::1", 8080, "/x", false},
    {"Ipv6DefaultPort", "https://[2001:db8::5]/", "2001:db8::5", 443, "/", true},
    {"Ipv6UriZone", "http://[fe80::1%25eth0]:81/z", "fe80::1%eth0", 81, "/z", false},
    {"Ipv6PlainZone", "http://[fe80::1%eth0]/", "fe80::1%eth0", 80, "/", false},
    {"Ipv6MappedIpv4", "http://[::ffff:127.0.0.1]:9/", "::ffff:127.0.0.1", 9, "/", false},
    {"PercentEscapesKept", "http://h.test/a%20b?x=%2F", "h.test", 80, "/a%20b?x=%2F", false},
    {"Utf8PathKept", "http://h.test/\xed\x95\x9c?\xea\xb8\x80", "h.test", 80,
     "/\xed\x95\x9c?\xea\xb8\x80", false},
    {"LeadingZerosInPort", "http://h.test:0080/", "h.test", 80, "/", false},
    {"HighestPort", "http://h.test:65535/", "h.test", 65535, "/", false},
    {"UrlInTheQuery", "http://h.test/go?to=http://other.test:1/", "h.test", 80,
     "/go?to=http://other.test:1/", false},
    {"TabKeptInAPathIsNoUrl", "http://h.test/a\tb", "", 0, nullptr, false},
    // host:port
    {"NamePort", "example.test:8080", "example.test", 8080, nullptr, false},
    {"Ipv4Port", "10.1.2.3:81", "10.1.2.3", 81, nullptr, false},
    {"BracketedIpv6Port", "[::1]:8080", "::1", 8080, nullptr, false},
    {"BracketedZonePort", "[fe80::1%25eth0]:80", "fe80::1%eth0", 80, nullptr, false},
    // pasted as they are
    {"BareIpv6Loopback", "::1", "", 0, nullptr, false},
    {"BareIpv6LinkLocal", "fe80::1", "", 0, nullptr, false},
    {"BareIpv6LastGroupLooksLikeAPort", "2001:db8::80", "", 0, nullptr, false},
    {"BareIpv6WithZone", "fe80::1%eth0", "", 0, nullptr, false},
    {"BracketedIpv6Alone", "[::1]", "", 0, nullptr, false},
    {"NameAlone", "example.test", "", 0, nullptr, false},
    {"PortTooLarge", "example.test:99999", "", 0, nullptr, false},
    {"PortSixDigits", "example.test:000080", "", 0, nullptr, false},
    {"PortEmpty", "example.test:", "", 0, nullptr, false},
    {"PortZero", "example.test:0", "", 0, nullptr, false},
    {"PortNotDigits", "example.test:8o", "", 0, nullptr, false},
    {"PortSigned", "example.test:+80", "", 0, nullptr, false},
    {"HostPortWithPath", "example.test:80/x", "", 0, nullptr, false},
    {"HostEmpty", ":80", "", 0, nullptr, false},
    {"UrlPortZero", "http://host:0/", "", 0, nullptr, false},
    {"UrlPortEmpty", "http://host:/", "", 0, nullptr, false},
    {"UrlPortTooLarge", "http://host:99999/", "", 0, nullptr, false},
    {"UrlHostEmpty", "http:///path", "", 0, nullptr, false},
    {"UrlUserInfo", "http://user@host.test/", "", 0, nullptr, false},
    {"UrlUserPassword", "https://user:secret@host.test:8443/", "", 0, nullptr, false},
    {"UrlOtherScheme", "ftp://host.test/", "", 0, nullptr, false},
    {"UrlNoScheme", "//host.test/", "", 0, nullptr, false},
    {"UrlSchemeWithoutSlashes", "http:host.test", "", 0, nullptr, false},
    {"UrlSpaceInPath", "http://h.test/a b", "", 0, nullptr, false},
    {"UrlLeadingSpace", " http://h.test/", "", 0, nullptr, false},
    {"UrlTrailingSpace", "http://h.test/ ", "", 0, nullptr, false},
    {"UrlControlByte", "http://h.test/\x01", "", 0, nullptr, false},
    {"UrlTrailingNoBreakSpace", "http://h.test/x\u00A0", "", 0, nullptr, false},
    {"UrlIdeographicSpace", "http://h.test/a\u3000b", "", 0, nullptr, false},
    {"UrlC1Control", "http://h.test/\u0085", "", 0, nullptr, false},
    {"HostPortThinSpace", "h.test:80\u2009", "", 0, nullptr, false},
    {"Utf8NextToTheRangeKept", "http://h.test/\u00A1\u00E9", "h.test", 80, "/\u00A1\u00E9", false},
    {"UrlDelete", "http://h.test/\x7f", "", 0, nullptr, false},
    {"UrlPercentInName", "http://h%41.test/", "", 0, nullptr, false},
    {"UrlNonAsciiName", "http://\xed\x95\x9c.test/", "", 0, nullptr, false},
    {"UrlUnclosedBracket", "http://[::1:80/", "", 0, nullptr, false},
    {"UrlBracketedNotIpv6", "http://[127.0.0.1]/", "", 0, nullptr, false},
    {"UrlBracketedName", "http://[host.test]/", "", 0, nullptr, false},
    {"UrlBracketThenJunk", "http://[::1]x/", "", 0, nullptr, false},
    {"UrlEmptyZone", "http://[fe80::1%25]/", "", 0, nullptr, false},
    {"UrlZoneNotUnreserved", "http://[fe80::1%25e/0]/", "", 0, nullptr, false},
    {"UrlBareIpv6", "http://::1/", "", 0, nullptr, false},
    {"Empty", "", "", 0, nullptr, false},
    {"Text", "hello world", "", 0, nullptr, false},
};

class PastedTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(PastedTargetTest, ReadsTheLineAsAWhole) {
    const TargetCase& row = GetParam();
    const std::optional<PastedTarget> target = ParsePastedTarget(row.line);
    if (row.address[0] == '\0') {
        EXPECT_FALSE(target.has_value()) << target->address;
        return;
    }
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->address, row.address);
    EXPECT_EQ(target->port, row.port);
    EXPECT_EQ(target->url, row.parameter != nullptr);
    if (row.parameter != nullptr) {
        EXPECT_EQ(target->parameter, row.parameter);
        EXPECT_EQ(target->tls, row.tls);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, PastedTargetTest, ::testing::ValuesIn(kCases), CaseName());

} // namespace
