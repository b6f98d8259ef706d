#include "csock.h"
#include "csockdetail.h"

#include "trace.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

using namespace csockdetail;

namespace {

constexpr int kConnectSliceMs = 200;
// Port 65535 is refused like 0: a port text of -1 comes out as 65535 and must not connect.
constexpr unsigned short kRefusedTopPort = 0xFFFF;
constexpr int kSendRoundMs = 100;
// No event tells when a send queue empties; it is looked at this often.
constexpr int kSentCheckMs = 10;
constexpr int kRecvAllLongestMs = 3600000;
// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kEpoch1601Ms = 11644473600000ULL;
constexpr int kListenBacklog = 20;
// 224.0.0.0/4, in host order.
constexpr uint32_t kMulticastMask = 0xF0000000u;
constexpr uint32_t kMulticastPrefix = 0xE0000000u;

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

enum class Attempt { kConnected, kUnderWay, kFailed };

// Where a connection under way stands after waiting up to waitMs for it. Reading SO_ERROR
// clears it, but a failed attempt keeps its hang-up, so a failure is never taken for success.
Attempt AwaitConnection(int socket, int waitMs) {
    short revents = 0;
    int ready = WaitFor(socket, POLLOUT, waitMs, &revents);
    if (ready == 0) {
        return Attempt::kUnderWay;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (ready < 0 || ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
        error != 0 || (revents & (POLLERR | POLLHUP)) != 0) {
        return Attempt::kFailed;
    }
    return Attempt::kConnected;
}

// Looks a name up as IPv4 stream addresses, one entry per address, in the resolver's order.
// Result: the count stored (at most capacity), or -1 when the look-up fails.
int LookUp(const char* host, uint32_t* table, int capacity) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (host == nullptr || ::getaddrinfo(host, nullptr, &hints, &found) != 0) {
        return -1;
    }
    int count = 0;
    for (addrinfo* entry = found; entry != nullptr && count < capacity; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            table[count++] = reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
        }
    }
    ::freeaddrinfo(found);
    return count;
}

int SetBufferSize(int socket, int name, int size) {
    return IntOption(1, socket, SOL_SOCKET, name, &size) == 0 ? 1 : 0;
}

int GetBufferSize(int socket, int name) {
    int size = 0;
    return IntOption(0, socket, SOL_SOCKET, name, &size) == 0 ? size : -1;
}

// A UDP socket with SO_REUSEADDR set, or -1.
int OpenReusableUdp() {
    SocketGuard guard(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    int on = 1;
    if (guard.Get() < 0 || IntOption(1, guard.Get(), SOL_SOCKET, SO_REUSEADDR, &on) != 0) {
        return -1;
    }
    return guard.Release();
}

// Binds to the address and port; on failure writes the bind-error trace naming the text.
bool BindOrTrace(int socket, uint32_t address, unsigned short port, const char* text) {
    sockaddr_in local = Endpoint(address, port);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) {
        return true;
    }
    QUORVIN_TRACE("bind error : %d (ip : %s, port : %hu)\n", errno, text, port);
    return false;
}

} // namespace

int SockIsDottedNumeric(const char* text) {
    for (const char* at = text; at != nullptr && *at != '\0'; ++at) {
        if ((*at < '0' || *at > '9') && *at != '.') {
            return 0;
        }
    }
    return 1;
}

uint32_t SockResolve(const char* host) {
    if (host == nullptr) {
        return INADDR_NONE;
    }
    if (SockIsDottedNumeric(host)) {
        return ::inet_addr(host);
    }
    uint32_t address = 0;
    return LookUp(host, &address, 1) == 1 ? address : 0;
}

uint32_t SockMakeAddress(const char* host, unsigned short port, sockaddr_in* endpoint) {
    *endpoint = Endpoint(SockResolve(host), port);
    return endpoint->sin_addr.s_addr;
}

int SockSetNonBlocking(int socket) {
    int on = 1;
    return ::ioctl(socket, FIONBIO, &on) == 0 ? 1 : 0;
}

