/*
 * Checks that PrivateNetwork and PrivateHosts isolate the thread they should and leave the caller
 * as it was. Being in another namespace is judged by the inode number of the thread's /proc entry,
 * the effects by addresses, name look-ups and file contents. Where the set-up is refused, the
 * tests skip with Why(). In the PrivateHosts tests the PrivateNetwork comes first, so the threads
 * that Run() starts inherit the private network.
 */
#include "privatehosts.h"
#include "privatenetwork.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Threads in one namespace see the same inode number, threads in different ones see different
// numbers; 0 means that stat() failed.
ino_t NamespaceOf(const char* kind) {
    struct stat info {};
    std::string path = std::string("/proc/thread-self/ns/") + kind;
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// "name address" for every IPv4 address of the calling thread's network.
std::set<std::string> Addresses() {
    std::set<std::string> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return found;
    }
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // ifa_addr can be null for an interface without an address, so it is tested first.
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN];
            auto* address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr);
            ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
            found.insert(std::string(entry->ifa_name) + " " + text);
        }
    }
    ::freeifaddrs(list);
    return found;
}

std::string ReadFile(const char* path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(PrivateNetwork, HasOnlyLoopbackAndReturnsTheThread) {
    ino_t outside = NamespaceOf("net");
    {
        // The inner block ends the object's life before the last check, which needs the destructor
        // to have moved the thread back.
        PrivateNetwork network;
        if (!network.Ok()) {
            GTEST_SKIP() << network.Why();
        }
        EXPECT_NE(NamespaceOf("net"), outside);
        // The kernel gives lo this address when the interface comes up; the constructor adds none
        // itself.
        EXPECT_EQ(Addresses(), std::set<std::string>{"lo 127.0.0.1"});
        EXPECT_NE(::if_nametoindex("lo"), 0u);
    }
    EXPECT_EQ(NamespaceOf("net"), outside);
}

TEST(PrivateNetwork, BuildsInterfacesAddressesAndRoutes) {
    PrivateNetwork network;
    if (!network.Ok()) {
        GTEST_SKIP() << network.Why();
    }
    ASSERT_TRUE(network.EnableLoopbackMulticast()) << network.Why();
    ASSERT_TRUE(network.AddVethPair("qa", "qb")) << network.Why();
    ASSERT_TRUE(network.SetLinkUp("qa", true)) << network.Why();
    ASSERT_TRUE(network.AddAddress("qa", "10.0.0.5", 24)) << network.Why();
    // The kernel takes the same address under another prefix length, but the repeated /24 below
    // meets NLM_F_EXCL and is refused.
    ASSERT_TRUE(network.AddAddress("qa", "10.0.0.5", 16)) << network.Why();
    EXPECT_FALSE(network.AddAddress("qa", "10.0.0.5", 24)) << "duplicate accepted";
    EXPECT_FALSE(network.Why().empty());
    // Not asserted, as a machine may have no /dev/net/tun.
    if (network.AddTun("qt")) {
        EXPECT_NE(::if_nametoindex("qt"), 0u);
    }
    EXPECT_NE(::if_nametoindex("qb"), 0u);
    // Addresses() returns a set, so the /24 and /16 entries fall together into one string.
    EXPECT_EQ(Addresses().count("qa 10.0.0.5"), 1u);
}

// The address the name has for the calling thread, or "" when the look-up fails.
std::string LookUp(const char* name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0) {
        return "";
    }
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text,
                sizeof text);
    ::freeaddrinfo(found);
    return text;
}

TEST(PrivateHosts, WorkSeesThePrivateFilesAndTheCallerNeverMoves) {
    const char* files[] = {"/etc/hosts", "/etc/nsswitch.conf", "/etc/resolv.conf"};
    std::vector<std::string> before;
    for (const char* file : files) {
        before.push_back(ReadFile(file));
    }
    ino_t outside = NamespaceOf("mnt");
    PrivateNetwork network;
    PrivateHosts hosts("127.0.0.9 quorvin-support-name\n");
    if (!network.Ok() || !hosts.Ok()) {
        GTEST_SKIP() << network.Why() << hosts.Why();
    }
    ino_t inside = 0;
    ASSERT_TRUE(hosts.Run([&] {
        inside = NamespaceOf("mnt");
        EXPECT_EQ(LookUp("quorvin-support-name"), "127.0.0.9");
        EXPECT_EQ(LookUp("no-such-host.invalid"), "");
        EXPECT_EQ(ReadFile("/etc/nsswitch.conf"), "hosts: files dns\n");
        EXPECT_EQ(ReadFile("/etc/resolv.conf"), "nameserver 127.0.0.1\n");
    })) << hosts.Why();
    EXPECT_NE(inside, outside);
    EXPECT_EQ(NamespaceOf("mnt"), outside);
    // Read again on the calling thread: binds that had propagated would show the temporary files'
    // text here.
    for (size_t i = 0; i < std::size(files); ++i) {
        EXPECT_EQ(ReadFile(files[i]), before[i]) << files[i];
    }
}

TEST(PrivateHosts, ThreadStartedByTheWorkCannotKeepTheCallerInside) {
    // The thread outlives the work and shares its root and working directory, as a sanitizer's
    // background thread does when the process's first thread is started there.
    ino_t outside = NamespaceOf("mnt");
    PrivateNetwork network;
    PrivateHosts hosts("127.0.0.9 quorvin-support-name\n");
    if (!network.Ok() || !hosts.Ok()) {
        GTEST_SKIP() << network.Why() << hosts.Why();
    }
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread helper;
    // The helper copies released, so it needs nothing of the work's frame and can outlive Run(),
    // still holding the work's namespace while the caller is checked below.
    bool ran = hosts.Run([&] { helper = std::thread([released] { released.wait(); }); });
    EXPECT_TRUE(ran) << hosts.Why();
    EXPECT_EQ(NamespaceOf("mnt"), outside);
    EXPECT_EQ(LookUp("quorvin-support-name"), "") << "the caller reads the private hosts file";
    // Must precede join(), which would otherwise wait for ever on a helper blocked in wait().
    release.set_value();
    // helper holds no thread when Run() failed before the work.
    if (helper.joinable()) {
        helper.join();
    }
}

} // namespace
