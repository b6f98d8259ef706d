// Timed transfer: single receives, send-everything and receive-everything loops.
#include "csock.h"
#include "csockdetail.h"

#include "nettest.h"
#include "scriptedserver.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <iterator>
#include <string>

namespace {

constexpr int kConnectMs = 5000;
constexpr int kSmallBuffer = 4096;

// Waits (bounded) until the socket has something to read, without reading it.
bool WaitReadable(int socket) {
    pollfd watch{socket, POLLIN, 0};
    return ::poll(&watch, 1, kConnectMs) == 1;
}

std::string Payload(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + i % 23);
    }
    return bytes;
}

// A test against a scripted loopback server: build the script on server_, then Connect().
class Transfer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.Ok()) << server_.Why(); }
    void TearDown() override { SockClose(socket_); }

    // Starts the server and connects to it; the socket is closed after the test.
    int Connect(int connections = 1) {
        if (socket_ < 0) {
            server_.Start(connections);
        }
        SockClose(socket_);
        socket_ = SockConnect("127.0.0.1", server_.Port(), kConnectMs);
        return socket_;
    }

    // As Connect(), with a small send buffer here and a small receive window there, so a
    // large send meets a full send buffer many times.
    int ConnectSmallBuffers() {
        server_.SetReceiveBuffer(kSmallBuffer);
        int size = kSmallBuffer;
        int socket = Connect();
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        return socket;
    }

    // A connection that the peer has reset, the reset already arrived. The server reads a
    // request first: a reset straight after the accept could beat the end of the connect.
    int ConnectResetPeer() {
        server_.ReadRequest().Reset();
        int socket = Connect();
        const char request[] = "GET / HTTP/1.1\r\n\r\n";
        if (SockSendAll(socket, request, sizeof request - 1, 0, kConnectMs) < 0) {
            return -1;
        }
        server_.Request(0);
        return WaitReadable(socket) ? socket : -1;
    }

    ScriptedServer server_;
    int socket_ = -1;
    char buffer_[100] = {};
};

using SockRecvTest = Transfer;
using SockSendAllTest = Transfer;
using SockRecvAllTest = Transfer;

TEST(SockNowMs, CountsFromTheUnixEpoch) {
    const unsigned long long unixMs = static_cast<unsigned long long>(std::time(nullptr)) * 1000ULL;
    const unsigned long long now = SockNowMs();
    EXPECT_GE(now + 2000, unixMs);
    EXPECT_LE(now, unixMs + 2000);
}

TEST_F(SockRecvTest, WaitOfZeroPollsOnce) {
    server_.ReadFor(kConnectMs).Send("ping").ReadFor(kConnectMs);
    int socket = Connect();
    ASSERT_GE(socket, 0);
    EXPECT_EQ(SockRecv(socket, buffer_, sizeof buffer_, 0, 0), 0) << "nothing is waiting yet";
    // The server answers once the client half-closes its side.
    ASSERT_EQ(::shutdown(socket, SHUT_WR), 0);
    ASSERT_TRUE(WaitReadable(socket));
    EXPECT_EQ(SockRecv(socket, buffer_, sizeof buffer_, 0, 0), 4);
    EXPECT_EQ(std::string(buffer_, 4), "ping");
}

TEST_F(SockRecvTest, SilenceLastsTheWholeWaitAndClosedStreamGivesZero) {
    server_.HoldOpen(1000);
    int socket = Connect();
    ASSERT_GE(socket, 0);
    Stopwatch watch;
    EXPECT_EQ(SockRecv(socket, buffer_, sizeof buffer_, 0, 300), 0);
    EXPECT_GE(watch.ElapsedMs(), 290);
    EXPECT_EQ(SockRecv(socket, buffer_, sizeof buffer_, 0, kConnectMs), 0) << "closed by peer";
}

TEST_F(SockRecvTest, ExTellsTheCloseApartFromSilence) {
    // Open long enough that the short read below meets silence even on a slow machine.
    server_.Send("hi").HoldOpen(2000);
    int socket = Connect();
    ASSERT_GE(socket, 0);
    int closed = -1;
    ASSERT_TRUE(WaitReadable(socket));
    EXPECT_EQ(SockRecvEx(socket, buffer_, sizeof buffer_, 0, kConnectMs, &closed), 2);
    EXPECT_EQ(closed, 0);
    closed = -1;
    EXPECT_EQ(SockRecvEx(socket, buffer_, sizeof buffer_, 0, 50, &closed), 0);
    EXPECT_EQ(closed, 0) << "silence taken for the close";
    EXPECT_EQ(SockRecvEx(socket, buffer_, sizeof buffer_, 0, kConnectMs, &closed), 0);
    EXPECT_EQ(closed, 1) << "the close taken for silence";
    EXPECT_EQ(SockRecvEx(socket, buffer_, sizeof buffer_, 0, 0, nullptr), 0);
    closed = -1;
    EXPECT_EQ(SockRecvEx(-1, buffer_, sizeof buffer_, 0, 0, &closed), -1);
    EXPECT_EQ(closed, 0);
}

