// Address resolution and connection with time-out.
#include "csock.h"

#include "fdcount.h"
#include "nettest.h"
#include "privatehosts.h"
#include "privatenetwork.h"
#include "scriptedserver.h"
#include "stalledlistener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Checks how the csock calls turn text into IPv4 addresses or endpoints and how they connect,
// wait, give up and report failure. Tests run against loopback listeners in the same process: one
// that answers, one that refuses and one that stalls. Name look-ups and reserved ports get private
// hosts and network namespaces, so the machine's own setup does not decide the outcome. Many tests
// count the process's open descriptors before and after the calls, so whatever the test itself
// keeps open must be opened before the first count. Elapsed time is compared with the time-out to
// tell an early answer from a wait that ran out.
constexpr int kConnectMs = 5000;

// Gives the address in network byte order, the form sin_addr.s_addr holds, so results can be
// compared without conversion.
uint32_t Dotted(const char* text) {
    return ::inet_addr(text);
}

TEST(SockIsDottedNumeric, AcceptsOnlyDigitsAndDots) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"", 1},    {"127.0.0.1", 1}, {"10.1", 1},      {"999.1.1.1", 1},
        {"...", 1}, {"localhost", 0}, {"1.2.3.4a", 0},  {" 1.2.3.4", 0},
        {"-1", 0},  {"0x7f.1", 0},    {"1.2.3.4\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SockIsDottedNumeric(c.text), c.expected);
    }
}

TEST(SockResolve, ParsesDottedTextWithTheShortForms) {
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"127.1", Dotted("127.0.0.1")},
        {"10.1", Dotted("10.0.0.1")},
        {"192.168.1", Dotted("192.168.0.1")},
        {"127.0.0.1", Dotted("127.0.0.1")},
        {"999.1.1.1", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},
        {"", INADDR_NONE},
        {"0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SockResolve(c.text), c.expected);
    }
}

TEST(SockMakeAddress, FillsEveryByteOfTheRecord) {
    sockaddr_in record;
    // Filling the record with a non-zero pattern first makes a field the call leaves unwritten
    // show up, sin_zero above all.
    std::memset(&record, 0xAB, sizeof record);
    EXPECT_EQ(SockMakeAddress("127.1", 8080, &record), Dotted("127.0.0.1"));
    EXPECT_EQ(record.sin_family, AF_INET);
    EXPECT_EQ(record.sin_port, htons(8080));
    EXPECT_EQ(record.sin_addr.s_addr, Dotted("127.0.0.1"));
    const unsigned char zero[sizeof record.sin_zero] = {};
    EXPECT_EQ(std::memcmp(record.sin_zero, zero, sizeof zero), 0);

    // The pattern is laid down again so that the port check below proves the failing call wrote
    // the record too, rather than finding port 8080 left from the first call.
    std::memset(&record, 0xAB, sizeof record);
    EXPECT_EQ(SockMakeAddress("999.1.1.1", 1, &record), INADDR_NONE) << "not checked, only given";
    EXPECT_EQ(record.sin_port, htons(1));
}

// Name look-ups run against a private hosts file inside a private network, where a name that
// is not in the file cannot reach any name server. They run on the hosts file's own thread.
class SockResolveNames : public PrivateNamesTest {
protected:
    SockResolveNames()
        : PrivateNamesTest("127.0.0.1 quorvin-server\n"
                           "127.0.0.1 999.1.1.1\n") {}
};

TEST_F(SockResolveNames, LooksNamesUp) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Send("hi").Close();
    server.Start();
    // Declared outside the lambda because the connection is made on the hosts file's thread but
    // read and closed here; a descriptor belongs to the whole process, so it can be used from
    // either.
    int socket = -1;
    ASSERT_TRUE(hosts_.Run([&] {
        EXPECT_EQ(SockResolve("quorvin-server"), Dotted("127.0.0.1"));
        socket = SockConnect("quorvin-server", server.Port(), kConnectMs);
    })) << hosts_.Why();
    ASSERT_GE(socket, 0);
    char buffer[8];
    // The server sends the two bytes of "hi" and closes, so a count of 2 shows that the looked-up
    // name led to this server.
    EXPECT_EQ(SockRecv(socket, buffer, sizeof buffer, 0, kConnectMs), 2);
    SockClose(socket);
}

