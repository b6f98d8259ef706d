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

std::string RandomRequestFile(size_t bodyBytes) {
    return "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
           "Content-Length: " +
           std::to_string(bodyBytes) + "\r\nConnection: close\r\n\r\n" + RandomBytes(bodyBytes);
}
