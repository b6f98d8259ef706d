// The request bytes from the field values, and the port field's rule.
#include "composerequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Pairs a port text with the number expected from it; a row that reads as 0 stands for text with
// no usable port.
struct PortCase {
    const char* text;
    // Values wrap at 65536, so 70000 gives 70000 - 65536 = 4464 and -1 gives 65535. Beyond the
    // 32-bit int range the value is clamped first: 99999999999 becomes 2147483647, whose low 16
    // bits are 65535, where wrapping alone would give 59391.
    unsigned short port;
};

TEST(PortFromTextTest, FollowsAtoiAndKeepsTheLow16Bits) {
    const PortCase cases[] = {
        {"80", 80},          {"80abc", 80},      {"70000", 4464}, {"-1", 65535},
        {"  443", 443},      {"+8080", 8080},    {"", 0},         {"abc", 0},
        {"65536", 0},        {"65535", 65535},   {"0x50", 0},     {"99999999999", 65535},
        {"-99999999999", 0}, {"\t\n 21 22", 21},
    };
    for (const PortCase& c : cases) {
        EXPECT_EQ(PortFromText(c.text), c.port) << "port text \"" << c.text << "\"";
    }
}

struct ComposeCase {
    const char* name;
    bool isGet;
    // Filled by position: address, port text, parameter, body. Reordering the members would
    // silently change what each row tests.
    RequestFields fields;
    // Empty when no request may be built: the address is empty, or the port text comes to 0, as
    // "65536" and "http" do.
    std::optional<std::string> request;
};

TEST(ComposeRequestTest, GivesTheFixedLinesOrNothing) {
    // Whole strings are compared, so header order counts. Host carries no port, even for 8080, and
    // a GET drops its body.
    const ComposeCase cases[] = {
        {"Get",
         true,
         {"example.test", "80", "/q?a=1", "ignored"},
         "GET /q?a=1 HTTP/1.1\r\nAccept: */*\r\nHost: example.test\r\nConnection: close\r\n\r\n"},
        {"Post",
         false,
         {"example.test", "8080", "/f", "a=1\r\nb=2"},
         "POST /f HTTP/1.1\r\nAccept: */*\r\nHost: example.test\r\nContent-Type: text/html\r\n"
         "Content-Length: 8\r\nConnection: close\r\n\r\na=1\r\nb=2"},
        {"EmptyParameterAndBody",
         false,
         {"10.1", "1", "", ""},
         "POST  HTTP/1.1\r\nAccept: */*\r\nHost: 10.1\r\nContent-Type: text/html\r\n"
         "Content-Length: 0\r\nConnection: close\r\n\r\n"},
        // Bytes, not characters: six bytes of Hangul.
        {"KoreanBody",
         false,
         {"h", "80", "/", "가나"},
         "POST / HTTP/1.1\r\nAccept: */*\r\nHost: h\r\nContent-Type: text/html\r\n"
         "Content-Length: 6\r\nConnection: close\r\n\r\n가나"},
        {"BareIpv6",
         true,
         {"fe80::1%eth0", "80", "/", ""},
         "GET / HTTP/1.1\r\nAccept: */*\r\nHost: [fe80::1]\r\nConnection: close\r\n\r\n"},
        {"NoAddress", true, {"", "80", "/", ""}, std::nullopt},
        {"PortZero", false, {"h", "65536", "/", "b"}, std::nullopt},
        {"PortNotANumber", true, {"h", "http", "/", ""}, std::nullopt},
    };
    for (const ComposeCase& c : cases) {
        // A failed expectation doesn't end the loop, so the trace tells which row it came from.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComposeRequest(c.isGet, c.fields), c.request);
    }
}

} // namespace
