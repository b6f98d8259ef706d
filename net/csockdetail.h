// Inner helpers of the socket toolkit, shared by its source files, and the inner rules its
// tests check directly. Not for callers outside net/, the TLS toolkit beside it (tls/) and
// their tests.
#pragma once

#include "csock.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace csockdetail {

// Bytes of a dotted IPv4 text with its terminator.
constexpr int kAddressText = 16;
constexpr int kConnectSliceMs = kSockConnectSliceMs;

// Closes the socket on every path that does not hand it to the caller, keeping errno.
class SocketGuard {
public:
    explicit SocketGuard(int socket) : socket_(socket) {}
    ~SocketGuard() {
        int saved = errno;
        SockClose(socket_);
        errno = saved;
    }
    SocketGuard(const SocketGuard&) = delete;
    SocketGuard& operator=(const SocketGuard&) = delete;

    int Get() const { return socket_; }
    int Release() {
        int socket = socket_;
        socket_ = -1;
        return socket;
    }

private:
    int socket_;
};

uint64_t MonotonicMs();

// The time-out widened with its sign and compared unsigned: a negative one never expires.
bool TimedOut(uint64_t startMs, int timeoutMs);

// Waits for the events on one socket. 1: ready, or an error or hang-up, which poll reports
// whatever was asked (*revents, if given, says which); 0: the wait passed; -1: failure, a bad
// socket or a negative wait (EINVAL). A signal does not cut the wait short: it goes on with
// the time left.
int WaitFor(int socket, short events, int waitMs, short* revents = nullptr);

// With an abort flag a connection's wait runs in slices: this many for the time-out (at least
// one).
int ConnectSlices(int timeoutMs);

enum class Attempt { kConnected, kUnderWay, kFailed };

// Starts connecting the non-blocking socket. Interrupted, the connection still goes on in the
// background, as EINPROGRESS says, so that too is kUnderWay.
Attempt BeginConnect(int socket, const sockaddr* address, socklen_t length);

// Why a connection under way failed once poll has said ready (ready 1, with its revents) or
// failed (-1): an errno value, or 0 when it is connected. Reading SO_ERROR clears it, but a
// failed attempt keeps its hang-up, which then reads as ECONNREFUSED.
int ConnectionError(int socket, int ready, short revents);

// Where a connection under way stands once poll has said ready (ready 1), not (0) or failed
// (-1); a failure by ConnectionError is never taken for success.
Attempt ConnectionState(int socket, int ready, short revents);

// ConnectionState after waiting up to waitMs for the socket to become writable.
Attempt AwaitConnection(int socket, int waitMs);

// Reads (set 0) or writes (set non-zero) a 32-bit option. Result: 0, or -1.
int IntOption(int set, int socket, int level, int name, int* value);

// A zeroed endpoint record with the family, the port and the address (network order).
sockaddr_in Endpoint(uint32_t address, unsigned short port);

// Dotted text of an address in network order; text holds kAddressText bytes.
void FormatAddress(uint32_t address, char* text);

// Looks the name up in the name service for one family (AF_INET or AF_INET6) and appends
// each address as an endpoint record with port 0, in the service's own order: getaddrinfo
// would sort them by the destination-address rules once any interface has an IPv6 address.
// Result: false when the look-up fails or gives no address of that family.
bool NameServiceLookUp(const char* host, int family, std::vector<sockaddr_storage>* found);

} // namespace csockdetail

// The time-out SockRecvAll works with for the one it is given: above one hour or negative,
// one hour; otherwise unchanged.
int SockRecvAllTimeoutMs(int timeoutMs);
