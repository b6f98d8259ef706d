// Small helpers shared by the socket toolkit's tests.
#pragma once

#include <chrono>

// Milliseconds since construction, on the monotonic clock.
class Stopwatch {
public:
    long long ElapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start_)
            .count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A loopback port that nothing listens on (bound once, then released).
unsigned short UnusedLoopbackPort();

// A blocking TCP listener on 127.0.0.1 and the given port, or -1.
int ListenOnLoopback(unsigned short port);

// True when the descriptor is in non-blocking mode.
bool IsNonBlocking(int socket);
