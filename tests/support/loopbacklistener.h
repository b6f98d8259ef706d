// The one way the fixtures listen: a TCP listener on 127.0.0.1, never another address.
#pragma once

// A listener on 127.0.0.1 and the given port, or a free one for port 0. flags go to socket()
// beside SOCK_CLOEXEC (SOCK_NONBLOCK, say). The descriptor, with the port it got in *boundPort
// when that is not null; or -1 with errno kept.
int ListenOnLoopback(unsigned short port = 0, int backlog = 8, int flags = 0,
                     unsigned short* boundPort = nullptr);

// A port of 127.0.0.1 that refuses connections for as long as this lives: a socket bound to it
// that never listens. Held, not released, so no test running beside can take the port.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // 0 if none could be had.
    unsigned short Port() const { return port_; }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};
