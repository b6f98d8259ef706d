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
#include <set>
#include <sstream>
#include <string>

namespace {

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
        PrivateNetwork network;
        if (!network.Ok()) {
            GTEST_SKIP() << network.Why();
        }
        EXPECT_NE(NamespaceOf("net"), outside);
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
    ASSERT_TRUE(network.AddAddress("qa", "10.0.0.5", 16)) << network.Why();
    EXPECT_FALSE(network.AddAddress("qa", "10.0.0.5", 24)) << "duplicate accepted";
    EXPECT_FALSE(network.Why().empty());
    if (network.AddTun("qt")) {
        EXPECT_NE(::if_nametoindex("qt"), 0u);
    }
    EXPECT_NE(::if_nametoindex("qb"), 0u);
    EXPECT_EQ(Addresses().count("qa 10.0.0.5"), 1u);
}

TEST(PrivateHosts, LookupsReadTheGivenLinesOnlyWhileItLives) {
    const std::string before = ReadFile("/etc/hosts");
    ino_t outside = NamespaceOf("mnt");
    char directory[4096];
    ASSERT_NE(::getcwd(directory, sizeof directory), nullptr);
    {
        PrivateNetwork network;
        PrivateHosts hosts("127.0.0.9 quorvin-support-name\n");
        if (!network.Ok() || !hosts.Ok()) {
            GTEST_SKIP() << network.Why() << hosts.Why();
        }
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        ASSERT_EQ(::getaddrinfo("quorvin-support-name", nullptr, &hints, &found), 0);
        char text[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text,
                    sizeof text);
        EXPECT_STREQ(text, "127.0.0.9");
        ::freeaddrinfo(found);
    }
    EXPECT_EQ(NamespaceOf("mnt"), outside);
    EXPECT_EQ(ReadFile("/etc/hosts"), before);
    char now[4096];
    ASSERT_NE(::getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, directory);
}

} // namespace
