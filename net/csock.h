// Socket toolkit: stateless functions over POSIX sockets whose waits are bounded in milliseconds.
//
// Conventions of every function here: a socket is a file descriptor, -1 for none, and the
// caller owns (and closes with SockClose) every socket a function returns; addresses are IPv4
// values in network byte order; ports are in host byte order; time-outs and waits are
// milliseconds. Any thread may call any function; none keeps state between calls.
//
// The family-neutral functions (IPv4 and IPv6) keep the same conventions and take endpoints
// as sockaddr_storage records (family, address and port in network byte order, as the socket
// calls take them); a family argument is AF_INET, AF_INET6, or AF_UNSPEC for both.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

struct sockaddr_in;
struct sockaddr_storage;

// One local address as SockLocalAdapterAddresses reports it: a dotted IPv4 text.
struct SockAdapterAddress {
    char address[16];
};

// One local IPv6 address as SockLocalAdapterAddresses6 reports it: its text, with room for
// the longest (46 characters with the terminator).
struct SockAdapterAddress6 {
    char address[46];
};

// ---- Address resolution and connection ----

// 1: every character is a decimal digit or '.' (also for the empty text). 0: anything else.
int SockIsDottedNumeric(const char* text);

// Dotted numeric text goes to inet_addr alone (short forms such as 127.1 allowed), anything
// else to the name service. Result: the address; INADDR_NONE for malformed dotted text;
// 0 for a name with no address.
uint32_t SockResolve(const char* host);

// Looks the name up (dotted text too, no shortcut) and stores up to capacity IPv4 addresses
// in the resolver's order (the name service's own: DNS round-robin and the first address
// stand, where getaddrinfo would sort them). Result: the count stored, or -1 when the look-up
// fails.
int SockResolveAll(const char* host, uint32_t* table, int capacity);

// Zeroes *endpoint and fills family, port and SockResolve(host); returns that address,
// unchecked.
uint32_t SockMakeAddress(const char* host, unsigned short port, sockaddr_in* endpoint);

// 1: the socket is now non-blocking. 0: failure.
int SockSetNonBlocking(int socket);

// Starts a non-blocking TCP connection. Result: a socket, with *pending 0 when already
// connected and 1 when the connection is under way; -1 for port 0 or 65535 (nothing is
// created), a host without a usable address, or any other failure. Fills *endpoint if given.
int SockStartConnect(const char* host, unsigned short port, int* pending,
                     sockaddr_in* endpoint = nullptr);

// 1: the socket became writable within waitMs and carries no pending error. 0: time-out,
// failed wait, or a failed connection (a pending error or a hang-up: refused, say).
int SockWaitWritable(int socket, int waitMs);

// Where a connection under way stands after waiting up to waitMs. 1: connected. 0: still under
// way. -1: it failed, with the reason (ECONNREFUSED, ENETUNREACH, ...) in *error if given.
int SockConnectResult(int socket, int waitMs, int* error);

// Connects within timeoutMs. With an abort flag the wait runs in 200 ms slices (at least
// one) and gives up after a slice that ends with the flag non-zero. Result: a connected,
// non-blocking socket; -1 on failure, time-out or abort (no socket is left open).
int SockConnectEx(const char* host, unsigned short port, int timeoutMs,
                  sockaddr_in* endpoint = nullptr, const std::atomic<int>* abortFlag = nullptr);

// SockConnectEx without an endpoint record: a connected, non-blocking socket, or -1.
int SockConnect(const char* host, unsigned short port, int timeoutMs,
                const std::atomic<int>* abortFlag = nullptr);

// 1: a connection could be made within timeoutMs (it is closed again at once). 0: not.
int SockCanConnect(const char* host, unsigned short port, int timeoutMs);

// How often a connect with an abort flag reads it, as SockConnectEx does.
constexpr int kSockConnectSliceMs = 200;

// The most endpoints SockConnectHost takes from a look-up; a table of this size holds them.
constexpr int kSockMostEndpoints = 32;

// Port 65535 is refused like 0: a port text of -1 comes out as 65535 and must not connect.
constexpr unsigned short kSockRefusedTopPort = 0xFFFF;

