/*
 * Checks that raw bytes and the escaped text standing for them turn into each other without loss.
 * One table drives ReadRawText from text to bytes, a second drives WriteRawText from bytes to text
 * and reads the result back, and loops over generated bytes repeat that round trip. Reading
 * accepts more spellings than writing produces, so the tables are not mirror images. RawTextAt,
 * which maps a byte of the reading to its offset in the text, is checked last.
 */
#include "casename.h"
#include "rawtext.h"

#include <QString>

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <random>
#include <string>

namespace {

using namespace std::string_literals;

// Both tables use this row: the reading test goes from text to bytes, the writing test the other
// way. The bytes can hold zeros, so they need a std::string with its own length.
struct TextCase {
    const char* name;
    std::string text;
    std::string bytes;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const TextCase& row, std::ostream* out) {
    *out << row.name;
}

// What the writing must never put into the pane: text that is not UTF-8, a CR, or a control
// character other than a line break or a tab.
void ExpectPaneSafe(const std::string& text) {
    // Decoding puts U+FFFD in place of malformed UTF-8, so encoding again gives back the same
    // bytes only if the text was valid. A lone 0xFF would come back as EF BF BD.
    const QString shown = QString::fromUtf8(text);
    EXPECT_EQ(shown.toUtf8().toStdString(), text);
    for (char c : text) {
        // Where char is signed, 0x80 and above would be negative and fail the >= 0x20 test, so the
        // bytes of a Korean character would count as control bytes.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte == '\n' || byte == '\t' || (byte >= 0x20 && byte != 0x7F))
            << "control byte " << static_cast<int>(byte);
    }
}

class ReadRawTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadRawTextTest, GivesTheBytes) {
    EXPECT_EQ(ReadRawText(GetParam().text), GetParam().bytes);
}

const TextCase kReadings[] = {
    {"Empty", "", ""},
    {"LineBreakIsCrLf", "GET / HTTP/1.1\nHost: a\n\n", "GET / HTTP/1.1\r\nHost: a\r\n\r\n"},
    {"LiteralCrAsTyped", "a\rb\r\nc", "a\rb\r\r\nc"},
    {"TabAsTyped", "a\tb", "a\tb"},
    {"JsonEscapesAsTyped", R"({"a":"x\n\"\\\u00e9\/\t"})", R"({"a":"x\n\"\\\u00e9\/\t"})"},
    {"BareLf", "a\\x0Ab", "a\nb"},
    {"ByteEitherCase", "\\xff\\xFF\\xaB\\x00", "\xFF\xFF\xAB\0"s},
    {"ByteTakesTwoDigits", "\\x414", "A4"},
    {"ByteOneDigit", "\\x4", "\\x4"},
    {"ByteNotHex", "\\x4g\\xG1\\x", "\\x4g\\xG1\\x"},
    {"UpperCaseXNoEscape", "\\X41", "\\X41"},
    {"CodePointOneDigit", "\\u{41}", "A"},
    {"CodePointZero", "\\u{0}", "\0"s},
    {"CodePointSixDigits", "\\u{000041}", "A"},
    {"CodePointSevenDigits", "\\u{0000041}", "\\u{0000041}"},
    {"CodePointNoDigits", "\\u{}", "\\u{}"},
    {"CodePointLowerHex", "\\u{e9}\\u{fe0f}", "\xC3\xA9\xEF\xB8\x8F"},
    {"CodePointUpperHex", "\\u{E9}\\u{FE0F}", "\xC3\xA9\xEF\xB8\x8F"},
    {"CodePointMixedHex", "\\u{1f600}\\u{1F600}", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
    {"CodePointLast", "\\u{10FFFF}", "\xF4\x8F\xBF\xBF"},
    {"CodePointAboveLast", "\\u{110000}", "\\u{110000}"},
    {"SurrogateFirst", "\\u{D800}", "\\u{D800}"},
    {"SurrogateLast", "\\u{dfff}", "\\u{dfff}"},
    {"AroundSurrogates", "\\u{D7FF}\\u{E000}", "\xED\x9F\xBF\xEE\x80\x80"},
    {"CodePointUnclosed", "\\u{41", "\\u{41"},
    {"CodePointNotHex", "\\u{4G}", "\\u{4G}"},
    {"CodePointWithoutBraces", "\\u0041", "\\u0041"},
    {"UpperCaseUNoEscape", "\\U{41}", "\\U{41}"},
    {"BackslashBeforeByteEscape", "\\\\x41", "\\A"},
    {"EscapedBackslashNotReadAgain", "\\x5Cx41\\x5Cu{41}", "\\x41\\u{41}"},
    {"TrailingBackslash", "a\\", "a\\"},
    {"KoreanAsTyped", "\xEC\x95\x88\xEB\x85\x95", "\xEC\x95\x88\xEB\x85\x95"},
    {"InvalidUtf8AsTyped", "\xFF\xC0\xAF\xED\xA0\x80", "\xFF\xC0\xAF\xED\xA0\x80"},
    {"ControlsAsTyped", "\x01\x7F"s + '\0', "\x01\x7F"s + '\0'},
    // As earlier versions wrote them.
    {"FrameMarkEscapes", "\\u{FDD0}\\u{FDD1}", "\xEF\xB7\x90\xEF\xB7\x91"},
    {"FrameMarksAsTyped", "\xEF\xB7\x90\xEF\xB7\x91", "\xEF\xB7\x90\xEF\xB7\x91"},
};

