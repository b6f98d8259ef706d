// Shows an answer's bytes in a text view by the answer rule, the renderer's escapes marked,
// and renders them again when the line-end setting changes.
#pragma once

#include <string>

class TextView;

void ShowAnswerBytes(TextView& view, std::string bytes);

// Answers of a few MiB are rendered and dropped again with every request. glibc maps blocks
// that large afresh each time and gives them back on free, so every answer would pay a page
// fault for each 4 KiB it writes, which on a virtual machine is most of the time it takes to
// show a binary answer. Call once at start: such blocks then stay in the process for the next
// answer.
void KeepAnswerMemory();
