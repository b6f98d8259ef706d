/*
 * Plays a server for a single connection on a background thread that the constructor starts once
 * the loopback listener is open. Serve() accepts, reads the request's head, then sends the pieces
 * in order, and the first step that fails stops all later sends. The outcome reaches the test only
 * through Join(), which waits for the thread before it reads the result, so the flag needs no
 * lock.
 */
#include "dripserver.h"

#include "loopbacklistener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

bool WaitReadable(int fd, int ms) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, ms) == 1;
}

// Reads until the blank line that ends a request's head, within the wait.
bool ReadHead(int fd) {
    std::string head;
    const auto until = Clock::now() + std::chrono::milliseconds(DripServer::kWaitMs);
    char chunk[4096];
    // The search covers everything read so far, so a blank line split over two reads is still
    // found. The 100 ms waits let the loop look at its deadline even when the client sends
    // nothing.
    while (head.find("\r\n\r\n") == std::string::npos && Clock::now() < until) {
        if (!WaitReadable(fd, 100)) {
            continue;
        }
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return false;
        }
        head.append(chunk, static_cast<size_t>(got));
    }
    return head.find("\r\n\r\n") != std::string::npos;
}

} // namespace

DripServer::DripServer(std::vector<DripPiece> pieces, std::function<bool(int count)> readUpTo)
    : m_pieces(std::move(pieces)), m_readUpTo(std::move(readUpTo)) {
    m_listener = ListenOnLoopback(0, 1, 0, &m_port);
    if (m_listener >= 0) {
        m_thread = std::thread([this] { Serve(); });
    }
}

DripServer::~DripServer() {
    // The thread still uses the listener, so it must end before the close. Nothing cuts its waits
    // short: with no client, this blocks for up to kWaitMs.
    Join();
    if (m_listener >= 0) {
        ::close(m_listener);
    }
}

bool DripServer::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return m_served;
}

void DripServer::Serve() {
    if (!WaitReadable(m_listener, kWaitMs)) {
        return;
    }
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    bool served = ReadHead(fd);
    for (int i = 0; served && i < static_cast<int>(m_pieces.size()); ++i) {
        if (m_readUpTo) {
            // A state to wait for, not a time: checked often, for a bounded while.
            const auto until = Clock::now() + std::chrono::milliseconds(kWaitMs);
            while (!m_readUpTo(i) && Clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Asked once more because the loop also ends on its deadline; a false here keeps this
            // piece and the ones after it from being sent.
            served = m_readUpTo(i);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(m_pieces[i].pauseMs));
        const std::string& bytes = m_pieces[i].bytes;
        served = served && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                               static_cast<ssize_t>(bytes.size());
    }
    ::shutdown(fd, SHUT_WR);
    // The client's close, or the bound, before ours.
    char drain[256];
    // Closing with unread input can make the kernel reset the connection, and the client could
    // then lose bytes already sent. The bound applies to each wait, not to the whole drain.
    while (WaitReadable(fd, kWaitMs) && ::recv(fd, drain, sizeof drain, 0) > 0) {
    }
    ::close(fd);
    m_served = served;
}
