/*
 * Runs ScriptedServer against real loopback sockets and compares what the client receives with
 * what the server recorded. Each test builds its script, calls Start() to serve it on the
 * background thread, then connects a Client, sends or waits, and checks the outcome. Request()
 * doubles as a synchronisation point, because it returns only once that connection's script has
 * ended or its wait has run out.
 */
#include "scriptedserver.h"

#include "fdcount.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

// Limits each single poll, not a whole read: the wait starts afresh after every piece that
// arrives.
constexpr int kClientWaitMs = 5000;

// A plain blocking loopback client, closed when it goes out of scope.
class Client {
public:
    // A failed connect leaves fd_ at -1, so the destructor has nothing to close and later calls on
    // the descriptor fail.
    explicit Client(unsigned short port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Client() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int fd() const { return fd_; }
    // A failed ASSERT here leaves only Send, not the calling test. MSG_NOSIGNAL turns a write to a
    // closed connection into an EPIPE result instead of a signal that would end the test process.
    void Send(const std::string& bytes) const {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Everything until the server closes; *error gets the errno of a failed read, else 0.
    std::string ReadToEnd(int* error = nullptr) const { return Read(std::string::npos, error); }
    // At most count bytes, less when the server closes first.
    std::string Read(size_t count, int* error = nullptr) const {
        std::string all;
        while (all.size() < count) {
            pollfd watch{fd_, POLLIN, 0};
            // A time-out leaves *error as the caller set it, so the starting value of error
            // decides whether a test can tell silence from a close.
            if (::poll(&watch, 1, kClientWaitMs) != 1) {
                break;
            }
            char buffer[4096];
            // Never takes more than is still wanted, so with count 3 the bytes after "one" stay in
            // the socket for the next Read.
            ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, count - all.size()), 0);
            if (n <= 0) {
                if (error != nullptr) {
                    *error = n < 0 ? errno : 0;
                }
                break;
            }
            all.append(buffer, static_cast<size_t>(n));
        }
        return all;
    }

private:
    int fd_ = -1;
};

TEST(ScriptedServer, ReadsRequestWithBodyAndAnswers) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send("HTTP/1.1 200 OK\r\n\r\nhi").Close();
    server.Start();
    Client client(server.Port());
    ASSERT_GE(client.fd(), 0);
    const std::string request = "POST /x HTTP/1.1\r\ncontent-LENGTH: 5\r\n\r\nhello";
    client.Send(request);
    EXPECT_EQ(client.ReadToEnd(), "HTTP/1.1 200 OK\r\n\r\nhi");
    EXPECT_EQ(server.Request(0), request);
    EXPECT_EQ(server.Accepted(), 1);
}

TEST(ScriptedServer, ReadRequestWaitsForTheWholeBody) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send("done").Close();
    server.Start();
    Client client(server.Port());
    // The header promises 6 body bytes and only 3 follow, so ReadOneRequest keeps looping until
    // "def" completes them.
    client.Send("POST / HTTP/1.1\r\nContent-Length: 6\r\n\r\nabc");
    pollfd watch{client.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&watch, 1, 200), 0) << "answered before the body was complete";
    client.Send("def");
    EXPECT_EQ(client.ReadToEnd(), "done");
}

// Each read of a request starts where the one before ended, slow or not: the second answer
// waits for the second request.
TEST(ScriptedServer, ReadsRequestsInTurnOnOneConnection) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    // The slow read takes the 42-byte second request in at least 11 pieces of up to 4 bytes. It
    // has to search from byte 19, where the first request ended; searching from 0 would find the
    // first one again and answer too early.
    server.ReadRequest().Send("one").ReadRequestSlowly(4, 1).Send("two").Close();
    server.Start();
    Client client(server.Port());
    const std::string first = "GET /1 HTTP/1.1\r\n\r\n";
    const std::string second = "POST /2 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";
    client.Send(first);
    EXPECT_EQ(client.Read(3), "one");
    client.Send(second);
    EXPECT_EQ(client.ReadToEnd(), "two");
    EXPECT_EQ(server.Request(0), first + second);
}

TEST(ScriptedServer, ResetEndsTheConnectionWithAnError) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Send("partial").Reset();
    server.Start();
    Client client(server.Port());
    // Waits for the script to end, so the reset has been issued before the client starts to read.
    server.Request(0);
    // Starting at 0 makes both an orderly close and a time-out fail the check for ECONNRESET.
    int error = 0;
    client.ReadToEnd(&error);
    EXPECT_EQ(error, ECONNRESET);
}

TEST(ScriptedServer, HoldOpenStaysSilentThenCloses) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.HoldOpen(300);
    server.Start();
    Client client(server.Port());
    pollfd watch{client.fd(), POLLIN, 0};
    // An early close would make the socket readable too, so 0 shows that neither data nor a FIN
    // came within 100 of the 300 ms.
    EXPECT_EQ(::poll(&watch, 1, 100), 0);
    // Only a read that meets the end of the stream turns this -1 into 0; a time-out would leave
    // it.
    int error = -1;
    EXPECT_EQ(client.ReadToEnd(&error), "");
    EXPECT_EQ(error, 0);
}

TEST(ScriptedServer, ServesConnectionsInTurn) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadFor(100).Send("bye").Close();
    server.Start(2);
    // The client closes at the end of each round, which ends the server's draining read and lets
    // it go on to the next connection.
    for (const char* text : {"first", "second"}) {
        Client client(server.Port());
        client.Send(text);
        EXPECT_EQ(client.ReadToEnd(), "bye");
    }
    EXPECT_EQ(server.Request(0), "first");
    EXPECT_EQ(server.Request(1), "second");
    EXPECT_EQ(server.Accepted(), 2);
}

TEST(ScriptedServer, StopReadingFillsTheClientsSendBuffer) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    // The receive buffer must be set before the client connects, since accepted sockets inherit it
    // from the listener.
    server.SetReceiveBuffer(4096).StopReading().HoldOpen(3000);
    server.Start();
    Client client(server.Port());
    int small = 4096;
    ::setsockopt(client.fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const std::string chunk(65536, 'x');
    size_t sent = 0;
    // The cap of 64 chunks, 4 MiB, ends the loop even if the server did keep reading.
    while (sent < 64 * chunk.size()) {
        ssize_t n = ::send(client.fd(), chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            break;
        }
        sent += static_cast<size_t>(n);
    }
    // No call comes between the failed send and this line, so errno is still the one that send
    // set.
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_LT(sent, 64 * chunk.size());
}

TEST(ScriptedServer, DestructorEndsAWaitingServerAndLeavesNoDescriptor) {
    int before = OpenDescriptorCount();
    {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.ReadRequest();
        server.Start();
        Client client(server.Port());
        // Without the empty line the request is incomplete, so the script is still reading when
        // the scope ends. The client is destroyed first, then the server.
        client.Send("GET / HTTP/1.1\r\n");
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

} // namespace
