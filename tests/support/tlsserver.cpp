/*
 * Carries an accepted connection from raw TCP through an optional handshake to an orderly close,
 * while noting what the client did. The loop hands a descriptor to Serve, which wraps it in a
 * Session, runs the script on it, publishes the record under the loop's lock and then drains the
 * socket. Sockets are non-blocking, so OpenSSL calls go through Drive, which waits for the
 * direction OpenSSL asks for until a deadline. The handshake callbacks reach the session's record
 * through the SSL object's app data. Contexts are configured before Start and must outlive the
 * serving, which is why the destructor stops the loop first.
 */
#include "tlsserver.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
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

// The budget of a whole Send call, however many writes and waits it takes.
constexpr int kSendMs = 10000;
// ALPN wire format: a length byte, here 8, then that many bytes of name.
constexpr unsigned char kHttp11[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

// Takes the oldest queued error, which is nearest the cause, and drops the rest so that they can't
// be mistaken for the result of a later call. The text is empty when nothing was queued.
std::string OpenSslError() {
    char text[256] = "";
    unsigned long error = ERR_get_error();
    if (error != 0) {
        ERR_error_string_n(error, text, sizeof text);
    }
    ERR_clear_error();
    return text;
}

// The bytes of a ClientHello extension, empty when absent.
std::string Extension(SSL* ssl, unsigned type, bool* present) {
    // OpenSSL lends this pointer for the duration of the ClientHello callback, so the bytes are
    // copied out.
    const unsigned char* data = nullptr;
    size_t length = 0;
    *present = SSL_client_hello_get0_ext(ssl, type, &data, &length) == 1;
    // An extension can be present and empty, which is why presence is reported apart from the
    // bytes.
    return *present ? std::string(reinterpret_cast<const char*>(data), length) : std::string();
}

// The host name of a server_name extension: list length (2), type (1), name length (2), name.
std::string HostName(const std::string& extension) {
    constexpr size_t kNameAt = 5;
    // Name type 0 is a host name. The size test also keeps the reads of bytes 2 to 4 inside the
    // string.
    if (extension.size() < kNameAt || extension[2] != 0) {
        return {};
    }
    // Big-endian: bytes 1 and 4 give 1 * 256 + 4 = 260. The casts keep bytes above 127 from
    // turning negative.
    size_t length = static_cast<size_t>(static_cast<unsigned char>(extension[3])) << 8 |
                    static_cast<unsigned char>(extension[4]);
    // substr cuts a length that runs past the end, and a start equal to the size gives an empty
    // name.
    return extension.substr(kNameAt, length);
}

// The protocols of an ALPN extension (list length (2), then length-prefixed names), joined.
std::string Protocols(const std::string& extension) {
    std::string joined;
    // For "h2" and "http/1.1" the extension has 14 bytes: at is 2 (length 2), then 5 (length 8),
    // then 14, which ends the loop.
    for (size_t at = 2; at < extension.size();) {
        size_t length = static_cast<unsigned char>(extension[at]);
        if (!joined.empty()) {
            joined += ",";
        }
        // at + 1 is at most the size here, so substr can't throw. A length that is too large
        // yields the bytes there are, and at then passes the end.
        joined += extension.substr(at + 1, length);
        at += 1 + length;
    }
    return joined;
}

} // namespace

