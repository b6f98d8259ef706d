// Shows an answer's bytes in a text view by the answer rule, the renderer's escapes marked,
// and renders them again when the line-end setting changes.
#pragma once

#include <string>

class TextView;

void ShowAnswerBytes(TextView& view, std::string bytes);
