#include "scriptedserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSendMs = 10000;
constexpr int kChunk = 65536;

int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

Clock::time_point After(int ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

// Content-Length of a header block, 0 when absent or unreadable.
size_t ContentLength(const std::string& header) {
    std::string lower(header);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string name = "\r\ncontent-length:";
    size_t at = lower.find(name);
    if (at == std::string::npos) {
        return 0;
    }
    return static_cast<size_t>(std::strtoull(lower.c_str() + at + name.size(), nullptr, 10));
}

} // namespace

// One accepted connection while its script runs. Every wait also watches the server's
// wake pipe, so the destructor of the server cuts any step short.
class ScriptedServer::Connection {
public:
    Connection(ScriptedServer& server, int fd) : server_(server), fd_(fd) {}
    ~Connection() { CloseNow(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open() const { return fd_ >= 0 && !broken_ && !closing_; }
    std::string TakeRead() { return std::move(read_); }
    bool ClientClosed() const { return clientClosed_; }

    void ReadRequest(size_t piece = kChunk, int pauseMs = 0) {
        Clock::time_point deadline = After(kReadRequestMs);
        auto next = [&] {
            bool more = ReadOnce(deadline, piece);
            if (more && pauseMs > 0) {
                Pause(pauseMs);
            }
            return more;
        };
        size_t end;
        while ((end = read_.find("\r\n\r\n", consumed_)) == std::string::npos) {
            if (!next()) {
                return;
            }
        }
        size_t total = end + 4 + ContentLength(read_.substr(consumed_, end + 2 - consumed_));
        while (read_.size() < total) {
            if (!next()) {
                return;
            }
        }
        consumed_ = total;
    }

    void ReadFor(int ms) {
        Clock::time_point deadline = After(ms);
        while (ReadOnce(deadline)) {
        }
        consumed_ = read_.size();
    }

    void Send(const std::string& bytes) {
        Clock::time_point deadline = After(kSendMs);
        size_t sent = 0;
        while (Open() && sent < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (server_.Wait(fd_, POLLOUT, MsLeft(deadline)) != 1) {
                    broken_ = true;
                }
            } else {
                NoteError();
            }
        }
    }

    void Pause(int ms) { server_.Wait(-1, 0, ms); }

    void StopReading() { reading_ = false; }

    void Shutdown(int how) {
        if (fd_ >= 0 && ::shutdown(fd_, how) == 0 && how != SHUT_WR) {
            readShut_ = true;
        }
    }

    // Sends the FIN; the descriptor stays open for Drain().
    void Close() {
        if (fd_ >= 0 && !closing_) {
            ::shutdown(fd_, SHUT_WR);
            closing_ = true;
        }
    }

    // Reads and drops what the client still sends until it closes (bounded), so unread bytes
    // never turn the close into a reset; skipped after StopReading().
    void Drain() {
        Clock::time_point deadline = After(kCloseDrainMs);
        while (ReadOnce(deadline)) {
        }
        read_.clear();
    }

    void Reset() {
        if (fd_ < 0) {
            return;
        }
        linger hard{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        CloseNow();
    }

private:
    // Appends what arrives before the deadline; false on time-out, end of stream, error or stop.
    bool ReadOnce(Clock::time_point deadline, size_t piece = kChunk) {
        if (fd_ < 0 || broken_ || !reading_ || eof_) {
            return false;
        }
        for (;;) {
            char buffer[kChunk];
            ssize_t n = ::recv(fd_, buffer, std::min(piece, sizeof buffer), 0);
            if (n > 0) {
                read_.append(buffer, static_cast<size_t>(n));
                return true;
            }
            if (n == 0) {
                eof_ = true;
                // After our own SHUT_RD the end of stream says nothing of the client.
                clientClosed_ = clientClosed_ || (!closing_ && !readShut_);
                return false;
            }
            if (errno != EAGAIN && errno != EINTR) {
                NoteError();
                return false;
            }
            if (server_.Wait(fd_, POLLIN, MsLeft(deadline)) != 1) {
                return false;
            }
        }
    }

    // A reset or a broken pipe means the client went away first.
    void NoteError() {
        broken_ = true;
        clientClosed_ = clientClosed_ || (!closing_ && (errno == ECONNRESET || errno == EPIPE));
    }

    void CloseNow() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    ScriptedServer& server_;
    int fd_;
    std::string read_;
    size_t consumed_ = 0;
    bool reading_ = true;
    bool eof_ = false;
    bool broken_ = false;
    bool closing_ = false;
    bool readShut_ = false;
    bool clientClosed_ = false;
};

ScriptedServer::ScriptedServer() {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        why_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        why_ = std::string("socket: ") + std::strerror(errno);
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        why_ = std::string("listen on 127.0.0.1: ") + std::strerror(errno);
        ::close(fd);
        return;
    }
    port_ = ntohs(address.sin_port);
    listener_ = fd;
}

ScriptedServer::~ScriptedServer() {
    stop_.store(true);
    if (wake_[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wake_[1], &byte, 1);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

ScriptedServer& ScriptedServer::Add(Kind kind, int ms, std::string bytes, int size) {
    script_.push_back(Step{kind, ms, std::move(bytes), size});
    return *this;
}

ScriptedServer& ScriptedServer::ReadRequest() {
    return Add(Kind::ReadRequest, 0);
}
ScriptedServer& ScriptedServer::ReadRequestSlowly(int pieceBytes, int pauseMs) {
    return Add(Kind::ReadRequest, pauseMs, {}, pieceBytes);
}
ScriptedServer& ScriptedServer::ReadFor(int ms) {
    return Add(Kind::ReadFor, ms);
}
ScriptedServer& ScriptedServer::Send(std::string bytes) {
    return Add(Kind::Send, 0, std::move(bytes));
}
ScriptedServer& ScriptedServer::Pause(int ms) {
    return Add(Kind::Pause, ms);
}
ScriptedServer& ScriptedServer::Close() {
    return Add(Kind::Close, 0);
}
ScriptedServer& ScriptedServer::Reset() {
    return Add(Kind::Reset, 0);
}
ScriptedServer& ScriptedServer::HoldOpen(int ms) {
    return Add(Kind::HoldOpen, ms);
}
ScriptedServer& ScriptedServer::StopReading() {
    return Add(Kind::StopReading, 0);
}
ScriptedServer& ScriptedServer::Shutdown(int how) {
    return Add(Kind::Shutdown, 0, {}, how);
}

ScriptedServer& ScriptedServer::SetReceiveBuffer(int bytes) {
    if (listener_ >= 0) {
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }
    return *this;
}

void ScriptedServer::Start(int connections) {
    if (listener_ < 0 || thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        requests_.assign(static_cast<size_t>(std::max(connections, 0)), std::string());
        finished_.assign(requests_.size(), false);
        clientClosed_.assign(requests_.size(), false);
        serving_ = true;
    }
    thread_ = std::thread([this, connections] { Serve(connections); });
}

// False when there is no such connection; otherwise waits for its script to end.
bool ScriptedServer::WaitServed(std::unique_lock<std::mutex>& hold, int index) {
    if (index < 0 || static_cast<size_t>(index) >= requests_.size()) {
        return false;
    }
    size_t at = static_cast<size_t>(index);
    changed_.wait_for(hold, std::chrono::milliseconds(kRequestWaitMs),
                      [&] { return finished_[at] || !serving_; });
    return true;
}

std::string ScriptedServer::Request(int index) {
    std::unique_lock<std::mutex> hold(lock_);
    return WaitServed(hold, index) ? requests_[static_cast<size_t>(index)] : std::string();
}

bool ScriptedServer::ClientClosedFirst(int index) {
    std::unique_lock<std::mutex> hold(lock_);
    return WaitServed(hold, index) && clientClosed_[static_cast<size_t>(index)];
}

bool ScriptedServer::WaitFinished() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::milliseconds(kRequestWaitMs),
                             [&] { return !serving_; });
}

// 1 when fd is ready (or, with fd -1, never), 0 on time-out, -1 when the server stops.
int ScriptedServer::Wait(int fd, short events, int ms) const {
    Clock::time_point deadline = After(ms);
    for (;;) {
        pollfd watch[2] = {{fd, events, 0}, {wake_[0], POLLIN, 0}};
        int n = ::poll(watch, 2, MsLeft(deadline));
        if (Stopping() || (n > 0 && watch[1].revents != 0)) {
            return -1;
        }
        if (n > 0) {
            return 1;
        }
        if (n == 0 || errno != EINTR) {
            return n == 0 ? 0 : -1;
        }
    }
}

void ScriptedServer::Serve(int connections) {
    for (int index = 0; index < connections && !Stopping();) {
        if (Wait(listener_, POLLIN, kAcceptMs) != 1) {
            break;
        }
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            break;
        }
        accepted_.fetch_add(1);
        Connection connection(*this, fd);
        for (const Step& step : script_) {
            if (!connection.Open()) {
                break;
            }
            switch (step.kind) {
            case Kind::ReadRequest:
                if (step.size > 0) {
                    connection.ReadRequest(static_cast<size_t>(step.size), step.ms);
                } else {
                    connection.ReadRequest();
                }
                break;
            case Kind::ReadFor:
                connection.ReadFor(step.ms);
                break;
            case Kind::Send:
                connection.Send(step.bytes);
                break;
            case Kind::Pause:
                connection.Pause(step.ms);
                break;
            case Kind::Close:
                connection.Close();
                break;
            case Kind::Reset:
                connection.Reset();
                break;
            case Kind::HoldOpen:
                connection.Pause(step.ms);
                connection.Close();
                break;
            case Kind::StopReading:
                connection.StopReading();
                break;
            case Kind::Shutdown:
                connection.Shutdown(step.size);
                break;
            }
        }
        connection.Close();
        Finish(index, connection.TakeRead(), connection.ClientClosed());
        connection.Drain();
        ++index;
    }
    std::lock_guard<std::mutex> hold(lock_);
    serving_ = false;
    changed_.notify_all();
}

void ScriptedServer::Finish(int index, std::string bytes, bool clientClosed) {
    std::lock_guard<std::mutex> hold(lock_);
    requests_[static_cast<size_t>(index)] = std::move(bytes);
    finished_[static_cast<size_t>(index)] = true;
    clientClosed_[static_cast<size_t>(index)] = clientClosed;
    changed_.notify_all();
}
