// What the scripted loopback servers share: a listener on 127.0.0.1, a wake pipe that cuts
// every wait short, and one thread that serves the accepted connections one after the other.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Listens on 127.0.0.1 (or ::1), port 0, from the constructor on. Start() runs serve(index, fd) on
// the background thread for each connection it accepts (serve owns fd); Stop(), which the owner
// calls first thing in its destructor, wakes every wait and joins the thread.
class LoopbackServer {
public:
    explicit LoopbackServer(bool ipv6 = false);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool Ok() const { return listener_ >= 0; }
    const std::string& Why() const { return why_; }
    unsigned short Port() const { return port_; }
    // SO_RCVBUF on the listener now, so accepted connections inherit a small window.
    void SetReceiveBuffer(int bytes);

    // Serves that many connections; each accept waits at most acceptMs. Once only.
    void Start(int connections, int acceptMs, std::function<void(int, int)> serve);
    void Stop();
    bool Started() const { return thread_.joinable(); }
    // 1 when fd is ready (or, with fd -1, never), 0 on time-out, -1 when the server stops.
    int Wait(int fd, short events, int ms) const;
    int Accepted() const { return accepted_.load(); }

    // The most one read of a connection takes.
    static constexpr size_t kReadBytes = 65536;
    // What one read of an accepted connection gave.
    enum class Arrival { kBytes, kEnd, kError, kNothing };
    // Receives at most piece bytes (up to kReadBytes) from the non-blocking fd and appends
    // them to *read, waiting as Wait() does until some come. kEnd: the end of the stream;
    // kError: recv failed (errno says why); kNothing: the deadline passed or the server stops.
    Arrival Receive(int fd, size_t piece, std::chrono::steady_clock::time_point deadline,
                    std::string* read) const;

    // Runs record under the lock and marks connection index as served.
    void Finish(int index, const std::function<void()>& record);
    // Waits at most waitMs for connection index to be served, then runs read under the lock.
    // False when there is no such connection.
    bool WaitServed(int index, int waitMs, const std::function<void()>& read);
    // Waits at most waitMs until every connection of Start() has been served and closed.
    bool WaitFinished(int waitMs);

private:
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    unsigned short port_ = 0;
    std::string why_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<bool> finished_;
    bool serving_ = false;
};

// Milliseconds from now to the deadline, 0 once it has passed.
int MsLeft(std::chrono::steady_clock::time_point deadline);
std::chrono::steady_clock::time_point After(int ms);

// Where the HTTP request that starts at from in read ends: past the empty line and then
// Content-Length body bytes if that header is present; std::string::npos while the header
// block has not arrived whole.
size_t RequestEnd(const std::string& read, size_t from);
