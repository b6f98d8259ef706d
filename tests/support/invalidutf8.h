// Byte sequences that look like UTF-8 and are not, for every test that reads bytes as UTF-8:
// each must read as bytes alone, never as a character.
#pragma once

#include <ostream>
#include <span>
#include <string>

struct InvalidUtf8Case {
    const char* name;
    std::string bytes;
};

inline void PrintTo(const InvalidUtf8Case& row, std::ostream* out) {
    *out << row.name;
}

inline std::span<const InvalidUtf8Case> InvalidUtf8Forms() {
    static const InvalidUtf8Case kForms[] = {
        {"FirstSurrogate", "\xED\xA0\x80"},
        {"LastSurrogate", "\xED\xBF\xBF"},
        {"SurrogatePair", "\xED\xA0\xBD\xED\xB8\x80"},
        {"OverlongTwoBytesOfZero", "\xC0\x80"},
        {"OverlongTwoBytesC1", "\xC1\xBF"},
        {"OverlongThreeBytesOfZero", "\xE0\x80\x80"},
        {"OverlongThreeBytesOfU07FF", "\xE0\x9F\xBF"},
        {"OverlongFourBytesOfZero", "\xF0\x80\x80\x80"},
        {"OverlongFourBytesOfUFFFF", "\xF0\x8F\xBF\xBF"},
        {"AboveLastCodePoint", "\xF4\x90\x80\x80"},
        {"LeadF5", "\xF5\x80\x80\x80"},
        {"LeadFF", "\xFF\xBF\xBF\xBF"},
        {"LoneContinuation", "\x80"},
        {"LastContinuationAlone", "\xBF"},
        {"TwoBytesCutShort", "\xC3"},
        {"ThreeBytesCutShort", "\xE4\xB8"},
        {"FourBytesCutShort", "\xF0\x9F\x98"},
        {"ThreeBytesCutByAscii", "\xE4\xB8"
                                 "A"},
    };
    return kForms;
}