// Reads a host text of either family into up to capacity endpoint records with the port, in
// the resolver's order:
// - "[...]": an IPv6 literal; a zone follows "%25" (the URI form, "[fe80::1%25eth0]") or "%";
// - any other text with a colon: a bare IPv6 literal, a zone after "%" ("fe80::1%eth0");
//   a zone is an interface name or number;
// - dotted numeric text (SockIsDottedNumeric): inet_addr alone, as SockResolve reads it
//   (short forms such as 127.1 allowed);
// - anything else: a name, looked up for both families. Each family keeps the name
//   service's order; nothing orders one family against the other, so they alternate, IPv6
//   first, as RFC 8305 interleaves them.
// The look-up cannot be interrupted or bounded: run it where nothing needs to wait for it.
// Result: the count stored (at most capacity); -1 when the text gives no usable address: a
// malformed literal, a zone that names no interface, dotted text that reads as INADDR_NONE
// (malformed) or 0 (SockStartConnect refuses both), or a failed look-up.
int SockResolveEndpoints(const char* host, unsigned short port, sockaddr_storage* table,
                         int capacity);

// Looks a name up for both families at once (getaddrinfo, AF_UNSPEC) and writes up to capacity
// endpoint records with the port, in the system's own order (RFC 6724, /etc/gai.conf), as
// curl takes them. A name the hosts file knows is answered from it at once, whatever the name
// servers do, where asking for one family at a time sends the other family's question on to
// them. Result: the count; -1 when there is no address, with *lookupError (if given) set to
// getaddrinfo's code: EAI_NONAME for no such name, EAI_AGAIN when the name service did not
// answer in time.
int SockResolveName(const char* host, unsigned short port, sockaddr_storage* table, int capacity,
                    int* lookupError = nullptr);

// Starts a non-blocking TCP connection to one endpoint of either family, refused as
// SockConnectEndpoints refuses it. Result: a socket, with *pending 0 when already connected and
// 1 when the connection is under way (SockConnectResult follows it); -1 on failure.
int SockStartConnectEndpoint(const sockaddr_storage* endpoint, int* pending);

// 1: SockResolveEndpoints would ask the name service for this text (a name). 0: it reads the
// text alone (a bracketed or bare IPv6 literal, dotted text, null), without waiting for
// anything. Pure.
int SockHostNeedsLookUp(const char* host);

// Connects to one of count endpoints within timeoutMs, the happy-eyeballs way (RFC 8305,
// without its DNS racing): attempts start in the table's order, each 250 ms after the one
// before while that one has not connected, or at once when it failed (refused, say); the
// first to connect wins and the others are closed. Endpoints that would not connect through
// SockStartConnect (port 0 or 65535, IPv4 address 0 or INADDR_NONE) and other families count
// as failed attempts. With an abort flag the wait runs in slices of sliceMs (at least one),
// SockConnectEx's 200 ms unless a caller that stops quicker asks for less, and gives up after
// a slice that ends with the flag non-zero. Result: a connected, non-blocking
// socket, with *connected (if given) set to the endpoint it reached; -1 on failure, time-out
// or abort (no socket is left open, *connected untouched), errno then saying why: the error of
// the attempt that failed last when every one failed (ECONNREFUSED when it was refused),
// ETIMEDOUT, ECANCELED for the abort, EINVAL for an empty table or a slice under 1 ms.
int SockConnectEndpoints(const sockaddr_storage* table, int count, int timeoutMs,
                         sockaddr_storage* connected = nullptr,
                         const std::atomic<int>* abortFlag = nullptr,
                         int sliceMs = kSockConnectSliceMs);

// SockResolveEndpoints (at most kSockMostEndpoints), then SockConnectEndpoints; port 0 and
// 65535 are refused before the look-up, as in SockStartConnect. The time-out bounds the
// connection, not the look-up before it (as in SockConnectEx); a caller that must not wait
// for the look-up calls the two itself. Result as SockConnectEndpoints.
int SockConnectHost(const char* host, unsigned short port, int timeoutMs,
                    sockaddr_storage* connected = nullptr,
                    const std::atomic<int>* abortFlag = nullptr);

