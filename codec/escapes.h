// The escapes the views write for what they cannot show as it is: \xHH for a byte, \u{XXXX} for
// a character, both with upper-case digits, and the hex digits' values for reading them back.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
constexpr char kLowerHexDigits[] = "0123456789abcdef";

constexpr size_t kByteEscapeLength = 4;

// \xHH, in the code units of a text (char for UTF-8, char16_t for UTF-16).
template <typename Unit = char>
constexpr std::array<Unit, kByteEscapeLength> ByteEscape(unsigned char byte) {
    return {Unit{'\\'}, Unit{'x'}, static_cast<Unit>(kUpperHexDigits[byte >> 4]),
            static_cast<Unit>(kUpperHexDigits[byte & 0x0F])};
}

// Writes \xHH at out; returns the end.
inline char* WriteByteEscape(char* out, unsigned char byte) {
    for (char c : ByteEscape(byte)) {
        *out++ = c;
    }
    return out;
}

// \u{XXXX}: four digits up to U+FFFF, as many as the code point needs above (six at most).
class CodePointEscapeText {
public:
    static constexpr size_t kMostLength = 10; // \u{10FFFF}

    explicit CodePointEscapeText(char32_t point);
    std::string_view View() const { return {m_text.data(), m_length}; }

private:
    std::array<char, kMostLength> m_text{};
    size_t m_length = 0;
};

// A hex digit's value, either case; -1 for any other character. A table, as random text
// mispredicts a chain of tests.
int HexDigitValue(char c);
