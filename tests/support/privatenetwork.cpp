/*
 * Moves the calling thread into a new network namespace and builds interfaces, routes and
 * addresses there, through rtnetlink requests and, for interface flags and TUN devices, through
 * ioctls. A socket belongs to the namespace its thread is in when it is opened, so the helpers
 * must run on the thread that constructed the object. They do not test ok_ themselves, so callers
 * check Ok() first. NetlinkRequest::Send() and ChangeFlags() return 0 or an errno value, which the
 * members turn into text in why_ and a false result.
 */
#include "privatenetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kNetlinkReplyMs = 5000;
constexpr size_t kNetlinkBuffer = 1024;

std::string Reason(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// One rtnetlink request with its attributes, sent and acknowledged on a socket of the calling
// thread's network namespace.
class NetlinkRequest {
public:
    // The message grows in buffer_, with nlmsg_len as the write position. For the multicast route,
    // 16 bytes of header and 12 of rtmsg make 28, then two attributes of 4 + 4 bytes bring it to
    // 44. header_ points into this object's own buffer_, so a copied request would write into the
    // original.
    NetlinkRequest(uint16_t type, uint16_t flags, const void* body, size_t length) {
        header_ = reinterpret_cast<nlmsghdr*>(buffer_);
        header_->nlmsg_len = NLMSG_LENGTH(0);
        header_->nlmsg_type = type;
        header_->nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | NLM_F_ACK | flags);
        header_->nlmsg_seq = 1;
        Append(body, length);
    }

    void Attribute(uint16_t type, const void* data, size_t length) {
        rtattr* attribute = Begin(type);
        Append(data, length);
        End(attribute);
    }

    void Attribute(uint16_t type, const std::string& text) {
        Attribute(type, text.c_str(), text.size() + 1);
    }

    // Reserves a zeroed 4-byte attribute header, whose length End() fills in once the payload is
    // known. On overflow the caller gets scratch_, a valid pointer to hand to End(), and Send()
    // reports the error later.
    rtattr* Begin(uint16_t type) {
        auto* attribute = reinterpret_cast<rtattr*>(buffer_ + NLMSG_ALIGN(header_->nlmsg_len));
        Append(nullptr, RTA_LENGTH(0));
        if (overflow_) {
            return &scratch_;
        }
        attribute->rta_type = type;
        return attribute;
    }

    void End(rtattr* attribute) {
        if (overflow_) {
            return;
        }
        // Counts everything appended since Begin(), nested attributes included, so an attribute
        // must be ended before its next sibling is begun, or it would swallow the sibling.
        attribute->rta_len = static_cast<unsigned short>(buffer_ + header_->nlmsg_len -
                                                         reinterpret_cast<char*>(attribute));
    }

    // Raw bytes inside the current attribute (a nested ifinfomsg, say).
    void Append(const void* data, size_t length) {
        // Pieces start on 4-byte boundaries. After the 16-byte header, a 16-byte ifinfomsg and the
        // name "qa" (4 + 3 bytes) the length is 39, so the next piece starts at 40; the skipped
        // byte is zero from buffer_'s initializer.
        size_t at = NLMSG_ALIGN(header_->nlmsg_len);
        if (at + length > sizeof buffer_) {
            overflow_ = true;
            return;
        }
        if (data != nullptr) {
            std::memcpy(buffer_ + at, data, length);
        } else {
            std::memset(buffer_ + at, 0, length);
        }
        header_->nlmsg_len = static_cast<uint32_t>(at + length);
    }

    // 0 when the kernel acknowledged the request, else an errno value.
    int Send() {
        if (overflow_) {
            return EMSGSIZE;
        }
        int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) {
            return errno;
        }
        int result = Exchange(fd);
        ::close(fd);
        return result;
    }

private:
    int Exchange(int fd) {
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd, buffer_, header_->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                     sizeof kernel) < 0) {
            return errno;
        }
        pollfd watch{fd, POLLIN, 0};
        if (::poll(&watch, 1, kNetlinkReplyMs) != 1) {
            return ETIMEDOUT;
        }
        alignas(nlmsghdr) char reply[kNetlinkBuffer];
        ssize_t n = ::recv(fd, reply, sizeof reply, 0);
        if (n < 0) {
            return errno;
        }
        auto* answer = reinterpret_cast<nlmsghdr*>(reply);
        // NLM_F_ACK makes the kernel answer with NLMSG_ERROR even on success, then with error 0. A
        // refusal carries a negated errno value, so -EEXIST leaves this method as EEXIST.
        if (!NLMSG_OK(answer, static_cast<unsigned>(n)) || answer->nlmsg_type != NLMSG_ERROR) {
            return EPROTO;
        }
        return -static_cast<nlmsgerr*>(NLMSG_DATA(answer))->error;
    }

    alignas(nlmsghdr) char buffer_[kNetlinkBuffer] = {};
    nlmsghdr* header_;
    bool overflow_ = false;
    rtattr scratch_{};
};

