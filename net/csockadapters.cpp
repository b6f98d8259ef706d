// The Ethernet-type adapters' IPv4 and IPv6 addresses, read from the kernel's tables over rtnetlink
// (Linux only).
#include "csock.h"
#include "csockdetail.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <set>
#include <vector>

using namespace csockdetail;

namespace {

// The kernel never puts more than 32 KiB into one netlink read.
constexpr size_t kNetlinkBuffer = 32768;
constexpr int kNetlinkReplyMs = 5000;
constexpr int kNetlinkMostReads = 10000;

// NLMSG_OK with its sign made explicit: the macro compares the unsigned message length with the
// signed length left, which clang flags.
bool NetlinkFits(const nlmsghdr* entry, int left) {
    return left >= static_cast<int>(sizeof(nlmsghdr)) && entry->nlmsg_len >= sizeof(nlmsghdr) &&
           entry->nlmsg_len <= static_cast<unsigned>(left);
}

// Asks rtnetlink for a dump (RTM_GETLINK, RTM_GETADDR) of one family and hands every message of
// the answer to each. Result: true when the answer ended in NLMSG_DONE.
template <typename Each>
bool NetlinkDump(int socket, uint16_t type, unsigned char family, uint32_t sequence, Each each) {
    struct {
        nlmsghdr header;
        union {
            ifinfomsg link;
            ifaddrmsg address;
        } body;
    } request{};
    bool addresses = type == RTM_GETADDR;
    request.header.nlmsg_len = NLMSG_LENGTH(addresses ? sizeof(ifaddrmsg) : sizeof(ifinfomsg));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    if (addresses) {
        request.body.address.ifa_family = family;
    } else {
        request.body.link.ifi_family = family;
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket, &request, request.header.nlmsg_len, 0,
                 reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        return false;
    }
    std::vector<char> buffer(kNetlinkBuffer);
    for (int read = 0; read < kNetlinkMostReads; ++read) {
        if (WaitFor(socket, POLLIN, kNetlinkReplyMs) != 1) {
            return false;
        }
        iovec part{buffer.data(), buffer.size()};
        sockaddr_nl sender{};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        ssize_t received = ::recvmsg(socket, &message, 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received <= 0 || (message.msg_flags & MSG_TRUNC) != 0) {
            return false;
        }
        if (sender.nl_pid != 0) {
            continue; // only the kernel answers a dump
        }
        // Signed on purpose: the walk stops when the length left goes below zero.
        int left = static_cast<int>(received);
        for (auto* entry = reinterpret_cast<const nlmsghdr*>(buffer.data());
             NetlinkFits(entry, left); entry = NLMSG_NEXT(entry, left)) {
            if (entry->nlmsg_seq != sequence) {
                continue;
            }
            if (entry->nlmsg_type == NLMSG_DONE) {
                return true;
            }
            if (entry->nlmsg_type == NLMSG_ERROR) {
                return false;
            }
            each(entry);
        }
    }
    return false;
}

// The numbers of the Ethernet-type interfaces that are up and running (Wi-Fi cards are
// Ethernet-type on Linux too).
bool ActiveEthernetLinks(int socket, std::set<int>* links) {
    return NetlinkDump(socket, RTM_GETLINK, AF_UNSPEC, 1, [links](const nlmsghdr* entry) {
        if (entry->nlmsg_type != RTM_NEWLINK ||
            entry->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) {
            return;
        }
        const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(entry));
        constexpr unsigned kActive = IFF_UP | IFF_RUNNING;
        if (link->ifi_type == ARPHRD_ETHER && (link->ifi_flags & kActive) == kActive &&
            (link->ifi_flags & IFF_LOOPBACK) == 0) {
            links->insert(link->ifi_index);
        }
    });
}

// An address message's own address of size bytes (IFA_LOCAL; IFA_ADDRESS is the peer on a
// point-to-point link, the address itself elsewhere). false when it has none but zeros.
bool LocalAddress(const nlmsghdr* entry, size_t size, unsigned char* address) {
    const auto* header = static_cast<const ifaddrmsg*>(NLMSG_DATA(entry));
    int left = static_cast<int>(IFA_PAYLOAD(entry));
    unsigned char local[sizeof(in6_addr)] = {};
    unsigned char other[sizeof(in6_addr)] = {};
    for (const rtattr* attribute = IFA_RTA(header); RTA_OK(attribute, left);
         attribute = RTA_NEXT(attribute, left)) {
        if (RTA_PAYLOAD(attribute) != size) {
            continue;
        }
        if (attribute->rta_type == IFA_LOCAL) {
            std::memcpy(local, RTA_DATA(attribute), size);
        } else if (attribute->rta_type == IFA_ADDRESS) {
            std::memcpy(other, RTA_DATA(attribute), size);
        }
    }
    const unsigned char zero[sizeof(in6_addr)] = {};
    const unsigned char* chosen = std::memcmp(local, zero, size) != 0 ? local : other;
    std::memcpy(address, chosen, size);
    return std::memcmp(chosen, zero, size) != 0;
}

// The distinct addresses of the family on the active Ethernet-type interfaces, in the
// kernel's order, as text into records (each with an address member of room enough), at
// most capacity; keep says which address messages count. Result: the count, or -1.
template <typename Record, typename Keep>
int AdapterAddresses(unsigned char family, Record* records, int capacity, Keep keep) {
    // Addresses are matched to their interface by number: a label (getifaddrs's name for an
    // IPv4 address) can be any text.
    SocketGuard guard(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    std::set<int> active;
    if (guard.Get() < 0 || !ActiveEthernetLinks(guard.Get(), &active)) {
        return -1;
    }
    const size_t size = family == AF_INET6 ? sizeof(in6_addr) : sizeof(in_addr);
    int count = 0;
    bool listed = NetlinkDump(guard.Get(), RTM_GETADDR, family, 2, [&](const nlmsghdr* entry) {
        if (entry->nlmsg_type != RTM_NEWADDR || count >= capacity ||
            entry->nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg))) {
            return;
        }
        const auto* header = static_cast<const ifaddrmsg*>(NLMSG_DATA(entry));
        unsigned char address[sizeof(in6_addr)];
        if (header->ifa_family != family ||
            active.count(static_cast<int>(header->ifa_index)) == 0 ||
            !LocalAddress(entry, size, address) || !keep(*header)) {
            return;
        }
        char text[sizeof records[0].address];
        if (::inet_ntop(family, address, text, sizeof text) == nullptr) {
            return;
        }
        bool skip = false;
        for (int earlier = 0; earlier < count && !skip; ++earlier) {
            skip = std::strcmp(records[earlier].address, text) == 0;
        }
        if (!skip) {
            std::memcpy(records[count++].address, text, sizeof text);
        }
    });
    return listed ? count : -1;
}

} // namespace

int SockLocalAdapterAddresses(SockAdapterAddress* records, int capacity) {
    return AdapterAddresses(AF_INET, records, capacity, [](const ifaddrmsg&) { return true; });
}

int SockLocalAdapterAddresses6(SockAdapterAddress6* records, int capacity) {
    // Global and unique-local addresses have universe scope; link-local ones link scope.
    return AdapterAddresses(AF_INET6, records, capacity, [](const ifaddrmsg& header) {
        return header.ifa_scope == RT_SCOPE_UNIVERSE;
    });
}
