/*
 * Runs a loopback listener whose single background thread accepts connections and passes each to
 * the serve callback, one after the other. Waits on descriptors go through Wait(), which also
 * polls the wake pipe, so Stop() can end them early from another thread. Results cross threads
 * under one mutex: Finish() records and marks a connection, and WaitServed() and WaitFinished()
 * sleep on the condition variable until that mark or the end of serving. The free functions handle
 * deadlines and find where an HTTP request ends.
 */
#include "loopbackserver.h"

#include "loopbacklistener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

using Clock = std::chrono::steady_clock;

// Never negative, because poll() takes a negative time-out as no time-out at all.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

Clock::time_point After(int ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

namespace {

// Content-Length of a header block, 0 when absent or unreadable.
size_t ContentLength(const std::string& header) {
    std::string lower(header);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The leading line break ties the match to the start of a line, so "x-content-length:" does
    // not count.
    const std::string name = "\r\ncontent-length:";
    size_t at = lower.find(name);
    if (at == std::string::npos) {
        return 0;
    }
    return static_cast<size_t>(std::strtoull(lower.c_str() + at + name.size(), nullptr, 10));
}

} // namespace

size_t RequestEnd(const std::string& read, size_t from) {
    size_t end = read.find("\r\n\r\n", from);
    if (end == std::string::npos) {
        return end;
    }
    // The header block passed on keeps the line break of its last line. For "GET / HTTP/1.1",
    // "Content-Length: 5" and an empty line, with from 0, end is 33 and the result 33 + 4 + 5 =
    // 42. The body may not have arrived yet, so the result can lie past the end of read.
    return end + 4 + ContentLength(read.substr(from, end + 2 - from));
}

LoopbackServer::LoopbackServer(bool ipv6) {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        why_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        why_ = std::string("socket: ") + std::strerror(errno);
        return;
    }
    sockaddr_storage address{};
    socklen_t length;
    if (ipv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_loopback;
        length = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *v4;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        why_ = std::string("listen on ") + (ipv6 ? "::1: " : "127.0.0.1: ") + std::strerror(errno);
        ::close(fd);
        return;
    }
    // Both records keep the port at the same place.
    port_ = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    // Set last, so Ok() is true only for a socket that is bound and listening; each failure before
    // this leaves it at -1 and the reason in why_.
    listener_ = fd;
}

LoopbackServer::~LoopbackServer() {
    Stop();
    for (int fd : {listener_, wake_[0], wake_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void LoopbackServer::Stop() {
    stop_.store(true);
    // Nothing reads the byte back, so the pipe stays readable and later waits end at once too.
    if (wake_[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wake_[1], &byte, 1);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

void LoopbackServer::SetReceiveBuffer(int bytes) {
    if (listener_ >= 0) {
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }
}

void LoopbackServer::Start(int connections, int acceptMs, std::function<void(int, int)> serve) {
    // Does nothing without a listener or while an earlier thread has not been joined.
    if (listener_ < 0 || thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Sized before the thread starts, so WaitServed() can tell a valid index from the moment
        // Start() returns.
        finished_.assign(static_cast<size_t>(std::max(connections, 0)), false);
        serving_ = true;
    }
    thread_ = std::thread([this, connections, acceptMs, serve = std::move(serve)] {
        for (int index = 0; index < connections && !stop_.load();) {
            // A time-out ends the serving for good: if one client does not come within acceptMs,
            // the connections after it are not accepted either.
            if (Wait(listener_, POLLIN, acceptMs) != 1) {
                break;
            }
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // The pending connection may be gone between the poll and the accept; the index
                // stays the same, so the next client takes its place.
                if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) {
                    continue;
                }
                break;
            }
            accepted_.fetch_add(1);
            serve(index, fd);
            ++index;
        }
        // Also releases those waiting for connections that never came.
        std::lock_guard<std::mutex> hold(lock_);
        serving_ = false;
        changed_.notify_all();
    });
}

int LoopbackServer::Wait(int fd, short events, int ms) const {
    // Fixed once, so a poll repeated after a signal gets only the time that is left.
    Clock::time_point deadline = After(ms);
    for (;;) {
        pollfd watch[2] = {{fd, events, 0}, {wake_[0], POLLIN, 0}};
        int n = ::poll(watch, 2, MsLeft(deadline));
        // Checked before the caller's descriptor, so stopping wins even when that one is ready as
        // well.
        if (stop_.load() || (n > 0 && watch[1].revents != 0)) {
            return -1;
        }
        if (n > 0) {
            return 1;
        }
        if (n == 0 || errno != EINTR) {
            return n == 0 ? 0 : -1;
        }
    }
}

LoopbackServer::Arrival LoopbackServer::Receive(int fd, size_t piece, Clock::time_point deadline,
                                                std::string* read) const {
    // Reads first and waits only when nothing is there, so bytes already queued are returned even
    // after the deadline.
    for (;;) {
        char buffer[kReadBytes];
        ssize_t n = ::recv(fd, buffer, std::min(piece, sizeof buffer), 0);
        if (n > 0) {
            read->append(buffer, static_cast<size_t>(n));
            return Arrival::kBytes;
        }
        if (n == 0) {
            return Arrival::kEnd;
        }
        if (errno != EAGAIN && errno != EINTR) {
            return Arrival::kError;
        }
        if (Wait(fd, POLLIN, MsLeft(deadline)) != 1) {
            return Arrival::kNothing;
        }
    }
}

void LoopbackServer::Finish(int index, const std::function<void()>& record) {
    // Recording and marking share one hold of the lock, so a waiter that sees the mark also sees
    // what was recorded. The index is not checked and must be one that Start() allowed for.
    std::lock_guard<std::mutex> hold(lock_);
    record();
    finished_[static_cast<size_t>(index)] = true;
    changed_.notify_all();
}

bool LoopbackServer::WaitServed(int index, int waitMs, const std::function<void()>& read) {
    std::unique_lock<std::mutex> hold(lock_);
    if (index < 0 || static_cast<size_t>(index) >= finished_.size()) {
        return false;
    }
    size_t at = static_cast<size_t>(index);
    // The result of the wait is dropped: read runs after a time-out too, so true means only that
    // the index exists, not that its connection was served.
    changed_.wait_for(hold, std::chrono::milliseconds(waitMs),
                      [&] { return finished_[at] || !serving_; });
    read();
    return true;
}

bool LoopbackServer::WaitFinished(int waitMs) {
    std::unique_lock<std::mutex> hold(lock_);
    // serving_ is false until Start(), so a call before it returns true at once.
    return changed_.wait_for(hold, std::chrono::milliseconds(waitMs), [&] { return !serving_; });
}
