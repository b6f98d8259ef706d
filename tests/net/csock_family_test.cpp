// The family-neutral toolkit: host texts of both families, the happy-eyeballs connect,
// listeners and datagrams for a family, endpoint texts.
#include "csock.h"

#include "fdcount.h"
#include "nettest.h"
#include "privatehosts.h"
#include "privatenetwork.h"
#include "stalledlistener.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kConnectMs = 5000;
// RFC 8305's attempt delay, which the connect waits before it starts the next attempt.
constexpr int kAttemptDelayMs = 250;

// The endpoint as "text port", brackets for IPv6: one string to compare.
std::string Show(const sockaddr_storage& record) {
    std::string text;
    unsigned short port = 0;
    if (SockEndpointToText(&record, &text, &port, 1) != 1) {
        return "family " + std::to_string(record.ss_family);
    }
    return text + " " + std::to_string(port);
}

std::vector<std::string> Resolve(const char* host, unsigned short port) {
    sockaddr_storage table[8];
    int count = SockResolveEndpoints(host, port, table, 8);
    std::vector<std::string> shown;
    for (int i = 0; i < count; ++i) {
        shown.push_back(Show(table[i]));
    }
    if (count < 0) {
        shown.push_back("-1");
    }
    return shown;
}

// The port a listener got.
unsigned short PortOf(int socket) {
    sockaddr_storage local{};
    unsigned short port = 0;
    SockLocalEndpoint(socket, &local);
    SockEndpointToText(&local, nullptr, &port);
    return port;
}

TEST(SockBracketBareIpv6, BracketsOnlyBareLiteralsAndDropsTheZone) {
    struct Case {
        const char* typed;
        int bare;
        const char* bracketed;
    };
    const Case cases[] = {
        {"::1", 1, "[::1]"},
        {"fd00::5", 1, "[fd00::5]"},
        {"FD00::5", 1, "[FD00::5]"}, // as typed, not rewritten
        {"fe80::1%eth0", 1, "[fe80::1]"},
        {"fe80::1%25eth0", 1, "[fe80::1]"},
        {"fe80::1%2", 1, "[fe80::1]"},
        {"::ffff:127.0.0.1", 1, "[::ffff:127.0.0.1]"},
        {"[::1]", 0, nullptr},
        {"[fe80::1%25eth0]", 0, nullptr},
        {"127.0.0.1", 0, nullptr},
        {"127.1", 0, nullptr},
        {"localhost", 0, nullptr},
        {"example.test", 0, nullptr},
        {"", 0, nullptr},
        {"::zz", 0, nullptr},
        {"fe80::1%", 0, nullptr},
        {"1:2", 0, nullptr},
        {"::1]", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string bracketed = "untouched";
        EXPECT_EQ(SockBracketBareIpv6(c.typed, &bracketed), c.bare);
        EXPECT_EQ(bracketed, c.bare ? c.bracketed : "untouched");
    }
    EXPECT_EQ(SockBracketBareIpv6(nullptr, nullptr), 0);
    EXPECT_EQ(SockBracketBareIpv6("::1", nullptr), 1);
}

TEST(SockResolveEndpoints, ReadsLiteralsOfBothFamilies) {
    const std::string lo = "%lo";
    const std::string index = "%" + std::to_string(::if_nametoindex("lo"));
    struct Case {
        std::string host;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"::1", {"[::1] 80"}},
        {"[::1]", {"[::1] 80"}},
        {"fd00::5", {"[fd00::5] 80"}},
        {"fe80::1%lo", {"[fe80::1" + lo + "] 80"}},
        {"[fe80::1%25lo]", {"[fe80::1" + lo + "] 80"}},
        {"[fe80::1%lo]", {"[fe80::1" + lo + "] 80"}},
        {"fe80::1" + index, {"[fe80::1" + lo + "] 80"}},
        {"fe80::1", {"[fe80::1] 80"}},
        // Dotted text keeps the IPv4 reading, short forms and all (parsed, never connected).
        {"127.1", {"127.0.0.1 80"}},
        {"10.1", {"10.0.0.1 80"}},
        {"127.0.0.1", {"127.0.0.1 80"}},
        {"999.1.1.1", {"-1"}},
        {"1.2.3.4.5", {"-1"}},
        {"", {"-1"}},
        {"0", {"-1"}},
        {"[::1", {"-1"}},
        {"[]", {"-1"}},
        {"[127.0.0.1]", {"-1"}},
        {"[localhost]", {"-1"}},
        {"::zz", {"-1"}},
        {"fe80::1%", {"-1"}},
        {"fe80::1%no-such-if", {"-1"}},
        {"fe80::1%25lo", {"-1"}}, // "%25" is the URI form, inside brackets only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(Resolve(c.host.c_str(), 80), c.expected);
    }
    EXPECT_EQ(Resolve(nullptr, 80), std::vector<std::string>{"-1"});
    sockaddr_storage one{};
    EXPECT_EQ(SockResolveEndpoints("::1", 80, &one, 0), 0);
    EXPECT_EQ(SockResolveEndpoints("::1", 80, nullptr, 4), 0);
}