TEST_F(SockResolveNames, UnknownNameFailsAtOnceAndLeavesNothingOpen) {
    int before = OpenDescriptorCount();
    ASSERT_TRUE(hosts_.Run([] {
        Stopwatch watch;
        EXPECT_EQ(SockResolve("no-such-host.invalid"), 0u);
        EXPECT_EQ(SockConnect("no-such-host.invalid", 80, kConnectMs), -1);
        EXPECT_EQ(SockCanConnect("no-such-host.invalid", 80, kConnectMs), 0);
        // The limit covers all three calls together: they must finish in less than the one
        // time-out that each connect was given.
        EXPECT_LT(watch.ElapsedMs(), kConnectMs) << "waited for a connection never started";
    })) << hosts_.Why();
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(SockResolveNames, DottedTextNeverGoesToTheNameService) {
    // The hosts file would send 999.1.1.1 to a listener; the dotted text must not get there.
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    ASSERT_TRUE(hosts_.Run([&] {
        EXPECT_EQ(SockResolve("999.1.1.1"), INADDR_NONE);
        EXPECT_EQ(SockConnect("999.1.1.1", server.Port(), kConnectMs), -1);
    })) << hosts_.Why();
    EXPECT_EQ(server.Accepted(), 0);
}

// getaddrinfo sorts its answers (longest matching prefix first) once any interface has an
// IPv6 address; the look-ups must keep the hosts file's order all the same.
TEST(SockResolveOrder, KeepsTheNameServicesOrderBesideAnIpv6Interface) {
    PrivateNetwork network;
    // The order 9, 3, 7 neither rises nor falls, so sorting by address in either direction would
    // move an entry and fail the checks.
    PrivateHosts hosts("127.0.0.9 quorvin-order\n"
                       "127.0.0.3 quorvin-order\n"
                       "127.0.0.7 quorvin-order\n");
    if (!network.Ok() || !hosts.Ok()) {
        GTEST_SKIP() << "needs private network and hosts namespaces: " << network.Why()
                     << hosts.Why();
    }
    ASSERT_TRUE(network.AddRunningVethPair("qa", "qb", kConnectMs)) << network.Why();
    ASSERT_TRUE(network.AddAddress("qa", "fd00:51::1", 64)) << network.Why();
    ASSERT_TRUE(hosts.Run([] {
        // There is room for four answers where the file has three, so a result of 3 is the number
        // found and not the size of the table. A failed ASSERT inside the lambda leaves only the
        // lambda.
        uint32_t table[4] = {};
        ASSERT_EQ(SockResolveAll("quorvin-order", table, 4), 3);
        EXPECT_EQ(table[0], Dotted("127.0.0.9"));
        EXPECT_EQ(table[1], Dotted("127.0.0.3"));
        EXPECT_EQ(table[2], Dotted("127.0.0.7"));
        EXPECT_EQ(SockResolve("quorvin-order"), Dotted("127.0.0.9"));
    })) << hosts.Why();
}

TEST(SockConnectPorts, RefusesZeroAndTopPortAcceptsTheRest) {
    // A private network has every port free, 1 and 65535 included.
    PrivateNetwork network;
    if (!network.Ok()) {
        GTEST_SKIP() << "needs a private network namespace for ports 1 and 65535: "
                     << network.Why();
    }
    struct Case {
        unsigned short port;
        bool connects;
    };
    // The edges are tested from both sides: 0 and 65535 are refused, 1 and 65534 are taken.
    const Case cases[] = {{0, false}, {1, true}, {65534, true}, {65535, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // Port 65535 gets a real listener although it must be refused; the failure then comes from
        // the call's own port check and not from nobody listening. Port 0 cannot be listened on as
        // such, so it has none.
        int listener = c.port != 0 ? ListenOnLoopback(c.port) : -1;
        ASSERT_TRUE(c.port == 0 || listener >= 0);
        // Counted after the listener is opened, which stays open until the end of the round. The
        // refused cases pass -1 to SockClose, and the count must come out the same for them.
        int before = OpenDescriptorCount();
        // Starts at -1, which is neither of the values a started connection reports (0 or 1), so
        // an untouched variable can be recognised below.
        int pending = -1;
        int started = SockStartConnect("127.0.0.1", c.port, &pending);
        EXPECT_EQ(started >= 0, c.connects);
        SockClose(started);
        int socket = SockConnect("127.0.0.1", c.port, kConnectMs);
        EXPECT_EQ(socket >= 0, c.connects);
        SockClose(socket);
        EXPECT_EQ(OpenDescriptorCount(), before);
        if (!c.connects) {
            EXPECT_EQ(pending, -1) << "a refused port must fail before the connection starts";
        }
        SockClose(listener);
    }
}

TEST(SockConnect, ConnectsToALoopbackServerAndStaysNonBlocking) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadFor(200);
    server.Start();
    sockaddr_in record{};
    int socket = SockConnectEx("127.0.0.1", server.Port(), kConnectMs, &record);
    ASSERT_GE(socket, 0);
    EXPECT_TRUE(IsNonBlocking(socket));
    EXPECT_EQ(record.sin_family, AF_INET);
    EXPECT_EQ(record.sin_port, htons(server.Port()));
    EXPECT_EQ(record.sin_addr.s_addr, Dotted("127.0.0.1"));
    SockClose(socket);
    server.Request(0);
    EXPECT_EQ(server.Accepted(), 1);
}

TEST(SockStartConnect, ReportsAConnectionUnderWayThatThenCompletes) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Start();
    int pending = -1;
    sockaddr_in record{};
    int socket = SockStartConnect("127.0.0.1", server.Port(), &pending, &record);
    ASSERT_GE(socket, 0);
    // 0 means connected at once and 1 means still under way. On loopback either may happen, so
    // both are accepted; only the initial -1 would show that nothing was written.
    EXPECT_TRUE(pending == 0 || pending == 1);
    EXPECT_TRUE(IsNonBlocking(socket));
    EXPECT_EQ(record.sin_port, htons(server.Port()));
    // A completed connection makes the socket writable and gives 1. A refused one gives 0 from the
    // same call, as the next test shows.
    EXPECT_EQ(SockWaitWritable(socket, kConnectMs), 1);
    SockClose(socket);
}