// For an HTTP Host: header, which takes an IPv6 literal only in brackets. 1: the text as
// typed is a bare IPv6 literal, with or without a zone after "%"; *bracketed (if given) is
// then the literal as typed in brackets, zone left out ("fe80::1%eth0" gives "[fe80::1]",
// "::1" gives "[::1]"). 0: anything else (a bracketed literal, dotted text, a name), and
// *bracketed is untouched. Pure: no look-up, no interface list.
int SockBracketBareIpv6(const char* text, std::string* bracketed);

// Splits the text of an IPv6 literal at its zone marker, the first "%". Inside brackets (text
// given without them, bracketed true) the zone follows "%25", the URI form (RFC 6874), or a
// plain "%"; in a bare literal it follows "%" alone, so "fe80::1%25eth0" has the zone
// "25eth0". 1: there is a marker; *address is the text before it and *zone what follows, maybe
// empty. 0: no marker; *address is the whole text and *zone empty. Pure: neither part is
// checked.
int SockSplitZone(std::string_view text, bool bracketed, std::string* address, std::string* zone);

// Closes the socket; -1 (no socket) is ignored.
void SockClose(int socket);

// ---- Timed transfer ----

// Wall-clock time in milliseconds since the Unix epoch, 1970-01-01 00:00 UTC; it may step
// backwards.
uint64_t SockNowMs();

// One send (never raising SIGPIPE). Result: the count sent, or -1 with errno.
int SockSend(int socket, const char* data, int length, int flags);

// Sends all bytes within timeoutMs (a negative time-out never expires); a full send buffer
// waits up to 100 ms a round for room. Result: length when all went out; a smaller count
// when the time-out passed first; -1 on a send error (bytes sent before it are not reported).
int SockSendAll(int socket, const char* data, int length, int flags, int timeoutMs);

// Waits until the peer has acknowledged every byte sent on a TCP stream: SockSendAll returns
// once the bytes are in the kernel's send buffer, which on loopback holds megabytes. Result: 1
// when nothing is left to deliver, or when the peer has sent something, closed or reset, so
// that waiting longer would not help; 0 when timeoutMs passed first; -1 on error (a listening
// socket, a negative time-out).
int SockWaitSent(int socket, int timeoutMs);

// One sendto to the 16-byte endpoint record. Result: the count sent, or -1 with errno.
int SockSendTo(int socket, const char* data, int length, int flags, const sockaddr_in* destination);

// Waits up to waitMs for data, then makes one recv. Result: > 0 bytes received; 0 when
// nothing arrived within the wait or the peer closed the stream; -1 on error (a negative
// wait is refused with EINVAL).
int SockRecv(int socket, char* buffer, int size, int flags, int waitMs);

// SockRecv that tells the end of the stream apart from silence: *closed (if given) is 1 when
// the peer closed it in order (the result is then 0), else 0.
int SockRecvEx(int socket, char* buffer, int size, int flags, int waitMs, int* closed);

// Receives until length bytes arrived, the peer closed the stream, or timeoutMs passed
// (above one hour or negative: one hour); each wait may last the whole time-out. Result: the
// count received; -1 on error (bytes received before it are not reported).
int SockRecvAll(int socket, char* buffer, int length, int flags, int timeoutMs);

// SockSendTo to an endpoint of either family. Result: the count sent, or -1 with errno.
int SockSendToEndpoint(int socket, const char* data, int length, int flags,
                       const sockaddr_storage* destination);

// SockRecv for a datagram socket; the sender's address is dropped. Same results.
int SockRecvFrom(int socket, char* buffer, int size, int flags, int waitMs);

// ---- Server, datagram and multicast endpoints ----

// A TCP socket listening on every local address (SO_REUSEADDR, backlog 20); blocking unless
// blocking is 0. Result: the socket, or -1.
int SockListen(unsigned short port, int blocking);

// SockListen for a family: AF_INET6 alone (IPV6_V6ONLY on), or AF_UNSPEC for both (an IPv6
// socket with IPV6_V6ONLY off, which IPv4 clients reach too). Result: the socket, or -1
// (also for any other family, or where IPv6 is unavailable).
int SockListenFamily(int family, unsigned short port, int blocking);

