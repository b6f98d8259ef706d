/*
 * Two probes for the socket tests: one reads a descriptor's status flags, the other binds a
 * throwaway UDP socket to ::1 and closes it again whatever the outcome.
 */
#include "nettest.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool IsNonBlocking(int socket) {
    return (::fcntl(socket, F_GETFL) & O_NONBLOCK) != 0;
}

bool HasIpv6Loopback() {
    int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return bound;
}