// One accepted connection while its script runs: raw TCP until Handshake(), TLS after it.
class TlsServer::Session {
public:
    // Takes over fd, which the destructor closes, but borrows the context from the server.
    Session(TlsServer& server, SSL_CTX* context, int fd)
        : server_(server), context_(context), fd_(fd) {}
    // SSL_free accepts null and leaves a descriptor given by SSL_set_fd open, so the close is done
    // here, unless Reset already did it.
    ~Session() {
        SSL_free(ssl_);
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would free the same SSL object and close the same descriptor twice.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The end of the client's stream doesn't count here: a client that has finished sending can
    // still be answered.
    bool Open() const { return fd_ >= 0 && !broken_ && !closing_; }
    Seen& Record() { return seen_; }
    const std::string& Received() const { return seen_.request; }

    void Handshake() {
        ssl_ = SSL_new(context_);
        if (ssl_ == nullptr || SSL_set_fd(ssl_, fd_) != 1) {
            seen_.error = OpenSslError();
            broken_ = true;
            return;
        }
        // Must come before SSL_accept, during which OnClientHello fetches the record from here.
        SSL_set_app_data(ssl_, &seen_);
        // One deadline covers all round trips, so a client that trickles bytes can't stretch the
        // handshake.
        Clock::time_point deadline = After(kHandshakeMs);
        if (!Drive(deadline, [&] { return SSL_accept(ssl_); })) {
            // Drive leaves no text when the time runs out or the server stops, so a general one is
            // filled in.
            seen_.error = seen_.error.empty() ? "handshake failed" : seen_.error;
            broken_ = true;
            return;
        }
        seen_.handshaken = true;
        seen_.version = SSL_get_version(ssl_);
    }

    // Sends everything or marks the session broken, unless it was closed already. Before the
    // handshake the bytes go out as they are, after it through OpenSSL.
    void Send(const std::string& bytes) {
        Clock::time_point deadline = After(kSendMs);
        size_t sent = 0;
        while (Open() && sent < bytes.size()) {
            const char* data = bytes.data() + sent;
            size_t left = bytes.size() - sent;
            if (ssl_ != nullptr) {
                size_t written = 0;
                // A write that asked to wait must be repeated with the same buffer and length. The
                // lambda keeps both fixed while Drive retries.
                if (!Drive(deadline, [&] { return SSL_write_ex(ssl_, data, left, &written); })) {
                    // Makes Open() false, which ends the loop even though written is still 0.
                    broken_ = true;
                }
                sent += written;
                continue;
            }
            // MSG_NOSIGNAL turns a vanished client into EPIPE instead of a signal.
            ssize_t n = ::send(fd_, data, left, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                // The socket's buffer is full or a signal interrupted the call. Anything but a
                // ready socket, a time-out or a stop included, gives up.
                if (server_.Wait(fd_, POLLOUT, MsLeft(deadline)) != 1) {
                    broken_ = true;
                }
            } else {
                NoteError();
            }
        }
    }

    // There is no descriptor to watch, so this is a plain pause, but one made through the server
    // so that its destructor can cut it short.
    void Pause(int ms) { server_.Wait(-1, 0, ms); }

    // close_notify when TLS is up (one try: nothing waits for the client's), then the FIN.
    void Close(bool notify = true) {
        // Lets Serve close after the script without checking whether a step has closed or reset
        // the connection before.
        if (fd_ < 0 || closing_) {
            return;
        }
        // OpenSSL forbids SSL_shutdown after a fatal error, and before the handshake is complete
        // there is no session to end.
        if (notify && ssl_ != nullptr && seen_.handshaken && !broken_) {
            SSL_shutdown(ssl_);
        }
        // A shutdown that could not finish may leave an error in the queue of this thread.
        ERR_clear_error();
        ::shutdown(fd_, SHUT_WR);
        // Only the sending side is shut, so Drain can still read. From here on a client that
        // closes is no longer recorded as the first to do so.
        closing_ = true;
    }

    // Reads and drops what the client still sends until it closes (bounded), so unread bytes
    // never turn the close into a reset.
    void Drain() {
        // Reads the raw socket even under TLS: the bytes are thrown away, so nothing needs
        // decrypting.
        Clock::time_point deadline = After(kCloseDrainMs);
        std::string dropped;
        while (fd_ >= 0 && !broken_ &&
               server_.loop_.Receive(fd_, LoopbackServer::kReadBytes, deadline, &dropped) ==
                   LoopbackServer::Arrival::kBytes) {
            dropped.clear();
        }
    }

    // Ends the connection with a RST where Close would send a FIN.
    void Reset() {
        if (fd_ < 0) {
            return;
        }
        // Lingering switched on with a time of 0 makes close() discard unsent data and reset the
        // connection.
        linger hard{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(fd_);
        // Close, Drain, ReadOnce and the destructor test for this and leave the descriptor number
        // alone, which the system may have given out again.
        fd_ = -1;
    }

    // Appends what arrives before the deadline; false on time-out, end of stream, error or stop.
    bool ReadOnce(Clock::time_point deadline, size_t piece) {
        if (fd_ < 0 || broken_ || eof_) {
            return false;
        }
        if (ssl_ != nullptr) {
            char buffer[LoopbackServer::kReadBytes];
            // Reads at most piece bytes, and never more than the buffer holds.
            size_t size = std::min(piece, sizeof buffer);
            size_t count = 0;
            if (!Drive(deadline, [&] { return SSL_read_ex(ssl_, buffer, size, &count); })) {
                // A failed TLS read ends reading for good, a time-out included. A raw read that
                // times out leaves eof_ clear and may be tried again.
                eof_ = true;
                return false;
            }
            seen_.request.append(buffer, count);
            return true;
        }
        const LoopbackServer::Arrival got =
            server_.loop_.Receive(fd_, piece, deadline, &seen_.request);
        if (got == LoopbackServer::Arrival::kEnd) {
            eof_ = true;
            // Once true it stays true. An end of stream after our own FIN is just the client's
            // answer to it.
            seen_.clientClosedFirst = seen_.clientClosedFirst || !closing_;
        } else if (got == LoopbackServer::Arrival::kError) {
            NoteError();
        }
        return got == LoopbackServer::Arrival::kBytes;
    }

private:
    // Runs a non-blocking OpenSSL call until it succeeds, waiting as it asks; false when it
    // fails, the deadline passes or the server stops.
    template <typename Call> bool Drive(Clock::time_point deadline, Call call) {
        for (;;) {
            // SSL_get_error also looks at this thread's error queue, so an old entry would distort
            // the verdict on this call.
            ERR_clear_error();
            int result = call();
            if (result > 0) {
                return true;
            }
            int error = SSL_get_error(ssl_, result);
            // The direction follows OpenSSL's request, not the kind of call: a read may need to
            // write first and a write may need to read.
            short events = error == SSL_ERROR_WANT_READ    ? POLLIN
                           : error == SSL_ERROR_WANT_WRITE ? POLLOUT
                                                           : 0;
            if (events == 0) {
                if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && errno == 0)) {
                    seen_.clientClosedFirst = !closing_;
                } else if (error == SSL_ERROR_SYSCALL) {
                    NoteError();
                }
                std::string why = OpenSslError();
                seen_.error = why.empty() ? std::strerror(errno) : why;
                return false;
            }
            // Leaves seen_.error as it is, so the caller can tell a time-out or stop from a
            // failure that OpenSSL explained.
            if (server_.Wait(fd_, events, MsLeft(deadline)) != 1) {
                return false;
            }
        }
    }