TEST_F(SockRecvTest, ReportsErrors) {
    int socket = ConnectResetPeer();
    ASSERT_GE(socket, 0);
    EXPECT_EQ(SockRecv(socket, buffer_, sizeof buffer_, 0, kConnectMs), -1);
    EXPECT_EQ(errno, ECONNRESET);
    EXPECT_EQ(SockRecv(socket, buffer_, sizeof buffer_, 0, -1), -1) << "negative wait";
    EXPECT_EQ(SockRecv(-1, buffer_, sizeof buffer_, 0, 0), -1);
}

TEST_F(SockSendAllTest, LengthZeroSendsNothingAndReturnsZero) {
    server_.ReadFor(kConnectMs);
    int socket = Connect();
    ASSERT_GE(socket, 0);
    EXPECT_EQ(SockSendAll(socket, "x", 0, 0, 1000), 0);
    ::shutdown(socket, SHUT_WR);
    EXPECT_EQ(server_.Request(0), "");
}

TEST_F(SockSendAllTest, WaitsForASlowReaderInsteadOfFailing) {
    server_.Pause(300).ReadFor(ScriptedServer::kReadRequestMs);
    int socket = ConnectSmallBuffers();
    ASSERT_GE(socket, 0);
    const std::string payload = Payload(2 * 1024 * 1024);
    int length = static_cast<int>(payload.size());
    EXPECT_EQ(SockSendAll(socket, payload.data(), length, 0, 10000), length);
    ::shutdown(socket, SHUT_WR);
    EXPECT_TRUE(server_.Request(0) == payload) << "bytes lost or reordered";
}

TEST_F(SockSendAllTest, PeerThatStopsReadingGetsAShortCountAfterTheTimeOut) {
    server_.StopReading().HoldOpen(ScriptedServer::kReadRequestMs);
    int socket = ConnectSmallBuffers();
    ASSERT_GE(socket, 0);
    const std::string payload = Payload(8 * 1024 * 1024);
    int length = static_cast<int>(payload.size());
    Stopwatch watch;
    int sent = SockSendAll(socket, payload.data(), length, 0, 500);
    long long elapsed = watch.ElapsedMs();
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, length);
    EXPECT_GE(elapsed, 490);
    // One pause and one send after the time-out at most; generous for a loaded machine.
    EXPECT_LT(elapsed, 500 + 1000);
}

using SockWaitSentTest = Transfer;

// More than the peer's small window can take: most of it waits in the send queue here.
TEST_F(SockWaitSentTest, WaitsUntilASlowReaderHasTakenEverything) {
    server_.SetReceiveBuffer(kSmallBuffer).Pause(300).ReadFor(ScriptedServer::kReadRequestMs);
    int socket = Connect();
    ASSERT_GE(socket, 0);
    const std::string payload = Payload(1024 * 1024);
    int length = static_cast<int>(payload.size());
    ASSERT_EQ(SockSendAll(socket, payload.data(), length, 0, 10000), length);
    EXPECT_EQ(SockWaitSent(socket, 10000), 1);
    ::shutdown(socket, SHUT_WR);
    EXPECT_TRUE(server_.Request(0) == payload) << "bytes lost or reordered";
}

TEST_F(SockWaitSentTest, PeerThatNeverReadsGivesZeroAfterTheTimeOut) {
    server_.SetReceiveBuffer(kSmallBuffer).StopReading().HoldOpen(ScriptedServer::kReadRequestMs);
    int socket = Connect();
    ASSERT_GE(socket, 0);
    const std::string payload = Payload(512 * 1024);
    int length = static_cast<int>(payload.size());
    ASSERT_EQ(SockSendAll(socket, payload.data(), length, 0, 10000), length);
    EXPECT_EQ(SockWaitSent(socket, 200), 0);
}

// A server that answers, or resets, without reading the rest leaves bytes unacknowledged for
// good; the wait ends at once instead of running out its time-out.
TEST_F(SockWaitSentTest, PeerThatAnswersOrResetsWithoutReadingEndsTheWait) {
    for (bool reset : {false, true}) {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        // It never reads, so most of the payload stays queued here.
        server.SetReceiveBuffer(kSmallBuffer).StopReading();
        if (reset) {
            server.Pause(300).Reset();
        } else {
            server.Send("HTTP/1.1 413 Payload Too Large\r\n\r\n")
                .HoldOpen(ScriptedServer::kReadRequestMs);
        }
        server.Start();
        int socket = SockConnect("127.0.0.1", server.Port(), kConnectMs);
        ASSERT_GE(socket, 0);
        const std::string payload = Payload(512 * 1024);
        int length = static_cast<int>(payload.size());
        EXPECT_EQ(SockSendAll(socket, payload.data(), length, 0, 10000), length);
        EXPECT_EQ(SockWaitSent(socket, 60000), 1) << (reset ? "reset" : "answer");
        SockClose(socket);
    }
}

