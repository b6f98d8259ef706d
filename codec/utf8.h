// UTF-8, read by one rule for every view of the bytes: only well-formed sequences are
// characters. No overlong form (C0, C1, E0 80 to E0 9F, F0 80 to F0 8F), no surrogate (ED A0 to
// ED BF), nothing above U+10FFFF (F4 90 on, F5 to FF), no lone continuation byte and no sequence
// cut short. Inline: the renderers read every character of a megabyte through it.
#pragma once

#include "decodedcharacter.h"

#include <cstddef>
#include <string_view>

constexpr bool IsUtf8Continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Only these begin a well-formed sequence of two bytes or more.
constexpr bool IsUtf8Lead(unsigned char byte) {
    return byte >= 0xC2 && byte <= 0xF4;
}

// The length of the well-formed sequence of two bytes or more at bytes[at], 0 when there is none
// (an ASCII byte included).
inline size_t Utf8CharacterLength(std::string_view bytes, size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0; // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F; // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F; // nothing above U+10FFFF
        }
    } else {
        return 0;
    }
    if (at + length > bytes.size()) {
        return 0;
    }
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    if (second < low || second > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (!IsUtf8Continuation(static_cast<unsigned char>(bytes[at + i]))) {
            return 0;
        }
    }
    return length;
}

// The well-formed character of two bytes or more at bytes[at]; length 0 when none starts there.
inline DecodedCharacter ReadUtf8Character(std::string_view bytes, size_t at) {
    constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    const size_t length = Utf8CharacterLength(bytes, at);
    if (length == 0) {
        return {0, 0};
    }
    char32_t point = static_cast<unsigned char>(bytes[at]) & kLeadBits[length];
    for (size_t i = 1; i < length; ++i) {
        point = (point << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3Fu);
    }
    return {length, point};
}

// Writes a Unicode scalar value at out in UTF-8; returns the end. Four bytes at most.
inline char* WriteUtf8(char* out, char32_t point) {
    if (point < 0x80) {
        *out++ = static_cast<char>(point);
        return out;
    }
    if (point < 0x800) {
        *out++ = static_cast<char>(0xC0 | (point >> 6));
    } else {
        if (point < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (point >> 12));
        } else {
            *out++ = static_cast<char>(0xF0 | (point >> 18));
            *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        }
        *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (point & 0x3F));
    return out;
}

// The UTF-16 code units a byte of well-formed UTF-8 adds: one for each sequence's first byte,
// two for a four-byte sequence's, none for a continuation byte.
constexpr int Utf16UnitsOfByte(unsigned char byte) {
    if (IsUtf8Continuation(byte)) {
        return 0;
    }
    return byte >= 0xF0 ? 2 : 1;
}

// The UTF-16 code units of well-formed UTF-8.
constexpr int Utf16Units(std::string_view text) {
    int units = 0;
    for (char c : text) {
        units += Utf16UnitsOfByte(static_cast<unsigned char>(c));
    }
    return units;
}
