// Address resolution and connection with bounded waits.
#include "csock.h"
#include "csockdetail.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

using namespace csockdetail;

namespace {

// Looks a name up as IPv4 addresses, in the name service's order. Result: the count stored
// (at most capacity), or -1 when the look-up fails.
int LookUp(const char* host, uint32_t* table, int capacity) {
    std::vector<sockaddr_storage> found;
    if (!NameServiceLookUp(host, AF_INET, &found)) {
        return -1;
    }
    int count = 0;
    for (const sockaddr_storage& entry : found) {
        if (count >= capacity) {
            break;
        }
        table[count++] = reinterpret_cast<const sockaddr_in*>(&entry)->sin_addr.s_addr;
    }
    return count;
}

} // namespace

// Null and empty text also give 1, because the loop meets no character to object to. This only
// sorts digits and dots from names: "1..2" passes too, and inet_addr turns it down later.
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

// The endpoint is filled in even when resolving fails, so the returned address has to be checked
// before the record is used.
uint32_t SockMakeAddress(const char* host, unsigned short port, sockaddr_in* endpoint) {
    *endpoint = Endpoint(SockResolve(host), port);
    return endpoint->sin_addr.s_addr;
}

int SockSetNonBlocking(int socket) {
    int on = 1;
    return ::ioctl(socket, FIONBIO, &on) == 0 ? 1 : 0;
}

int SockStartConnect(const char* host, unsigned short port, int* pending, sockaddr_in* endpoint) {
    if (port == 0 || port == kSockRefusedTopPort) {
        return -1;
    }
    SocketGuard guard(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP));
    if (guard.Get() < 0) {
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
    // The pending flag already holds 1 here, so a failed attempt leaves it at 1, while the
    // refusals above leave it untouched.
    Attempt attempt =
        BeginConnect(guard.Get(), reinterpret_cast<sockaddr*>(target), sizeof *target);
    if (attempt == Attempt::kFailed) {
        return -1;
    }
    *flag = attempt == Attempt::kConnected ? 0 : 1;
    return guard.Release();
}

int SockWaitWritable(int socket, int waitMs) {
    return AwaitConnection(socket, waitMs) == Attempt::kConnected ? 1 : 0;
}

int SockConnectResult(int socket, int waitMs, int* error) {
    short revents = 0;
    int ready = WaitFor(socket, POLLOUT, waitMs, &revents);
    if (ready == 0) {
        return 0;
    }
    // A failed wait comes here as well, with ready at -1, and ConnectionError turns it into an
    // errno value.
    int pending = ConnectionError(socket, ready, revents);
    if (pending != 0) {
        if (error != nullptr) {
            *error = pending;
        }
        return -1;
    }
    return 1;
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
        int slices = ConnectSlices(timeoutMs);
        // The flag is read only after a slice, so even a flag set beforehand allows one.
        for (int slice = 0; slice < slices; ++slice) {
            Attempt attempt = AwaitConnection(guard.Get(), kConnectSliceMs);
            // Success is tested before the flag, so a connection completed in the same slice as an
            // abort is still handed over.
            if (attempt == Attempt::kConnected) {
                return guard.Release();
            }
            if (attempt == Attempt::kFailed || abortFlag->load() != 0) {
                break;
            }
        }
    } else if (AwaitConnection(guard.Get(), timeoutMs) == Attempt::kConnected) {
        // Without a flag there is one wait for the whole time-out. A negative time-out makes that
        // wait fail, whereas the sliced branch still allows one slice.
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

int SockResolveAll(const char* host, uint32_t* table, int capacity) {
    // With a null table the capacity becomes 0: the look-up still runs but stores nothing, so 0
    // means the name was found and -1 that it was not.
    return LookUp(host, table, table != nullptr ? capacity : 0);
}