    // Judges by errno, so it must follow the failed call before anything else can change it. A
    // reset or a broken pipe before our own close means that the client left first.
    void NoteError() {
        broken_ = true;
        seen_.clientClosedFirst =
            seen_.clientClosedFirst || (!closing_ && (errno == ECONNRESET || errno == EPIPE));
    }

    TlsServer& server_;
    SSL_CTX* context_;
    // Null until Handshake(). Send and ReadOnce choose between raw TCP and TLS by it.
    SSL* ssl_ = nullptr;
    int fd_;
    Seen seen_;
    bool eof_ = false;
    bool broken_ = false;
    bool closing_ = false;
};

namespace {

// Records SNI and ALPN as the ClientHello carries them, before anything can fail.
int OnClientHello(SSL* ssl, int*, void*) {
    // The record belongs to the Session, which outlives its SSL object.
    if (auto* seen = static_cast<TlsServer::Seen*>(SSL_get_app_data(ssl))) {
        seen->helloSeen = true;
        seen->serverName = HostName(Extension(ssl, TLSEXT_TYPE_server_name, &seen->sniSent));
        bool offered = false;
        seen->alpn =
            Protocols(Extension(ssl, TLSEXT_TYPE_application_layer_protocol_negotiation, &offered));
    }
    // Recording never refuses a client, so an absent or malformed extension doesn't end the
    // handshake here.
    return SSL_CLIENT_HELLO_SUCCESS;
}

int SelectAlpn(SSL*, const unsigned char** out, unsigned char* outLength,
               const unsigned char* offered, unsigned int offeredLength, void*) {
    unsigned char* chosen = nullptr;
    if (SSL_select_next_proto(&chosen, outLength, kHttp11, sizeof kHttp11, offered,
                              offeredLength) != OPENSSL_NPN_NEGOTIATED) {
        // Without a common protocol the handshake goes on with no ALPN answer. A client offering
        // h2 and http/1.1 gets http/1.1, one offering h2 alone gets none.
        return SSL_TLSEXT_ERR_NOACK;
    }
    *out = chosen;
    return SSL_TLSEXT_ERR_OK;
}

} // namespace

