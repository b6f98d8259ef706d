// The escapes every view writes, and the hex digits read back.
#include "escapes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Each of the 256 byte values goes through the char form, the char16_t form and the in-place
// writer, and all three must match what printf's %02X gives, so 0x0A has to come out as \x0A with
// its leading zero.
TEST(EscapesTest, ByteEscapeIsUpperCaseHex) {
    for (int byte = 0; byte < 256; ++byte) {
        char expected[8];
        std::snprintf(expected, sizeof expected, "\\x%02X", byte);
        const auto escape = ByteEscape(static_cast<unsigned char>(byte));
        EXPECT_EQ(std::string(escape.begin(), escape.end()), expected);
        const auto wide = ByteEscape<char16_t>(static_cast<unsigned char>(byte));
        EXPECT_EQ(std::u16string(wide.begin(), wide.end()),
                  std::u16string(expected, expected + kByteEscapeLength));
        char written[kByteEscapeLength];
        // The writer returns the position just past its last character. The buffer has no room for
        // a terminating null, so the string below is built with an explicit length.
        EXPECT_EQ(WriteByteEscape(written, static_cast<unsigned char>(byte)),
                  written + kByteEscapeLength);
        EXPECT_EQ(std::string(written, kByteEscapeLength), expected);
    }
}

// Short values are padded with zeros to four digits, so 0x80 gives 0080, while 0x10000 takes five
// digits and 0x10FFFF six, with nothing cut off.
TEST(EscapesTest, CodePointEscapeHasFourDigitsOrAsManyAsNeeded) {
    const struct {
        char32_t point;
        const char* text;
    } cases[] = {
        {0x80, "\\u{0080}"},     {0x200B, "\\u{200B}"},     {0xFEFF, "\\u{FEFF}"},
        {0xFFFF, "\\u{FFFF}"},   {0x10000, "\\u{10000}"},   {0xE0001, "\\u{E0001}"},
        {0xFFFFF, "\\u{FFFFF}"}, {0x10FFFF, "\\u{10FFFF}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodePointEscapeText(c.point).View(), c.text);
    }
}

TEST(EscapesTest, HexDigitsReadInEitherCase) {
    for (int c = 0; c < 256; ++c) {
        // Where char is signed, values from 0x80 up turn negative here, and they must still read
        // as -1.
        const char character = static_cast<char>(c);
        int expected = -1;
        if (c >= '0' && c <= '9') {
            expected = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            expected = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            expected = c - 'A' + 10;
        }
        EXPECT_EQ(HexDigitValue(character), expected) << c;
    }
}

} // namespace
