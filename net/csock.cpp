// Server, datagram and multicast endpoints, socket buffer sizes and endpoint texts.
#include "csock.h"
#include "csockdetail.h"

#include "trace.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

using namespace csockdetail;

namespace {

// SockListenFamily passes this to listen, and SockListen goes through it; the header states the
// number to callers, so change both together.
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

// A socket of the type for the family (AF_INET, AF_INET6, or AF_UNSPEC for both: IPv6 with
// IPV6_V6ONLY off) with SO_REUSEADDR set, or -1.
int OpenReusable(int family, int type, int protocol) {
    if (family != AF_INET && family != AF_INET6 && family != AF_UNSPEC) {
        return -1;
    }
    // AF_UNSPEC names no socket domain of its own, so both families share one IPv6 socket, where
    // IPv4 peers appear as mapped addresses (::ffff:a.b.c.d).
    int domain = family == AF_INET ? AF_INET : AF_INET6;
    SocketGuard guard(::socket(domain, type | SOCK_CLOEXEC, protocol));
    int on = 1;
    // Written explicitly in both directions, because the default for new IPv6 sockets is a system
    // setting.
    int v6only = family == AF_INET6 ? 1 : 0;
    // The options must be in place before the callers bind: IPV6_V6ONLY cannot change afterwards,
    // and SO_REUSEADDR is consulted by bind itself. The tests short-circuit, so no option is tried
    // on a failed socket.
    if (guard.Get() < 0 || IntOption(1, guard.Get(), SOL_SOCKET, SO_REUSEADDR, &on) != 0 ||
        (domain == AF_INET6 &&
         IntOption(1, guard.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &v6only) != 0)) {
        return -1;
    }
    return guard.Release();
}

// A UDP socket with SO_REUSEADDR set, or -1.
int OpenReusableUdp() {
    return OpenReusable(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
}

// Every local address of the socket's family, with the port.
sockaddr_storage AnyAddress(int family, unsigned short port) {
    // Zeroed first, so the IPv6 branch leaves flow information and scope at 0.
    sockaddr_storage local{};
    if (family == AF_INET) {
        sockaddr_in v4 = Endpoint(htonl(INADDR_ANY), port);
        std::memcpy(&local, &v4, sizeof v4);
    } else {
        // AF_UNSPEC lands here too, matching the IPv6 domain OpenReusable picks for it; the two
        // choices must stay in step, or the record would not suit the socket.
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&local);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        v6->sin6_addr = in6addr_any;
    }
    return local;
}

socklen_t RecordLength(const sockaddr_storage& record) {
    // Gives the size of the form held, not of the whole storage record: 28 bytes for IPv6, 16 for
    // any other family, which is taken as IPv4.
    return record.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// Binds to the endpoint; on failure writes the bind-error trace naming the text.
bool BindOrTrace(int socket, const sockaddr_storage& local, const char* text) {
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), RecordLength(local)) == 0) {
        return true;
    }
    // Saved at once, since the calls below may overwrite errno before the trace prints it.
    int error = errno;
    unsigned short port = 0;
    // Only the port is wanted here, in host order; the null text skips the formatting.
    SockEndpointToText(&local, nullptr, &port, 0);
    QUORVIN_TRACE("bind error : %d (ip : %s, port : %hu)\n", error, text, port);
    return false;
}

// The IPv4 form: the address comes in network byte order, the port in host order. It widens the
// pair to a storage record and leaves the bind and trace to the overload above.
bool BindOrTrace(int socket, uint32_t address, unsigned short port, const char* text) {
    sockaddr_storage local{};
    sockaddr_in v4 = Endpoint(address, port);
    std::memcpy(&local, &v4, sizeof v4);
    return BindOrTrace(socket, local, text);
}

} // namespace

int SockListen(unsigned short port, int blocking) {
    return SockListenFamily(AF_INET, port, blocking);
}

int SockListenFamily(int family, unsigned short port, int blocking) {
    SocketGuard guard(OpenReusable(family, SOCK_STREAM, IPPROTO_TCP));
    if (guard.Get() < 0) {
        return -1;
    }
    sockaddr_storage local = AnyAddress(family, port);
    // listen runs only after a successful bind. Unlike the UDP openers, a failed bind here writes
    // no trace.
    if (::bind(guard.Get(), reinterpret_cast<sockaddr*>(&local), RecordLength(local)) != 0 ||
        ::listen(guard.Get(), kListenBacklog) != 0) {
        return -1;
    }
    if (blocking == 0) {
        SockSetNonBlocking(guard.Get());
    }
    return guard.Release();
}

