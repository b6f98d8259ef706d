// Any bytes through the answer renderer: no crash, valid UTF-8 out, nothing in it that shows
// nothing, every byte shown as the rule in answertext.h says and every escape reported where
// it stands, checked against a plain reading of that rule, in UTF-8 and in CP949 (whose pairs
// iconv decodes here, one at a time).
#include "answertext.h"
#include "expandedunits.h"
#include "fuzzcheck.h"

#include <iconv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// UTF-16 code units in valid UTF-8: one per sequence, two for the four-byte ones.
int Utf16Length(std::string_view text) {
    int units = 0;
    for (size_t at = 0; at < text.size();) {
        // The text must be valid UTF-8: a length of 0, which stands for a malformed sequence,
        // would keep the loop at the same place for ever.
        const size_t length = Utf8SequenceLength(text, at);
        units += length == 4 ? 2 : 1;
        at += length;
    }
    return units;
}

std::u16string Utf16Of(std::string_view text) {
    std::u16string out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        const char32_t point = DecodeUtf8(text, at, length);
        if (point > 0xFFFF) {
            // Splits the 20 bits above 0x10000 into two halves of ten. For U+1F600 the rest is
            // 0xF600: its upper bits 0x3D give 0xD83D, its lower bits 0x200 give 0xDE00.
            out += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(point);
        }
        at += length;
    }
    return out;
}

// The expected rendering as it grows: UTF-8 text, with each run of escapes as a start and a length
// in UTF-16 units. units is the length of the text so far in those units, so both methods must add
// to it whatever they append.
struct Shown {
    std::string text;
    std::vector<std::pair<int, int>> escapes;
    int units = 0;

    void Plain(std::string_view piece) {
        text.append(piece);
        units += Utf16Length(piece);
    }
    void Escape(const std::string& piece) {
        // Bytes serve as the count of UTF-16 units here, which holds because escapes are ASCII.
        const int length = static_cast<int>(piece.size());
        // An escape that starts where the last one ended extends it. Two LFs with breaks escaped
        // give one run, (0, 2) grown to (0, 4); with line ends only shown, the LF between the
        // marks keeps them apart as (0, 2) and (3, 2).
        if (!escapes.empty() && escapes.back().first + escapes.back().second == units) {
            escapes.back().second += length;
        } else {
            escapes.emplace_back(units, length);
        }
        text += piece;
        units += length;
    }
};

// A CP949 lead and trail byte as one character, by iconv itself; 0 when they are not one.
char32_t Cp949Character(unsigned char lead, unsigned char trail) {
    // Opened once and kept for the whole run, as this is called for each high byte that has a
    // successor.
    static const iconv_t converter = iconv_open("UTF-32LE", "CP949");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        Fail("iconv has no CP949", "", "");
    }
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char out[8] = {};
    char* inAt = in;
    char* outAt = reinterpret_cast<char*>(out);
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    // Puts the kept converter back into its initial state, so that a pair that failed before
    // cannot affect this one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // One character means that both bytes are used up and exactly 4 of the 8 output bytes are
    // filled. The spare room lets a pair that reads as two characters show itself: it leaves 0 and
    // is turned down.
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) ||
        inLeft != 0 || outLeft != 4) {
        return 0;
    }
    // Put together byte by byte as the converter writes little-endian, whatever the order of the
    // machine.
    return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
}

// The rule, one byte or sequence at a time; line breaks show as LF, after their marks when
// line ends are shown, or as their marks alone when breaks are escaped.
Shown Reference(std::string_view bytes, AnswerRenderOptions options) {
    // Escaping the breaks implies showing their marks, even when showLineEnds is off.
    const bool lineEnds = options.showLineEnds || options.escapeLineBreaks;
    const AnswerEncoding encoding = options.encoding;
    Shown out;
    for (size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\r' || byte == '\n') {
            // CR LF is one break with a joint mark; a lone CR is a break too, and LF CR makes two.
            const bool crLf = byte == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
            if (lineEnds) {
                out.Escape(byte == '\n' ? "\\n" : crLf ? "\\r\\n" : "\\r");
            }
            if (!options.escapeLineBreaks) {
                out.Plain("\n");
            }
            at += crLf ? 2 : 1;
        } else if (byte == '\t') {
            // Taken ahead of the control range below, which would otherwise escape it.
            out.Plain("\t");
            ++at;
        } else if (byte < 0x20 || byte == 0x7F) {
            out.Escape(HexEscape(byte));
            ++at;
        } else if (encoding == AnswerEncoding::SevenBit && byte >= 0x80) {
            // Each high byte is escaped by itself, even where several would form valid UTF-8.
            out.Escape(HexEscape(byte));
            ++at;
        } else if (encoding == AnswerEncoding::Cp949 && byte >= 0x80) {
            const char32_t point =
                at + 1 < bytes.size()
                    ? Cp949Character(byte, static_cast<unsigned char>(bytes[at + 1]))
                    : 0;
            if (point == 0) {
                // Only the lead is escaped. The next byte is read afresh, so an LF after a stray
                // lead still breaks the line. A high byte at the very end has no trail and comes
                // here too.
                out.Escape(HexEscape(byte));
                ++at;
                continue;
            }
            if (IsInvisible(point)) {
                out.Escape(CodePointEscape(point));
            } else {
                out.Plain(Utf8Of(point));
            }
            at += 2;
        } else if (size_t length = Utf8SequenceLength(bytes, at); length > 0) {
            // ASCII reaches this branch in every encoding; the SevenBit and Cp949 branches above
            // have already taken their bytes from 0x80 up.
            const char32_t point = DecodeUtf8(bytes, at, length);
            if (IsInvisible(point)) {
                out.Escape(CodePointEscape(point));
            } else {
                out.Plain(bytes.substr(at, length));
            }
            at += length;
        } else {
            // A malformed sequence costs one byte at a time, so a valid character right after the
            // bad byte is still found.
            out.Escape(HexEscape(byte));
            ++at;
        }
    }
    return out;
}

} // namespace

