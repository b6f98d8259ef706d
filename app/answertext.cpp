#include "answertext.h"

#include "cp949.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kMostUnitsAByte = 4;

// Code points drawn as nothing or that move the text around them: Unicode's default-ignorable
// code points, the C1 controls, the line and paragraph separators and the interlinear
// annotation controls. Sorted, inclusive.
struct CodePointRange {
    char32_t first;
    char32_t last;
};
constexpr CodePointRange kHidden[] = {
    {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160},
    {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E}, {0x2060, 0x206F},
    {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

constexpr bool IsShownAsIs(unsigned char byte) {
    return byte == '\t' || (byte >= 0x20 && byte < 0x7F);
}

constexpr bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// For the bytes that stand alone, shown as they are or as \xHH: a byte that is neither a line
// break nor, followed by the next, maybe a character's start in the reading. The test is
// loose for characters (a continuation byte after a UTF-8 lead) so that it takes no branch.
struct LoneBytes {
    bool breaks[256];
    bool lead[256];
    bool follows[256];
    bool escaped[256];
};

constexpr LoneBytes MakeLoneBytes(AnswerEncoding encoding) {
    LoneBytes table{};
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        table.breaks[value] = byte == '\r' || byte == '\n';
        if (encoding == AnswerEncoding::Utf8) {
            table.lead[value] = byte >= 0xC2 && byte <= 0xF4;
            table.follows[value] = IsContinuation(byte);
        } else if (encoding == AnswerEncoding::Cp949) {
            table.lead[value] = byte >= 0x81 && byte <= 0xFE;
            table.follows[value] = true;
        }
        table.escaped[value] = !IsShownAsIs(byte);
    }
    return table;
}

bool IsLone(std::string_view bytes, size_t at, const LoneBytes& table) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    const auto next = at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : 0;
    return !(table.breaks[byte] | (table.lead[byte] & table.follows[next]));
}

// Length of the well-formed UTF-8 sequence starting at bytes[at], or 0 if there is none.
size_t SequenceLength(std::string_view bytes, size_t at) {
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
        if (!IsContinuation(static_cast<unsigned char>(bytes[at + i]))) {
            return 0;
        }
    }
    return length;
}

// A character read from bytes from 0x80 up: its length in bytes, 0 when none starts there.
struct Decoded {
    size_t length;
    char32_t point;
};

Decoded DecodeUtf8(std::string_view bytes, size_t at) {
    constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    const size_t length = SequenceLength(bytes, at);
    if (length == 0) {
        return {0, 0};
    }
    char32_t point = static_cast<unsigned char>(bytes[at]) & kLeadBits[length];
    for (size_t i = 1; i < length; ++i) {
        point = (point << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3Fu);
    }
    return {length, point};
}

Decoded DecodeCp949(std::string_view bytes, size_t at) {
    if (at + 1 >= bytes.size()) {
        return {0, 0};
    }
    const char16_t point =
        Cp949Pair(static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]));
    return {point != 0 ? size_t{2} : size_t{0}, point};
}

Decoded DecodeNone(std::string_view /*bytes*/, size_t /*at*/) {
    return {0, 0};
}

// Where the text goes: appended as UTF-8 with the escapes as ranges, or written as UTF-16 into
// room made beforehand, with each escaped byte one unit and the escapes as flags.
class Utf8Sink {
public:
    Utf8Sink(std::string& text, std::vector<AnswerEscape>& escapes)
        : m_text(text), m_escapes(escapes) {}

    void Ascii(std::string_view text) {
        m_text.append(text);
        m_units += static_cast<int>(text.size());
    }

    void Character(char32_t point) {
        if (point < 0x800) {
            m_text += static_cast<char>(0xC0 | (point >> 6));
        } else {
            if (point < 0x10000) {
                m_text += static_cast<char>(0xE0 | (point >> 12));
            } else {
                m_text += static_cast<char>(0xF0 | (point >> 18));
                m_text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            }
            m_text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        }
        m_text += static_cast<char>(0x80 | (point & 0x3F));
        m_units += point > 0xFFFF ? 2 : 1;
    }

    void Escape(std::string_view text) {
        const int length = static_cast<int>(text.size());
        if (!m_escapes.empty() && m_escapes.back().start + m_escapes.back().length == m_units) {
            m_escapes.back().length += length;
        } else {
            m_escapes.push_back({m_units, length});
        }
        Ascii(text);
    }

    void Byte(unsigned char byte) {
        const char escape[] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
        Escape({escape, sizeof escape});
    }

    static bool Ends(size_t /*at*/) { return false; }

private:
    std::string& m_text;
    std::vector<AnswerEscape>& m_escapes;
    // The text's length in UTF-16 code units, as the escapes count it.
    int m_units = 0;
};

