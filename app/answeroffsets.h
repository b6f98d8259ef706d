// Between an answer's byte offsets and positions in the text the response pane shows for it,
// which RenderAnswer writes: an escape is four characters for one byte, a CR LF one line break.
#pragma once

#include "answertext.h"
#include "textrange.h"

#include <cstddef>
#include <string_view>

// Where the text of the byte at offset begins, in UTF-16 units as a text view counts them; for
// a byte inside a character or a CR LF, where that begins. The text's end past the bytes.
int AnswerPositionOf(std::string_view bytes, size_t offset, AnswerRenderOptions options);
// The text that shows the bytes [begin, end), with whole any character or line break it cuts.
TextRange AnswerTextOf(std::string_view bytes, size_t begin, size_t end,
                       AnswerRenderOptions options);
// The byte whose text holds the position: for a character or a CR LF, its first byte. The size
// of the bytes past the text's end.
size_t AnswerOffsetAt(std::string_view bytes, int position, AnswerRenderOptions options);