TEST(SockConnect, RefusedConnectionFailsWithoutWaitingOutTheTimeOut) {
    const RefusingPort refusing;
    const unsigned short port = refusing.Port();
    int before = OpenDescriptorCount();
    int pending = 0;
    int socket = SockStartConnect("127.0.0.1", port, &pending);
    // Starting succeeds even though nobody listens: the refusal arrives later, as an error on the
    // socket, and only the wait that follows can report it.
    ASSERT_GE(socket, 0);
    if (pending == 1) {
        EXPECT_EQ(SockWaitWritable(socket, kConnectMs), 0) << "the pending error is ignored";
    }
    SockClose(socket);
    // With the flag the wait runs in slices; a slice after the failure must not see success.
    struct Case {
        const char* name;
        int timeoutMs;
        bool withFlag;
    };
    // With slices of 200 ms, 1000 ms makes five of them and 5000 ms twenty-five, so a refusal lost
    // after the first slice has several later chances to pass for success or to use up the time.
    const Case cases[] = {
        {"one wait", kConnectMs, false},
        {"slices", 1000, true},
        {"many slices", kConnectMs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag stays 0 throughout; passing its address is what selects the sliced wait.
        std::atomic<int> abort{0};
        Stopwatch watch;
        int result = SockConnect("127.0.0.1", port, c.timeoutMs, c.withFlag ? &abort : nullptr);
        EXPECT_EQ(result, -1);
        EXPECT_LT(watch.ElapsedMs(), c.timeoutMs) << "waited out the time-out";
        SockClose(result);
        EXPECT_EQ(OpenDescriptorCount(), before);
    }
}

TEST(SockConnectResult, TellsConnectedUnderWayAndWhyItFailed) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Start();
    StalledListener stalled;
    ASSERT_TRUE(stalled.Ok()) << stalled.Why();
    const RefusingPort refusing;
    int before = OpenDescriptorCount();
    struct Case {
        const char* name;
        unsigned short port;
        int waitMs;
        int result;
        int error;
    };
    // The results are 1 for connected, 0 for still under way when the wait ends, and -1 for
    // failed, with the reason in error. The stalled case has to sit out its whole wait, hence only
    // 50 ms.
    const Case cases[] = {
        {"listening", server.Port(), kConnectMs, 1, 0},
        {"refused", refusing.Port(), kConnectMs, -1, ECONNREFUSED},
        {"stalled", stalled.Port(), 50, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int pending = -1;
        int socket = SockStartConnect("127.0.0.1", c.port, &pending);
        ASSERT_GE(socket, 0);
        int error = 0;
        // When the connection was made at once there is nothing left to wait for, so it counts as
        // 1 without a call and error keeps its 0.
        EXPECT_EQ(pending == 0 ? 1 : SockConnectResult(socket, c.waitMs, &error), c.result);
        EXPECT_EQ(error, c.error);
        SockClose(socket);
    }
    int error = 0;
    // An invalid descriptor is reported as a failure with EBADF, and the error pointer may be
    // null.
    EXPECT_EQ(SockConnectResult(-1, 0, &error), -1);
    EXPECT_EQ(error, EBADF);
    EXPECT_EQ(SockConnectResult(-1, 0, nullptr), -1);
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(SockStartConnectEndpoint, StartsEitherFamilyAndRefusesWhatConnectEndpointsRefuses) {
    PrivateNetwork network;
    if (!network.Ok() || !HasIpv6Loopback()) {
        GTEST_SKIP() << "needs a private network with IPv6 on its loop-back: " << network.Why();
    }
    // AF_UNSPEC makes one listener reachable over both IPv4 and IPv6. Port 0 lets the system pick
    // the port, which is read back below for the table.
    int listener = SockListenFamily(AF_UNSPEC, 0, 1);
    ASSERT_GE(listener, 0);
    sockaddr_storage local{};
    unsigned short port = 0;
    ASSERT_EQ(SockLocalEndpoint(listener, &local), 1);
    SockEndpointToText(&local, nullptr, &port);
    int before = OpenDescriptorCount();
    struct Case {
        const char* host;
        unsigned short port;
        bool starts;
    };
    const Case cases[] = {
        {"127.0.0.1", port, true}, {"::1", port, true},     {"::1", 0, false},
        {"::1", 65535, false},     {"127.0.0.1", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.port));
        sockaddr_storage endpoint{};
        // Resolving must succeed for ports 0 and 65535 as well, so the refusal tested below
        // belongs to the start call alone.
        ASSERT_EQ(SockResolveEndpoints(c.host, c.port, &endpoint, 1), 1);
        int pending = -1;
        int socket = SockStartConnectEndpoint(&endpoint, &pending);
        EXPECT_EQ(socket >= 0, c.starts);
        if (socket >= 0) {
            EXPECT_TRUE(IsNonBlocking(socket));
            EXPECT_TRUE(pending == 0 || SockConnectResult(socket, kConnectMs, nullptr) == 1);
        } else {
            EXPECT_EQ(pending, -1) << "written for a refused endpoint";
        }
        SockClose(socket);
    }
    // A zeroed endpoint has family 0 (AF_UNSPEC), which is neither IPv4 nor IPv6, so no connection
    // can be started from it.
    sockaddr_storage none{};
    EXPECT_EQ(SockStartConnectEndpoint(&none, nullptr), -1);
    EXPECT_EQ(SockStartConnectEndpoint(nullptr, nullptr), -1);
    EXPECT_EQ(OpenDescriptorCount(), before);
    SockClose(listener);
}

TEST(SockCanConnect, TellsWhetherSomethingListens) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Start();
    const RefusingPort refusing;
    int before = OpenDescriptorCount();
    EXPECT_EQ(SockCanConnect("127.0.0.1", server.Port(), kConnectMs), 1);
    EXPECT_EQ(SockCanConnect("127.0.0.1", refusing.Port(), kConnectMs), 0);
    EXPECT_EQ(SockCanConnect("127.0.0.1", 0, kConnectMs), 0);
    // The descriptor count covers the whole process, so the server must be done with its
    // connection before the numbers are compared.
    ASSERT_TRUE(server.WaitFinished());
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// A listener whose accept queue is full never completes a connection.
class SockConnectStalled : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(listener_.Ok()) << listener_.Why();
        // Taken once the listener is up, so its own descriptors are in both counts and only what a
        // test's connection attempts leave behind makes a difference.
        before_ = OpenDescriptorCount();
    }
    void TearDown() override { EXPECT_EQ(OpenDescriptorCount(), before_); }
    StalledListener listener_;
    int before_ = 0;
};