class Utf16Sink {
public:
    Utf16Sink(char16_t* out, UnitFlags& escapedBytes, UnitFlags& marks)
        : m_start(out), m_at(out), m_escapedBytes(escapedBytes), m_marks(marks) {}

    void Ascii(std::string_view text) {
        for (char c : text) {
            *m_at++ = static_cast<char16_t>(c);
        }
    }

    void Character(char32_t point) {
        if (point > 0xFFFF) {
            *m_at++ = static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            *m_at++ = static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            *m_at++ = static_cast<char16_t>(point);
        }
    }

    void Escape(std::string_view text) {
        m_marks.Set(Written(), text.size());
        Ascii(text);
    }

    void Byte(unsigned char byte) {
        m_marks.Set(Written());
        m_escapedBytes.Set(Written());
        *m_at++ = byte;
    }

    static bool Ends(size_t /*at*/) { return false; }

    // Writes the lone bytes from at on, up to the first that is not one, and returns where that
    // is. Each is its own unit, plain or escaped, so the units are the bytes and the flags of a
    // word are made at once, without a branch a byte: binary answers are mostly such runs.
    static constexpr bool kTakesLoneBytes = true;
    size_t TakeLoneBytes(std::string_view bytes, size_t at, const LoneBytes& table) {
        size_t unit = Written();
        std::uint64_t bits = 0;
        for (; at < bytes.size() && IsLone(bytes, at, table); ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            *m_at++ = byte;
            bits |= std::uint64_t{table.escaped[byte]} << (unit % UnitFlags::kBits);
            if (++unit % UnitFlags::kBits == 0) {
                Flag(unit / UnitFlags::kBits - 1, bits);
                bits = 0;
            }
        }
        Flag(unit / UnitFlags::kBits, bits);
        return at;
    }

    size_t Written() const { return static_cast<size_t>(m_at - m_start); }

private:
    void Flag(size_t word, std::uint64_t bits) {
        m_escapedBytes.SetWord(word, bits);
        m_marks.SetWord(word, bits);
    }

    char16_t* m_start;
    char16_t* m_at;
    UnitFlags& m_escapedBytes;
    UnitFlags& m_marks;
};

// Counts the text and cuts it into pieces, as each piece ends at a byte, until the one that
// holds the byte or the position sought has ended.
class PieceSink {
public:
    PieceSink(size_t offset, int position) : m_offset(offset), m_position(position) {}

    void Ascii(std::string_view text) { m_units += static_cast<int>(text.size()); }
    void Character(char32_t point) { m_units += point > 0xFFFF ? 2 : 1; }
    void Escape(std::string_view text) { Ascii(text); }
    void Byte(unsigned char /*byte*/) { m_units += kByteEscapeLength; }

    bool Ends(size_t at) {
        m_piece.bytes = at - m_piece.offset;
        m_piece.units = m_units - m_piece.position;
        if (at > m_offset || m_units > m_position) {
            return true;
        }
        m_piece = {at, 0, m_units, 0};
        return false;
    }

    const AnswerPiece& Piece() const { return m_piece; }

private:
    static constexpr int kByteEscapeLength = 4;
    size_t m_offset;
    int m_position;
    int m_units = 0;
    AnswerPiece m_piece{0, 0, 0, 0};
};

// A hidden code point's escape, \u{XXXX}, or with five digits above U+FFFF.
struct CodePointEscape {
    explicit CodePointEscape(char32_t point) {
        for (int shift = point > 0xFFFF ? 16 : 12; shift >= 0; shift -= 4) {
            text[length++] = kHexDigits[(point >> shift) & 0x0F];
        }
        text[length++] = '}';
    }
    std::string_view View() const { return {text, length}; }

    char text[12] = {'\\', 'u', '{'};
    size_t length = 3;
};

// Bounds taken first save growing the text and the escapes, and copying them, several times
// over for binary answers; what is reserved and never written costs address space only. No
// byte shows as more than four characters, a line break with its mark as three, and every run
// of escapes holds a byte that is not plain text or a break.
struct SizeBounds {
    size_t text;
    size_t escapes;
};

SizeBounds Bounds(std::string_view bytes, AnswerRenderOptions options) {
    size_t special = 0;
    size_t breaks = 0;
    // Without branches: random bytes would mispredict nearly every one.
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool control = (byte < 0x20) & (byte != '\t') & (byte != '\n');
        special += static_cast<size_t>(control | (byte >= 0x7F));
        breaks += static_cast<size_t>(byte == '\n');
    }
    const size_t marked = options.showLineEnds || options.escapeLineBreaks ? breaks : 0;
    return {bytes.size() + 3 * special + 2 * marked, special + marked};
}

template <typename Sink> constexpr bool TakesLoneBytes() {
    if constexpr (requires { Sink::kTakesLoneBytes; }) {
        return Sink::kTakesLoneBytes;
    }
    return false;
}

