/*
 * Turns the field texts into the bytes of an HTTP/1.1 request, refusing fields that give no
 * address or port before anything is built.
 */
#include "composerequest.h"

#include "csock.h"

#include <climits>
#include <cstdlib>

// The copy gives strtol the terminator a string_view lacks; text without a leading number reads as
// 0.
unsigned short PortFromText(std::string_view text) {
    // strtol saturates where atoi would overflow; the cut to 16 bits follows.
    long value = std::strtol(std::string(text).c_str(), nullptr, 10);
    int asInt = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    // 65616 becomes 80, and 65536 becomes 0, which ComposeRequest refuses.
    return static_cast<unsigned short>(static_cast<unsigned>(asInt) & 0xFFFFu);
}

std::optional<std::string> ComposeRequest(bool isGet, const RequestFields& fields) {
    if (fields.address.empty() || PortFromText(fields.port) == 0) {
        return std::nullopt;
    }
    const std::string address(fields.address);
    std::string host = address;
    SockBracketBareIpv6(address.c_str(), &host);
    std::string request = (isGet ? "GET " : "POST ");
    request.append(fields.parameter);
    request += " HTTP/1.1\r\nAccept: */*\r\nHost: " + host + "\r\n";
    if (!isGet) {
        // The length counts bytes, not characters, and must match the body appended below.
        request +=
            "Content-Type: text/html\r\nContent-Length: " + std::to_string(fields.body.size()) +
            "\r\n";
    }
    request += "Connection: close\r\n\r\n";
    if (!isGet) {
        request.append(fields.body);
    }
    return request;
}