int SockStartConnect(const char* host, unsigned short port, int* pending, sockaddr_in* endpoint) {
    if (port == 0 || port == kRefusedTopPort) {
        return -1;
    }
    SocketGuard guard(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (guard.Get() < 0 || !SockSetNonBlocking(guard.Get())) {
        return -1;
    }
    sockaddr_in local;
    sockaddr_in* target = endpoint != nullptr ? endpoint : &local;
    uint32_t address = SockMakeAddress(host, port, target);
    if (address == INADDR_NONE || address == 0) {
        return -1;
    }
    int ignored = 0;
    int* flag = pending != nullptr ? pending : &ignored;
    *flag = 1;
    if (::connect(guard.Get(), reinterpret_cast<sockaddr*>(target), sizeof *target) == 0) {
        *flag = 0;
        return guard.Release();
    }
    // Interrupted, the connection still goes on in the background, as EINPROGRESS says.
    if (errno == EINPROGRESS || errno == EINTR) {
        return guard.Release();
    }
    return -1;
}

int SockWaitWritable(int socket, int waitMs) {
    return AwaitConnection(socket, waitMs) == Attempt::kConnected ? 1 : 0;
}

int SockConnectEx(const char* host, unsigned short port, int timeoutMs, sockaddr_in* endpoint,
                  const std::atomic<int>* abortFlag) {
    int pending = 0;
    SocketGuard guard(SockStartConnect(host, port, &pending, endpoint));
    if (guard.Get() < 0) {
        return -1;
    }
    if (pending == 0) {
        return guard.Release();
    }
    if (abortFlag != nullptr) {
        int slices = timeoutMs / kConnectSliceMs;
        if (slices <= 0) {
            slices = 1;
        }
        // The flag is read only after a slice, so even a flag set beforehand allows one.
        for (int slice = 0; slice < slices; ++slice) {
            Attempt attempt = AwaitConnection(guard.Get(), kConnectSliceMs);
            if (attempt == Attempt::kConnected) {
                return guard.Release();
            }
            if (attempt == Attempt::kFailed || abortFlag->load() != 0) {
                break;
            }
        }
    } else if (AwaitConnection(guard.Get(), timeoutMs) == Attempt::kConnected) {
        return guard.Release();
    }
    return -1;
}

int SockConnect(const char* host, unsigned short port, int timeoutMs,
                const std::atomic<int>* abortFlag) {
    return SockConnectEx(host, port, timeoutMs, nullptr, abortFlag);
}

int SockCanConnect(const char* host, unsigned short port, int timeoutMs) {
    int socket = SockConnect(host, port, timeoutMs);
    if (socket == -1) {
        return 0;
    }
    SockClose(socket);
    return 1;
}

void SockClose(int socket) {
    if (socket >= 0) {
        ::close(socket);
    }
}

uint64_t SockNowMs() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return kEpoch1601Ms + static_cast<uint64_t>(ms);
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
        const int ready = WaitFor(socket, POLLIN | POLLRDHUP, kSentCheckMs);
        if (ready != 0) {
            return ready;
        }
    }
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

