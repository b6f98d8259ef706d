// The benchmarks' binary answers: the same pseudo-random bytes in every run and every benchmark.
#pragma once

#include <cstddef>
#include <string>

std::string RandomBytes(size_t count);
