/*
 * Checks how the bytes of an answer turn into shown text, in UTF-8 and in UTF-16, and how byte
 * offsets map to positions in that text. Tables hold input bytes with the expected text and escape
 * ranges, and the parameterized tests run them through the UTF-8 renderer and through RenderUtf16,
 * which expands the compact UTF-16 form so that one expectation serves both. Two further tests
 * build long inputs from fixed seeds: one compares the CP949 reading with iconv, the other
 * compares the two renderings with each other. The last test walks a short answer byte by byte and
 * position by position.
 */
#include "answeroffsets.h"
#include "answertext.h"
#include "casename.h"
#include "expandedunits.h"

#include <QString>

#include <gtest/gtest.h>

#include <iconv.h>

#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

struct RenderCase {
    const char* name;
    // May hold zero bytes, so such rows give the length or use the s suffix; a plain literal would
    // end at the first zero.
    std::string bytes;
    // Expected text in UTF-8; the UTF-16 check converts this same string, so a row cannot expect
    // different text from the two renderers.
    std::string shown;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const RenderCase& row, std::ostream* out) {
    *out << row.name;
}

// The UTF-16 rendering written out, to check against the UTF-8 one; it must never need more
// room than it asks.
struct Utf16Rendering {
    QString text;
    // (start, length) in UTF-16 units of the expanded text, the same form as EscapeCase::escapes,
    // so the two compare directly.
    std::vector<std::pair<int, int>> escapes;
};

// Renders through the callback that supplies the buffer, checks that the renderer stayed inside
// it, then expands escaped bytes to their \xHH form. The expectations here fail the calling test,
// so both parameterized tests and the mixed-bytes test check the bounds as well.
Utf16Rendering RenderUtf16(const std::string& bytes, AnswerRenderOptions options) {
    std::vector<char16_t> room;
    UnitFlags escapedBytes;
    UnitFlags marks;
    const size_t units = RenderAnswerUtf16(
        bytes, options,
        [&room](size_t size) {
            // One unit more than was asked for, filled with '#': the last unit is a guard that the
            // renderer has no right to touch.
            room.assign(size + 1, u'#');
            return room.data();
        },
        escapedBytes, marks);
    // The room is one larger than the request, so being below its size means at most the requested
    // number of units was used.
    EXPECT_LT(units, room.size());
    // A changed guard means a write past the requested size, even if the returned count looks
    // right.
    EXPECT_EQ(room[room.size() - 1], u'#');
    // An escaped byte is still a single unit at this point; without expanding it, neither the text
    // nor the ranges would line up with the UTF-8 rendering.
    const ExpandedUnits shown = ExpandUnits({room.data(), units}, escapedBytes, marks);
    return {QString::fromStdU16String(shown.text), shown.marks};
}

class RenderAnswerTextTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderAnswerTextTest, ShowsEveryByte) {
    EXPECT_EQ(RenderAnswerText(GetParam().bytes), GetParam().shown);
    // Empty options take the defaults, which must show the same text as RenderAnswerText, a
    // function that is given no options.
    EXPECT_EQ(RenderUtf16(GetParam().bytes, {}).text, QString::fromStdString(GetParam().shown));
}

// Malformed UTF-8 is escaped byte by byte, and a good byte after it survives: EC followed by 'A'
// gives \xEC and then A. That literal is split because a hex escape would otherwise swallow the
// 'A' as another digit. CR LF, a lone LF and a lone CR each show as one line break, so \r\n\r\r
// gives three.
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
    CaseName());