TEST(SockWaitSent, RefusesWhatIsNotAConnectedStream) {
    EXPECT_EQ(SockWaitSent(-1, 100), -1);
    int listener = SockListen(0, 1);
    ASSERT_GE(listener, 0);
    EXPECT_EQ(SockWaitSent(listener, 100), -1);
    SockClose(listener);
}

TEST_F(SockSendAllTest, SendErrorGivesMinusOneWithoutSigpipe) {
    int socket = ConnectResetPeer();
    ASSERT_GE(socket, 0);
    const std::string payload = Payload(64 * 1024);
    int length = static_cast<int>(payload.size());
    EXPECT_EQ(SockSendAll(socket, payload.data(), length, 0, 1000), -1);
    EXPECT_EQ(SockSendAll(socket, payload.data(), length, 0, 1000), -1) << "sent again";
}

TEST(SockRecvAllTimeOut, ClampsToOneHour) {
    struct Case {
        int given;
        int used;
    };
    const Case cases[] = {
        {-5, 3600000},      {-1, 3600000},      {0, 0},
        {150, 150},         {3600000, 3600000}, {3600001, 3600000},
        {5000000, 3600000}, {INT_MAX, 3600000}, {INT_MIN, 3600000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(SockRecvAllTimeoutMs(c.given), c.used);
    }
}

TEST_F(SockRecvAllTest, NegativeTimeOutWaitsAndAShortOneEndsTheLoop) {
    // "abc" at once, "def" after a gap: only a time-out longer than the gap collects both.
    struct Case {
        int timeoutMs;
        std::string expected;
    };
    const Case cases[] = {
        {-5, "abcdef"},
        {150, "abc"},
    };
    // Far longer than the short time-out, so a descheduled thread still ends before "def".
    server_.Send("abc").Pause(2000).Send("def");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeoutMs);
        int socket = Connect(static_cast<int>(std::size(cases)));
        ASSERT_GE(socket, 0);
        ASSERT_TRUE(WaitReadable(socket)) << "abc never came";
        int count = SockRecvAll(socket, buffer_, sizeof buffer_, 0, c.timeoutMs);
        ASSERT_GE(count, 0);
        EXPECT_EQ(std::string(buffer_, static_cast<size_t>(count)), c.expected);
    }
}

TEST_F(SockRecvAllTest, StopsAtTheLength) {
    server_.Send("abc").Pause(200).Send("defgh").HoldOpen(kConnectMs);
    int socket = Connect();
    ASSERT_GE(socket, 0);
    EXPECT_EQ(SockRecvAll(socket, buffer_, 5, 0, kConnectMs), 5);
    EXPECT_EQ(std::string(buffer_, 5), "abcde");
}

TEST_F(SockRecvAllTest, ReturnsAsSoonAsThePeerCloses) {
    server_.Send("hello");
    int socket = Connect();
    ASSERT_GE(socket, 0);
    Stopwatch watch;
    EXPECT_EQ(SockRecvAll(socket, buffer_, sizeof buffer_, 0, 20000), 5);
    EXPECT_LT(watch.ElapsedMs(), 10000) << "kept waiting on a closed stream";
}

TEST(SockRecvAllDatagram, EmptyDatagramIsNotTheEndOfAStream) {
    int receiver = SockOpenUdp(0, "127.0.0.1");
    int sender = SockOpenUdp(0, "127.0.0.1");
    ASSERT_GE(receiver, 0);
    ASSERT_GE(sender, 0);
    unsigned short port = 0;
    ASSERT_EQ(SockLocalName(receiver, nullptr, &port), 1);
    sockaddr_in destination{};
    SockMakeAddress("127.0.0.1", port, &destination);
    ASSERT_EQ(SockSendTo(sender, "", 0, 0, &destination), 0);
    ASSERT_EQ(SockSendTo(sender, "abc", 3, 0, &destination), 3);
    char buffer[8] = {};
    EXPECT_EQ(SockRecvAll(receiver, buffer, 3, 0, kConnectMs), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    SockClose(sender);
    SockClose(receiver);
}

TEST(SockRecvAllPackets, PeerCloseOfSequencedPacketsEndsTheLoop) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_EQ(::send(pair[1], "ab", 2, 0), 2);
    ::close(pair[1]);
    char buffer[8] = {};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SockRecvAll(pair[0], buffer, sizeof buffer, 0, 5000), 2);
    // The close ends the loop, not the five-second time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    ::close(pair[0]);
}

TEST_F(SockRecvAllTest, ErrorDropsWhatArrived) {
    server_.Send("partial").Pause(200).Reset();
    int socket = Connect();
    ASSERT_GE(socket, 0);
    EXPECT_EQ(SockRecvAll(socket, buffer_, sizeof buffer_, 0, kConnectMs), -1);
}

} // namespace
