/*
 * Supplies the waiting, connecting and look-up steps that the socket functions build on. After
 * BeginConnect, AwaitConnection polls for writability through WaitFor and passes the outcome to
 * ConnectionState, which asks ConnectionError whether the attempt succeeded. The reason for a
 * failed wait travels in errno, so nothing that changes errno may come between the wait and the
 * reading of its result. Name look-up is separate: it retries with a growing buffer and turns raw
 * addresses into endpoint records.
 */
#include "csockdetail.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>

namespace csockdetail {

namespace {

// Room for the look-up's strings and address lists; a name with very many addresses gets
// up to kLookUpBufferMost.
constexpr size_t kLookUpBuffer = 4096;
// Doubling from 4096 reaches this limit of 1048576 bytes after eight steps.
constexpr size_t kLookUpBufferMost = 1 << 20;

} // namespace

uint64_t MonotonicMs() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool TimedOut(uint64_t startMs, int timeoutMs) {
    // With -1 the right side becomes the largest 64-bit value, out of reach of the elapsed time;
    // with 0 the time-out has passed at once.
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
        // The time left is worked out afresh in each round: a 500 ms wait interrupted after 200 ms
        // goes on with 300. Past the deadline it is 0, so poll still takes one look without
        // waiting.
        int left = now >= deadline ? 0 : static_cast<int>(deadline - now);
        pollfd watch{socket, events, 0};
        int ready = ::poll(&watch, 1, left);
        if (ready > 0) {
            if (revents != nullptr) {
                *revents = watch.revents;
            }
            // poll counts an invalid descriptor as ready, so without this test a closed socket
            // would pass for one with an event.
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

int ConnectSlices(int timeoutMs) {
    // Division rounds down, so a time-out of two and a half slices gives two.
    int slices = timeoutMs / kConnectSliceMs;
    return slices > 0 ? slices : 1;
}

Attempt BeginConnect(int socket, const sockaddr* address, socklen_t length) {
    if (::connect(socket, address, length) == 0) {
        return Attempt::kConnected;
    }
    return errno == EINPROGRESS || errno == EINTR ? Attempt::kUnderWay : Attempt::kFailed;
}

int ConnectionError(int socket, int ready, short revents) {
    int error = 0;
    socklen_t length = sizeof error;
    // A failed wait skips getsockopt, so errno still holds the reason from WaitFor.
    if (ready < 0 || ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno != 0 ? errno : EBADF;
    }
    if (error == 0 && (revents & (POLLERR | POLLHUP)) != 0) {
        // The error was read before; the hang-up stays.
        return ECONNREFUSED;
    }
    return error;
}

Attempt ConnectionState(int socket, int ready, short revents) {
    // An unfinished attempt must be sorted out first: its SO_ERROR is still 0, which
    // ConnectionError would report as connected.
    if (ready == 0) {
        return Attempt::kUnderWay;
    }
    return ConnectionError(socket, ready, revents) == 0 ? Attempt::kConnected : Attempt::kFailed;
}

Attempt AwaitConnection(int socket, int waitMs) {
    short revents = 0;
    int ready = WaitFor(socket, POLLOUT, waitMs, &revents);
    return ConnectionState(socket, ready, revents);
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

bool NameServiceLookUp(const char* host, int family, std::vector<sockaddr_storage>* found) {
    if (host == nullptr || (family != AF_INET && family != AF_INET6)) {
        return false;
    }
    // The result's strings and address list lie inside this buffer, so it has to live until the
    // addresses are copied below.
    std::vector<char> buffer(kLookUpBuffer);
    hostent entry{};
    hostent* result = nullptr;
    int error = 0;
    for (;;) {
        int failed =
            ::gethostbyname2_r(host, family, &entry, buffer.data(), buffer.size(), &result, &error);
        if (failed != ERANGE || buffer.size() >= kLookUpBufferMost) {
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    if (result == nullptr || result->h_addrtype != family) {
        return false;
    }
    size_t before = found->size();
    for (char** address = result->h_addr_list; *address != nullptr; ++address) {
        sockaddr_storage record{};
        if (family == AF_INET && result->h_length == sizeof(in_addr)) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&record);
            v4->sin_family = AF_INET;
            std::memcpy(&v4->sin_addr, *address, sizeof v4->sin_addr);
        } else if (family == AF_INET6 && result->h_length == sizeof(in6_addr)) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&record);
            v6->sin6_family = AF_INET6;
            std::memcpy(&v6->sin6_addr, *address, sizeof v6->sin6_addr);
        } else {
            continue;
        }
        found->push_back(record);
    }
    // The list may already hold records from the caller, so only growth during this call counts as
    // success.
    return found->size() > before;
}

} // namespace csockdetail