constexpr int kRunningPollMs = 10;

// Sets or clears interface flags through the classic ioctl; 0 or an errno value. With
// nothing to set or clear it only reads them into *flags.
int ChangeFlags(const std::string& name, short set, short clear, short* flags = nullptr) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    int result = 0;
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        result = errno;
    } else if (flags != nullptr) {
        *flags = request.ifr_flags;
    } else {
        // Works on the flags just read, so the others survive: a fresh lo with IFF_LOOPBACK (0x8)
        // and IFF_UP (0x1) to set is written back as 0x9.
        request.ifr_flags = static_cast<short>((request.ifr_flags | set) & ~clear);
        if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0) {
            result = errno;
        }
    }
    ::close(fd);
    return result;
}

constexpr int kAddressUsableMs = 2000;

// True once a datagram sent from the IPv6 address to itself comes back: the kernel adds an
// address's local route a moment after it acknowledged the address, from a work queue, and
// until then traffic to it goes astray.
bool TakesTraffic(const in6_addr& address, unsigned scope) {
    int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in6 self{};
    self.sin6_family = AF_INET6;
    self.sin6_addr = address;
    self.sin6_scope_id = scope;
    socklen_t length = sizeof self;
    char probe = 'p';
    pollfd watch{fd, POLLIN, 0};
    // Port 0 lets bind() pick a free port and getsockname() puts it into self, which then serves
    // as the destination. A failing step gives false just like a lost datagram, so the caller can
    // simply try again.
    bool back = ::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self) == 0 &&
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &length) == 0 &&
                ::sendto(fd, &probe, 1, 0, reinterpret_cast<sockaddr*>(&self), sizeof self) == 1 &&
                ::poll(&watch, 1, kRunningPollMs) == 1 && ::recv(fd, &probe, 1, 0) == 1;
    ::close(fd);
    return back;
}

} // namespace

PrivateNetwork::PrivateNetwork() {
    // Opened before unshare(), since afterwards the path would name the new namespace. It is
    // thread-self and not self, because a namespace belongs to a thread and self shows the main
    // thread's.
    saved_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (saved_ < 0) {
        Fail(Reason("cannot open /proc/thread-self/ns/net", errno));
        return;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        Fail(Reason("unshare(CLONE_NEWNET) refused (needs root or CAP_SYS_ADMIN)", errno));
        return;
    }
    // Set before the loop-back step, so the destructor takes the thread back even when that step
    // fails.
    moved_ = true;
    ok_ = SetLinkUp("lo", true);
}

PrivateNetwork::~PrivateNetwork() {
    for (int fd : tuns_) {
        ::close(fd);
    }
    // setns() needs saved_ still open, so that descriptor is closed last.
    if (moved_) {
        ::setns(saved_, CLONE_NEWNET);
    }
    if (saved_ >= 0) {
        ::close(saved_);
    }
}

bool PrivateNetwork::Fail(const std::string& what) {
    why_ = what;
    return false;
}

bool PrivateNetwork::EnableLoopbackMulticast() {
    if (int error = ChangeFlags("lo", IFF_MULTICAST, 0)) {
        return Fail(Reason("multicast on lo", error));
    }
    rtmsg route{};
    route.rtm_family = AF_INET;
    // Four bits, 1110, cover first octets 224 to 239: 239 (11101111) matches, 240 (11110000) does
    // not.
    route.rtm_dst_len = 4;
    route.rtm_table = RT_TABLE_MAIN;
    route.rtm_protocol = RTPROT_BOOT;
    route.rtm_scope = RT_SCOPE_LINK;
    route.rtm_type = RTN_UNICAST;
    // NLM_F_EXCL makes a repeat an error, so a second call returns false with the text of EEXIST
    // in why_.
    NetlinkRequest request(RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL, &route, sizeof route);
    in_addr_t groups = inet_addr("224.0.0.0");
    int loopback = static_cast<int>(if_nametoindex("lo"));
    request.Attribute(RTA_DST, &groups, sizeof groups);
    request.Attribute(RTA_OIF, &loopback, sizeof loopback);
    if (int error = request.Send()) {
        return Fail(Reason("route 224.0.0.0/4 to lo", error));
    }
    return true;
}

bool PrivateNetwork::AddVethPair(const std::string& name, const std::string& peer) {
    ifinfomsg link{};
    link.ifi_family = AF_UNSPEC;
    NetlinkRequest request(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL, &link, sizeof link);
    request.Attribute(IFLA_IFNAME, name);
    rtattr* info = request.Begin(IFLA_LINKINFO);
    request.Attribute(IFLA_INFO_KIND, std::string("veth"));
    rtattr* data = request.Begin(IFLA_INFO_DATA);
    rtattr* other = request.Begin(VETH_INFO_PEER);
    // The peer's payload starts with an ifinfomsg of its own, not with an attribute, hence the raw
    // Append(). Its zero index leaves the choice to the kernel, as for the first end.
    request.Append(&link, sizeof link);
    request.Attribute(IFLA_IFNAME, peer);
    request.End(other);
    request.End(data);
    request.End(info);
    if (int error = request.Send()) {
        return Fail(Reason("veth pair " + name + "/" + peer, error));
    }
    return true;
}

