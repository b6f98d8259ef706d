// The one size the 1 MiB limits are made of.
#pragma once

#include <cstddef>

// The window's answer buffer, its terminating zero included: an answer keeps one byte less.
// The history's spare room for an answer and the line edit's longest text are this size too.
constexpr size_t kAnswerBufferBytes = size_t{1} << 20;
