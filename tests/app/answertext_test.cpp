#include "answertext.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct RenderCase {
    const char* name;
    std::string bytes;
    std::string shown;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const RenderCase& row, std::ostream* out) {
    *out << row.name;
}

class RenderAnswerTextTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderAnswerTextTest, ShowsEveryByte) {
    EXPECT_EQ(RenderAnswerText(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, RenderAnswerTextTest,
    ::testing::Values(
        RenderCase{"StatusAndHeaders", "HTTP/1.1 200 OK\r\nA: b\r\n\r\nhi",
                   "HTTP/1.1 200 OK\nA: b\n\nhi"},
        RenderCase{"ZeroByteInside", std::string("ab\0cd", 5), "ab\\x00cd"},
        RenderCase{"InvalidBytes", "\xFF\xFE", "\\xFF\\xFE"},
        RenderCase{"LoneBreaks", "a\nb\rc\r\n\r\rd", "a\nb\nc\n\n\nd"},
        RenderCase{"TabKeptOtherControlsEscaped", "\t\x01\x1B\x7F", "\t\\x01\\x1B\\x7F"},
        RenderCase{"Korean", "\xEC\x95\x88\xEB\x85\x95", "\xEC\x95\x88\xEB\x85\x95"},
        RenderCase{"FourByteSequence", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        RenderCase{"OverlongSlash", "\xC0\xAF", "\\xC0\\xAF"},
        RenderCase{"OverlongThreeBytes", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        RenderCase{"Surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        RenderCase{"AboveUnicode", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        RenderCase{"TruncatedAtEnd", "ok\xEC\x95", "ok\\xEC\\x95"},
        RenderCase{"LeadWithoutContinuation",
                   "\xEC"
                   "A",
                   "\\xECA"},
        RenderCase{"StrayContinuation", "\x80z", "\\x80z"},
        RenderCase{"GzipMagic", std::string("\x1F\x8B\x08\x00", 4), "\\x1F\\x8B\\x08\\x00"}),
    [](const ::testing::TestParamInfo<RenderCase>& row) { return row.param.name; });

} // namespace