template <typename Sink, Decoded (*DecodeAt)(std::string_view, size_t)>
void RenderAs(std::string_view bytes, AnswerRenderOptions options, const LoneBytes& lone,
              Sink& sink) {
    size_t at = 0;
    while (at < bytes.size()) {
        if (sink.Ends(at)) {
            return;
        }
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if constexpr (TakesLoneBytes<Sink>()) {
            // From an escaped byte on, as binary answers are; text keeps to the plain runs.
            if (lone.escaped[byte] && IsLone(bytes, at, lone)) {
                at = sink.TakeLoneBytes(bytes, at, lone);
                continue;
            }
        }
        if (byte == '\r' || byte == '\n') {
            const bool crLf = byte == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
            if (options.showLineEnds || options.escapeLineBreaks) {
                sink.Escape(crLf ? "\\r\\n" : byte == '\r' ? "\\r" : "\\n");
            }
            if (!options.escapeLineBreaks) {
                sink.Ascii("\n");
            }
            at += crLf ? 2 : 1;
        } else if (IsShownAsIs(byte)) {
            // Runs of plain text are copied in one piece.
            size_t end = at + 1;
            while (end < bytes.size() && IsShownAsIs(static_cast<unsigned char>(bytes[end]))) {
                ++end;
            }
            sink.Ascii(bytes.substr(at, end - at));
            at = end;
        } else if (byte < 0x80) {
            sink.Byte(byte);
            ++at;
        } else if (const Decoded decoded = DecodeAt(bytes, at); decoded.length > 0) {
            if (IsHiddenCharacter(decoded.point)) {
                sink.Escape(CodePointEscape(decoded.point).View());
            } else {
                sink.Character(decoded.point);
            }
            at += decoded.length;
        } else {
            sink.Byte(byte);
            ++at;
        }
    }
    sink.Ends(bytes.size());
}

template <typename Sink>
void Render(std::string_view bytes, AnswerRenderOptions options, Sink& sink) {
    static constexpr LoneBytes kUtf8 = MakeLoneBytes(AnswerEncoding::Utf8);
    static constexpr LoneBytes kCp949 = MakeLoneBytes(AnswerEncoding::Cp949);
    static constexpr LoneBytes kSevenBit = MakeLoneBytes(AnswerEncoding::SevenBit);
    if (options.encoding == AnswerEncoding::Cp949) {
        RenderAs<Sink, DecodeCp949>(bytes, options, kCp949, sink);
    } else if (options.encoding == AnswerEncoding::SevenBit) {
        RenderAs<Sink, DecodeNone>(bytes, options, kSevenBit, sink);
    } else {
        RenderAs<Sink, DecodeUtf8>(bytes, options, kUtf8, sink);
    }
}

} // namespace

bool IsHiddenCharacter(char32_t point) {
    auto after = std::upper_bound(std::begin(kHidden), std::end(kHidden), point,
                                  [](char32_t p, const CodePointRange& r) { return p < r.first; });
    return after != std::begin(kHidden) && point <= (after - 1)->last;
}

std::string HiddenCharacterEscape(char32_t point) {
    return std::string(CodePointEscape(point).View());
}

Utf8Character ReadUtf8Character(std::string_view bytes, size_t at) {
    const Decoded decoded = DecodeUtf8(bytes, at);
    return {decoded.length, decoded.point};
}

RenderedAnswer RenderAnswer(std::string_view bytes, AnswerRenderOptions options) {
    RenderedAnswer out;
    const SizeBounds bounds = Bounds(bytes, options);
    out.text.reserve(bounds.text);
    out.escapes.reserve(bounds.escapes);
    Utf8Sink sink(out.text, out.escapes);
    Render(bytes, options, sink);
    return out;
}

size_t RenderAnswerUtf16(std::string_view bytes, AnswerRenderOptions options,
                         const std::function<char16_t*(size_t units)>& makeRoom,
                         UnitFlags& escapedBytes, UnitFlags& marks) {
    // No byte shows as more than four units: a hidden character of two bytes is eight. Room
    // never written costs no memory, so the bound is not worth a pass over the bytes.
    const size_t room = kMostUnitsAByte * bytes.size();
    escapedBytes = {};
    marks = {};
    escapedBytes.Reserve(room);
    marks.Reserve(room);
    Utf16Sink sink(makeRoom(room), escapedBytes, marks);
    Render(bytes, options, sink);
    return sink.Written();
}

AnswerPiece FindAnswerPiece(std::string_view bytes, AnswerRenderOptions options, size_t offset,
                            int position) {
    PieceSink sink(offset, position);
    Render(bytes, options, sink);
    return sink.Piece();
}

std::string RenderAnswerText(std::string_view bytes) {
    return RenderAnswer(bytes).text;
}