// A server context offering the certificate file and key; null with *why set when either
// does not load.
SSL_CTX* TlsServer::NewContext(const std::string& certificateFile, const std::string& keyFile) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr ||
        SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        // A non-empty why_ makes Ok() false, and Start then does nothing.
        why_ = "server certificate: " + OpenSslError();
        // Accepts null, so this also serves when the context itself could not be made.
        SSL_CTX_free(context);
        return nullptr;
    }
    // Set on each context made here, so connections served from the later certificate are recorded
    // alike.
    SSL_CTX_set_client_hello_cb(context, OnClientHello, nullptr);
    SSL_CTX_set_alpn_select_cb(context, SelectAlpn, nullptr);
    return context;
}

TlsServer::TlsServer(const std::string& certificateFile, const std::string& keyFile, bool ipv6)
    : loop_(ipv6) {
    context_ = NewContext(certificateFile, keyFile);
}

TlsServer::~TlsServer() {
    // Must come first: Serve uses both contexts and writes to seen_, which is destroyed before
    // loop_.
    loop_.Stop();
    SSL_CTX_free(context_);
    SSL_CTX_free(laterContext_);
}

TlsServer& TlsServer::OfferFrom(int index, const std::string& certificateFile,
                                const std::string& keyFile) {
    // A repeated call replaces the earlier choice. Freeing null on the first call is harmless.
    SSL_CTX_free(laterContext_);
    laterContext_ = NewContext(certificateFile, keyFile);
    // With index 1, connection 0 is offered the first certificate and connections 1, 2 and so on
    // this one.
    laterFrom_ = index;
    return *this;
}

TlsServer& TlsServer::OnlyTls10() {
    // The context is null when the certificate did not load. The chain of calls goes on, and Ok()
    // tells of the failure.
    if (context_ != nullptr) {
        SSL_CTX_set_security_level(context_, 0);
        // The cipher list carries the lowered level as well, as otherwise the old version would be
        // left without usable ciphers or signatures.
        SSL_CTX_set_cipher_list(context_, "DEFAULT:@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(context_, TLS1_VERSION);
        SSL_CTX_set_max_proto_version(context_, TLS1_VERSION);
    }
    return *this;
}

TlsServer& TlsServer::OnlyTls12() {
    if (context_ != nullptr) {
        // Equal lower and upper bounds leave a single version to agree on.
        SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(context_, TLS1_2_VERSION);
    }
    return *this;
}

TlsServer& TlsServer::SetReceiveBuffer(int bytes) {
    loop_.SetReceiveBuffer(bytes);
    return *this;
}

TlsServer& TlsServer::Handshake() {
    // Only queues the step. Serve's handler carries it out when the script reaches it on a
    // connection.
    return AddOwn(kHandshake);
}
TlsServer& TlsServer::CloseWithoutNotify() {
    return AddOwn(kCloseWithoutNotify);
}

void TlsServer::Start(int connections) {
    if (!Ok() || loop_.Started()) {
        return;
    }
    // Sized before the loop starts, because Serve stores by index and doesn't grow the vector. A
    // negative count becomes 0.
    seen_.assign(static_cast<size_t>(std::max(connections, 0)), Seen());
    loop_.Start(connections, kAcceptMs, [this](int index, int fd) { Serve(index, fd); });
}

TlsServer::Seen TlsServer::Connection(int index) {
    Seen seen;
    // The copy is made by the loop under its lock, so it can't meet a record that is half written.
    loop_.WaitServed(index, kRequestWaitMs, [&] { seen = seen_[static_cast<size_t>(index)]; });
    return seen;
}

bool TlsServer::WaitFinished() {
    return loop_.WaitFinished(kRequestWaitMs);
}

void TlsServer::Serve(int index, int fd) {
    // OpenSSL writes with write(2): a client gone away must give EPIPE, not end the test. A
    // blocked SIGPIPE stays with this thread and goes with it.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Chosen per connection, by its index. Without a later context, each connection uses the first
    // one.
    Session session(*this,
                    laterContext_ != nullptr && index >= laterFrom_ ? laterContext_ : context_, fd);
    // Run deals with the steps shared with other scripted servers and hands back those that only
    // this one knows.
    Run(session, [&session](const Step& step) {
        if (step.own == kHandshake) {
            session.Handshake();
        } else {
            session.Close(false);
        }
    });
    // Closes for a script that didn't. After a Close, CloseWithoutNotify or Reset step it does
    // nothing.
    session.Close();
    // Published before the drain, so a test waiting for the record isn't held up while the client
    // is slow to close.
    loop_.Finish(index, [&] { seen_[static_cast<size_t>(index)] = session.Record(); });
    session.Drain();
}