// Checks the default rendering first, for properties that need no reference and then against
// Reference. After that it repeats the comparison for each combination of options, once with the
// UTF-8 renderer and once with the UTF-16 one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string shown = RenderAnswerText(bytes);
    const Shown expected = Reference(bytes, {});
    // Comes before the loop below, which steps by sequence lengths and relies on valid text.
    if (!IsValidUtf8(shown)) {
        Fail("output is not valid UTF-8", expected.text, shown);
    }
    for (size_t at = 0; at < shown.size();) {
        const size_t length = Utf8SequenceLength(shown, at);
        const char32_t point = DecodeUtf8(shown, at, length);
        // Control bytes of the input should appear as escapes, so only LF and TAB may stand in the
        // output as themselves.
        if ((point < 0x20 && point != '\n' && point != '\t') || point == 0x7F) {
            Fail("output holds a control byte other than LF or TAB", expected.text, shown);
        }
        if (IsInvisible(point)) {
            Fail("output holds a character that shows nothing", expected.text, shown);
        }
        at += length;
    }
    if (shown != expected.text) {
        Fail("output differs from the rule", expected.text, shown);
    }
    std::vector<AnswerRenderOptions> readings;
    for (const AnswerEncoding encoding :
         {AnswerEncoding::Utf8, AnswerEncoding::Cp949, AnswerEncoding::SevenBit}) {
        for (const bool lineEnds : {false, true}) {
            for (const bool escapeBreaks : {false, true}) {
                // Three encodings, with line ends and escaped breaks each off and on, make 12
                // readings.
                readings.push_back({lineEnds, encoding, escapeBreaks});
            }
        }
    }
    for (const AnswerRenderOptions& options : readings) {
        const RenderedAnswer rendered = RenderAnswer(bytes, options);
        const Shown reference = Reference(bytes, options);
        if (!IsValidUtf8(rendered.text)) {
            Fail("marked output is not valid UTF-8", reference.text, rendered.text);
        }
        if (rendered.text != reference.text) {
            Fail("marked output differs from the rule", reference.text, rendered.text);
        }
        // Copied into pairs so that positions, lengths and their order compare in one step, merged
        // runs included.
        std::vector<std::pair<int, int>> escapes;
        for (const AnswerEscape& escape : rendered.escapes) {
            escapes.emplace_back(escape.start, escape.length);
        }
        if (escapes != reference.escapes) {
            Fail("escapes reported elsewhere than they stand", reference.text, rendered.text);
        }
        std::u16string room;
        UnitFlags escapedBytes;
        UnitFlags marks;
        const size_t units = RenderAnswerUtf16(
            bytes, options,
            [&room](size_t bound) {
                // The renderer names an upper bound and writes into the buffer returned here, so
                // room must not be resized again until it is done.
                room.assign(bound, u'\0');
                return room.data();
            },
            escapedBytes, marks);
        // Cuts the buffer to what was written, but never enlarges it, so an overrun stays visible
        // below: with a bound of 10, a result of 7 leaves 7 and passes, while 12 leaves 10 and
        // fails the test of units against the size.
        room.resize(std::min(units, room.size()));
        // This renderer keeps escapes as flags beside the units, so they are expanded to
        // written-out text before the comparison with the reference.
        const ExpandedUnits written = ExpandUnits(room, escapedBytes, marks);
        if (units > room.size() || written.text != Utf16Of(reference.text)) {
            Fail("UTF-16 output differs from the rule", reference.text, rendered.text);
        }
        // Compared after expansion, so these positions count in the same units as the reference's.
        if (written.marks != reference.escapes) {
            Fail("UTF-16 escapes reported elsewhere than they stand", reference.text,
                 rendered.text);
        }
    }
    return 0;
}
