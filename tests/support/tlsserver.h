// A loopback TLS server (OpenSSL) that runs one fixed script on each connection it accepts,
// as ScriptedServer does for plain TCP, and records what the client sent.
#pragma once

#include "loopbackserver.h"
#include "serverscript.h"

#include <string>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

// Listens on 127.0.0.1, port 0, from the constructor on and offers the given certificate file
// (the server's certificate, then its chain) and key. Steps before Handshake() work on the raw
// TCP connection (a server that never speaks TLS, a plain HTTP server, a reset in the middle
// of the handshake), steps after it on TLS. Build the script before Start(), from one thread;
// every wait is bounded and the destructor cuts any step short.
class TlsServer : public ServerScript<TlsServer> {
public:
    // What one connection showed, once its script has ended.
    struct Seen {
        std::string request; // every byte the steps read: decrypted after the handshake
        bool handshaken = false;
        bool helloSeen = false; // a ClientHello arrived (the fields below are from it)
        bool sniSent = false;
        std::string serverName; // the SNI host name as received
        std::string alpn;       // the ALPN protocols offered, comma-separated, as received
        std::string version;    // the version agreed, "TLSv1.3"
        std::string error;      // why the handshake failed, OpenSSL's text
        bool clientClosedFirst = false;
    };

    // With ipv6 the server listens on ::1 instead (Ok() is false where ::1 is missing).
    TlsServer(const std::string& certificateFile, const std::string& keyFile, bool ipv6 = false);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    bool Ok() const { return loop_.Ok() && why_.empty(); }
    const std::string& Why() const { return why_.empty() ? loop_.Why() : why_; }
    unsigned short Port() const { return loop_.Port(); }

    // TLS 1.0 alone, the security level lowered so that OpenSSL still offers it.
    TlsServer& OnlyTls10();
    // TLS 1.2 alone.
    TlsServer& OnlyTls12();
    // SO_RCVBUF on the listener now, so accepted connections inherit a small window.
    TlsServer& SetReceiveBuffer(int bytes);
    // Connections from the index-th on (0 is the first) offer this certificate file and key
    // instead: a server whose certificate changes between two connections.
    TlsServer& OfferFrom(int index, const std::string& certificateFile, const std::string& keyFile);

    // The TLS handshake, within kHandshakeMs; a failed one ends the script (Seen::error).
    TlsServer& Handshake();
    // After the handshake, Send() encrypts and Close() sends close_notify before the FIN.
    // The FIN alone, no close_notify: a truncated stream.
    TlsServer& CloseWithoutNotify();

    // Serves that many connections one after the other; each accept waits at most kAcceptMs.
    void Start(int connections = 1);
    // Waits (at most kRequestWaitMs) for that connection's script to end; empty if the
    // connection never came.
    Seen Connection(int index = 0);
    std::string Request(int index = 0) { return Connection(index).request; }
    // Waits (at most kRequestWaitMs) until every connection of Start() has been served.
    bool WaitFinished();
    int Accepted() const { return loop_.Accepted(); }

    static constexpr int kHandshakeMs = 10000;
    static constexpr int kReadRequestMs = 10000;
    static constexpr int kAcceptMs = 20000;
    static constexpr int kRequestWaitMs = 30000;
    static constexpr int kCloseDrainMs = 3000;

private:
    // The steps only this server has.
    enum Own { kHandshake, kCloseWithoutNotify };
    class Session;

    void Serve(int index, int fd);
    int Wait(int fd, short events, int ms) const { return loop_.Wait(fd, events, ms); }

    LoopbackServer loop_;
    std::string why_;
    SSL_CTX* NewContext(const std::string& certificateFile, const std::string& keyFile);

    SSL_CTX* context_ = nullptr;
    SSL_CTX* laterContext_ = nullptr;
    int laterFrom_ = 0;
    // Written and read under loop_'s lock (Finish, WaitServed).
    std::vector<Seen> seen_;
};
