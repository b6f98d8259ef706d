/*
 * Serves prepared HTTP answers over loopback, and builds those answers. The constructor opens the
 * listener and a wake pipe; Start runs Serve on a thread that takes one connection at a time
 * through Answer, which alternates ReadRequest and SendWhole over a buffer that keeps early bytes
 * of the next request. The keep-open flag and the close callback are plain members the thread
 * reads without a lock, so both must be set before Start. The destructor wakes the thread through
 * the pipe and joins it before closing the descriptors.
 */
#include "answerserver.h"

#include "randombytes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

std::string Head(size_t bodyBytes, bool keepAlive) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bodyBytes) +
           (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
}

void SetTimeout(int socket, int option, int ms) {
    // Splits into whole seconds and microseconds: 1500 ms becomes 1 s and 500,000 us.
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(socket, SOL_SOCKET, option, &limit, sizeof limit);
}

int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Never negative, since poll takes a negative time-out as waiting for ever.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// One receive onto the end of bytes; false at the close, an error or the deadline.
bool ReadMore(int connection, std::string& bytes, Clock::time_point deadline) {
    char chunk[65536];
    for (;;) {
        // Checked before each receive, so a client that drips single bytes cannot renew its time
        // without end.
        if (MsLeft(deadline) == 0) {
            return false;
        }
        ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 is the client's close; a negative result includes the socket's receive time-out.
        if (got <= 0) {
            return false;
        }
        bytes.append(chunk, static_cast<size_t>(got));
        return true;
    }
}

} // namespace

size_t ContentLength(std::string_view head) {
    // Starting at the first line end skips the request or status line, which is no header field.
    for (size_t at = head.find("\r\n"); at != std::string_view::npos;
         at = head.find("\r\n", at + 2)) {
        constexpr std::string_view kName = "content-length:";
        const std::string_view line = head.substr(at + 2, kName.size());
        // Comparing both ranges by length too means that a last line shorter than the name is no
        // match.
        if (std::equal(line.begin(), line.end(), kName.begin(), kName.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            // The number is read through the raw pointer, not bounded by the view, so something
            // other than a digit must follow the head in memory. ReadRequest's view ends just
            // before the empty line's "\r\n\r\n", which stops the parse.
            return std::strtoul(head.data() + at + 2 + kName.size(), nullptr, 10);
        }
    }
    return 0;
}

std::string HttpAnswer(size_t totalBytes, bool keepAlive) {
    // The head's length depends on the digits of the body's length, so settle it first.
    size_t body = totalBytes;
    // For 1000 bytes: body 1000 needs a 60-byte head, so body becomes 940; its head is only 59,
    // giving 999, so body becomes 941, and 59 + 941 fits. The round limit ends the search in any
    // case.
    for (int round = 0; round < 4 && Head(body, keepAlive).size() + body != totalBytes; ++round) {
        const size_t head = Head(body, keepAlive).size();
        body = totalBytes > head ? totalBytes - head : 0;
    }
    std::string answer = Head(body, keepAlive);
    static const std::string kLine = "<p>안녕하세요, 0123456789 abcdefghijklmnopqrstuvwxyz</p>\r\n";
    while (answer.size() < totalBytes) {
        answer += kLine;
    }
    // Cuts the last line to size, and the head itself when totalBytes is smaller than the head.
    answer.resize(totalBytes);
    return answer;
}

std::vector<ShapedAnswer> ThreeShapes(size_t totalBytes) {
    // No Content-Length here: the body ends where the connection closes.
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n";
    auto repeated = [&](const std::string& piece) {
        std::string answer = head;
        while (answer.size() < totalBytes) {
            answer += piece;
        }
        answer.resize(totalBytes);
        return answer;
    };
    return {
        {"short lines", repeated("<li>안녕하세요 0123456789 abcdefghij</li>\r\n")},
        {"one long line", repeated("{\"id\":12345,\"name\":\"안녕\",\"tags\":[\"a\",\"b\"]},")},
        {"binary", head + RandomBytes(totalBytes > head.size() ? totalBytes - head.size() : 0)},
    };
}

bool SendWhole(int socket, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // A send may take only part of the bytes, so the next one goes on from sent. MSG_NOSIGNAL
        // turns a closed peer into an error return instead of SIGPIPE.
        ssize_t put = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        sent += static_cast<size_t>(put);
    }
    return true;
}

