// The floor the exchange benchmarks hold Quorvin against: the same exchange with nothing around
// it, blocking calls and one buffer, on a fresh connection each time.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <memory>
#include <string>

class FloorClient {
public:
    // Reads until the close, or with answers > 0 until that many whole answers have come, each
    // ending at its Content-Length (the server may keep the connection open after them).
    FloorClient(unsigned short port, std::string request, bool ipv6, size_t capacity,
                int answers = 0);

    // The request, for a client that changes it between exchanges.
    std::string& Request() { return request_; }
    // The bytes received, or -1.
    long operator()();

private:
    // Whether the first count bytes of the buffer hold the answers awaited.
    bool HasAnswers(size_t count) const;

    sockaddr_storage server_{};
    socklen_t length_ = 0;
    std::string request_;
    size_t capacity_;
    int answers_;
    std::unique_ptr<char[]> buffer_;
};
