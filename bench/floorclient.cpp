/*
 * Sends a ready-made request over a fresh loopback TCP connection and counts the bytes that come
 * back. The constructor fixes the address, IPv4 or IPv6; each call then connects, sends, and reads
 * into the one buffer until the server closes or HasAnswers finds the awaited answers complete. A
 * failed socket, connect, send or read gives -1.
 */
#include "floorclient.h"

#include "answerserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <unistd.h>

#include <string_view>

namespace {

// Only a bound on a server gone wrong; it costs one call.
constexpr int kWaitMs = 10000;

} // namespace

FloorClient::FloorClient(unsigned short port, std::string request, bool ipv6, size_t capacity,
                         int answers)
    : request_(std::move(request)), capacity_(capacity), answers_(answers),
      buffer_(std::make_unique<char[]>(capacity)) {
    if (ipv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&server_);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        v6->sin6_addr = in6addr_loopback;
        length_ = sizeof(sockaddr_in6);
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&server_);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length_ = sizeof(sockaddr_in);
    }
}

long FloorClient::operator()() {
    int fd = ::socket(server_.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // Bounds each wait for data, not the whole exchange: 10000 / 1000 is 10 seconds.
    timeval limit{kWaitMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    long count = -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&server_), length_) == 0 &&
        SendWhole(fd, request_)) {
        count = 0;
        ssize_t got = 0;
        while (!HasAnswers(static_cast<size_t>(count)) &&
               (got = ::recv(fd, buffer_.get() + count, capacity_ - static_cast<size_t>(count),
                             0)) > 0) {
            count += got;
        }
        // An error or a timeout drops even a partly received answer, while a close by the server,
        // where recv gives 0, keeps the count.
        if (got < 0) {
            count = -1;
        }
    }
    ::close(fd);
    return count;
}

bool FloorClient::HasAnswers(size_t count) const {
    if (answers_ == 0) {
        return false;
    }
    const std::string_view bytes(buffer_.get(), count);
    size_t start = 0;
    for (int answer = 0; answer < answers_; ++answer) {
        const size_t headEnd = bytes.find("\r\n\r\n", start);
        if (headEnd == std::string_view::npos) {
            return false;
        }
        // With start 0, headEnd 38 and a length of 100, the next answer begins at 38 + 4 + 100 =
        // 142, so 141 bytes are not yet enough.
        start = headEnd + 4 + ContentLength(bytes.substr(start, headEnd - start));
        if (start > count) {
            return false;
        }
    }
    return true;
}