AnswerServer::AnswerServer(std::string answer, bool ipv6)
    : AnswerServer(std::vector<std::string>{std::move(answer)}, ipv6) {}

AnswerServer::AnswerServer(std::vector<std::string> answers, bool ipv6)
    : answers_(std::move(answers)) {
    int listener = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port is 0 and the system picks a free one; getsockname below reads back
    // which.
    sockaddr_storage local{};
    socklen_t length = ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (ipv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&local);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_loopback;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&local);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    // Each step runs only if the ones before it succeeded. On a failure listener_ stays -1, so
    // Ok() is false and Start does nothing.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&local), length) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        if (listener >= 0) {
            ::close(listener);
        }
        return;
    }
    listener_ = listener;
    // The port sits at the same place in both records.
    port_ = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
}

AnswerServer::~AnswerServer() {
    // The pipe is watched only between connections, so one being answered is finished or timed out
    // before the join returns.
    if (thread_.joinable()) {
        char stop = 1;
        (void)!::write(wake_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void AnswerServer::Start() {
    // A second call while the thread is joinable does nothing; assigning over a joinable
    // std::thread would end the program.
    if (Ok() && !thread_.joinable()) {
        thread_ = std::thread([this] { Serve(); });
    }
}

void AnswerServer::Serve() {
    const auto end = Clock::now() + std::chrono::milliseconds(kLifetimeMs);
    size_t accepted = 0;
    // Interrupted polls and failed accepts use up a round too.
    for (int count = 0; count < kMostConnections; ++count) {
        pollfd watch[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int ready = ::poll(watch, 2, MsLeft(end));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // 0 means the lifetime has run out; anything on the wake pipe means the destructor wants
        // the thread gone, even if a connection is waiting.
        if (ready <= 0 || watch[1].revents != 0) {
            return;
        }
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        // Advances for each accepted connection, answered or not: with three answers, connections
        // 0 to 3 get answers 0, 1, 2 and 0.
        bool answered = Answer(connection, answers_[accepted++ % answers_.size()]);
        ::close(connection);
        if (answered) {
            served_.fetch_add(1);
        }
        // Called for unanswered connections as well, with the count then unchanged.
        if (closed_) {
            closed_(served_.load());
        }
    }
}

bool AnswerServer::Answer(int connection, const std::string& answer) const {
    SetTimeout(connection, SO_RCVTIMEO, kRequestMs);
    SetTimeout(connection, SO_SNDTIMEO, kSendMs);
    std::string pending;
    bool answered = false;
    // Bounded by the receive time-out of each read and the size of what a request may hold.
    for (size_t length; (length = ReadRequest(connection, pending)) > 0;) {
        // Drops only the request just read; pipelined bytes after it stay for the next
        // ReadRequest.
        pending.erase(0, length);
        if (!SendWhole(connection, answer)) {
            return false;
        }
        answered = true;
        if (!keepOpen_) {
            break;
        }
    }
    return answered;
}

size_t AnswerServer::ReadRequest(int connection, std::string& pending) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kRequestMs);
    size_t headEnd;
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
        // Tested before each receive, so pending can pass the limit by up to one chunk.
        if (pending.size() > kMostRequestBytes || !ReadMore(connection, pending, deadline)) {
            return 0;
        }
    }
    // The 4 is the empty line's "\r\n\r\n": a head ending at 40 with Content-Length 10 gives 54.
    // pending may already hold more than that.
    const size_t length = headEnd + 4 + ContentLength(std::string_view(pending).substr(0, headEnd));
    while (pending.size() < length) {
        if (length - headEnd > kMostBodyBytes || !ReadMore(connection, pending, deadline)) {
            return 0;
        }
    }
    return length;
}
