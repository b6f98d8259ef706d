// Server, datagram and multicast endpoints, address queries and their trace messages.
#include "csock.h"

#include "fdcount.h"
#include "nettest.h"
#include "privatehosts.h"
#include "privatenetwork.h"
#include "trace.h"
#include "tracecapture.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// An upper limit for the connect, the receives and the waits for an interface's state. No test
// here measures it, so it can stay generous for a loaded machine.
constexpr int kWaitMs = 5000;
constexpr const char* kGroup = "239.255.255.250";
// Inside a private network every port is free.
constexpr unsigned short kGroupPort = 30000;

// inet_addr gives network byte order, so the result compares directly with sin_addr.s_addr and
// with the entries SockResolveAll stores; no htonl belongs here.
uint32_t Dotted(const char* text) {
    return ::inet_addr(text);
}

// Reads back the port the kernel picked for a socket bound to port 0. Tests get a free port this
// way, then hand it to a client or to a second bind that has to collide.
unsigned short LocalPort(int socket) {
    unsigned short port = 0;
    SockLocalName(socket, nullptr, &port);
    return port;
}

// A UDP socket bound without SO_REUSEADDR, so no other socket may bind over it.
int HoldUdpPort(const char* address, unsigned short port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    SockMakeAddress(address, port, &local);
    // With port 0 the kernel picks the port. A failed bind closes the descriptor before returning
    // -1, because the caller would have nothing left to close and the count in TearDown would be
    // off.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Captures the diagnostic trace without the file and line prefix; checks that every test
// leaves no descriptor behind.
class TracedTest : public TraceCapture {
protected:
    void SetUp() override {
        TraceCapture::SetUp();
        // The baseline is taken before the test body opens a socket; TearDown compares against it
        // once the kept sockets are closed.
        descriptors_ = OpenDescriptorCount();
    }
    void TearDown() override {
        TraceCapture::TearDown();
        // The kept sockets have to be closed before the count. A descriptor left open inside a
        // call that reported failure is not in this list, so it remains as a surplus and fails the
        // comparison below.
        for (int socket : sockets_) {
            SockClose(socket);
        }
        EXPECT_EQ(OpenDescriptorCount(), descriptors_);
    }
    // Closed after the test.
    int Keep(int socket) {
        // Returns its argument so that an open can be wrapped in place. The socket is registered
        // before the test's ASSERT on it, which matters because a failed ASSERT leaves the test
        // body at once and only TearDown runs after it. A failed open stores its -1 here too.
        sockets_.push_back(socket);
        return socket;
    }
    std::vector<int> sockets_;
    int descriptors_ = 0;
};

using SockListenTest = TracedTest;
using SockOpenUdpTest = TracedTest;
using SockDatagramTest = TracedTest;
using SockBufferSizeTest = TracedTest;
using SockLocalNameTest = TracedTest;

TEST_F(SockListenTest, HonoursTheBlockingFlagAndAccepts) {
    for (int blocking : {1, 0}) {
        SCOPED_TRACE(blocking);
        int listener = Keep(SockListen(0, blocking));
        ASSERT_GE(listener, 0);
        EXPECT_EQ(IsNonBlocking(listener), blocking == 0);
        unsigned short port = LocalPort(listener);
        ASSERT_NE(port, 0);
        int client = Keep(SockConnect("127.0.0.1", port, kWaitMs));
        ASSERT_GE(client, 0);
        // The client has connected by now, so a connection should be waiting. Without one, the
        // non-blocking listener of the second round would fail with EAGAIN instead of waiting.
        int accepted = Keep(::accept(listener, nullptr, nullptr));
        EXPECT_GE(accepted, 0);
    }
}

TEST_F(SockListenTest, PortInUseFails) {
    int first = Keep(SockListen(0, 1));
    ASSERT_GE(first, 0);
    // The first listener is still open and holds the port. The result is not kept because it has
    // to be -1.
    EXPECT_EQ(SockListen(LocalPort(first), 1), -1);
    // A listener that cannot bind fails silently, unlike SockOpenUdp, whose bind error leaves a
    // trace line in BindErrorIsTraced.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(SockLocalNameTest, ReportsTheChosenPortAndAddress) {
    int socket = Keep(SockOpenUdp(0, "127.0.0.1"));
    ASSERT_GE(socket, 0);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // Asks the system directly, as a reference that does not depend on SockLocalName.
    ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    // Sixteen bytes hold the longest dotted address, 15 characters, and its terminator. The fill
    // with 'x' makes a missing terminator show up in the string comparison.
    char text[16];
    std::memset(text, 'x', sizeof text);
    unsigned short port = 0;
    EXPECT_EQ(SockLocalName(socket, text, &port), 1);
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_NE(port, 0);
    EXPECT_EQ(port, ntohs(bound.sin_port));
    // Both outputs are optional; the call still reports whether the query succeeded.
    EXPECT_EQ(SockLocalName(socket, nullptr, nullptr), 1);
    EXPECT_EQ(SockLocalName(-1, text, &port), 0);
}

TEST(SockAddressToText, RendersAddressAndPort) {
    struct Case {
        const char* address;
        unsigned short port;
        const char* text;
    };
    // A byte swap missing on one side only would turn port 80 into 20480 on a little-endian
    // machine, while 0 and 65535 look the same either way. In "10.1" the last part fills the
    // remaining three bytes, which gives 10.0.0.1.
    const Case cases[] = {
        {"127.0.0.1", 80, "127.0.0.1"},
        {"0.0.0.0", 0, "0.0.0.0"},
        {"255.255.255.254", 65535, "255.255.255.254"},
        {"10.1", 1, "10.0.0.1"},
        {"192.168.100.200", 8080, "192.168.100.200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        sockaddr_in record{};
        SockMakeAddress(c.address, c.port, &record);
        // Starts non-empty so that appending to the text, or leaving it alone, fails the
        // comparison.
        std::string text = "old";
        unsigned short port = 0;
        EXPECT_EQ(SockAddressToText(&record, &text, &port), 1);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(SockAddressToText(&record, nullptr, nullptr), 1);
    }
}

TEST_F(SockOpenUdpTest, BindsToTheGivenOrEveryAddress) {
    struct Case {
        const char* address;
        const char* bound;
    };
    const Case cases[] = {{nullptr, "0.0.0.0"}, {"127.0.0.1", "127.0.0.1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        int socket = Keep(SockOpenUdp(0, c.address));
        ASSERT_GE(socket, 0);
        char text[16];
        EXPECT_EQ(SockLocalName(socket, text, nullptr), 1);
        EXPECT_STREQ(text, c.bound);
        // Starts at 0 so that a failed query cannot pass for a set option.
        int reuse = 0;
        socklen_t length = sizeof reuse;
        ::getsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, &length);
        EXPECT_EQ(reuse, 1);
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(SockOpenUdpTest, BindErrorIsTraced) {
    int holder = Keep(HoldUdpPort("127.0.0.1", 0));
    ASSERT_GE(holder, 0);
    unsigned short held = LocalPort(holder);
    struct Case {
        const char* address;
        unsigned short port;
        int error;
        const char* shown;
    };
    const Case cases[] = {
        {"127.0.0.1", held, EADDRINUSE, "127.0.0.1"},
        {nullptr, held, EADDRINUSE, "0.0.0.0"},
        // Not an address of this machine (a documentation address: bound, never sent to).
        {"192.0.2.1", 0, EADDRNOTAVAIL, "192.0.2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Drops the line of the previous case, so that the count of one below belongs to this call
        // alone.
        ClearLines();
        EXPECT_EQ(SockOpenUdp(c.port, c.address), -1);
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_EQ(Lines()[0], "bind error : " + std::to_string(c.error) + " (ip : " + c.shown +
                                  ", port : " + std::to_string(c.port) + ")\n");
    }
}

TEST_F(SockOpenUdpTest, TraceIsTaggedWithTheSourceFile) {
    TraceSetFileLine(true);
    int holder = Keep(HoldUdpPort("127.0.0.1", 0));
    ASSERT_GE(holder, 0);
    EXPECT_EQ(SockOpenUdp(LocalPort(holder), "127.0.0.1"), -1);
    ASSERT_EQ(Lines().size(), 1u);
    // Only the text on both sides of the line number is compared, so moving code within csock.cpp
    // does not break the test.
    EXPECT_NE(Lines()[0].find("csock.cpp("), std::string::npos) << Lines()[0];
    EXPECT_NE(Lines()[0].find(") : bind error : "), std::string::npos) << Lines()[0];
}

TEST_F(SockDatagramTest, SendToReachesRecvFrom) {
    int receiver = Keep(SockOpenUdp(0, "127.0.0.1"));
    int sender = Keep(SockOpenUdp(0, "127.0.0.1"));
    ASSERT_GE(receiver, 0);
    ASSERT_GE(sender, 0);
    char buffer[64];
    // A wait of 0 ms only polls: with nothing queued the result is 0, which is distinct from the
    // byte count returned further down.
    EXPECT_EQ(SockRecvFrom(receiver, buffer, sizeof buffer, 0, 0), 0) << "nothing sent yet";
    sockaddr_in destination{};
    SockMakeAddress("127.0.0.1", LocalPort(receiver), &destination);
    EXPECT_EQ(SockSendTo(sender, "datagram", 8, 0, &destination), 8);
    EXPECT_EQ(SockRecvFrom(receiver, buffer, sizeof buffer, 0, kWaitMs), 8);
    EXPECT_EQ(std::string(buffer, 8), "datagram");
}

TEST_F(SockBufferSizeTest, SetsAndReadsBothSizes) {
    struct Case {
        const char* name;
        int (*set)(int, int);
        int (*get)(int);
    };
    const Case cases[] = {
        {"send", SockSetSendBufferSize, SockGetSendBufferSize},
        {"receive", SockSetRecvBufferSize, SockGetRecvBufferSize},
    };
    int socket = Keep(SockOpenUdp(0, "127.0.0.1"));
    ASSERT_GE(socket, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sizes have to stay within the kernel's limits, net.core.wmem_max and
        // net.core.rmem_max. Linux silently caps a larger request, and then the doubling, 8192 to
        // 16384 and 65536 to 131072, would no longer hold.
        for (int size : {8192, 65536}) {
            EXPECT_EQ(c.set(socket, size), 1);
            // Linux keeps twice the size asked for, for its own bookkeeping.
            EXPECT_EQ(c.get(socket), 2 * size);
        }
        // The setters report failure as 0 but the getters as -1.
        EXPECT_EQ(c.set(-1, 8192), 0);
        EXPECT_EQ(c.get(-1), -1);
    }
}

// Every multicast test runs in a private network where only lo exists, with multicast on it
// and 224.0.0.0/4 routed to it: nothing reaches a real interface.
class Multicast : public TracedTest {
protected:
    void SetUp() override {
        if (!network_.Ok()) {
            GTEST_SKIP() << "multicast tests need a private network namespace: " << network_.Why();
        }
        ASSERT_TRUE(network_.EnableLoopbackMulticast()) << network_.Why();
        TracedTest::SetUp();
        socket_ = Keep(SockOpenUdp(0, nullptr));
        ASSERT_GE(socket_, 0);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skip in SetUp. Without the network the base SetUp
        // did not run, so there is no capture to end and no descriptor baseline to compare with.
        if (network_.Ok()) {
            TracedTest::TearDown();
        }
    }
    // True while the socket is a member of kGroup: leaving succeeds (and is undone).
    bool IsMember() {
        // The first argument picks the action: 1 joins, 0 leaves. Linux refuses to leave a group
        // the socket is not in, so the result answers the question. A successful probe gives up
        // the membership for a moment, hence the join that follows.
        if (SockMulticastMembership(0, socket_, kGroup) != 0) {
            return false;
        }
        EXPECT_EQ(SockMulticastMembership(1, socket_, kGroup), 0);
        return true;
    }
    // As a member it is built before SetUp and destroyed after TearDown, so descriptors it holds
    // throughout are part of both counts.
    PrivateNetwork network_;
    int socket_ = -1;
};

TEST_F(Multicast, MembershipNeedsAMulticastGroup) {
    struct Case {
        const char* group;
        int expected;
    };
    const Case cases[] = {
        {"192.168.0.1", -1}, {"255.255.255.255", -1}, {"223.255.255.255", -1},
        {"240.0.0.1", -1},   {"not an address", -1},  {kGroup, 0},
        {"224.0.0.251", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // A refused setsockopt would set errno. If it is still 0 after a -1, the group was turned
        // down before the system was asked.
        errno = 0;
        EXPECT_EQ(SockMulticastMembership(1, socket_, c.group), c.expected);
        if (c.expected == -1) {
            EXPECT_EQ(errno, 0) << "the socket was called";
        }
    }
    EXPECT_TRUE(IsMember());
}

TEST_F(Multicast, JoinAndLeaveAreTheSystemsResults) {
    EXPECT_EQ(SockMulticastMembership(0, socket_, kGroup), -1) << "left without joining";
    EXPECT_EQ(SockMulticastMembership(1, socket_, kGroup), 0);
    // The refused second join does not add up: the single leave below is enough to end the
    // membership.
    EXPECT_EQ(SockMulticastMembership(1, socket_, kGroup), -1) << "joined twice";
    EXPECT_EQ(SockMulticastMembership(0, socket_, kGroup), 0);
    EXPECT_FALSE(IsMember());
}

TEST_F(Multicast, TimeToLiveAndLoopBackReadBack) {
    struct Case {
        int ttl;
        int loop;
    };
    const Case cases[] = {{1, 0}, {32, 1}, {255, 0}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ttl);
        // The join flag is 0, so this sets only the two options. The loop value alternates between
        // cases, so each round has to change what the previous one left.
        EXPECT_EQ(SockSetMulticast(1, socket_, kGroup, 0, c.ttl, c.loop), 1);
        int ttl = -1;
        int loop = -1;
        // Here 0 as the first argument reads and 1 sets. Success is 0, whereas SockSetMulticast
        // reports success as 1. The outputs start at -1, so a value that was not written cannot
        // match a case.
        EXPECT_EQ(SockMulticastTtl(0, socket_, &ttl), 0);
        EXPECT_EQ(SockMulticastLoop(0, socket_, &loop), 0);
        EXPECT_EQ(ttl, c.ttl);
        EXPECT_EQ(loop, c.loop);
    }
    int value = 5;
    EXPECT_EQ(SockMulticastTtl(1, -1, &value), -1);
    EXPECT_EQ(SockMulticastLoop(0, -1, &value), -1);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Multicast, SetUpJoinsAndTearDownLeaves) {
    EXPECT_EQ(SockSetMulticast(1, socket_, kGroup, 1, 4, 1), 1);
    EXPECT_TRUE(IsMember());
    // Without the join flag the tear-down leaves the membership alone.
    EXPECT_EQ(SockSetMulticast(0, socket_, kGroup, 0, 4, 1), 1);
    EXPECT_TRUE(IsMember());
    EXPECT_EQ(SockSetMulticast(0, socket_, kGroup, 1, 4, 1), 1);
    EXPECT_FALSE(IsMember());
    EXPECT_TRUE(Lines().empty());
    // A negative socket gives 0 without a trace line, while a failed join or time-to-live on an
    // open socket does leave one.
    EXPECT_EQ(SockSetMulticast(1, -1, kGroup, 1, 4, 1), 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Multicast, FailedJoinIsTracedAndTheRestStillSet) {
    // A failed join is traced but does not fail the call. The values 9 and 0 differ from Linux's
    // defaults of 1 and 1, so reading them back proves that both options were applied despite the
    // failure.
    EXPECT_EQ(SockSetMulticast(1, socket_, "192.168.0.1", 1, 9, 0), 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"MulticastJoin Error\n"});
    int ttl = -1;
    int loop = -1;
    SockMulticastTtl(0, socket_, &ttl);
    SockMulticastLoop(0, socket_, &loop);
    EXPECT_EQ(ttl, 9);
    EXPECT_EQ(loop, 0);
}

TEST_F(Multicast, FailedTimeToLiveDropsTheMembership) {
    struct Case {
        int join;
        std::vector<std::string> traced;
    };
    const Case cases[] = {{1, {"MulticastTTL Error\n"}}, {0, {"MulticastTTL Error\n"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.join);
        ClearLines();
        // With join 0 the membership is made by hand, and the failing call below drops it all the
        // same. A caller that joined separately is therefore no longer a member after such a
        // failure.
        if (c.join == 0) {
            ASSERT_EQ(SockMulticastMembership(1, socket_, kGroup), 0);
        }
        // Linux refuses a time-to-live above 255.
        EXPECT_EQ(SockSetMulticast(1, socket_, kGroup, c.join, 300, 1), 0);
        EXPECT_EQ(Lines(), c.traced);
        EXPECT_FALSE(IsMember());
    }
}

TEST_F(Multicast, OpenedSocketHearsItsOwnGroupTraffic) {
    sockaddr_in destination;
    // Filled with a non-zero pattern so that the family, port and address compared below have to
    // come from the call.
    std::memset(&destination, 0xAB, sizeof destination);
    int socket = Keep(SockOpenMulticast(kGroupPort, kGroup, &destination, 1, 1, 1));
    ASSERT_GE(socket, 0);
    EXPECT_EQ(destination.sin_family, AF_INET);
    EXPECT_EQ(destination.sin_port, htons(kGroupPort));
    EXPECT_EQ(destination.sin_addr.s_addr, Dotted(kGroup));
    EXPECT_EQ(LocalPort(socket), kGroupPort);
    // The socket hears its own datagram only as a member of the group with multicast loop-back on,
    // so this covers the whole set-up at once.
    EXPECT_EQ(SockSendTo(socket, "hello", 5, 0, &destination), 5);
    char buffer[16];
    EXPECT_EQ(SockRecvFrom(socket, buffer, sizeof buffer, 0, kWaitMs), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Multicast, OpenFailuresAreTracedAndLeaveNothingOpen) {
    // Bound to the wildcard address without SO_REUSEADDR, the holder blocks kGroupPort for the
    // group address too.
    int holder = Keep(HoldUdpPort("0.0.0.0", kGroupPort));
    ASSERT_GE(holder, 0);
    struct Case {
        unsigned short port;
        int ttl;
        std::vector<std::string> traced;
    };
    // The first case takes the next port, 30001, so the bind succeeds and the time-to-live of 300
    // is what fails; both the inner and the outer step leave a line. In the second the bind itself
    // fails, and the traced address shows that the socket is bound to the group, not to the
    // wildcard. TearDown's count then shows whether either failure left a descriptor open.
    const Case cases[] = {
        {kGroupPort + 1, 300, {"MulticastTTL Error\n", "SetMulticast error\n"}},
        {kGroupPort,
         1,
         {"bind error : " + std::to_string(EADDRINUSE) + " (ip : " + kGroup +
          ", port : " + std::to_string(kGroupPort) + ")\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ttl);
        ClearLines();
        sockaddr_in destination{};
        EXPECT_EQ(SockOpenMulticast(c.port, kGroup, &destination, 1, c.ttl, 1), -1);
        EXPECT_EQ(Lines(), c.traced);
    }
}

// SockResolveAll against a private hosts file inside a private network.
class SockResolveAllTest : public PrivateNamesTest {
protected:
    // Repeating the name on three lines gives one host three addresses.
    SockResolveAllTest()
        : PrivateNamesTest("127.0.0.11 quorvin-many\n"
                           "127.0.0.12 quorvin-many\n"
                           "127.0.0.13 quorvin-many\n") {}
};

TEST_F(SockResolveAllTest, StoresEveryAddressUpToTheCapacity) {
    // An ASSERT that fails inside the lambda leaves only the lambda; GoogleTest still records the
    // failure. The outer ASSERT covers whether the hosts file could be used.
    ASSERT_TRUE(hosts_.Run([] {
        uint32_t all[8] = {};
        ASSERT_EQ(SockResolveAll("quorvin-many", all, 8), 3);
        // Compared as a set because the resolver decides the order of the addresses.
        EXPECT_EQ(
            std::set<uint32_t>(all, all + 3),
            (std::set<uint32_t>{Dotted("127.0.0.11"), Dotted("127.0.0.12"), Dotted("127.0.0.13")}));
        // A marker for the slot behind the capacity: with room for one address, the second element
        // has to keep this value.
        constexpr uint32_t kUntouched = 0xA5A5A5A5u;
        uint32_t one[2] = {kUntouched, kUntouched};
        EXPECT_EQ(SockResolveAll("quorvin-many", one, 1), 1);
        EXPECT_EQ(one[0], all[0]) << "not the first address";
        EXPECT_EQ(one[1], kUntouched);
        // No room is not an error: the result is 0, while a name that cannot be resolved gives -1.
        EXPECT_EQ(SockResolveAll("quorvin-many", one, 0), 0);
    })) << hosts_.Why();
}

TEST_F(SockResolveAllTest, TakesDottedTextAndFailsForUnknownNames) {
    ASSERT_TRUE(hosts_.Run([] {
        uint32_t table[4] = {};
        EXPECT_EQ(SockResolveAll("127.0.0.1", table, 4), 1);
        EXPECT_EQ(table[0], Dotted("127.0.0.1"));
        // The .invalid domain is reserved, so no name under it can be registered.
        EXPECT_EQ(SockResolveAll("no-such-host.invalid", table, 4), -1);
        EXPECT_EQ(SockResolveAll("", table, 4), -1);
    })) << hosts_.Why();
}

// Adapter tests build their own interfaces in a private network.
class SockLocalAdapterAddressesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!network_.Ok()) {
            GTEST_SKIP() << "adapter tests need a private network namespace: " << network_.Why();
        }
    }
    // A veth pair with both ends up and running.
    void AddRunningPair(const char* name, const char* peer) {
        // A failed ASSERT leaves only this helper, not the calling test, which carries on with its
        // next line.
        ASSERT_TRUE(network_.AddRunningVethPair(name, peer, kWaitMs)) << network_.Why();
    }
    void AddAddress(const char* name, const char* address, int prefix, const char* label = "") {
        ASSERT_TRUE(network_.AddAddress(name, address, prefix, label)) << network_.Why();
    }
    std::vector<std::string> Addresses(int capacity) {
        return Listed(SockLocalAdapterAddresses, capacity);
    }
    std::vector<std::string> Addresses6(int capacity) {
        return Listed(SockLocalAdapterAddresses6, capacity);
    }
    template <typename Record>
    std::vector<std::string> Listed(int (*list)(Record*, int), int capacity) {
        // One record more than the capacity serves as a guard. With capacity 1 there are two
        // records, and records[1] has to keep its 'z' after the call. It also gives capacity 0 a
        // valid pointer to pass.
        std::vector<Record> records(static_cast<size_t>(capacity) + 1);
        std::memset(records.data(), 'z', records.size() * sizeof records[0]);
        int count = list(records.data(), capacity);
        std::vector<std::string> texts;
        // A negative count skips the loop and so yields an empty list, the same as no addresses.
        for (int i = 0; i < count; ++i) {
            texts.emplace_back(records[static_cast<size_t>(i)].address);
        }
        EXPECT_EQ(records[static_cast<size_t>(capacity)].address[0], 'z') << "wrote past";
        return texts;
    }
    // The addresses in the kernel's order: by interface number, then as they were added.
    static std::vector<std::string>
    InKernelOrder(std::vector<std::pair<std::string, std::string>> added) {
        // Which end of a pair gets the lower number is not assumed. If qb is 2 and qa is 3, qb's
        // address comes first even though qa was listed first. The sort has to be stable, because
        // addresses of one interface compare equal and must keep the order in which they were
        // added.
        std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) {
            return ::if_nametoindex(a.first.c_str()) < ::if_nametoindex(b.first.c_str());
        });
        std::vector<std::string> addresses;
        for (const auto& entry : added) {
            addresses.push_back(entry.second);
        }
        return addresses;
    }
    PrivateNetwork network_;
};

TEST_F(SockLocalAdapterAddressesTest, LoopbackAloneGivesNothing) {
    EXPECT_TRUE(Addresses(4).empty());
}

TEST_F(SockLocalAdapterAddressesTest, ActiveEthernetAddressesOnceEach) {
    AddRunningPair("qa", "qb");
    // The same address twice (Linux takes it with another prefix length).
    AddAddress("qa", "10.0.0.5", 24);
    AddAddress("qa", "10.0.0.5", 16);
    AddAddress("qb", "10.0.0.6", 24);
    std::vector<std::string> expected = InKernelOrder({{"qa", "10.0.0.5"}, {"qb", "10.0.0.6"}});
    EXPECT_EQ(Addresses(8), expected);
    // A capacity below the number of addresses cuts the list after the first ones instead of
    // failing.
    EXPECT_EQ(Addresses(1), std::vector<std::string>{expected[0]});
    EXPECT_TRUE(Addresses(0).empty());
}

TEST_F(SockLocalAdapterAddressesTest, AddressCountsWhateverItsLabel) {
    AddRunningPair("qa", "qb");
    // getifaddrs names an IPv4 address by its label, which need not start with the interface's
    // name and may even name another interface.
    AddAddress("qa", "10.0.0.5", 24, "weird");
    AddAddress("qa", "10.0.3.9", 24, "qa:1");
    // Going by the label would take this address for a loop-back one, and would find no interface
    // called "weird" for the first.
    AddAddress("qb", "10.0.1.7", 24, "lo");
    EXPECT_EQ(Addresses(8),
              InKernelOrder({{"qa", "10.0.0.5"}, {"qa", "10.0.3.9"}, {"qb", "10.0.1.7"}}));
}

TEST_F(SockLocalAdapterAddressesTest, InactiveInterfacesGiveNothing) {
    AddRunningPair("qa", "qb");
    AddAddress("qa", "10.0.0.5", 24);
    // Both ends down.
    ASSERT_TRUE(network_.AddVethPair("qc", "qd")) << network_.Why();
    AddAddress("qc", "10.0.1.7", 24);
    // Up, but without a carrier while its peer is down.
    ASSERT_TRUE(network_.AddVethPair("qe", "qf")) << network_.Why();
    ASSERT_TRUE(network_.SetLinkUp("qe", true)) << network_.Why();
    AddAddress("qe", "10.0.2.8", 24);
    // The last argument asks for the state to wait for, here not running. Without the wait the
    // list could be read before the interface has settled.
    ASSERT_TRUE(network_.WaitRunning("qe", kWaitMs, false)) << network_.Why();
    short flags = 0;
    ASSERT_TRUE(network_.Flags("qe", &flags)) << network_.Why();
    // Makes sure that qe is missing from the list for want of a carrier and not because it was
    // simply down.
    ASSERT_NE(flags & IFF_UP, 0) << "qe should be up";
    EXPECT_EQ(Addresses(8), std::vector<std::string>{"10.0.0.5"});
}

TEST_F(SockLocalAdapterAddressesTest, TunnelGivesNothing) {
    // A TUN device carries bare IP packets without Ethernet framing. Creating one may not be
    // possible on the machine, which skips the test instead of failing it.
    if (!network_.AddTun("qt")) {
        GTEST_SKIP() << "needs a TUN device: " << network_.Why();
    }
    AddRunningPair("qa", "qb");
    AddAddress("qa", "10.0.0.5", 24);
    ASSERT_TRUE(network_.SetLinkUp("qt", true)) << network_.Why();
    AddAddress("qt", "10.0.2.8", 24);
    EXPECT_EQ(Addresses(8), std::vector<std::string>{"10.0.0.5"});
}

TEST_F(SockLocalAdapterAddressesTest, Ipv6GlobalAndUniqueLocalOnly) {
    AddRunningPair("qa", "qb");
    // The kernel gives each running veth a link-local address of its own, too.
    AddAddress("qa", "fd00:1::5", 64);
    AddAddress("qa", "fe80::a", 64);
    AddAddress("qb", "2001:db8::6", 64);
    // The same address on a second interface, with another prefix length, still has to be listed
    // once.
    AddAddress("qb", "fd00:1::5", 48);
    ASSERT_TRUE(network_.AddVethPair("qc", "qd")) << network_.Why();
    // This address is left out because qc is down, and the next one because it sits on the
    // loop-back. Along with the link-local and the repeated address, that leaves two of the six
    // added here.
    AddAddress("qc", "fd00:2::1", 64);
    AddAddress("lo", "fd00:3::1", 128);
    // The kernel lists an interface's newest IPv6 address first; the order is its own.
    std::vector<std::string> all = Addresses6(8);
    // The size is checked before the set comparison, since a set would hide a duplicate. Being an
    // ASSERT, it also guards the access to all[0] below.
    ASSERT_EQ(all.size(), 2u) << "each address once";
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()),
              (std::set<std::string>{"fd00:1::5", "2001:db8::6"}));
    EXPECT_EQ(Addresses6(1), std::vector<std::string>{all[0]});
    EXPECT_TRUE(Addresses6(0).empty());
    EXPECT_TRUE(Addresses(8).empty()) << "IPv6 addresses in the IPv4 list";
}

} // namespace
