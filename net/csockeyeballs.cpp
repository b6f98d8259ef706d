// Connection to the first of several endpoints that answers, the happy-eyeballs way
// (RFC 8305, without its DNS racing).
#include "csock.h"
#include "csockdetail.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

using namespace csockdetail;

namespace {

// RFC 8305's recommended connection attempt delay.
constexpr int kAttemptDelayMs = 250;

// The length of a record connect takes, or 0 for one that must not be tried: another family,
// port 0 or 65535, an IPv4 address 0 or INADDR_NONE (the IPv4 functions refuse them too).
socklen_t UsableLength(const sockaddr_storage& record) {
    if (record.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&record);
        unsigned short port = ntohs(v6->sin6_port);
        return port == 0 || port == kRefusedTopPort ? 0 : sizeof(sockaddr_in6);
    }
    if (record.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&record);
        unsigned short port = ntohs(v4->sin_port);
        uint32_t address = v4->sin_addr.s_addr;
        bool refused =
            port == 0 || port == kRefusedTopPort || address == 0 || address == INADDR_NONE;
        return refused ? 0 : sizeof(sockaddr_in);
    }
    return 0;
}

struct Pending {
    std::unique_ptr<SocketGuard> socket;
    int index;
};

// Starts the attempt for one record. Result as BeginConnect; *socket holds the socket while
// the attempt is under way or connected.
Attempt StartAttempt(const sockaddr_storage& record, std::unique_ptr<SocketGuard>* socket) {
    socklen_t length = UsableLength(record);
    if (length == 0) {
        return Attempt::kFailed;
    }
    auto guard = std::make_unique<SocketGuard>(
        ::socket(record.ss_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (guard->Get() < 0 || !SockSetNonBlocking(guard->Get())) {
        return Attempt::kFailed;
    }
    Attempt attempt =
        BeginConnect(guard->Get(), reinterpret_cast<const sockaddr*>(&record), length);
    if (attempt != Attempt::kFailed) {
        *socket = std::move(guard);
    }
    return attempt;
}

} // namespace

int SockConnectEndpoints(const sockaddr_storage* table, int count, int timeoutMs,
                         sockaddr_storage* connected, const std::atomic<int>* abortFlag) {
    if (table == nullptr || count <= 0) {
        return -1;
    }
    const uint64_t start = MonotonicMs();
    // With the flag the whole wait is a count of slices, as in SockConnectEx.
    const uint64_t budget = abortFlag != nullptr
                                ? static_cast<uint64_t>(ConnectSlices(timeoutMs)) * kConnectSliceMs
                                : static_cast<uint64_t>(std::max(timeoutMs, 0));
    const uint64_t deadline = start + budget;
    uint64_t sliceEnd = start + kConnectSliceMs;
    uint64_t nextStart = start;
    int next = 0;
    std::vector<Pending> pending;
    auto win = [&](std::unique_ptr<SocketGuard>& socket, int index) {
        if (connected != nullptr) {
            *connected = table[index];
        }
        return socket->Release(); // the others close with pending
    };
    for (;;) {
        uint64_t now = MonotonicMs();
        // The next attempt starts when its delay is over or nothing else is under way.
        if (next < count && (now >= nextStart || pending.empty()) && now < deadline) {
            std::unique_ptr<SocketGuard> socket;
            int index = next++;
            Attempt attempt = StartAttempt(table[index], &socket);
            if (attempt == Attempt::kConnected) {
                return win(socket, index);
            }
            if (attempt == Attempt::kUnderWay) {
                pending.push_back({std::move(socket), index});
                nextStart = now + kAttemptDelayMs;
            } else {
                nextStart = now;
            }
            continue;
        }
        if (pending.empty() || now >= deadline) {
            return -1;
        }
        if (abortFlag != nullptr && now >= sliceEnd) {
            // The flag is read only after a slice, so even a flag set beforehand allows one.
            if (abortFlag->load() != 0) {
                return -1;
            }
            sliceEnd += kConnectSliceMs;
            continue;
        }
        uint64_t until = deadline;
        if (next < count) {
            until = std::min(until, nextStart);
        }
        if (abortFlag != nullptr) {
            until = std::min(until, sliceEnd);
        }
        std::vector<pollfd> watch;
        for (const Pending& attempt : pending) {
            watch.push_back({attempt.socket->Get(), POLLOUT, 0});
        }
        int waitMs = until > now ? static_cast<int>(until - now) : 0;
        // A signal ends the wait early; the loop then waits again with the time left.
        int ready = ::poll(watch.data(), watch.size(), waitMs);
        if (ready <= 0) {
            continue;
        }
        // Attempts started earlier come first, so the earliest of two that connected wins.
        for (size_t i = 0; i < watch.size(); ++i) {
            if (watch[i].revents == 0) {
                continue;
            }
            Attempt state = ConnectionState(watch[i].fd, 1, watch[i].revents);
            if (state == Attempt::kConnected) {
                return win(pending[i].socket, pending[i].index);
            }
            if (state == Attempt::kFailed) {
                pending[i].socket.reset();
                // A refused attempt hands over to the next address at once.
                nextStart = MonotonicMs();
            }
        }
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [](const Pending& attempt) { return !attempt.socket; }),
                      pending.end());
    }
}

int SockConnectHost(const char* host, unsigned short port, int timeoutMs,
                    sockaddr_storage* connected, const std::atomic<int>* abortFlag) {
    if (port == 0 || port == kRefusedTopPort) {
        return -1;
    }
    std::vector<sockaddr_storage> table(kSockMostEndpoints);
    int count = SockResolveEndpoints(host, port, table.data(), kSockMostEndpoints);
    if (count <= 0) {
        return -1;
    }
    return SockConnectEndpoints(table.data(), count, timeoutMs, connected, abortFlag);
}
