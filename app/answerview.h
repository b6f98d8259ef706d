// Shows an answer's bytes in a text view by the answer rule, the renderer's escapes marked,
// and renders them again when the line-end setting changes or the view is told to remake them;
// its hex face shows the same bytes.
#pragma once

#include "answertext.h"
#include "sharedbytes.h"

#include <functional>

class TextView;

// reading, asked each time the text is made, says how bytes from 0x80 up are read; UTF-8
// without one. The view keeps the bytes for its re-renders; whoever else needs them shares them.
void ShowAnswerBytes(TextView& view, SharedBytes bytes,
                     std::function<AnswerEncoding()> reading = {});
