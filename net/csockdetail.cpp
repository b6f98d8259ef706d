#include "csockdetail.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>

namespace csockdetail {

uint64_t MonotonicMs() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool TimedOut(uint64_t startMs, int timeoutMs) {
    return MonotonicMs() - startMs >= static_cast<uint64_t>(static_cast<int64_t>(timeoutMs));
}

int WaitFor(int socket, short events, int waitMs, short* revents) {
    if (socket < 0) {
        errno = EBADF;
        return -1;
    }
    if (waitMs < 0) {
        errno = EINVAL;
        return -1;
    }
    uint64_t deadline = MonotonicMs() + static_cast<uint64_t>(waitMs);
    for (;;) {
        uint64_t now = MonotonicMs();
        int left = now >= deadline ? 0 : static_cast<int>(deadline - now);
        pollfd watch{socket, events, 0};
        int ready = ::poll(&watch, 1, left);
        if (ready > 0) {
            if (revents != nullptr) {
                *revents = watch.revents;
            }
            if (watch.revents & POLLNVAL) {
                errno = EBADF;
                return -1;
            }
            return 1;
        }
        if (ready == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

sockaddr_in Endpoint(uint32_t address, unsigned short port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    endpoint.sin_addr.s_addr = address;
    return endpoint;
}

void FormatAddress(uint32_t address, char* text) {
    in_addr value{};
    value.s_addr = address;
    if (::inet_ntop(AF_INET, &value, text, kAddressText) == nullptr) {
        text[0] = '\0';
    }
}

int IntOption(int set, int socket, int level, int name, int* value) {
    if (set != 0) {
        return ::setsockopt(socket, level, name, value, sizeof *value);
    }
    socklen_t length = sizeof *value;
    return ::getsockopt(socket, level, name, value, &length);
}

} // namespace csockdetail