int SockListen(unsigned short port, int blocking) {
    SocketGuard guard(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (guard.Get() < 0) {
        return -1;
    }
    int on = 1;
    sockaddr_in local = Endpoint(htonl(INADDR_ANY), port);
    if (IntOption(1, guard.Get(), SOL_SOCKET, SO_REUSEADDR, &on) != 0 ||
        ::bind(guard.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(guard.Get(), kListenBacklog) != 0) {
        return -1;
    }
    if (blocking == 0) {
        SockSetNonBlocking(guard.Get());
    }
    return guard.Release();
}

int SockOpenUdp(unsigned short port, const char* localAddress) {
    SocketGuard guard(OpenReusableUdp());
    if (guard.Get() < 0) {
        return -1;
    }
    uint32_t address = localAddress != nullptr ? ::inet_addr(localAddress) : htonl(INADDR_ANY);
    // No text means every local address, which the trace shows as such.
    const char* text = localAddress != nullptr ? localAddress : "0.0.0.0";
    if (!BindOrTrace(guard.Get(), address, port, text)) {
        return -1;
    }
    return guard.Release();
}

int SockOpenMulticast(unsigned short port, const char* group, sockaddr_in* destination, int join,
                      int ttl, int loop) {
    SocketGuard guard(OpenReusableUdp());
    if (guard.Get() < 0) {
        return -1;
    }
    if (!SockSetMulticast(1, guard.Get(), group, join, ttl, loop)) {
        QUORVIN_TRACE("SetMulticast error\n");
        return -1;
    }
    if (!BindOrTrace(guard.Get(), htonl(INADDR_ANY), port, group != nullptr ? group : "")) {
        SockSetMulticast(0, guard.Get(), group, join, ttl, loop);
        return -1;
    }
    if (destination != nullptr) {
        *destination = Endpoint(group != nullptr ? ::inet_addr(group) : INADDR_NONE, port);
    }
    return guard.Release();
}

int SockSetMulticast(int enable, int socket, const char* group, int join, int ttl, int loop) {
    if (socket == -1) {
        return 0;
    }
    if (join != 0 && SockMulticastMembership(enable, socket, group) < 0) {
        QUORVIN_TRACE("MulticastJoin Error\n");
    }
    if (enable == 0) {
        return 1;
    }
    // Both failures drop the membership, whether or not this call joined.
    if (SockMulticastTtl(1, socket, &ttl) != 0) {
        QUORVIN_TRACE("MulticastTTL Error\n");
        SockMulticastMembership(0, socket, group);
        return 0;
    }
    if (SockMulticastLoop(1, socket, &loop) != 0) {
        QUORVIN_TRACE("MulticastLoop Error\n");
        SockMulticastMembership(0, socket, group);
        return 0;
    }
    return 1;
}

int SockMulticastMembership(int enable, int socket, const char* group) {
    uint32_t address = group != nullptr ? ::inet_addr(group) : INADDR_NONE;
    if ((ntohl(address) & kMulticastMask) != kMulticastPrefix) {
        return -1;
    }
    ip_mreq request{};
    request.imr_multiaddr.s_addr = address;
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return ::setsockopt(socket, IPPROTO_IP, enable != 0 ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP,
                        &request, sizeof request);
}

int SockMulticastTtl(int set, int socket, int* value) {
    return IntOption(set, socket, IPPROTO_IP, IP_MULTICAST_TTL, value);
}

int SockMulticastLoop(int set, int socket, int* value) {
    return IntOption(set, socket, IPPROTO_IP, IP_MULTICAST_LOOP, value);
}

int SockSetSendBufferSize(int socket, int size) {
    return SetBufferSize(socket, SO_SNDBUF, size);
}

int SockGetSendBufferSize(int socket) {
    return GetBufferSize(socket, SO_SNDBUF);
}

int SockSetRecvBufferSize(int socket, int size) {
    return SetBufferSize(socket, SO_RCVBUF, size);
}

int SockGetRecvBufferSize(int socket) {
    return GetBufferSize(socket, SO_RCVBUF);
}

int SockResolveAll(const char* host, uint32_t* table, int capacity) {
    return LookUp(host, table, table != nullptr ? capacity : 0);
}

int SockLocalName(int socket, char* text, unsigned short* port) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    if (text != nullptr) {
        FormatAddress(local.sin_addr.s_addr, text);
    }
    if (port != nullptr) {
        *port = ntohs(local.sin_port);
    }
    return 1;
}

int SockAddressToText(const sockaddr_in* endpoint, std::string* text, unsigned short* port) {
    if (text != nullptr) {
        char dotted[kAddressText];
        FormatAddress(endpoint->sin_addr.s_addr, dotted);
        *text = dotted;
    }
    if (port != nullptr) {
        *port = ntohs(endpoint->sin_port);
    }
    return 1;
}
