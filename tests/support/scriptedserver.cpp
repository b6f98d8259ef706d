/*
 * Plays a script over accepted connections and records, per connection, the bytes read and whether
 * the client went away first. Start() sizes the result vectors and gives loop_ a callback to
 * Serve(), which wraps the descriptor in a Connection, runs the steps, sends the FIN, stores the
 * results through Finish() and then drains. Request() and ClientClosedFirst() fetch them by index
 * through WaitServed(). Connection's state flags make sends and reads give up after an error.
 */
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

} // namespace

// One accepted connection while its script runs. Every wait also watches the server's
// wake pipe, so the destructor of the server cuts any step short.
class ScriptedServer::Connection {
public:
    // Takes over fd: the destructor closes it unless Reset() already has.
    Connection(ScriptedServer& server, int fd) : server_(server), fd_(fd) {}
    ~Connection() { CloseNow(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open() const { return fd_ >= 0 && !broken_ && !closing_; }
    const std::string& Received() const { return read_; }
    std::string TakeRead() { return std::move(read_); }
    bool ClientClosed() const { return clientClosed_; }

    void Send(const std::string& bytes) {
        // One deadline for the whole text, not renewed after a partial send.
        Clock::time_point deadline = After(kSendMs);
        size_t sent = 0;
        while (Open() && sent < bytes.size()) {
            // MSG_NOSIGNAL turns the SIGPIPE of a closed peer into EPIPE, which NoteError() reads.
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
        // SHUT_RD and SHUT_RDWR make our own reads end; readShut_ keeps ReadOnce() from blaming
        // the client for that.
        if (fd_ >= 0 && ::shutdown(fd_, how) == 0 && how != SHUT_WR) {
            readShut_ = true;
        }
    }

    // Sends the FIN; the descriptor stays open for Drain().
    void Close() {
        if (fd_ >= 0 && !closing_) {
            ::shutdown(fd_, SHUT_WR);
            // From here Open() is false, and a later end of stream or reset no longer counts as
            // the client closing first.
            closing_ = true;
        }
    }

    // Reads and drops what the client still sends until it closes (bounded), so unread bytes
    // never turn the close into a reset; skipped after StopReading().
    void Drain() {
        Clock::time_point deadline = After(kCloseDrainMs);
        while (ReadOnce(deadline, LoopbackServer::kReadBytes)) {
        }
        read_.clear();
    }

    void Reset() {
        if (fd_ < 0) {
            return;
        }
        // With lingering on and a time of 0, close() drops unsent data and sends a reset instead
        // of a FIN.
        linger hard{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        CloseNow();
    }

    // Appends what arrives before the deadline; false on time-out, end of stream, error or stop.
    bool ReadOnce(Clock::time_point deadline, size_t piece) {
        if (fd_ < 0 || broken_ || !reading_ || eof_) {
            return false;
        }
        const LoopbackServer::Arrival got = server_.loop_.Receive(fd_, piece, deadline, &read_);
        if (got == LoopbackServer::Arrival::kEnd) {
            eof_ = true;
            // After our own SHUT_RD the end of stream says nothing of the client.
            clientClosed_ = clientClosed_ || (!closing_ && !readShut_);
        } else if (got == LoopbackServer::Arrival::kError) {
            NoteError();
        }
        return got == LoopbackServer::Arrival::kBytes;
    }

private:
    // A reset or a broken pipe means the client went away first.
    void NoteError() {
        broken_ = true;
        // Relies on errno from the call that just failed, so nothing that may change it can come
        // in between.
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
    bool reading_ = true;
    bool eof_ = false;
    bool broken_ = false;
    bool closing_ = false;
    bool readShut_ = false;
    bool clientClosed_ = false;
};

ScriptedServer::ScriptedServer() = default;

ScriptedServer::~ScriptedServer() {
    // Done in the body, while requests_ and clientClosed_, which Serve() writes, still exist.
    loop_.Stop();
}

ScriptedServer& ScriptedServer::StopReading() {
    return AddOwn(kStopReading);
}
ScriptedServer& ScriptedServer::Shutdown(int how) {
    return AddOwn(kShutdown, how);
}

ScriptedServer& ScriptedServer::SetReceiveBuffer(int bytes) {
    loop_.SetReceiveBuffer(bytes);
    return *this;
}

void ScriptedServer::Start(int connections) {
    if (!loop_.Ok() || loop_.Started()) {
        return;
    }
    // Sized before the loop starts, since Serve() stores by index; a negative count gives no
    // slots.
    requests_.assign(static_cast<size_t>(std::max(connections, 0)), std::string());
    clientClosed_.assign(requests_.size(), false);
    loop_.Start(connections, kAcceptMs, [this](int index, int fd) { Serve(index, fd); });
}

std::string ScriptedServer::Request(int index) {
    std::string bytes;
    // An empty result means either that no bytes were read or that WaitServed() did not run the
    // function.
    loop_.WaitServed(index, kRequestWaitMs, [&] { bytes = requests_[static_cast<size_t>(index)]; });
    return bytes;
}

bool ScriptedServer::ClientClosedFirst(int index) {
    bool closed = false;
    loop_.WaitServed(index, kRequestWaitMs,
                     [&] { closed = clientClosed_[static_cast<size_t>(index)]; });
    return closed;
}

bool ScriptedServer::WaitFinished() {
    return loop_.WaitFinished(kRequestWaitMs);
}

void ScriptedServer::Serve(int index, int fd) {
    Connection connection(*this, fd);
    Run(connection, [&connection](const Step& step) {
        // An own step other than kStopReading is taken as a shutdown, with size holding the how
        // value; a further kind needs a branch here.
        if (step.own == kStopReading) {
            connection.StopReading();
        } else {
            connection.Shutdown(step.size);
        }
    });
    connection.Close();
    // Results are stored before the drain, so a waiting test need not wait for the client to
    // close. What arrives during the drain is not part of Request().
    loop_.Finish(index, [&] {
        requests_[static_cast<size_t>(index)] = connection.TakeRead();
        clientClosed_[static_cast<size_t>(index)] = connection.ClientClosed();
    });
    connection.Drain();
}
