#include "stalledlistener.h"

#include "loopbacklistener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Long enough for a loopback handshake, short enough to keep the set-up quick; the first
// connection, which an empty queue always takes, may wait longer on a loaded machine.
constexpr int kProbeMs = 200;
constexpr int kFirstProbeMs = 3000;
constexpr int kMostFillers = 16;

// 1 when a non-blocking connect to the address completed within waitMs, 0 when it is still
// pending, -1 on failure; the socket is left in *fd either way.
int Probe(const sockaddr_in& address, int waitMs, int* fd) {
    *fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (*fd < 0) {
        return -1;
    }
    if (::connect(*fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return 1;
    }
    if (errno != EINPROGRESS) {
        return -1;
    }
    pollfd watch{*fd, POLLOUT, 0};
    int ready = ::poll(&watch, 1, waitMs);
    if (ready == 0) {
        return 0;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (ready < 0 || ::getsockopt(*fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error) {
        return -1;
    }
    return 1;
}

} // namespace

StalledListener::StalledListener() {
    listener_ = ListenOnLoopback(0, 0, 0, &port_);
    if (listener_ < 0) {
        why_ = std::string("listen on 127.0.0.1: ") + std::strerror(errno);
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kMostFillers; ++i) {
        int fd = -1;
        int result = Probe(address, fillers_.empty() ? kFirstProbeMs : kProbeMs, &fd);
        if (result == 0) {
            // The queue is full; the pending probe is not needed any more.
            ::close(fd);
            ok_ = true;
            return;
        }
        if (result < 0) {
            why_ = std::string("filler connection failed: ") + std::strerror(errno);
            if (fd >= 0) {
                ::close(fd);
            }
            return;
        }
        fillers_.push_back(fd);
    }
    why_ = "the accept queue never filled";
}

StalledListener::~StalledListener() {
    for (int fd : fillers_) {
        ::close(fd);
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}