// One character of each class that shows nothing or reorders its neighbours, between letters.
INSTANTIATE_TEST_SUITE_P(
    Hidden, RenderAnswerTextTest,
    ::testing::Values(
        RenderCase{"C1Control", "a\xC2\x85z", "a\\u{0085}z"},
        RenderCase{"C1ControlsFirstAndLast", "\xC2\x80\xC2\x9F", "\\u{0080}\\u{009F}"},
        RenderCase{"SoftHyphen", "a\xC2\xADz", "a\\u{00AD}z"},
        RenderCase{"CombiningGraphemeJoiner", "a\xCD\x8Fz", "a\\u{034F}z"},
        RenderCase{"ArabicLetterMark", "a\xD8\x9Cz", "a\\u{061C}z"},
        RenderCase{"HangulFiller", "a\xE3\x85\xA4z", "a\\u{3164}z"},
        RenderCase{"HalfwidthHangulFiller", "a\xEF\xBE\xA0z", "a\\u{FFA0}z"},
        RenderCase{"MongolianVowelSeparator", "a\xE1\xA0\x8Ez", "a\\u{180E}z"},
        RenderCase{"ZeroWidthSpace", "a\xE2\x80\x8Bz", "a\\u{200B}z"},
        RenderCase{"ZeroWidthJoiner", "a\xE2\x80\x8Dz", "a\\u{200D}z"},
        RenderCase{"WordJoiner", "a\xE2\x81\xA0z", "a\\u{2060}z"},
        RenderCase{"InvisibleTimes", "a\xE2\x81\xA2z", "a\\u{2062}z"},
        RenderCase{"RightToLeftMark", "a\xE2\x80\x8Fz", "a\\u{200F}z"},
        RenderCase{"BidiEmbedding", "a\xE2\x80\xAAz", "a\\u{202A}z"},
        RenderCase{"BidiOverride", "a\xE2\x80\xAEz", "a\\u{202E}z"},
        RenderCase{"BidiIsolates",
                   "a\xE2\x81\xA6"
                   "b\xE2\x81\xA9z",
                   "a\\u{2066}b\\u{2069}z"},
        RenderCase{"DeprecatedFormat", "a\xE2\x81\xAFz", "a\\u{206F}z"},
        RenderCase{"LineSeparator", "a\xE2\x80\xA8z", "a\\u{2028}z"},
        RenderCase{"ParagraphSeparator", "a\xE2\x80\xA9z", "a\\u{2029}z"},
        RenderCase{"VariationSelector", "a\xEF\xB8\x8Fz", "a\\u{FE0F}z"},
        RenderCase{"ByteOrderMark", "\xEF\xBB\xBFHTTP", "\\u{FEFF}HTTP"},
        RenderCase{"InterlinearAnnotation", "a\xEF\xBF\xB9z", "a\\u{FFF9}z"},
        RenderCase{"ShorthandFormat", "a\xF0\x9B\xB2\xA0z", "a\\u{1BCA0}z"},
        RenderCase{"MusicalFormat", "a\xF0\x9D\x85\xB3z", "a\\u{1D173}z"},
        RenderCase{"TagCharacters", "a\xF3\xA0\x81\x81\xF3\xA0\x81\xBFz", "a\\u{E0041}\\u{E007F}z"},
        RenderCase{"VariationSelectorSupplement", "a\xF3\xA0\x84\x80z", "a\\u{E0100}z"},
        // Neighbours of the classes that do show.
        RenderCase{"NoBreakSpaceAndNotSign", "\xC2\xA0\xC2\xAC", "\xC2\xA0\xC2\xAC"},
        RenderCase{"HyphenationPointAndNarrowSpace", "\xE2\x80\xA7\xE2\x80\xAF",
                   "\xE2\x80\xA7\xE2\x80\xAF"},
        RenderCase{"ReplacementCharacter", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        RenderCase{"PastTheTags", "\xF3\xA1\x80\x80", "\xF3\xA1\x80\x80"}),
    [](const ::testing::TestParamInfo<RenderCase>& row) { return row.param.name; });

struct EscapeCase {
    const char* name;
    std::string bytes;
    // A row written as {false} or {true} sets showLineEnds, the first member; the others keep
    // their defaults.
    AnswerRenderOptions options;
    std::string shown;
    // (start, length) in UTF-16 code units.
    std::vector<std::pair<int, int>> escapes;
};

void PrintTo(const EscapeCase& row, std::ostream* out) {
    *out << row.name;
}

class RenderAnswerEscapesTest : public ::testing::TestWithParam<EscapeCase> {};

// Compares text and ranges from RenderAnswer with the row, then the same two from the UTF-16
// rendering, so a slip in either renderer shows up on its own.
TEST_P(RenderAnswerEscapesTest, SaysWhereItsOwnEscapesAre) {
    const EscapeCase& row = GetParam();
    const RenderedAnswer rendered = RenderAnswer(row.bytes, row.options);
    EXPECT_EQ(rendered.text, row.shown);
    // Reduced to pairs so that the ranges compare with the row's and print readably on failure.
    std::vector<std::pair<int, int>> escapes;
    for (const AnswerEscape& escape : rendered.escapes) {
        escapes.emplace_back(escape.start, escape.length);
    }
    EXPECT_EQ(escapes, row.escapes);
    const Utf16Rendering utf16 = RenderUtf16(row.bytes, row.options);
    EXPECT_EQ(utf16.text, QString::fromStdString(row.shown));
    EXPECT_EQ(utf16.escapes, row.escapes);
    // RenderAnswerText takes only bytes, so it can agree only where the row leaves line ends
    // hidden, line breaks unescaped and the encoding UTF-8.
    if (!row.options.showLineEnds && !row.options.escapeLineBreaks &&
        row.options.encoding == AnswerEncoding::Utf8) {
        EXPECT_EQ(RenderAnswerText(row.bytes), rendered.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RenderAnswerEscapesTest,
    ::testing::Values(
        EscapeCase{"ServersOwnBackslashIsPlain", "\\x00 \\u{200B}", {false}, "\\x00 \\u{200B}", {}},
        EscapeCase{"ZeroByte", "a\0b"s, {false}, "a\\x00b", {{1, 4}}},
        EscapeCase{"TouchingEscapesAreOneRun",
                   "\x01\xFF\xE2\x80\x8B.\x7F",
                   {false},
                   "\\x01\\xFF\\u{200B}.\\x7F",
                   {{0, 16}, {17, 4}}},
        EscapeCase{"CountedInUtf16",
                   "\xF0\x9F\x98\x80\xEC\x95\x88\x00"s,
                   {false},
                   "\xF0\x9F\x98\x80\xEC\x95\x88\\x00",
                   {{3, 4}}},
        EscapeCase{"LineEndsHidden", "a\r\nb\nc\rd", {false}, "a\nb\nc\nd", {}},
        EscapeCase{"LineEndsShown",
                   "a\r\nb\nc\rd",
                   {true},
                   "a\\r\\n\nb\\n\nc\\r\nd",
                   {{1, 4}, {7, 2}, {11, 2}}},
        EscapeCase{"LineBreaksEscaped",
                   "a\r\nb\nc\rd",
                   {.escapeLineBreaks = true},
                   "a\\r\\nb\\nc\\rd",
                   {{1, 4}, {6, 2}, {9, 2}}},
        EscapeCase{"LineBreaksEscapedWhateverTheLineEnds",
                   "a\nb",
                   {.showLineEnds = true, .escapeLineBreaks = true},
                   "a\\nb",
                   {{1, 2}}},
        EscapeCase{"SevenBitEscapesEveryHighByte",
                   "caf\xC3\xA9 \xE2\x80\xAE",
                   {.encoding = AnswerEncoding::SevenBit},
                   "caf\\xC3\\xA9 \\xE2\\x80\\xAE",
                   {{3, 8}, {12, 12}}},
        EscapeCase{"LineEndAfterAnEscape", "\x00\r\n"s, {true}, "\\x00\\r\\n\n", {{0, 8}}}),
    [](const ::testing::TestParamInfo<EscapeCase>& row) { return row.param.name; });

// For a view, an escaped byte is one unit holding the byte, not the four characters it shows
// as; a hidden code point's escape and a line-end mark are written out, marked, not escaped.
TEST(RenderAnswerUtf16Test, KeepsAnEscapedByteAsOneUnit) {
    // Split before the 'a', which is a hex digit and would otherwise become part of the \xFF
    // escape.
    const std::string bytes = "\x00\xFF"
                              "a\xE2\x80\xAE\r\n"s;
    std::u16string room;
    UnitFlags escapedBytes;
    UnitFlags marks;
    const size_t units = RenderAnswerUtf16(
        bytes, {true},
        [&room](size_t size) {
            room.assign(size, u'#');
            return room.data();
        },
        escapedBytes, marks);
    // The request may exceed what is written, so the leftover '#' units are cut off before
    // comparing.
    room.resize(units);
    EXPECT_EQ(room, u"\x00\xFF"
                    u"a\\u{202E}\\r\\n\n"s);
    for (size_t unit = 0; unit < 20; ++unit) {
        EXPECT_EQ(escapedBytes[unit], unit < 2) << unit;
        EXPECT_EQ(marks[unit], unit != 2 && unit < units - 1) << unit;
    }
}

// The reading agrees with iconv's own over a long run of mostly Korean bytes: where iconv
// converts, the text is the UTF-8 reading of what it converts to; where it stops, one byte is
// escaped and iconv starts again after it.
TEST(EucKrReadingTest, AgreesWithIconv) {
    // mt19937 gives the same sequence for a seed on every platform, so a failure can be repeated.
    std::mt19937 random(949);
    // Plain remainder instead of a standard distribution, whose results may differ between
    // libraries.
    auto below = [&random](unsigned bound) { return static_cast<unsigned>(random() % bound); };
    std::string bytes;
    for (int i = 0; i < 64 * 1024; ++i) {
        const unsigned pick = below(10);
        // About half the bytes are 0xB0 to 0xC8, three in ten are anything from 0x80 up, and two
        // in ten are ASCII. That yields many valid pairs but also leads with a bad trail.
        const unsigned byte = pick < 5   ? 0xB0 + below(0x19) // Hangul leads
                              : pick < 8 ? 0x80 + below(0x80)
                                         : below(0x80);
        bytes += static_cast<char>(byte);
    }
    std::string expected;
    iconv_t converter = iconv_open("UTF-8", "CP949");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    char* in = bytes.data();
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        // Four bytes of output per input byte is more than UTF-8 needs here, so iconv stops only
        // for bytes it cannot convert, not for lack of room.
        std::string out(4 * inLeft, '\0');
        char* outAt = out.data();
        size_t outLeft = out.size();
        // Moves in and inLeft past what it converted; on failure they stay at the offending byte,
        // and the output before it is still valid.
        const size_t result = iconv(converter, &in, &inLeft, &outAt, &outLeft);
        out.resize(out.size() - outLeft);
        // Passed through the UTF-8 renderer because the converted text can itself hold control
        // characters and line breaks that are shown specially.
        expected += RenderAnswerText(out);
        if (result == static_cast<size_t>(-1)) {
            // A high byte alone is invalid UTF-8, so this gives its \xHH escape.
            expected += RenderAnswerText(std::string(1, *in));
            // Skips one byte, not two: the byte after a bad lead is read afresh. For B0 0A the
            // result is \xB0 and then a line break. A lead cut off at the end of the input takes
            // this same path.
            ++in;
            --inLeft;
            // Null buffers put the converter back in its initial state before it reads on.
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    const RenderedAnswer rendered = RenderAnswer(bytes, {false, AnswerEncoding::Cp949});
    EXPECT_EQ(rendered.text, expected);
}

// Binary answers take a shorter way into UTF-16: it writes what the UTF-8 text says, for
// random bytes among characters, line breaks and hidden characters, in every reading.
TEST(RenderAnswerUtf16Test, AgreesWithTheTextOnMixedBytes) {
    std::mt19937 random(16);
    // Random bytes seldom form these sequences by themselves. B0 A1 is one character in CP949 but
    // two invalid bytes in UTF-8, so the readings part ways on the same input.
    const std::string pieces[] = {"\r\n",
                                  "\n",
                                  "\r",
                                  "\xea\xb0\x80",
                                  "\xc2\x80",
                                  "\xe2\x80\x8b",
                                  "\xf0\x9f\x98\x80",
                                  "\xb0\xa1",
                                  "\t",
                                  "plain text"};
    std::string bytes;
    while (bytes.size() < 200000) {
        // About one step in four adds a whole piece; the rest add a single byte of any value,
        // which may also break up a neighbouring sequence.
        if (random() % 4 == 0) {
            bytes += pieces[random() % std::size(pieces)];
        } else {
            bytes += static_cast<char>(random() & 0xFF);
        }
    }
    for (const AnswerEncoding encoding :
         {AnswerEncoding::Utf8, AnswerEncoding::Cp949, AnswerEncoding::SevenBit}) {
        for (const bool showLineEnds : {false, true}) {
            SCOPED_TRACE(testing::Message() << "encoding " << static_cast<int>(encoding)
                                            << ", line ends " << showLineEnds);
            const AnswerRenderOptions options{showLineEnds, encoding};
            const RenderedAnswer rendered = RenderAnswer(bytes, options);
            const Utf16Rendering utf16 = RenderUtf16(bytes, options);
            // A bare comparison inside EXPECT_TRUE keeps a failure from printing two texts of
            // several hundred thousand characters.
            EXPECT_TRUE(utf16.text == QString::fromStdString(rendered.text));
            std::vector<std::pair<int, int>> escapes;
            for (const AnswerEscape& escape : rendered.escapes) {
                escapes.emplace_back(escape.start, escape.length);
            }
            EXPECT_TRUE(utf16.escapes == escapes);
        }
    }
}

// Offsets and positions both ways: a character of several bytes and a CR LF are one piece of
// text, named by their first byte; an escape is four characters for one byte.
TEST(AnswerOffsetsTest, BytesAndTheirTextBothWays) {
    // Offsets: a at 0, the Hangul syllable at 1 to 3, b at 4, the control byte at 5, CR LF at 6
    // and 7, c at 8, end at 9.
    const std::string bytes = "a\xea\xb0\x80"
                              "b\x01\r\nc";
    const struct {
        bool showLineEnds;
        // With line ends hidden the escape fills positions 3 to 6, so the CR LF is at 7 and c at
        // 8; shown, \r\n and its line break fill 7 to 11 and c moves to 12.
        std::vector<int> positions;  // of each offset, then of the end
        std::vector<size_t> offsets; // at each position, then past the end
    } cases[] = {
        {false, {0, 1, 1, 1, 2, 3, 7, 7, 8, 9}, {0, 1, 4, 5, 5, 5, 5, 6, 8, 9}},
        {true, {0, 1, 1, 1, 2, 3, 7, 7, 12, 13}, {0, 1, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 8, 9}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.showLineEnds);
        const AnswerRenderOptions options{row.showLineEnds, AnswerEncoding::Utf8};
        // Runs up to and including the size, since the end of the answer has a position too.
        for (size_t offset = 0; offset <= bytes.size(); ++offset) {
            EXPECT_EQ(AnswerPositionOf(bytes, offset, options), row.positions[offset]) << offset;
        }
        for (int position = 0; position < static_cast<int>(row.offsets.size()); ++position) {
            EXPECT_EQ(AnswerOffsetAt(bytes, position, options), row.offsets[position]) << position;
        }
    }
    // A range that cuts a character or a CR LF holds it whole.
    const auto text = [&bytes](size_t begin, size_t end) {
        // The end offset is exclusive. Bytes 5 to 7 take in the control byte and only the CR, yet
        // give (3, 5): four units of escape and the whole line break.
        const TextRange range = AnswerTextOf(bytes, begin, end, {});
        return std::pair(range.start, range.length);
    };
    EXPECT_EQ(text(0, 2), std::pair(0, 2));
    EXPECT_EQ(text(2, 3), std::pair(1, 1));
    EXPECT_EQ(text(1, 5), std::pair(1, 2));
    EXPECT_EQ(text(5, 7), std::pair(3, 5));
    EXPECT_EQ(text(8, 9), std::pair(8, 1));
    // An empty range stays empty but still has a place.
    EXPECT_EQ(text(4, 4), std::pair(2, 0));
    // An end past the last byte counts as the end of the answer.
    EXPECT_EQ(text(8, 20), std::pair(8, 1));
}

} // namespace