TEST(SockHostNeedsLookUp, OnlyNamesGoToTheNameService) {
    struct Case {
        const char* host;
        int lookUp;
    };
    const Case cases[] = {
        {"localhost", 1},    {"quorvin-six", 1}, {"1.2.3.4a", 1},     {"0x7f.1", 1},
        {"::1", 0},          {"[::1]", 0},       {"fe80::1%eth0", 0}, {"[localhost]", 0},
        {"127.0.0.1", 0},    {"127.1", 0},       {"999.1.1.1", 0},    {"", 0},
        {"localhost:80", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(SockHostNeedsLookUp(c.host), c.lookUp);
    }
    EXPECT_EQ(SockHostNeedsLookUp(nullptr), 0);
}

TEST(SockEndpointToText, RendersBothFamiliesPlainAndBracketed) {
    struct Case {
        const char* host;
        unsigned short port;
        const char* plain;
        const char* bracketed;
    };
    const Case cases[] = {
        {"127.0.0.1", 80, "127.0.0.1", "127.0.0.1"},
        {"10.1", 1, "10.0.0.1", "10.0.0.1"},
        {"::1", 8080, "::1", "[::1]"},
        {"FD00:0::5", 65534, "fd00::5", "[fd00::5]"},
        {"[fe80::1%25lo]", 443, "fe80::1%lo", "[fe80::1%lo]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        sockaddr_storage record{};
        ASSERT_EQ(SockResolveEndpoints(c.host, c.port, &record, 1), 1);
        std::string text = "old";
        unsigned short port = 0;
        EXPECT_EQ(SockEndpointToText(&record, &text, &port), 1);
        EXPECT_EQ(text, c.plain);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(SockEndpointToText(&record, &text, nullptr, 1), 1);
        EXPECT_EQ(text, c.bracketed);
    }
    // A zone whose interface is gone is shown by its number.
    sockaddr_storage record{};
    ASSERT_EQ(SockResolveEndpoints("fe80::1", 1, &record, 1), 1);
    reinterpret_cast<sockaddr_in6*>(&record)->sin6_scope_id = 99999;
    std::string text;
    EXPECT_EQ(SockEndpointToText(&record, &text, nullptr), 1);
    EXPECT_EQ(text, "fe80::1%99999");
    record.ss_family = AF_UNIX;
    text = "old";
    EXPECT_EQ(SockEndpointToText(&record, &text, nullptr, 1), 0);
    EXPECT_EQ(text, "old");
    EXPECT_EQ(SockEndpointToText(nullptr, &text, nullptr), 0);
}

// Connections run in a private network, names against a private hosts file there: no name
// server and no other machine is reached.
class SockFamilyNetwork : public PrivateNamesTest {
protected:
    SockFamilyNetwork()
        : PrivateNamesTest("::1 quorvin-six\n"
                           "fd00:62::1 quorvin-aaaa\n"
                           "127.0.0.1 quorvin-both\n"
                           "::1 quorvin-both\n"
                           "127.0.0.1 quorvin-four\n"
                           "127.0.0.2 quorvin-refusing\n"
                           "127.0.0.1 quorvin-refusing\n"
                           "10.61.0.2 quorvin-silent\n"
                           "127.0.0.1 quorvin-silent\n"
                           "10.61.0.2 quorvin-never\n"
                           // Dotted text must never reach these.
                           "127.0.0.1 999.1.1.1\n"
                           "127.0.0.1 0\n") {}
    void SetUp() override {
        PrivateNamesTest::SetUp();
        if (Ready() && !HasIpv6Loopback()) {
            GTEST_SKIP() << "needs IPv6 on the private loop-back";
        }
        before_ = OpenDescriptorCount();
    }
    void TearDown() override {
        for (int socket : sockets_) {
            SockClose(socket);
        }
        if (Ready() && HasIpv6Loopback()) {
            EXPECT_EQ(OpenDescriptorCount(), before_);
        }
    }
    int Keep(int socket) {
        sockets_.push_back(socket);
        return socket;
    }
    // A listener of the family on port 0; its port.
    unsigned short Listen(int family) {
        int listener = Keep(SockListenFamily(family, 0, 1));
        EXPECT_GE(listener, 0) << "family " << family;
        return listener >= 0 ? PortOf(listener) : 0;
    }
    // Connects to the host within kConnectMs on the hosts file's thread; the socket (kept) and
    // the endpoint it reached, or "-1".
    std::string Connect(const std::string& host, unsigned short port,
                        long long* elapsedMs = nullptr, int timeoutMs = kConnectMs) {
        int socket = -1;
        sockaddr_storage reached{};
        long long elapsed = 0;
        EXPECT_TRUE(hosts_.Run([&] {
            Stopwatch watch;
            socket = SockConnectHost(host.c_str(), port, timeoutMs, &reached);
            elapsed = watch.ElapsedMs();
        })) << hosts_.Why();
        if (elapsedMs != nullptr) {
            *elapsedMs = elapsed;
        }
        if (socket < 0) {
            return "-1";
        }
        Keep(socket);
        EXPECT_TRUE(IsNonBlocking(socket));
        return Show(reached);
    }
    std::vector<int> sockets_;
    int before_ = 0;
};

TEST_F(SockFamilyNetwork, LoopbackSixBareBracketedAndByName) {
    unsigned short port = Listen(AF_INET6);
    const std::string reached = "[::1] " + std::to_string(port);
    for (const char* host : {"::1", "[::1]", "quorvin-six", "0:0::1"}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(Connect(host, port), reached);
    }
    // An IPv6-only listener takes no IPv4 connection.
    EXPECT_EQ(Connect("127.0.0.1", port), "-1");
}

TEST_F(SockFamilyNetwork, NamesOfOneOrBothFamilies) {
    // glibc's hosts file module answers an IPv4 look-up of a name listed with ::1 with
    // 127.0.0.1, so the name with only an IPv6 address has another one.
    ASSERT_TRUE(network_.AddAddress("lo", "fd00:62::1", 128)) << network_.Why();
    std::vector<std::string> six, both, four;
    ASSERT_TRUE(hosts_.Run([&] {
        six = Resolve("quorvin-aaaa", 80);
        both = Resolve("quorvin-both", 80);
        four = Resolve("quorvin-four", 80);
        uint32_t table[4] = {};
        EXPECT_EQ(SockResolveAll("quorvin-aaaa", table, 4), -1) << "IPv4 look-ups see no IPv6";
        EXPECT_EQ(Resolve("no-such-host.invalid", 80), std::vector<std::string>{"-1"});
    })) << hosts_.Why();
    EXPECT_EQ(six, std::vector<std::string>{"[fd00:62::1] 80"});
    // ::1 answers for both families here, 127.0.0.1 then comes twice: it is listed once.
    EXPECT_EQ(both, (std::vector<std::string>{"[::1] 80", "127.0.0.1 80"}));
    EXPECT_EQ(four, std::vector<std::string>{"127.0.0.1 80"});

    // A listener for both families takes either; the IPv6 address is tried first.
    unsigned short port = Listen(AF_UNSPEC);
    EXPECT_EQ(Connect("quorvin-both", port), "[::1] " + std::to_string(port));
    EXPECT_EQ(Connect("quorvin-four", port), "127.0.0.1 " + std::to_string(port));
    EXPECT_EQ(Connect("quorvin-aaaa", port), "[fd00:62::1] " + std::to_string(port));
    // With only an IPv4 listener, the IPv6 attempt is refused and the IPv4 one wins.
    int v4 = Keep(ListenOnLoopback(0));
    ASSERT_GE(v4, 0);
    unsigned short v4Port = PortOf(v4);
    EXPECT_EQ(Connect("quorvin-both", v4Port), "127.0.0.1 " + std::to_string(v4Port));
}

TEST_F(SockFamilyNetwork, RefusedFirstAddressHandsOverAtOnce) {
    // Only 127.0.0.1 listens; 127.0.0.2, first in the file, refuses.
    int listener = Keep(ListenOnLoopback(0));
    ASSERT_GE(listener, 0);
    unsigned short port = PortOf(listener);
    long long elapsed = 0;
    EXPECT_EQ(Connect("quorvin-refusing", port, &elapsed), "127.0.0.1 " + std::to_string(port));
    EXPECT_LT(elapsed, kAttemptDelayMs) << "waited the attempt delay after a refusal";
}

// Both addresses of quorvin-both refuse: the reason is the attempts' own, not a stale errno
// of the race; a time-out and an abort say so too.
TEST_F(SockFamilyNetwork, FailedRaceSaysWhy) {
    unsigned short closed = Listen(AF_UNSPEC);
    SockClose(sockets_.back());
    sockets_.pop_back();
    ASSERT_TRUE(network_.AddVethPair("qa", "qb")) << network_.Why();
    ASSERT_TRUE(network_.SetLinkUp("qa", true)) << network_.Why();
    ASSERT_TRUE(network_.AddAddress("qa", "10.61.0.1", 24)) << network_.Why();
    struct Case {
        const char* host;
        int timeoutMs;
        int abort;
        int error;
    };
    const Case cases[] = {
        {"quorvin-both", kConnectMs, 0, ECONNREFUSED},
        {"quorvin-refusing", kConnectMs, 0, ECONNREFUSED},
        {"quorvin-never", 300, 0, ETIMEDOUT},
        {"quorvin-never", kConnectMs, 1, ECANCELED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const std::atomic<int> abort{c.abort};
        int socket = 0;
        int error = 0;
        EXPECT_TRUE(hosts_.Run([&] {
            errno = EINPROGRESS;
            socket = SockConnectHost(c.host, closed, c.timeoutMs, nullptr, &abort);
            error = errno;
        })) << hosts_.Why();
        EXPECT_EQ(socket, -1);
        EXPECT_EQ(error, c.error) << std::strerror(error);
    }
}

// A caller that stops quicker than SockConnectEx's slices, as an exchange does every 50 ms,
// has the flag read that often: a flag set beforehand ends the race after one such slice. The
// quickest of a few tries is compared, so that a loaded machine's late wake-ups do not count.
TEST_F(SockFamilyNetwork, AbortEndsTheRaceWithinAShortSlice) {
    ASSERT_TRUE(network_.AddVethPair("qa", "qb")) << network_.Why();
    ASSERT_TRUE(network_.SetLinkUp("qa", true)) << network_.Why();
    ASSERT_TRUE(network_.AddAddress("qa", "10.61.0.1", 24)) << network_.Why();
    sockaddr_storage table[2];
    ASSERT_EQ(SockResolveEndpoints("10.61.0.2", 80, &table[0], 1), 1);
    ASSERT_EQ(SockResolveEndpoints("10.61.0.3", 80, &table[1], 1), 1);
    const std::atomic<int> abort{1};
    long long quickest = kConnectMs;
    for (int i = 0; i < 5; ++i) {
        Stopwatch watch;
        EXPECT_EQ(SockConnectEndpoints(table, 2, kConnectMs, nullptr, &abort, 50), -1);
        quickest = std::min(quickest, watch.ElapsedMs());
    }
    EXPECT_GE(quickest, 45);
    EXPECT_LT(quickest, 150) << "the flag waited for a longer slice";
}

// The first address of quorvin-silent is routed to a veth whose peer is down: its SYN goes
// nowhere and the attempt hangs.
TEST_F(SockFamilyNetwork, SilentFirstAddressLosesToTheNextAfterTheDelay) {
    ASSERT_TRUE(network_.AddVethPair("qa", "qb")) << network_.Why();
    ASSERT_TRUE(network_.SetLinkUp("qa", true)) << network_.Why();
    ASSERT_TRUE(network_.AddAddress("qa", "10.61.0.1", 24)) << network_.Why();
    int listener = Keep(ListenOnLoopback(0));
    ASSERT_GE(listener, 0);
    unsigned short port = PortOf(listener);
    long long elapsed = 0;
    EXPECT_EQ(Connect("quorvin-silent", port, &elapsed), "127.0.0.1 " + std::to_string(port));
    EXPECT_GE(elapsed, kAttemptDelayMs - 10) << "the second attempt did not wait its turn";
    EXPECT_LT(elapsed, kConnectMs);
    // Alone, the silent address runs into the time-out and leaves nothing open.
    EXPECT_EQ(Connect("quorvin-never", port, &elapsed, 1000), "-1");
    EXPECT_GE(elapsed, 990);
    EXPECT_LT(elapsed, kConnectMs);
}

TEST_F(SockFamilyNetwork, LinkLocalWithAZone) {
    ASSERT_TRUE(network_.AddRunningVethPair("qa", "qb", kConnectMs)) << network_.Why();
    ASSERT_TRUE(network_.AddAddress("qa", "fe80::a", 64)) << network_.Why();
    unsigned short port = Listen(AF_INET6);
    const std::string reached = "[fe80::a%qa] " + std::to_string(port);
    std::string index = std::to_string(::if_nametoindex("qa"));
    const std::string hosts[] = {"fe80::a%qa", "[fe80::a%25qa]", "[fe80::a%qa]",
                                 "fe80::a%" + index};
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        EXPECT_EQ(Connect(host, port), reached);
    }
    // Without its zone a link-local address has no interface to go out of.
    EXPECT_EQ(Connect("fe80::a", port), "-1");
}

TEST_F(SockFamilyNetwork, RefusesPortsZeroAndTopAndBadHosts) {
    unsigned short port = Listen(AF_UNSPEC);
    EXPECT_NE(Connect("::1", port), "-1");
    for (const char* host : {"::1", "127.0.0.1", "quorvin-both"}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(Connect(host, 0), "-1");
        EXPECT_EQ(Connect(host, 65535), "-1");
    }
    // The hosts file sends 999.1.1.1 and 0 to the listener; as dotted text they go nowhere.
    for (const char* host : {"999.1.1.1", "0", "[::1", "no-such-host.invalid", ""}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(Connect(host, port), "-1");
    }
}

TEST_F(SockFamilyNetwork, EndpointTableOfAnyLengthAndTheAbortFlag) {
    int listener = Keep(ListenOnLoopback(0));
    ASSERT_GE(listener, 0);
    unsigned short port = PortOf(listener);
    ASSERT_TRUE(network_.AddVethPair("qa", "qb")) << network_.Why();
    ASSERT_TRUE(network_.SetLinkUp("qa", true)) << network_.Why();
    ASSERT_TRUE(network_.AddAddress("qa", "10.61.0.1", 24)) << network_.Why();
    sockaddr_storage table[3];
    ASSERT_EQ(SockResolveEndpoints("10.61.0.2", port, &table[0], 1), 1);
    ASSERT_EQ(SockResolveEndpoints("10.61.0.3", port, &table[1], 1), 1);
    ASSERT_EQ(SockResolveEndpoints("127.0.0.1", port, &table[2], 1), 1);
    EXPECT_EQ(SockConnectEndpoints(table, 0, kConnectMs), -1);
    EXPECT_EQ(SockConnectEndpoints(nullptr, 3, kConnectMs), -1);
    // The third address wins after two delays.
    sockaddr_storage reached{};
    Stopwatch watch;
    int socket = Keep(SockConnectEndpoints(table, 3, kConnectMs, &reached));
    EXPECT_GE(socket, 0);
    EXPECT_GE(watch.ElapsedMs(), 2 * kAttemptDelayMs - 10);
    EXPECT_EQ(Show(reached), "127.0.0.1 " + std::to_string(port));
    // A flag set beforehand still allows one slice (200 ms): not enough for the third.
    std::atomic<int> abort{1};
    reached = sockaddr_storage{};
    Stopwatch aborted;
    EXPECT_EQ(SockConnectEndpoints(table, 3, kConnectMs, &reached, &abort), -1);
    EXPECT_GE(aborted.ElapsedMs(), 190);
    EXPECT_LT(aborted.ElapsedMs(), kConnectMs);
    EXPECT_EQ(reached.ss_family, 0) << "written on failure";
    // Unset, the flag lets the attempts go on to the winner.
    abort.store(0);
    EXPECT_GE(Keep(SockConnectEndpoints(table, 3, kConnectMs, nullptr, &abort)), 0);
}

TEST_F(SockFamilyNetwork, DatagramsForEachFamily) {
    struct Case {
        int family;
        const char* to;
    };
    const Case cases[] = {
        {AF_INET, "127.0.0.1"},
        {AF_INET6, "::1"},
        {AF_UNSPEC, "::1"},
        {AF_UNSPEC, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + " " + c.to);
        int receiver = Keep(SockOpenUdpFamily(c.family, 0));
        int sender = Keep(SockOpenUdpFamily(c.family, 0));
        ASSERT_GE(receiver, 0);
        ASSERT_GE(sender, 0);
        sockaddr_storage destination{};
        ASSERT_EQ(SockResolveEndpoints(c.to, PortOf(receiver), &destination, 1), 1);
        EXPECT_EQ(SockSendToEndpoint(sender, "datagram", 8, 0, &destination), 8);
        char buffer[16];
        EXPECT_EQ(SockRecvFrom(receiver, buffer, sizeof buffer, 0, kConnectMs), 8);
        EXPECT_EQ(std::string(buffer, 8), "datagram");
    }
    EXPECT_EQ(SockOpenUdpFamily(AF_UNIX, 0), -1);
    EXPECT_EQ(SockListenFamily(AF_UNIX, 0, 1), -1);
    int v6 = Keep(SockOpenUdpFamily(AF_INET6, 0));
    ASSERT_GE(v6, 0);
    sockaddr_storage v4{};
    ASSERT_EQ(SockResolveEndpoints("127.0.0.1", PortOf(v6), &v4, 1), 1);
    EXPECT_EQ(SockSendToEndpoint(v6, "x", 1, 0, &v4), -1) << "an IPv6-only socket sent to IPv4";
}

// The connect waits like SockConnectEx: one wait without the flag, 200 ms slices with it.
TEST(SockConnectHostStalled, RunsIntoTheTimeOutInSlicesLikeSockConnectEx) {
    StalledListener listener;
    ASSERT_TRUE(listener.Ok()) << listener.Why();
    int before = OpenDescriptorCount();
    struct Case {
        int timeoutMs;
        bool withFlag;
        int flag;
        int leastMs;
        int mostMs;
    };
    const Case cases[] = {
        {300, false, 0, 290, 2000}, // the time-out itself
        {50, true, 0, 190, 800},    // under one slice: exactly one whole slice
        {1000, true, 0, 990, 2000}, // five slices, not more
        {5000, true, 1, 190, 800},  // a flag set beforehand still allows the first slice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeoutMs);
        std::atomic<int> abort{c.flag};
        sockaddr_storage reached{};
        Stopwatch watch;
        EXPECT_EQ(SockConnectHost("127.0.0.1", listener.Port(), c.timeoutMs, &reached,
                                  c.withFlag ? &abort : nullptr),
                  -1);
        EXPECT_GE(watch.ElapsedMs(), c.leastMs);
        EXPECT_LT(watch.ElapsedMs(), c.mostMs);
        EXPECT_EQ(reached.ss_family, 0);
        EXPECT_EQ(OpenDescriptorCount(), before);
    }
}

} // namespace
