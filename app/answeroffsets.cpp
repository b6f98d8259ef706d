/*
 * Translates between byte offsets and text positions by finding the rendered piece that holds the
 * place, then stepping inside it where units and bytes run one to one. Each lookup leaves the
 * other measure unbounded with INT_MAX or SIZE_MAX, and needs the options the text was rendered
 * with.
 */
#include "answeroffsets.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// In such a piece a distance in bytes is the same distance in units; in others, such as a
// four-unit escape, a place inside moves to the piece's edge.
bool Plain(const AnswerPiece& piece) {
    return static_cast<size_t>(piece.units) == piece.bytes;
}

int EndOf(const AnswerPiece& piece) {
    return piece.position + piece.units;
}

} // namespace

int AnswerPositionOf(std::string_view bytes, size_t offset, AnswerRenderOptions options) {
    const AnswerPiece piece = FindAnswerPiece(bytes, options, offset, INT_MAX);
    if (offset >= piece.offset + piece.bytes) {
        return EndOf(piece);
    }
    return piece.position + (Plain(piece) ? static_cast<int>(offset - piece.offset) : 0);
}

TextRange AnswerTextOf(std::string_view bytes, size_t begin, size_t end,
                       AnswerRenderOptions options) {
    end = std::min(end, bytes.size());
    const int from = AnswerPositionOf(bytes, begin, options);
    if (end <= begin) {
        return {from, 0};
    }
    // Looks up the last byte inside the range, since end itself may begin the next piece. For an
    // "a" and an escaped zero byte, end 2 finds the escape at position 1 and gives 1 + 4 = 5.
    const AnswerPiece last = FindAnswerPiece(bytes, options, end - 1, INT_MAX);
    const int to = Plain(last) ? last.position + static_cast<int>(end - last.offset) : EndOf(last);
    return {from, to - from};
}

size_t AnswerOffsetAt(std::string_view bytes, int position, AnswerRenderOptions options) {
    if (position <= 0) {
        return 0;
    }
    const AnswerPiece piece = FindAnswerPiece(bytes, options, SIZE_MAX, position);
    if (position >= EndOf(piece)) {
        return bytes.size();
    }
    return piece.offset + (Plain(piece) ? static_cast<size_t>(position - piece.position) : 0);
}
