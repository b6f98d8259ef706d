#include "answertext.h"

#include "controlbytes.h"
#include "cp949.h"
#include "escapes.h"
#include "hiddencharacters.h"
#include "utf8.h"

#include <cstdint>

namespace {

constexpr size_t kMostUnitsAByte = 4;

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
        table.breaks[value] = IsLineBreakByte(byte);
        if (encoding == AnswerEncoding::Utf8) {
            table.lead[value] = IsUtf8Lead(byte);
            table.follows[value] = IsUtf8Continuation(byte);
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

DecodedCharacter ReadNone(std::string_view /*bytes*/, size_t /*at*/) {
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
        char utf8[4];
        m_text.append(utf8, static_cast<size_t>(WriteUtf8(utf8, point) - utf8));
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
        const auto escape = ByteEscape(byte);
        Escape({escape.data(), escape.size()});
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
    void Byte(unsigned char /*byte*/) { m_units += static_cast<int>(kByteEscapeLength); }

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
    size_t m_offset;
    int m_position;
    int m_units = 0;
    AnswerPiece m_piece{0, 0, 0, 0};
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
        const bool control = IsControlByte(byte) & (byte != '\t') & (byte != '\n');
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

template <typename Sink, DecodedCharacter (*DecodeAt)(std::string_view, size_t)>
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
        if (IsLineBreakByte(byte)) {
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
        } else if (const DecodedCharacter decoded = DecodeAt(bytes, at); decoded.length > 0) {
            if (IsHiddenCharacter(decoded.point)) {
                sink.Escape(CodePointEscapeText(decoded.point).View());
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
        RenderAs<Sink, ReadCp949Character>(bytes, options, kCp949, sink);
    } else if (options.encoding == AnswerEncoding::SevenBit) {
        RenderAs<Sink, ReadNone>(bytes, options, kSevenBit, sink);
    } else {
        RenderAs<Sink, ReadUtf8Character>(bytes, options, kUtf8, sink);
    }
}

} // namespace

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
