// Timed transfer: single sends and receives and the loops that send or receive everything.
#include "csock.h"
#include "csockdetail.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

using namespace csockdetail;

namespace {

// No event tells when a send queue empties; it is looked at this often.
constexpr int kSentCheckMs = 10;
constexpr int kRecvAllLongestMs = 3600000;

// The wait and the single receive behind SockRecv, SockRecvAll and SockRecvFrom. Result as
// SockRecv; *closed tells an orderly end of the stream apart from silence.
int WaitAndReceive(int socket, char* buffer, int size, int flags, int waitMs, bool datagram,
                   bool* closed) {
    *closed = false;
    if (size < 0) {
        errno = EINVAL;
        return -1;
    }
    int ready = WaitFor(socket, POLLIN, waitMs);
    if (ready <= 0) {
        return ready;
    }
    ssize_t received;
    do {
        if (datagram) {
            sockaddr_in sender{};
            socklen_t length = sizeof sender;
            received = ::recvfrom(socket, buffer, static_cast<size_t>(size), flags,
                                  reinterpret_cast<sockaddr*>(&sender), &length);
        } else {
            received = ::recv(socket, buffer, static_cast<size_t>(size), flags);
        }
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        // Readiness without data (a datagram dropped for its checksum, say) is silence, not
        // an error: the caller ends its reading as after a quiet wait.
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
    *closed = received == 0 && size > 0;
    return static_cast<int>(received);
}

} // namespace

int csockdetail::WaitUntilSent(int socket, int timeoutMs, const std::function<bool()>& answered) {
    const uint64_t start = MonotonicMs();
    for (;;) {
        int queued = 0;
        if (::ioctl(socket, SIOCOUTQ, &queued) < 0) {
            return -1;
        }
        if (queued == 0) {
            return 1;
        }
        if (TimedOut(start, timeoutMs)) {
            return 0;
        }
        // A peer that has answered, closed or reset will take no more: stop waiting. A reset
        // leaves the count of unacknowledged bytes where it was.
        short revents = 0;
        const int ready = WaitFor(socket, POLLIN | POLLRDHUP, kSentCheckMs, &revents);
        if (ready < 0 || (ready > 0 && (revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)) {
            return ready;
        }
        if (ready > 0 && (!answered || answered())) {
            return 1;
        }
    }
}

uint64_t SockNowMs() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<uint64_t>(ms);
}

int SockSend(int socket, const char* data, int length, int flags) {
    if (length < 0) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(
        ::send(socket, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL));
}

int SockSendAll(int socket, const char* data, int length, int flags, int timeoutMs) {
    if (length < 0) {
        errno = EINVAL;
        return -1;
    }
    uint64_t start = MonotonicMs();
    int sent = 0;
    for (;;) {
        int result = SockSend(socket, data + sent, length - sent, flags);
        if (result < 0) {
            // A full send buffer (or a signal) means nothing went out this round.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return -1;
            }
            result = 0;
        }
        sent += result;
        if (sent >= length) {
            return sent;
        }
        if (WaitFor(socket, POLLOUT, kSendRoundMs) < 0) {
            return -1;
        }
        if (TimedOut(start, timeoutMs)) {
            return sent;
        }
    }
}

int SockWaitSent(int socket, int timeoutMs) {
    if (socket < 0 || timeoutMs < 0) {
        errno = socket < 0 ? EBADF : EINVAL;
        return -1;
    }
    return WaitUntilSent(socket, timeoutMs);
}

int SockSendTo(int socket, const char* data, int length, int flags,
               const sockaddr_in* destination) {
    if (length < 0) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(
        ::sendto(socket, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(destination), sizeof(sockaddr_in)));
}

int SockRecv(int socket, char* buffer, int size, int flags, int waitMs) {
    bool closed;
    return WaitAndReceive(socket, buffer, size, flags, waitMs, false, &closed);
}

int SockRecvEx(int socket, char* buffer, int size, int flags, int waitMs, int* closed) {
    bool ended = false;
    int received = WaitAndReceive(socket, buffer, size, flags, waitMs, false, &ended);
    if (closed != nullptr) {
        *closed = ended ? 1 : 0;
    }
    return received;
}

int SockRecvAllTimeoutMs(int timeoutMs) {
    return timeoutMs > kRecvAllLongestMs || timeoutMs < 0 ? kRecvAllLongestMs : timeoutMs;
}

int SockRecvAll(int socket, char* buffer, int length, int flags, int timeoutMs) {
    if (length < 0) {
        errno = EINVAL;
        return -1;
    }
    timeoutMs = SockRecvAllTimeoutMs(timeoutMs);
    int type = 0;
    // On a connection (stream or sequenced packets) a read of 0 is the peer's close; a datagram
    // may be empty.
    bool stream = IntOption(0, socket, SOL_SOCKET, SO_TYPE, &type) == 0 && type != SOCK_DGRAM &&
                  type != SOCK_RAW;
    uint64_t start = MonotonicMs();
    int count = 0;
    for (;;) {
        bool closed;
        int result = WaitAndReceive(socket, buffer + count, length - count, flags, timeoutMs, false,
                                    &closed);
        if (result < 0) {
            return -1;
        }
        count += result;
        // A closed stream gives nothing more; waiting out the time-out would only spin.
        if (count >= length || (closed && stream) || TimedOut(start, timeoutMs)) {
            return count;
        }
    }
}

int SockRecvFrom(int socket, char* buffer, int size, int flags, int waitMs) {
    bool closed;
    return WaitAndReceive(socket, buffer, size, flags, waitMs, true, &closed);
}