// A UDP socket (SO_REUSEADDR) bound to every local address of the family (AF_UNSPEC: both,
// IPV6_V6ONLY off) and the port. Result: the socket, or -1; a failed bind writes the
// "bind error" trace with ip "0.0.0.0" (IPv4) or "::".
int SockOpenUdpFamily(int family, unsigned short port);

// A UDP socket (SO_REUSEADDR) bound to localAddress (dotted text; every address when null)
// and the port. Result: the socket, or -1; a failed bind writes the "bind error" trace.
int SockOpenUdp(unsigned short port, const char* localAddress = nullptr);

// A UDP socket set up for the multicast group (SockSetMulticast), bound to every address
// and the port, with *destination filled with the group's endpoint. Result: the socket, or
// -1 after the "SetMulticast error" or "bind error" trace.
int SockOpenMulticast(unsigned short port, const char* group, sockaddr_in* destination, int join,
                      int ttl, int loop);

// enable 1: joins the group if join is set (a failure only traces), then sets time-to-live
// and loop-back. enable 0: leaves the group if join is set. Result: 1 on success; 0 for
// socket -1 or a failed time-to-live or loop-back (the membership is then dropped).
int SockSetMulticast(int enable, int socket, const char* group, int join, int ttl, int loop);

// Joins (enable 1) or leaves (enable 0) the group on any interface. Result: 0 on success;
// -1 when setsockopt fails or, without any call, when the text is not in 224.0.0.0/4.
int SockMulticastMembership(int enable, int socket, const char* group);

// Writes (set 1) or reads (set 0) IP_MULTICAST_TTL through *value. Result: 0, or -1.
int SockMulticastTtl(int set, int socket, int* value);

// Writes (set 1) or reads (set 0) IP_MULTICAST_LOOP through *value. Result: 0, or -1.
int SockMulticastLoop(int set, int socket, int* value);

// 1: SO_SNDBUF set (the kernel doubles what it is given). 0: failure.
int SockSetSendBufferSize(int socket, int size);

// SO_SNDBUF in bytes, or -1.
int SockGetSendBufferSize(int socket);

// 1: SO_RCVBUF set (the kernel doubles what it is given). 0: failure.
int SockSetRecvBufferSize(int socket, int size);

// SO_RCVBUF in bytes, or -1.
int SockGetRecvBufferSize(int socket);

// The distinct IPv4 addresses of the Ethernet-type interfaces that are up and running, in
// the kernel's order, at most capacity of them; loop-back, tunnels and interfaces that are
// down give none. Result: the count filled, or -1 when the interface list is unavailable.
int SockLocalAdapterAddresses(SockAdapterAddress* records, int capacity);

// SockLocalAdapterAddresses for IPv6: the distinct global and unique-local addresses of the
// same interfaces, as inet_ntop writes them; link-local, loop-back and other narrower scopes
// give none. Result: the count filled, or -1 when the interface list is unavailable.
int SockLocalAdapterAddresses6(SockAdapterAddress6* records, int capacity);

// The socket's local endpoint: dotted text into text (16 bytes at least) and the port into
// *port, each only if given. Result: 1, or 0 when getsockname fails.
int SockLocalName(int socket, char* text, unsigned short* port);

// The endpoint's address as dotted text and its port, each only if asked for. Always 1.
int SockAddressToText(const sockaddr_in* endpoint, std::string* text, unsigned short* port);

// The socket's local endpoint of either family into *endpoint, if given. Result: 1, or 0 when
// getsockname fails.
int SockLocalEndpoint(int socket, sockaddr_storage* endpoint);

// The endpoint's address as text and its port, each only if asked for: dotted IPv4 text, or
// the IPv6 text inet_ntop writes followed, for a scoped address, by "%" and the interface's
// name (its number when it has none), "fe80::1%eth0". With bracketed non-zero an IPv6 text is
// put in brackets, "[::1]", as a URI or a status line writes it before ":port" (a caller with
// the plain text brackets it the same way). Result: 1; 0 for another family (nothing
// written).
int SockEndpointToText(const sockaddr_storage* endpoint, std::string* text, unsigned short* port,
                       int bracketed = 0);
