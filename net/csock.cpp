// Server, datagram and multicast endpoints, socket buffer sizes and endpoint texts.
#include "csock.h"
#include "csockdetail.h"

#include "trace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

using namespace csockdetail;

namespace {

constexpr int kListenBacklog = 20;
// 224.0.0.0/4, in host order.
constexpr uint32_t kMulticastMask = 0xF0000000u;
constexpr uint32_t kMulticastPrefix = 0xE0000000u;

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
