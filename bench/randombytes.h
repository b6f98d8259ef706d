// The benchmarks' binary answers: the same pseudo-random bytes in every run and every benchmark.
#pragma once

#include <cstddef>
#include <string>

std::string RandomBytes(size_t count);

// A file holding a whole request: a POST to 127.0.0.1 whose body is bodyBytes of those bytes,
// the file the RAW benchmarks open into the body pane and send.
std::string RandomRequestFile(size_t bodyBytes);
