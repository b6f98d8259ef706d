// What the fuzz targets share: a strict UTF-8 reading and a way to stop on a broken rule.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Length of the valid UTF-8 sequence at text[at], or 0. Decodes the code point first and then
// judges it, so it shares nothing with the renderer's table of byte ranges.
inline size_t Utf8SequenceLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    char32_t point = 0;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        point = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        point = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (next & 0x3Fu);
    }
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kShortest[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
        return 0;
    }
    return length;
}

// The code point of the valid sequence of the given length at text[at].
inline char32_t DecodeUtf8(std::string_view text, size_t at, size_t length) {
    if (length == 1) {
        return static_cast<unsigned char>(text[at]);
    }
    // The lead keeps 7 - length bits.
    char32_t point = static_cast<unsigned char>(text[at]) & ((1u << (7 - length)) - 1);
    for (size_t i = 1; i < length; ++i) {
        point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
    }
    return point;
}

// A code point in UTF-8, bit by bit.
inline std::string Utf8Of(char32_t point) {
    std::string out;
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

inline bool IsValidUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

// Characters that draw nothing or move their neighbours, class by class, as the answer pane
// and the raw writing escape them.
inline bool IsInvisible(char32_t c) {
    const bool c1Control = c >= 0x80 && c < 0xA0;
    const bool softHyphen = c == 0xAD;
    const bool graphemeJoiner = c == 0x34F;
    const bool arabicLetterMark = c == 0x61C;
    const bool hangulFillers = c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0;
    const bool khmerInherentVowels = c == 0x17B4 || c == 0x17B5;
    const bool mongolianSelectors = c >= 0x180B && c <= 0x180F;
    const bool zeroWidthAndMarks = c >= 0x200B && c <= 0x200F;
    const bool separators = c == 0x2028 || c == 0x2029;
    const bool embeddingsAndOverrides = c >= 0x202A && c <= 0x202E;
    const bool joinersIsolatesAndOldFormats = c >= 0x2060 && c <= 0x206F;
    const bool variationSelectors = (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
    const bool byteOrderMark = c == 0xFEFF;
    const bool reservedSpecials = c >= 0xFFF0 && c <= 0xFFF8;
    const bool annotations = c >= 0xFFF9 && c <= 0xFFFB;
    const bool shorthandFormats = c >= 0x1BCA0 && c <= 0x1BCA3;
    const bool musicalFormats = c >= 0x1D173 && c <= 0x1D17A;
    const bool tagsAndReservedIgnorables = c >= 0xE0000 && c <= 0xE0FFF;
    return c1Control || softHyphen || graphemeJoiner || arabicLetterMark || hangulFillers ||
           khmerInherentVowels || mongolianSelectors || zeroWidthAndMarks || separators ||
           embeddingsAndOverrides || joinersIsolatesAndOldFormats || variationSelectors ||
           byteOrderMark || reservedSpecials || annotations || shorthandFormats || musicalFormats ||
           tagsAndReservedIgnorables;
}

// A byte as \xHH, upper-case digits.
inline std::string HexEscape(unsigned char byte) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    return text;
}

// A hidden character as \u{XXXX}: at least four upper-case digits.
inline std::string CodePointEscape(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "\\u{%04X}", static_cast<unsigned>(c));
    return text;
}

// Bytes as C escapes, so that a report shows exactly what differed.
inline std::string Printable(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += HexEscape(byte);
        }
    }
    return out;
}

// Prints what was expected and what came, then aborts so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, std::string_view expected, std::string_view got) {
    std::fprintf(stderr, "%s\n  expected: \"%s\"\n  got:      \"%s\"\n", what,
                 Printable(expected).c_str(), Printable(got).c_str());
    std::abort();
}