TEST_F(SockConnectStalled, RunsIntoTheTimeOut) {
    Stopwatch watch;
    EXPECT_EQ(SockConnect("127.0.0.1", listener_.Port(), 300), -1);
    // The bound is 10 ms under the 300 ms time-out, to leave some slack in the measurement.
    EXPECT_GE(watch.ElapsedMs(), 290);
}

TEST_F(SockConnectStalled, WaitsInSlicesOfTwoHundredMilliseconds) {
    struct Case {
        int timeoutMs;
        int flag;
        int leastMs;
        int mostMs;
    };
    const Case cases[] = {
        {50, 0, 190, 800},    // under one slice: exactly one whole slice
        {1000, 0, 990, 2000}, // five slices, not more
        {5000, 1, 190, 800},  // a flag set beforehand still allows the first slice, only it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeoutMs);
        // Even a flag of 0 switches to slices: 50 ms is then rounded up to a full 200 ms. With the
        // flag at 1 the wait ends after one slice, far from its 5000 ms.
        std::atomic<int> abort{c.flag};
        Stopwatch watch;
        EXPECT_EQ(SockConnect("127.0.0.1", listener_.Port(), c.timeoutMs, &abort), -1);
        EXPECT_GE(watch.ElapsedMs(), c.leastMs);
        EXPECT_LT(watch.ElapsedMs(), c.mostMs);
    }
}

