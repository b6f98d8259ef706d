// Moves the calling thread into a network namespace of its own for the lifetime of the object.
#pragma once

#include <string>
#include <vector>

// Inside, only the loop-back interface exists (brought up by the constructor), so no name
// server can be reached over the network and nothing leaves the machine. Name look-ups still
// follow the host's /etc/nsswitch.conf, though: nss-resolve or mdns ask host daemons over Unix
// sockets, which a network namespace does not isolate; a look-up that must fail belongs in
// PrivateHosts::Run() as well. Sockets opened by this thread (and by threads it starts) while
// the object lives belong to the private network. Construct, use and destroy it on one thread.
// Needs CAP_SYS_ADMIN; when Ok() is false, Why() says why, for GTEST_SKIP.
class PrivateNetwork {
public:
    PrivateNetwork();
    ~PrivateNetwork();
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    bool Ok() const { return ok_; }
    // Why the set-up, or the last helper below that returned false, failed.
    const std::string& Why() const { return why_; }

    // Turns multicast on for lo and routes 224.0.0.0/4 to it, so group traffic stays local.
    bool EnableLoopbackMulticast();
    // Creates a veth pair, both ends down (each end's carrier needs the other end up).
    bool AddVethPair(const std::string& name, const std::string& peer);
    // Creates a layer-3 TUN device (a tunnel interface, no hardware type) and keeps it attached.
    bool AddTun(const std::string& name);
    // AddVethPair, then both ends up and running (waiting at most ms for each).
    bool AddRunningVethPair(const std::string& name, const std::string& peer, int ms);
    bool SetLinkUp(const std::string& name, bool up);
    // The interface's flags (IFF_*) as SIOCGIFFLAGS reads them.
    bool Flags(const std::string& name, short* flags);
    // Waits (at most ms) until the interface's IFF_RUNNING is as asked; the kernel changes it
    // a moment after the carrier does (a fresh interface set up shows it until then).
    bool WaitRunning(const std::string& name, int ms, bool running = true);
    // Adds an IPv4 address, or an IPv6 one (without duplicate address detection; on an
    // interface that is up it takes traffic when the call returns);
    // the same address may go on twice with different prefix lengths. A label, if given,
    // names an IPv4 address in getifaddrs; the kernel takes any text.
    bool AddAddress(const std::string& name, const std::string& address, int prefixLength,
                    const std::string& label = "");

private:
    bool Fail(const std::string& what);

    int saved_ = -1;
    bool moved_ = false;
    bool ok_ = false;
    std::string why_;
    std::vector<int> tuns_;
};
