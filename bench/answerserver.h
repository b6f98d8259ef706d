// The benchmarks' loopback HTTP server: one fixed answer for every connection it accepts.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A whole answer of exactly totalBytes (status line, Content-Length, Connection: close, or
// keep-alive, and a text body with Hangul in it), as long as totalBytes leaves room for the head.
std::string HttpAnswer(size_t totalBytes, bool keepAlive = false);

// The Content-Length of a message head (without its empty line), 0 without one.
size_t ContentLength(std::string_view head);

// The three shapes of a full-size answer that a view finds hardest, each of exactly totalBytes
// and read to the close: short lines, the whole body on one line (a minified page or a JSON
// document), and random bytes.
struct ShapedAnswer {
    const char* name;
    std::string bytes;
};
std::vector<ShapedAnswer> ThreeShapes(size_t totalBytes);

// Sends every byte on a blocking socket (never raising SIGPIPE); false on an error.
bool SendWhole(int socket, const std::string& bytes);

// Listens on 127.0.0.1 (::1 with ipv6), port 0, and serves connections one after the other on its
// own thread: accept, read the request's head up to the empty line and its body by its
// Content-Length, send the answer, close. With several answers, connection n gets answer n
// modulo their count. After KeepOpen() it answers every request that comes on a connection,
// pipelined ones too, and closes only once the client has (or after kRequestMs of silence).
// It stops by itself after kMostConnections or kLifetimeMs, and at destruction.
class AnswerServer {
public:
    explicit AnswerServer(std::string answer, bool ipv6 = false);
    explicit AnswerServer(std::vector<std::string> answers, bool ipv6 = false);
    ~AnswerServer();
    AnswerServer(const AnswerServer&) = delete;
    AnswerServer& operator=(const AnswerServer&) = delete;

    bool Ok() const { return listener_ >= 0 && !answers_.empty(); }
    unsigned short Port() const { return port_; }
    // Called on the server's thread after each connection's descriptor is closed.
    void OnClosed(std::function<void(int served)> closed) { closed_ = std::move(closed); }
    // Before Start.
    void KeepOpen() { keepOpen_ = true; }
    void Start();
    // Connections answered in full so far.
    int Served() const { return served_.load(); }

    static constexpr int kMostConnections = 20000;
    static constexpr int kLifetimeMs = 600000;
    static constexpr int kRequestMs = 5000;
    static constexpr int kSendMs = 10000;
    static constexpr size_t kMostRequestBytes = 65536;
    // A raw request of the largest size the window sends.
    static constexpr size_t kMostBodyBytes = 16 << 20;

private:
    void Serve();
    bool Answer(int connection, const std::string& answer) const;
    // Reads one request whole into pending (which may hold the next ones' beginnings): its
    // length, or 0 at the client's close, an error or the time limit.
    static size_t ReadRequest(int connection, std::string& pending);

    std::vector<std::string> answers_;
    bool keepOpen_ = false;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    unsigned short port_ = 0;
    std::function<void(int)> closed_;
    std::thread thread_;
    std::atomic<int> served_{0};
};
