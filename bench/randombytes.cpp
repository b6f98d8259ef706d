#include "randombytes.h"

std::string RandomBytes(size_t count) {
    std::string bytes(count, '\0');
    // A fixed linear congruential sequence; its high byte, as the low bits repeat soon.
    unsigned state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}
