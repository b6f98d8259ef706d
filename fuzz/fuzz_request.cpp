// Composing the request from any field texts, as the window hands them to ComposeRequest.
//
// An input is up to four texts split at 0xFF bytes: address, port, parameter, body; missing
// texts are empty and 0xFF bytes after the third split belong to the body. The texts are any
// bytes, so the composing is tried on more than a field could hold.
#include "composerequest.h"
#include "fuzzcheck.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr char kSeparator = '\xFF';

std::array<std::string_view, 4> SplitInput(std::string_view input) {
    std::array<std::string_view, 4> texts;
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
        const size_t end = input.find(kSeparator);
        texts[i] = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    texts.back() = input;
    return texts;
}

// The port text as atoi reads it, in 64 bits so nothing overflows, then cut to 16 bits.
unsigned short ExpectedPort(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > 0x80000000LL) {
            value = 0x80000000LL; // beyond the int range either way
        }
    }
    value = negative ? -value : value;
    const long long saturated = value > 0x7FFFFFFFLL ? 0x7FFFFFFFLL : value;
    return static_cast<unsigned short>(static_cast<unsigned long long>(saturated) & 0xFFFFu);
}

// Host: as README.md gives it: the address as typed, but a bare IPv6 literal (a zone after
// "%" left out) in brackets. The address is read as a C string, up to its first zero byte.
std::string ExpectedHost(std::string_view address) {
    const std::string text(address.substr(0, address.find('\0')));
    if (text.empty() || text[0] == '[' || text.find(':') == std::string::npos) {
        return std::string(address);
    }
    const size_t zone = text.find('%');
    if (zone != std::string::npos && zone + 1 == text.size()) {
        return std::string(address);
    }
    const std::string literal = text.substr(0, zone);
    in6_addr value{};
    if (::inet_pton(AF_INET6, literal.c_str(), &value) != 1) {
        return std::string(address);
    }
    return "[" + literal + "]";
}

// The request as README.md lists its lines, written out here rather than taken from the code.
std::string ExpectedRequest(const RequestFields& f, bool isGet) {
    std::string request = (isGet ? "GET " : "POST ") + std::string(f.parameter) + " HTTP/1.1\r\n";
    request += "Accept: */*\r\n";
    request += "Host: " + ExpectedHost(f.address) + "\r\n";
    if (!isGet) {
        request += "Content-Type: text/html\r\n";
        request += "Content-Length: " + std::to_string(f.body.size()) + "\r\n";
    }
    request += "Connection: close\r\n\r\n";
    if (!isGet) {
        request += f.body;
    }
    return request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = SplitInput(std::string_view(reinterpret_cast<const char*>(data), size));
    const RequestFields fields{input[0], input[1], input[2], input[3]};
    const unsigned short port = ExpectedPort(fields.port);
    if (PortFromText(fields.port) != port) {
        Fail("port read", fields.port, std::to_string(PortFromText(fields.port)));
    }
    const bool usable = !fields.address.empty() && port != 0;
    for (bool isGet : {true, false}) {
        const std::optional<std::string> request = ComposeRequest(isGet, fields);
        if (request.has_value() != usable) {
            Fail(usable ? "usable fields were refused" : "unusable fields were accepted",
                 "address=" + std::string(fields.address) + " port=" + std::string(fields.port),
                 request.has_value() ? "a request" : "none");
        }
        if (request && *request != ExpectedRequest(fields, isGet)) {
            Fail("composed request", ExpectedRequest(fields, isGet), *request);
        }
    }
    return 0;
}
