// Between an answer's byte offsets and positions in the text the response pane shows for it,
// which RenderAnswer writes: an escape is four characters for one byte, a CR LF one line break.
#pragma once

#include "answertext.h"

#include <cstddef>
#include <string_view>

// Where the text of the byte at offset begins, in UTF-16 units as a text view counts them.
int AnswerPositionOf(std::string_view bytes, size_t offset, AnswerRenderOptions options);
// The byte whose text holds the position: the last offset whose text begins at or before it.
size_t AnswerOffsetAt(std::string_view bytes, int position, AnswerRenderOptions options);
