#include "rawtext.h"

std::string ReadRawText(std::string_view text) {
    std::string bytes;
    for (char c : text) {
        if (c == '\n') {
            bytes += '\r';
        }
        bytes += c;
    }
    return bytes;
}

std::string WriteRawText(std::string_view bytes) {
    std::string text;
    for (size_t at = 0; at < bytes.size(); ++at) {
        if (bytes.substr(at, 2) == "\r\n") {
            text += '\n';
            ++at;
        } else {
            text += bytes[at];
        }
    }
    return text;
}
