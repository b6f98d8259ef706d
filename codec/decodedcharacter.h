// A character read at a place in the bytes, by any of the readings.
#pragma once

#include <cstddef>

// Its length in bytes, 0 when none starts there, and its code point.
struct DecodedCharacter {
    size_t length;
    char32_t point;
};