TEST_F(SockConnectStalled, AbortFlagFromAnotherThreadEndsTheWait) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, which lets two calls
        // with different parameter lists share one table.
        int (*connect)(unsigned short port, const std::atomic<int>* abort);
    };
    const Case cases[] = {
        {"SockConnect",
         [](unsigned short port, const std::atomic<int>* abort) {
             return SockConnect("127.0.0.1", port, 20000, abort);
         }},
        {"SockConnectHost",
         [](unsigned short port, const std::atomic<int>* abort) {
             return SockConnectHost("127.0.0.1", port, 20000, nullptr, abort);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> abort{0};
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::thread aborter([&] {
            // Waiting on the condition instead of sleeping lets the thread end early if the
            // connection attempt returns before 300 ms. Otherwise the flag is set during the
            // second slice, between 200 and 400 ms, and is noticed when that slice ends.
            std::unique_lock<std::mutex> hold(lock);
            // Give the attempt a slice or two, then ask it to stop.
            if (!done.wait_for(hold, std::chrono::milliseconds(300), [&] { return finished; })) {
                abort.store(1);
            }
        });
        Stopwatch watch;
        int socket = c.connect(listener_.Port(), &abort);
        // Measured before the join, so the time the aborter takes to end is not included.
        long long elapsed = watch.ElapsedMs();
        {
            // Setting finished under the lock keeps the change from falling between the aborter's
            // check and its sleep, where the notification would be missed.
            std::lock_guard<std::mutex> hold(lock);
            finished = true;
        }
        done.notify_all();
        // The join must come before the locals the thread refers to go away, and before any check
        // that could leave the function: destroying a thread that is still joinable ends the
        // program.
        aborter.join();
        EXPECT_EQ(socket, -1);
        EXPECT_GE(elapsed, 290);
        // Half of the 20000 ms time-out, so passing shows that the flag ended the wait.
        EXPECT_LT(elapsed, 10000);
    }
}

} // namespace