INSTANTIATE_TEST_SUITE_P(Texts, ReadRawTextTest, ::testing::ValuesIn(kReadings), CaseName());

class WriteRawTextTest : public ::testing::TestWithParam<TextCase> {};

// The round trip alone would accept a writer that escaped every byte, so the exact text is
// compared as well.
TEST_P(WriteRawTextTest, WritesTheTextThatReadsBack) {
    const std::string written = WriteRawText(GetParam().bytes);
    EXPECT_EQ(written, GetParam().text);
    EXPECT_EQ(ReadRawText(written), GetParam().bytes);
    ExpectPaneSafe(written);
}

// A backslash is written as \x5C only where it would begin an escape with the text written after
// it: the bytes \x41 become \x5Cx41, while \xZZ stays. Some literals are split before a "b"
// because a C++ hex escape takes all the hex digits that follow it.
const TextCase kWritings[] = {
    {"Empty", "", ""},
    {"CrLfIsLineBreak", "GET / HTTP/1.1\nHost: a\n\n", "GET / HTTP/1.1\r\nHost: a\r\n\r\n"},
    {"TabStays", "a\tb", "a\tb"},
    {"LoneCrAndLf", "a\\x0Db\\x0Ac", "a\rb\nc"},
    {"CrBeforeCrLf", "\\x0D\n", "\r\r\n"},
    {"LfThenCr", "\\x0A\\x0D", "\n\r"},
    {"ControlsUpperCase", "\\x00\\x1B\\x7F\\x1F", "\0\x1B\x7F\x1F"s},
    {"InvalidUtf8", "\\xFF\\xC0\\xAF\\xED\\xA0\\x80", "\xFF\xC0\xAF\xED\xA0\x80"},
    {"TruncatedAtEnd", "ok\\xEC\\x95", "ok\xEC\x95"},
    {"Korean", "\xEC\x95\x88\xEB\x85\x95", "\xEC\x95\x88\xEB\x85\x95"},
    {"FourByteCharacter", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"HiddenCharacters", "a\\u{200B}b\\u{FEFF}\\u{0085}\\u{00AD}",
     "a\xE2\x80\x8B"
     "b\xEF\xBB\xBF\xC2\x85\xC2\xAD"},
    {"HiddenAboveFfff", "\\u{E0001}", "\xF3\xA0\x80\x81"},
    {"FrameMarksStay", "\xEF\xB7\x8F\xEF\xB7\x90\xEF\xB7\x91\xEF\xB7\x92",
     "\xEF\xB7\x8F\xEF\xB7\x90\xEF\xB7\x91\xEF\xB7\x92"},
    {"NoBreakSpaceStays",
     "a\xC2\xA0"
     "b",
     "a\xC2\xA0"
     "b"},
    {"JsonEscapesStay", R"({"a":"x\n\"\\\u00e9\/"})", R"({"a":"x\n\"\\\u00e9\/"})"},
    {"BackslashBeforeByteEscape", "\\x5Cx41", "\\x41"},
    {"BackslashBeforeLowerHex", "\\x5Cxaf", "\\xaf"},
    {"BackslashBeforeNonHex", "\\xZZ\\x4", "\\xZZ\\x4"},
    {"BackslashBeforeCodePoint", "\\x5Cu{41}", "\\u{41}"},
    {"BackslashBeforeLowerCodePoint", "\\x5Cu{10ffff}", "\\u{10ffff}"},
    {"BackslashBeforeNoDigits", "\\u{}", "\\u{}"},
    {"BackslashBeforeSevenDigits", "\\u{1234567}", "\\u{1234567}"},
    {"BackslashBeforeSurrogate", "\\u{D800}", "\\u{D800}"},
    {"BackslashBeforeAboveLast", "\\u{110000}", "\\u{110000}"},
    {"BackslashBeforeUnclosed", "\\u{41", "\\u{41"},
    // What follows in the text decides, not the next byte: a lone LF, a hidden character and an
    // escaped backslash all write a backslash first, and a backslash begins no escape.
    {"BackslashBeforeLoneLf", "\\\\x0A", "\\\n"},
    {"BackslashBeforeHidden", "\\\\u{200B}", "\\\xE2\x80\x8B"},
    {"BackslashBeforeEscapedBackslash", "\\\\x5Cx41", "\\\\x41"},
    {"BackslashBeforeInvalidByte", "\\\\xFF", "\\\xFF"},
    {"BackslashBeforeLineBreak", "\\\n", "\\\r\n"},
    {"BackslashesAlone", "\\\\\\", "\\\\\\"},
    {"EscapeWrittenOut", "\\x5Cx5C", "\\x5C"},
};

