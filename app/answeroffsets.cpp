#include "answeroffsets.h"

namespace {

// UTF-16 units of UTF-8 text: one for each lead byte, two for those of four bytes.
int Utf16Length(std::string_view text) {
    int units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

} // namespace

int AnswerPositionOf(std::string_view bytes, size_t offset, AnswerRenderOptions options) {
    // The text of a prefix is the start of the whole text wherever the prefix ends between
    // characters, which is where a read's first byte or a hovered byte is looked up.
    return Utf16Length(RenderAnswer(bytes.substr(0, std::min(offset, bytes.size())), options).text);
}

size_t AnswerOffsetAt(std::string_view bytes, int position, AnswerRenderOptions options) {
    size_t low = 0;
    size_t high = bytes.size();
    while (low < high) {
        const size_t middle = low + (high - low + 1) / 2;
        if (AnswerPositionOf(bytes, middle, options) <= position) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}