int SockOpenUdpFamily(int family, unsigned short port) {
    SocketGuard guard(OpenReusable(family, SOCK_DGRAM, IPPROTO_UDP));
    if (guard.Get() < 0) {
        return -1;
    }
    // The text serves the trace alone; the address bound comes from AnyAddress.
    if (!BindOrTrace(guard.Get(), AnyAddress(family, port), family == AF_INET ? "0.0.0.0" : "::")) {
        return -1;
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
    // A failed join does not end up here, as SockSetMulticast only traces it; a failed
    // time-to-live or loop-back does.
    if (!SockSetMulticast(1, guard.Get(), group, join, ttl, loop)) {
        QUORVIN_TRACE("SetMulticast error\n");
        return -1;
    }
    // The bind takes every local address, yet the trace names the group, so its ip is not the
    // address that was bound.
    if (!BindOrTrace(guard.Get(), htonl(INADDR_ANY), port, group != nullptr ? group : "")) {
        // With enable 0 only the group and join count; ttl and loop are ignored.
        SockSetMulticast(0, guard.Get(), group, join, ttl, loop);
        return -1;
    }
    // Filled last, so the caller's record stays untouched on every failure.
    if (destination != nullptr) {
        *destination = Endpoint(group != nullptr ? ::inet_addr(group) : INADDR_NONE, port);
    }
    return guard.Release();
}

int SockSetMulticast(int enable, int socket, const char* group, int join, int ttl, int loop) {
    if (socket == -1) {
        return 0;
    }
    // A failed join is not fatal: sending to a group needs no membership, so the remaining options
    // are still set. A failed leave writes the same trace.
    if (join != 0 && SockMulticastMembership(enable, socket, group) < 0) {
        QUORVIN_TRACE("MulticastJoin Error\n");
    }
    // Leaving keeps time-to-live and loop-back as they are, and reports 1 even when the leave
    // failed.
    if (enable == 0) {
        return 1;
    }
    // Both failures drop the membership, whether or not this call joined.
    if (SockMulticastTtl(1, socket, &ttl) != 0) {
        QUORVIN_TRACE("MulticastTTL Error\n");
        // The result is ignored: where there is no membership to drop, the call merely returns -1.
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
    // The test needs host order, since the mask selects the top bits of the first octet. Null or
    // malformed text gives INADDR_NONE, 0xFFFFFFFF, which masks to 0xF0000000 and is refused by
    // the same test.
    if ((ntohl(address) & kMulticastMask) != kMulticastPrefix) {
        return -1;
    }
    ip_mreq request{};
    request.imr_multiaddr.s_addr = address;
    // Leaves the choice of interface to the kernel; join and leave build the same request.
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

// Reports what the kernel keeps, not what was asked for: after setting 65536, Linux reads back
// 131072 if its limit allows that much.
int SockGetSendBufferSize(int socket) {
    return GetBufferSize(socket, SO_SNDBUF);
}

int SockSetRecvBufferSize(int socket, int size) {
    return SetBufferSize(socket, SO_RCVBUF, size);
}

int SockGetRecvBufferSize(int socket) {
    return GetBufferSize(socket, SO_RCVBUF);
}

// For IPv4 sockets: the record is read as sockaddr_in without checking the family.
// SockLocalEndpoint takes either family. After a bind to port 0 this tells the port the kernel
// chose.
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

// The endpoint must not be null when either output is asked for; SockEndpointToText checks that
// before calling.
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

int SockLocalEndpoint(int socket, sockaddr_storage* endpoint) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    if (endpoint != nullptr) {
        *endpoint = local;
    }
    return 1;
}

int SockEndpointToText(const sockaddr_storage* endpoint, std::string* text, unsigned short* port,
                       int bracketed) {
    if (endpoint == nullptr ||
        (endpoint->ss_family != AF_INET && endpoint->ss_family != AF_INET6)) {
        return 0;
    }
    if (endpoint->ss_family == AF_INET) {
        // IPv4 text never gets brackets, so bracketed is not passed on.
        return SockAddressToText(reinterpret_cast<const sockaddr_in*>(endpoint), text, port);
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(endpoint);
    if (text != nullptr) {
        char plain[INET6_ADDRSTRLEN];
        if (::inet_ntop(AF_INET6, &v6->sin6_addr, plain, sizeof plain) == nullptr) {
            // Leaves a terminated, empty text for the steps below to build on.
            plain[0] = '\0';
        }
        *text = plain;
        // Example: fe80::1 with scope 2, where interface 2 is eth0, gives "fe80::1%eth0", or
        // "fe80::1%2" when the number has no name. Scope 0 adds nothing.
        if (v6->sin6_scope_id != 0) {
            char name[IF_NAMESIZE];
            bool named = ::if_indextoname(v6->sin6_scope_id, name) != nullptr;
            *text += "%" + (named ? std::string(name) : std::to_string(v6->sin6_scope_id));
        }
        // Comes after the zone, so that it falls inside the brackets: "[fe80::1%eth0]".
        if (bracketed != 0) {
            *text = "[" + *text + "]";
        }
    }
    if (port != nullptr) {
        *port = ntohs(v6->sin6_port);
    }
    return 1;
}

int SockSendToEndpoint(int socket, const char* data, int length, int flags,
                       const sockaddr_storage* destination) {
    // A negative length would become a huge size_t in the cast below. errno is set by hand so that
    // -1 carries a reason here as after a failed sendto.
    if (length < 0 || destination == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(
        ::sendto(socket, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(destination), RecordLength(*destination)));
}
