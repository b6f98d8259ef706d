#include "escapes.h"

namespace {

constexpr int kLeastCodePointDigits = 4;
// U+10FFFF, the last code point.
constexpr int kMostCodePointDigits = 6;

constexpr auto kHexValues = [] {
    std::array<signed char, 256> values{};
    values.fill(-1);
    for (int digit = 0; digit < 16; ++digit) {
        values[static_cast<unsigned char>(kUpperHexDigits[digit])] =
            static_cast<signed char>(digit);
        values[static_cast<unsigned char>(kLowerHexDigits[digit])] =
            static_cast<signed char>(digit);
    }
    return values;
}();

} // namespace

CodePointEscapeText::CodePointEscapeText(char32_t point) {
    int digits = kLeastCodePointDigits;
    // 0x200B >> 16 is 0, so four digits stay; 0x1F600 >> 16 is 1, so a fifth is added.
    while (digits < kMostCodePointDigits && (point >> (4 * digits)) != 0) {
        ++digits;
    }
    for (char c : std::string_view("\\u{")) {
        m_text[m_length++] = c;
    }
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        m_text[m_length++] = kUpperHexDigits[(point >> shift) & 0x0F];
    }
    m_text[m_length++] = '}';
}

int HexDigitValue(char c) {
    return kHexValues[static_cast<unsigned char>(c)];
}
