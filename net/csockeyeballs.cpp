// Connection to the first of several endpoints that answers, the happy-eyeballs way
// (RFC 8305, without its DNS racing).
#include "csock.h"
#include "csockdetail.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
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
        return port == 0 || port == kSockRefusedTopPort ? 0 : sizeof(sockaddr_in6);
    }
    if (record.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&record);
        unsigned short port = ntohs(v4->sin_port);
        uint32_t address = v4->sin_addr.s_addr;
        bool refused =
            port == 0 || port == kSockRefusedTopPort || address == 0 || address == INADDR_NONE;
        return refused ? 0 : sizeof(sockaddr_in);
    }
    return 0;
}

// Starts the attempt for one record. Result as BeginConnect; *socket holds the socket while
// the attempt is under way or connected.
Attempt StartAttempt(const sockaddr_storage& record, std::unique_ptr<SocketGuard>* socket) {
    socklen_t length = UsableLength(record);
    if (length == 0) {
        errno = EINVAL;
        return Attempt::kFailed;
    }
    // Made non-blocking as it is made: one system call fewer on every connection.
    auto guard = std::make_unique<SocketGuard>(
        ::socket(record.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP));
    if (guard->Get() < 0) {
        return Attempt::kFailed;
    }
    Attempt attempt =
        BeginConnect(guard->Get(), reinterpret_cast<const sockaddr*>(&record), length);
    if (attempt != Attempt::kFailed) {
        *socket = std::move(guard);
    }
    return attempt;
}

// The attempts of one connect: started in the table's order, watched together.
class Race {
public:
    Race(const sockaddr_storage* table, int count) : table_(table), count_(count) {}

    bool MoreToStart() const { return next_ < count_; }
    bool UnderWay() const { return !pending_.empty(); }

    // Starts the next attempt. Result: true when it connected at once (Winner() says which);
    // *failed tells a failed start.
    bool StartNext(bool* failed) {
        int index = next_++;
        std::unique_ptr<SocketGuard> socket;
        Attempt attempt = StartAttempt(table_[index], &socket);
        *failed = attempt == Attempt::kFailed;
        if (*failed) {
            lastError_ = errno;
        } else {
            pending_.push_back({std::move(socket), index});
        }
        if (attempt == Attempt::kConnected) {
            winner_ = pending_.size() - 1;
            return true;
        }
        return false;
    }

    // Waits up to waitMs for the attempts under way (a signal ends the wait early). Result:
    // true when one connected, the earliest started of those that did; *failed tells that
    // one or more failed (they are closed).
    bool Wait(int waitMs, bool* failed) {
        *failed = false;
        std::vector<pollfd> watch;
        for (const Pending& attempt : pending_) {
            watch.push_back({attempt.socket->Get(), POLLOUT, 0});
        }
        if (::poll(watch.data(), watch.size(), waitMs) <= 0) {
            return false;
        }
        for (size_t i = 0; i < watch.size(); ++i) {
            if (watch[i].revents == 0) {
                continue;
            }
            const int error = ConnectionError(watch[i].fd, 1, watch[i].revents);
            if (error == 0) {
                winner_ = i;
                return true;
            }
            lastError_ = error;
            pending_[i].socket.reset();
            *failed = true;
        }
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                      [](const Pending& attempt) { return !attempt.socket; }),
                       pending_.end());
        return false;
    }

    // Why the attempt that failed last failed: an errno value, 0 while none has.
    int LastError() const { return lastError_; }

    // The connected socket, handed over, with its endpoint; the others close with the race.
    int Winner(sockaddr_storage* connected) {
        Pending& won = pending_[winner_];
        if (connected != nullptr) {
            *connected = table_[won.index];
        }
        return won.socket->Release();
    }

private:
    struct Pending {
        std::unique_ptr<SocketGuard> socket;
        int index;
    };

    const sockaddr_storage* table_;
    int count_;
    int next_ = 0;
    size_t winner_ = 0;
    int lastError_ = 0;
    std::vector<Pending> pending_;
};

} // namespace

int SockConnectEndpoints(const sockaddr_storage* table, int count, int timeoutMs,
                         sockaddr_storage* connected, const std::atomic<int>* abortFlag,
                         int sliceMs) {
    if (table == nullptr || count <= 0 || sliceMs <= 0) {
        errno = EINVAL;
        return -1;
    }
    const uint64_t start = MonotonicMs();
    // With the flag the whole wait is a count of slices (at least one), as in SockConnectEx.
    const uint64_t budget = abortFlag != nullptr
                                ? static_cast<uint64_t>(std::max(timeoutMs / sliceMs, 1)) * sliceMs
                                : static_cast<uint64_t>(std::max(timeoutMs, 0));
    const uint64_t deadline = start + budget;
    uint64_t sliceEnd = start + sliceMs;
    uint64_t nextStart = start;
    Race race(table, count);
    for (bool first = true;; first = false) {
        uint64_t now = MonotonicMs();
        bool late = now >= deadline;
        // The next attempt starts when its delay is over, when the one before failed, or when
        // nothing else is under way; once the time is up, only the very first starts.
        if (race.MoreToStart() && (!late || first) && (now >= nextStart || !race.UnderWay())) {
            bool failed = false;
            if (race.StartNext(&failed)) {
                return race.Winner(connected);
            }
            nextStart = failed ? now : now + kAttemptDelayMs;
            continue;
        }
        if (!race.UnderWay()) {
            // Every attempt failed, or the time ran out before the rest could start.
            errno = race.MoreToStart() || race.LastError() == 0 ? ETIMEDOUT : race.LastError();
            return -1;
        }
        if (abortFlag != nullptr && now >= sliceEnd && !late) {
            // The flag is read only after a slice, so even a flag set beforehand allows one.
            if (abortFlag->load() != 0) {
                errno = ECANCELED;
                return -1;
            }
            sliceEnd += sliceMs;
            continue;
        }
        uint64_t until = deadline;
        if (race.MoreToStart()) {
            until = std::min(until, nextStart);
        }
        if (abortFlag != nullptr) {
            until = std::min(until, sliceEnd);
        }
        // Past the time-out the attempts get one look without waiting.
        int waitMs = until > now ? static_cast<int>(until - now) : 0;
        bool failed = false;
        if (race.Wait(waitMs, &failed)) {
            return race.Winner(connected);
        }
        if (failed) {
            // A refused attempt hands over to the next address at once.
            nextStart = MonotonicMs();
        }
        if (late) {
            errno = ETIMEDOUT;
            return -1;
        }
    }
}

int SockConnectHost(const char* host, unsigned short port, int timeoutMs,
                    sockaddr_storage* connected, const std::atomic<int>* abortFlag) {
    if (port == 0 || port == kSockRefusedTopPort) {
        return -1;
    }
    std::vector<sockaddr_storage> table(kSockMostEndpoints);
    int count = SockResolveEndpoints(host, port, table.data(), kSockMostEndpoints);
    if (count <= 0) {
        return -1;
    }
    return SockConnectEndpoints(table.data(), count, timeoutMs, connected, abortFlag);
}

int SockStartConnectEndpoint(const sockaddr_storage* endpoint, int* pending) {
    if (endpoint == nullptr) {
        return -1;
    }
    std::unique_ptr<SocketGuard> socket;
    Attempt attempt = StartAttempt(*endpoint, &socket);
    if (attempt == Attempt::kFailed) {
        return -1;
    }
    if (pending != nullptr) {
        *pending = attempt == Attempt::kUnderWay ? 1 : 0;
    }
    return socket->Release();
}