bool PrivateNetwork::AddRunningVethPair(const std::string& name, const std::string& peer, int ms) {
    // Waiting for the first end before raising the second would run into the time-out.
    return AddVethPair(name, peer) && SetLinkUp(name, true) && SetLinkUp(peer, true) &&
           WaitRunning(name, ms) && WaitRunning(peer, ms);
}

bool PrivateNetwork::AddTun(const std::string& name) {
    int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return Fail(Reason("cannot open /dev/net/tun", errno));
    }
    ifreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    if (::ioctl(fd, TUNSETIFF, &request) != 0) {
        int error = errno;
        ::close(fd);
        return Fail(Reason("TUNSETIFF " + name, error));
    }
    // The device is not persistent: closing its descriptor removes it, so that is left to the
    // destructor.
    tuns_.push_back(fd);
    return true;
}

bool PrivateNetwork::SetLinkUp(const std::string& name, bool up) {
    short flag = IFF_UP;
    if (int error = up ? ChangeFlags(name, flag, 0) : ChangeFlags(name, 0, flag)) {
        return Fail(Reason("set " + name + (up ? " up" : " down"), error));
    }
    return true;
}

bool PrivateNetwork::Flags(const std::string& name, short* flags) {
    if (int error = ChangeFlags(name, 0, 0, flags)) {
        return Fail(Reason("flags of " + name, error));
    }
    return true;
}

bool PrivateNetwork::WaitRunning(const std::string& name, int ms, bool running) {
    // Time is counted in sleeps, and the flags are read before the limit is tested, so ms = 0
    // still gets one read. With ms = 25 the reads come at 0, 10, 20 and 30, and the wait fails
    // after the last.
    for (int waited = 0;; waited += kRunningPollMs) {
        short flags = 0;
        if (!Flags(name, &flags)) {
            return false;
        }
        if (((flags & IFF_RUNNING) != 0) == running) {
            return true;
        }
        if (waited >= ms) {
            return Fail(name + (running ? " never became running" : " stayed running"));
        }
        ::usleep(kRunningPollMs * 1000);
    }
}

bool PrivateNetwork::AddAddress(const std::string& name, const std::string& address,
                                int prefixLength, const std::string& label) {
    // IPv6 when the text has a colon; without duplicate address detection, so the address
    // can be bound at once instead of staying tentative for a second or more.
    bool v6 = address.find(':') != std::string::npos;
    unsigned char value[sizeof(in6_addr)] = {};
    if (::inet_pton(v6 ? AF_INET6 : AF_INET, address.c_str(), value) != 1) {
        return Fail("not an address: " + address);
    }
    size_t size = v6 ? sizeof(in6_addr) : sizeof(in_addr);
    ifaddrmsg entry{};
    entry.ifa_family = v6 ? AF_INET6 : AF_INET;
    entry.ifa_flags = v6 ? IFA_F_NODAD : 0;
    entry.ifa_prefixlen = static_cast<unsigned char>(prefixLength);
    entry.ifa_scope = RT_SCOPE_UNIVERSE;
    entry.ifa_index = if_nametoindex(name.c_str());
    if (entry.ifa_index == 0) {
        return Fail(Reason("no interface " + name, errno));
    }
    NetlinkRequest request(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL, &entry, sizeof entry);
    request.Attribute(IFA_LOCAL, value, size);
    // Equal to IFA_LOCAL, because a different IFA_ADDRESS would name the far end of a
    // point-to-point link.
    request.Attribute(IFA_ADDRESS, value, size);
    if (!label.empty()) {
        request.Attribute(IFA_LABEL, label);
    }
    if (int error = request.Send()) {
        return Fail(Reason("address " + address + " on " + name, error));
    }
    // An interface that is down takes no traffic until it comes up.
    short flags = 0;
    // ChangeFlags() and not Flags(), so a failed read skips the check without writing why_.
    if (v6 && ChangeFlags(name, 0, 0, &flags) == 0 && (flags & IFF_UP) != 0) {
        in6_addr written{};
        std::memcpy(&written, value, sizeof written);
        // The loop has no sleep because a probe itself waits up to 10 ms for its datagram. A
        // failure adds 10 to waited, so the 201st failed probe, at 2000, gives up. The address
        // stays on the interface then.
        for (int waited = 0; !TakesTraffic(written, entry.ifa_index); waited += kRunningPollMs) {
            if (waited >= kAddressUsableMs) {
                return Fail(address + " on " + name + " takes no traffic");
            }
        }
    }
    return true;
}