INSTANTIATE_TEST_SUITE_P(Bytes, WriteRawTextTest, ::testing::ValuesIn(kWritings), CaseName());

TEST(RawTextRoundTripTest, EveryByteValueAloneAndAfterABackslash) {
    for (int value = 0; value < 256; ++value) {
        const std::string byte(1, static_cast<char>(value));
        // The last form puts the byte where a hex digit belongs: for '4' the bytes are \x40, a
        // complete escape that must not be written as it stands, while for 'g' they form no
        // escape.
        for (const std::string& bytes : {byte, "\\" + byte, byte + "\\", "\\x" + byte + "0"}) {
            const std::string written = WriteRawText(bytes);
            EXPECT_EQ(ReadRawText(written), bytes) << "byte " << value;
            ExpectPaneSafe(written);
        }
    }
}

TEST(RawTextRoundTripTest, EveryPairOfBytes) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const std::string bytes = {static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(ReadRawText(WriteRawText(bytes)), bytes) << first << " " << second;
        }
    }
}

TEST(RawTextRoundTripTest, AllBytesInOneRun) {
    std::string bytes;
    // In rising order 0x0D comes after 0x0A, so no CR LF forms, and no UTF-8 lead byte is followed
    // by a continuation byte. Each byte from 0x80 up is therefore malformed here.
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    const std::string written = WriteRawText(bytes);
    EXPECT_EQ(ReadRawText(written), bytes);
    ExpectPaneSafe(written);
}

// Bytes drawn mostly from what escapes are made of, so that near-escapes meet backslashes,
// line ends and pieces of UTF-8 in every order.
TEST(RawTextRoundTripTest, TextsMadeOfEscapePieces) {
    const std::string pieces[] = {"\\",
                                  "x",
                                  "u",
                                  "{",
                                  "}",
                                  "0",
                                  "1",
                                  "a",
                                  "F",
                                  "D8",
                                  "10FFFF",
                                  "\r",
                                  "\n",
                                  "\t",
                                  "\xC2",
                                  "\x85",
                                  "\xE2\x80\x8B",
                                  "\xFF",
                                  " "};
    // The fixed seed repeats the same rounds under the same standard library, so a failing round
    // number leads back to its bytes.
    std::mt19937 random(20);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        for (int n = length(random); n > 0; --n) {
            bytes += pieces[pick(random)];
        }
        const std::string written = WriteRawText(bytes);
        ASSERT_EQ(ReadRawText(written), bytes) << "round " << round;
        ExpectPaneSafe(written);
    }
}

// Each byte of the reading has its place in the text; inside what an escape or a line break
// stands for there is none.
TEST(RawTextAtTest, FindsWhereEachBytesCharactersBegin) {
    const std::string text = "a\nb\\x41\\u{e9}\\q\xEA\xB0\x80";
    // a CR LF b A é(2) \ q 가(3)
    const struct {
        size_t byte;
        std::optional<size_t> at;
    } rows[] = {
        {0, 0},  {1, 1},  {2, std::nullopt}, {3, 2},   {4, 3},   {5, 7},   {6, std::nullopt},
        {7, 13}, {8, 14}, {9, 15},           {10, 16}, {11, 17}, {12, 18}, {13, std::nullopt}};
    for (const auto& row : rows) {
        EXPECT_EQ(RawTextAt(text, row.byte), row.at) << row.byte;
    }
    // Twelve bytes make index 12 the end, which maps to the text's length of 18; index 13 lies
    // past it.
    EXPECT_EQ(ReadRawText(text).size(), 12u);
}

} // namespace
