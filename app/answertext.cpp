#include "answertext.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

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

bool IsHidden(char32_t point) {
    auto after = std::upper_bound(std::begin(kHidden), std::end(kHidden), point,
                                  [](char32_t p, const CodePointRange& r) { return p < r.first; });
    return after != std::begin(kHidden) && point <= (after - 1)->last;
}

bool IsShownAsIs(unsigned char byte) {
    return byte == '\t' || (byte >= 0x20 && byte < 0x7F);
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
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

char32_t Decode(std::string_view sequence) {
    constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t point = static_cast<unsigned char>(sequence[0]) & kLeadBits[sequence.size()];
    for (size_t i = 1; i < sequence.size(); ++i) {
        point = (point << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    }
    return point;
}

// Appends to the text and keeps count of its UTF-16 length and of the escapes in it.
class Writer {
public:
    explicit Writer(RenderedAnswer& out) : m_out(out) {}

    void Plain(std::string_view text, int units) {
        m_out.text.append(text);
        m_units += units;
    }

    void Escape(std::string_view text) {
        const int length = static_cast<int>(text.size());
        std::vector<AnswerEscape>& escapes = m_out.escapes;
        if (!escapes.empty() && escapes.back().start + escapes.back().length == m_units) {
            escapes.back().length += length;
        } else {
            escapes.push_back({m_units, length});
        }
        Plain(text, length);
    }

    void Byte(unsigned char byte) {
        const char escape[] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
        Escape({escape, sizeof escape});
    }

    void CodePoint(char32_t point) {
        char escape[12] = {'\\', 'u', '{'};
        size_t at = 3;
        for (int shift = point > 0xFFFF ? 16 : 12; shift >= 0; shift -= 4) {
            escape[at++] = kHexDigits[(point >> shift) & 0x0F];
        }
        escape[at++] = '}';
        Escape({escape, at});
    }

private:
    RenderedAnswer& m_out;
    int m_units = 0;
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
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        special += (byte < 0x20 && byte != '\t' && byte != '\n') || byte >= 0x7F ? 1 : 0;
        breaks += byte == '\n' ? 1 : 0;
    }
    const size_t marked = options.showLineEnds ? breaks : 0;
    return {bytes.size() + 3 * special + 2 * marked, special + marked};
}

} // namespace

RenderedAnswer RenderAnswer(std::string_view bytes, AnswerRenderOptions options) {
    RenderedAnswer out;
    const SizeBounds bounds = Bounds(bytes, options);
    out.text.reserve(bounds.text);
    out.escapes.reserve(bounds.escapes);
    Writer writer(out);
    size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\r' || byte == '\n') {
            const bool crLf = byte == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
            if (options.showLineEnds) {
                writer.Escape(crLf ? "\\r\\n" : byte == '\r' ? "\\r" : "\\n");
            }
            writer.Plain("\n", 1);
            at += crLf ? 2 : 1;
        } else if (IsShownAsIs(byte)) {
            // Runs of plain text are copied in one piece.
            size_t end = at + 1;
            while (end < bytes.size() && IsShownAsIs(static_cast<unsigned char>(bytes[end]))) {
                ++end;
            }
            writer.Plain(bytes.substr(at, end - at), static_cast<int>(end - at));
            at = end;
        } else if (byte < 0x80) {
            writer.Byte(byte);
            ++at;
        } else if (size_t length = SequenceLength(bytes, at); length > 0) {
            const std::string_view sequence = bytes.substr(at, length);
            const char32_t point = Decode(sequence);
            if (IsHidden(point)) {
                writer.CodePoint(point);
            } else {
                writer.Plain(sequence, length == 4 ? 2 : 1);
            }
            at += length;
        } else {
            writer.Byte(byte);
            ++at;
        }
    }
    return out;
}

std::string RenderAnswerText(std::string_view bytes) {
    return RenderAnswer(bytes).text;
}
