// The one UTF-8 reading: the well-formed sequences at their edges, every form that is not one,
// and every scalar value written and read back.
#include "casename.h"
#include "invalidutf8.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CharacterCase {
    const char* name;
    std::string bytes;
    char32_t point;
};

void PrintTo(const CharacterCase& row, std::ostream* out) {
    *out << row.name;
}

const CharacterCase kCharacters[] = {
    {"FirstOfTwoBytes", "\xC2\x80", 0x80},
    {"LastOfTwoBytes", "\xDF\xBF", 0x7FF},
    {"FirstOfThreeBytes", "\xE0\xA0\x80", 0x800},
    {"BelowSurrogates", "\xED\x9F\xBF", 0xD7FF},
    {"AboveSurrogates", "\xEE\x80\x80", 0xE000},
    {"LastOfThreeBytes", "\xEF\xBF\xBF", 0xFFFF},
    {"FirstOfFourBytes", "\xF0\x90\x80\x80", 0x10000},
    {"LastCodePoint", "\xF4\x8F\xBF\xBF", 0x10FFFF},
    {"Hangul", "\xED\x95\x9C", 0xD55C},
    {"Emoji", "\xF0\x9F\x98\x80", 0x1F600},
};

class Utf8CharacterTest : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(Utf8CharacterTest, ReadsTheWholeSequence) {
    const std::string& bytes = GetParam().bytes;
    const DecodedCharacter read = ReadUtf8Character(bytes + "A", 0);
    EXPECT_EQ(read.length, bytes.size());
    EXPECT_EQ(read.point, GetParam().point);
    EXPECT_EQ(Utf16Units(bytes), GetParam().point > 0xFFFF ? 2 : 1);
    // Cut short anywhere, it is none.
    for (size_t size = 1; size < bytes.size(); ++size) {
        EXPECT_EQ(ReadUtf8Character(bytes.substr(0, size), 0).length, 0u) << size;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, Utf8CharacterTest, ::testing::ValuesIn(kCharacters),
                         CaseName());

class Utf8InvalidTest : public ::testing::TestWithParam<InvalidUtf8Case> {};

// No character starts at any of the form's bytes, nor at any of a run of them.
TEST_P(Utf8InvalidTest, StartsNoCharacter) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += GetParam().bytes;
    }
    for (size_t at = 0; at < bytes.size(); ++at) {
        EXPECT_EQ(ReadUtf8Character(bytes, at).length, 0u) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, Utf8InvalidTest, ::testing::ValuesIn(InvalidUtf8Forms()),
                         CaseName());

TEST(Utf8Test, AsciiStartsNoSequence) {
    for (int byte = 0; byte < 0x80; ++byte) {
        EXPECT_EQ(ReadUtf8Character(std::string(2, static_cast<char>(byte)), 0).length, 0u);
        EXPECT_FALSE(IsUtf8Lead(static_cast<unsigned char>(byte)));
    }
}

// Every scalar value from U+0080 on, written and read back; the leads are exactly the bytes
// that start one.
TEST(Utf8Test, EveryScalarValueReadsBack) {
    bool leads[256] = {};
    for (char32_t point = 0x80; point <= 0x10FFFF; ++point) {
        if (point >= 0xD800 && point <= 0xDFFF) {
            continue;
        }
        char bytes[4];
        const auto length = static_cast<size_t>(WriteUtf8(bytes, point) - bytes);
        const DecodedCharacter read = ReadUtf8Character({bytes, length}, 0);
        ASSERT_EQ(read.length, length) << std::hex << static_cast<unsigned>(point);
        ASSERT_EQ(read.point, point);
        leads[static_cast<unsigned char>(bytes[0])] = true;
    }
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(leads[byte], IsUtf8Lead(static_cast<unsigned char>(byte))) << byte;
    }
}

TEST(Utf8Test, CountsUtf16Units) {
    EXPECT_EQ(Utf16Units(""), 0);
    EXPECT_EQ(Utf16Units("a\xC3\xA9\xED\x95\x9C\xF0\x9F\x98\x80"), 5);
}

} // namespace
