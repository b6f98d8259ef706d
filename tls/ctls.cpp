#include "ctls.h"
#include "ctlsdetail.h"

#include "csock.h"
#include "csockdetail.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

struct TlsSession {
    int socket = -1;
    SSL* ssl = nullptr;
    bool acceptUnverified = false;
    bool handshaken = false;
    // After a fatal error OpenSSL must not be asked to send close_notify.
    bool broken = false;
    int failure = kTlsFailNone;
    std::string detail;
    int streamEnd = kTlsStreamOpen;
    // Every verification error, each once, and whether the handshake was ended for them.
    std::vector<int> verifyErrors;
    bool rejected = false;
    std::string leafFingerprint;
    // What the socket itself showed, kept by our BIO: OpenSSL's own error after a close
    // depends on the state it was in.
    bool eof = false;
    int ioErrno = 0;
    unsigned char head[2] = {0, 0};
    int headLength = 0;
};

namespace {

using csockdetail::kSendRoundMs;
using csockdetail::MonotonicMs;
using csockdetail::TimedOut;
using csockdetail::WaitFor;

// The abort flag is read as often as SockConnectEx reads it.
constexpr int kAbortSliceMs = csockdetail::kConnectSliceMs;
constexpr size_t kReadAheadBytes = 65536;
constexpr unsigned char kAlpn[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
// TLS record content types: change_cipher_spec (20) to heartbeat (24).
constexpr unsigned char kFirstRecordType = 20;
constexpr unsigned char kLastRecordType = 24;
constexpr unsigned char kRecordMajorVersion = 3;

// ---- A socket BIO that never raises SIGPIPE and notes what the socket showed ----

int BioWrite(BIO* bio, const char* data, int length) {
    auto* session = static_cast<TlsSession*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    ssize_t sent;
    do {
        sent = ::send(session->socket, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            BIO_set_retry_write(bio);
        } else {
            session->ioErrno = errno;
        }
        return -1;
    }
    return static_cast<int>(sent);
}

int BioRead(BIO* bio, char* buffer, int size) {
    auto* session = static_cast<TlsSession*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    ssize_t received;
    do {
        received = ::recv(session->socket, buffer, static_cast<size_t>(size), 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            BIO_set_retry_read(bio);
        } else {
            session->ioErrno = errno;
        }
        return -1;
    }
    if (received == 0) {
        session->eof = true;
    }
    for (ssize_t at = 0; at < received && session->headLength < 2; ++at) {
        session->head[session->headLength++] = static_cast<unsigned char>(buffer[at]);
    }
    return static_cast<int>(received);
}

long BioControl(BIO* bio, int command, long, void*) {
    switch (command) {
    case BIO_CTRL_FLUSH:
        return 1;
    case BIO_CTRL_EOF:
        return static_cast<TlsSession*>(BIO_get_data(bio))->eof ? 1 : 0;
    default:
        return 0;
    }
}

int BioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketBioMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* made =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "quorvin socket");
        if (made != nullptr) {
            BIO_meth_set_write(made, BioWrite);
            BIO_meth_set_read(made, BioRead);
            BIO_meth_set_ctrl(made, BioControl);
            BIO_meth_set_create(made, BioCreate);
        }
        return made;
    }();
    return method;
}

// ---- The shared client context ----

// Checking CRLs needs one for every issuer, so it is asked for only when the trust file
// brings CRLs along.
void CheckCrlsIfGiven(SSL_CTX* context) {
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
    for (int at = 0; at < sk_X509_OBJECT_num(objects); ++at) {
        if (X509_OBJECT_get_type(sk_X509_OBJECT_value(objects, at)) == X509_LU_CRL) {
            X509_STORE_set_flags(store, X509_V_FLAG_CRL_CHECK);
            return;
        }
    }
}

int CheckChain(X509_STORE_CTX* store, void*);
int VerifyReason(int error);

SSL_CTX* MakeContext(const char* trustFile) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) {
        return nullptr;
    }
    bool trusted = trustFile != nullptr ? SSL_CTX_load_verify_file(context, trustFile) == 1
                                        : SSL_CTX_set_default_verify_paths(context) == 1;
    if (!trusted || SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_max_proto_version(context, TLS1_3_VERSION) != 1 ||
        SSL_CTX_set_alpn_protos(context, kAlpn, sizeof kAlpn) != 0) {
        SSL_CTX_free(context);
        return nullptr;
    }
    SSL_CTX_set_cert_verify_callback(context, CheckChain, nullptr);
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
    // Several records a receive instead of a header and a body each.
    SSL_CTX_set_read_ahead(context, 1);
    SSL_CTX_set_default_read_buffer_len(context, kReadAheadBytes);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (trustFile != nullptr) {
        CheckCrlsIfGiven(context);
    }
    return context;
}

// The context for the trust SSL_CERT_FILE names now, with a reference for the caller; made on
// first use and again when the variable changes, since loading the store costs milliseconds.
SSL_CTX* AcquireContext() {
    static std::mutex lock;
    static SSL_CTX* cached = nullptr;
    static std::string cachedFile;
    static bool cachedFromFile = false;
    const char* variable = std::getenv("SSL_CERT_FILE");
    bool fromFile = variable != nullptr && variable[0] != '\0';
    std::string file = fromFile ? variable : "";
    std::lock_guard<std::mutex> hold(lock);
    if (cached == nullptr || fromFile != cachedFromFile || file != cachedFile) {
        SSL_CTX* made = MakeContext(fromFile ? file.c_str() : nullptr);
        if (made == nullptr) {
            return nullptr;
        }
        SSL_CTX_free(cached);
        cached = made;
        cachedFile = file;
        cachedFromFile = fromFile;
    }
    SSL_CTX_up_ref(cached);
    return cached;
}

TlsSession* SessionOf(X509_STORE_CTX* store) {
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    return static_cast<TlsSession*>(SSL_get_app_data(ssl));
}

// Notes each error and lets the check go on, so that it finds them all.
int VerifyCallback(int ok, X509_STORE_CTX* store) {
    TlsSession* session = SessionOf(store);
    const int error = X509_STORE_CTX_get_error(store);
    const auto noted = [session](auto match) {
        return std::any_of(session->verifyErrors.begin(), session->verifyErrors.end(), match);
    };
    // A chain that reaches no trusted issuer has no CRL to be found either (a trust file with
    // CRLs turns their check on): that says nothing the untrusted issuer does not.
    const bool crlOfUntrusted = error == X509_V_ERR_UNABLE_TO_GET_CRL &&
                                noted([](int e) { return VerifyReason(e) == kTlsVerifyUntrusted; });
    if (ok != 1 && !crlOfUntrusted && !noted([error](int e) { return e == error; })) {
        session->verifyErrors.push_back(error);
    }
    return 1;
}

// The whole check, then the choice: an error ends the handshake unless the caller accepts it.
int CheckChain(X509_STORE_CTX* store, void*) {
    TlsSession* session = SessionOf(store);
    // Read here, for the peer's certificate is not kept once verification ends the handshake.
    session->leafFingerprint = TlsFingerprint(X509_STORE_CTX_get0_cert(store));
    const int checked = X509_verify_cert(store);
    if (checked <= 0 && session->verifyErrors.empty()) {
        return checked;
    }
    if (session->verifyErrors.empty() || session->acceptUnverified) {
        return 1;
    }
    session->rejected = true;
    // The alert the handshake ends with names the first.
    X509_STORE_CTX_set_error(store, session->verifyErrors.front());
    return 0;
}

int VerifyReason(int error) {
    switch (error) {
    case X509_V_OK:
        return kTlsVerifyOk;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return kTlsVerifyNameMismatch;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return kTlsVerifyExpired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return kTlsVerifyNotYetValid;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return kTlsVerifyUntrusted;
    case X509_V_ERR_CERT_REVOKED:
        return kTlsVerifyRevoked;
    default:
        return kTlsVerifyOther;
    }
}

// The first bytes a TLS server sends open a record: a content type, then major version 3.
bool LooksLikeTls(const TlsSession* session) {
    return session->headLength == 0 ||
           (session->head[0] >= kFirstRecordType && session->head[0] <= kLastRecordType &&
            (session->headLength < 2 || session->head[1] == kRecordMajorVersion));
}

bool IsVersionRefusal(int reason) {
    return reason == SSL_R_UNSUPPORTED_PROTOCOL || reason == SSL_R_VERSION_TOO_LOW ||
           reason == SSL_R_WRONG_SSL_VERSION || reason == SSL_R_UNSUPPORTED_SSL_VERSION ||
           reason == SSL_R_NO_PROTOCOLS_AVAILABLE ||
           reason == SSL_AD_REASON_OFFSET + SSL_AD_PROTOCOL_VERSION;
}

// Records why the handshake failed and returns TlsHandshake's result for it.
int Fail(TlsSession* session, int failure, std::string detail) {
    session->failure = failure;
    session->detail = std::move(detail);
    session->broken = true;
    return failure == kTlsFailUnverified ? 0 : -1;
}

// The cause of a handshake that OpenSSL ended with sslError, most telling first.
int FailFromOpenSsl(TlsSession* session, int sslError) {
    unsigned long error = ERR_peek_error();
    int reason = ERR_GET_LIB(error) == ERR_LIB_SSL ? ERR_GET_REASON(error) : 0;
    char text[256] = "";
    if (error != 0) {
        ERR_error_string_n(error, text, sizeof text);
    }
    ERR_clear_error();
    if (session->rejected) {
        return Fail(session, kTlsFailUnverified,
                    X509_verify_cert_error_string(session->verifyErrors.front()));
    }
    if (!LooksLikeTls(session)) {
        return Fail(session, kTlsFailNoTls, text);
    }
    if (IsVersionRefusal(reason)) {
        return Fail(session, kTlsFailVersion, text);
    }
    if (reason > SSL_AD_REASON_OFFSET) {
        return Fail(session, kTlsFailAlert,
                    SSL_alert_desc_string_long(reason - SSL_AD_REASON_OFFSET));
    }
    if (session->ioErrno == ECONNRESET || session->ioErrno == EPIPE) {
        return Fail(session, kTlsFailReset, std::strerror(session->ioErrno));
    }
    if (session->eof) {
        return Fail(session, kTlsFailClosed, text);
    }
    if (sslError == SSL_ERROR_SYSCALL && session->ioErrno != 0) {
        return Fail(session, kTlsFailOther, std::strerror(session->ioErrno));
    }
    return Fail(session, kTlsFailOther, text);
}

// What a non-blocking OpenSSL call waits for before it is tried again; 0 for none (it failed).
short EventsFor(int sslError) {
    return sslError == SSL_ERROR_WANT_READ    ? POLLIN
           : sslError == SSL_ERROR_WANT_WRITE ? POLLOUT
                                              : 0;
}

// One non-blocking read (or peek) of decrypted bytes. Result: > 0 the count; 0 nothing yet,
// *events says what to wait for; -1 the stream ended or broke (session->streamEnd says how).
int ReadOnce(TlsSession* session, char* buffer, int size, bool peek, short* events) {
    ERR_clear_error();
    size_t count = 0;
    int result = peek ? SSL_peek_ex(session->ssl, buffer, static_cast<size_t>(size), &count)
                      : SSL_read_ex(session->ssl, buffer, static_cast<size_t>(size), &count);
    if (result == 1) {
        return static_cast<int>(count);
    }
    int error = SSL_get_error(session->ssl, result);
    ERR_clear_error();
    *events = EventsFor(error);
    if (*events != 0) {
        return 0;
    }
    if (error == SSL_ERROR_ZERO_RETURN) {
        session->streamEnd = kTlsStreamCloseNotify;
    } else {
        session->broken = true;
        session->streamEnd =
            session->eof && session->ioErrno == 0 ? kTlsStreamNoCloseNotify : kTlsStreamBroken;
    }
    return -1;
}

bool Usable(const TlsSession* session) {
    return session != nullptr && session->handshaken && !session->broken;
}

} // namespace

int TlsIpLiteral(const char* host, std::string* canonical) {
    if (host == nullptr || host[0] == '\0') {
        return 0;
    }
    std::string text(host);
    bool bracketed = text.size() >= 2 && text.front() == '[' && text.back() == ']';
    if (bracketed) {
        text = text.substr(1, text.size() - 2);
    }
    // A zone ("%eth0", in brackets also "%25eth0") names the interface, not the address; an
    // empty one goes too.
    if (text.find(':') != std::string::npos) {
        std::string address;
        std::string zone;
        SockSplitZone(text, bracketed, &address, &zone);
        text = address;
    }
    char shown[INET6_ADDRSTRLEN];
    in6_addr v6{};
    in_addr v4{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        ::inet_ntop(AF_INET6, &v6, shown, sizeof shown);
    } else if (!bracketed && ::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        // The four-part dotted decimal form alone: 1.2.3 and 127.1, which inet_aton reads as
        // 1.2.0.3 and 127.0.0.1, are names, sent as SNI and checked as names.
        ::inet_ntop(AF_INET, &v4, shown, sizeof shown);
    } else {
        return 0;
    }
    if (canonical != nullptr) {
        *canonical = shown;
    }
    return 1;
}

TlsSession* TlsNew(int socket, const char* host, int acceptUnverified) {
    if (socket < 0 || host == nullptr || host[0] == '\0' || SocketBioMethod() == nullptr ||
        !SockSetNonBlocking(socket)) {
        return nullptr;
    }
    SSL_CTX* context = AcquireContext();
    if (context == nullptr) {
        ERR_clear_error();
        return nullptr;
    }
    auto session = std::make_unique<TlsSession>();
    session->socket = socket;
    session->acceptUnverified = acceptUnverified != 0;
    session->ssl = SSL_new(context);
    SSL_CTX_free(context);
    BIO* bio = session->ssl != nullptr ? BIO_new(SocketBioMethod()) : nullptr;
    if (bio == nullptr) {
        SSL_free(session->ssl);
        ERR_clear_error();
        return nullptr;
    }
    BIO_set_data(bio, session.get());
    SSL_set_bio(session->ssl, bio, bio);
    SSL_set_app_data(session->ssl, session.get());
    SSL_set_verify(session->ssl, SSL_VERIFY_PEER, VerifyCallback);
    SSL_set_hostflags(session->ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    std::string ip;
    bool named = TlsIpLiteral(host, &ip)
                     ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session->ssl), ip.c_str()) == 1
                     : SSL_set_tlsext_host_name(session->ssl, host) == 1 &&
                           SSL_set1_host(session->ssl, host) == 1;
    if (!named) {
        SSL_free(session->ssl);
        ERR_clear_error();
        return nullptr;
    }
    SSL_set_connect_state(session->ssl);
    return session.release();
}

namespace {

// The handshake for up to timeoutMs. Past it, a time-out fails the session unless the caller
// will come back (result 2).
int RunHandshake(TlsSession* session, int timeoutMs, const std::atomic<int>* abortFlag,
                 bool timeOutFails) {
    if (session == nullptr || timeoutMs < 0) {
        errno = EINVAL;
        return -1;
    }
    if (session->handshaken) {
        return session->verifyErrors.empty() ? 1 : 0;
    }
    if (session->failure != kTlsFailNone) {
        return session->failure == kTlsFailUnverified ? 0 : -1;
    }
    const uint64_t start = MonotonicMs();
    for (;;) {
        ERR_clear_error();
        int result = SSL_connect(session->ssl);
        if (result == 1) {
            session->handshaken = true;
            return session->verifyErrors.empty() ? 1 : 0;
        }
        int error = SSL_get_error(session->ssl, result);
        short events = EventsFor(error);
        if (events == 0) {
            return FailFromOpenSsl(session, error);
        }
        uint64_t elapsed = MonotonicMs() - start;
        if (elapsed >= static_cast<uint64_t>(timeoutMs)) {
            return timeOutFails ? Fail(session, kTlsFailTimeout, {}) : 2;
        }
        int waitMs = timeoutMs - static_cast<int>(elapsed);
        if (abortFlag != nullptr) {
            waitMs = std::min(waitMs, kAbortSliceMs);
        }
        if (WaitFor(session->socket, events, waitMs) < 0) {
            return Fail(session, kTlsFailOther, std::strerror(errno));
        }
        if (abortFlag != nullptr && abortFlag->load() != 0) {
            return Fail(session, kTlsFailAborted, {});
        }
    }
}

} // namespace

int TlsHandshake(TlsSession* session, int timeoutMs, const std::atomic<int>* abortFlag) {
    return RunHandshake(session, timeoutMs, abortFlag, true);
}

int TlsHandshakeSlice(TlsSession* session, int waitMs) {
    return RunHandshake(session, waitMs, nullptr, false);
}

int TlsFailure(const TlsSession* session, std::string* detail) {
    if (detail != nullptr) {
        *detail = session != nullptr ? session->detail : std::string();
    }
    return session != nullptr ? session->failure : kTlsFailOther;
}

int TlsGetInfo(const TlsSession* session, TlsInfo* info) {
    if (session == nullptr || info == nullptr) {
        return 0;
    }
    *info = TlsInfo{};
    for (const int error : session->verifyErrors) {
        info->verifyErrors.push_back(
            {error, VerifyReason(error), X509_verify_cert_error_string(error)});
    }
    if (!info->verifyErrors.empty()) {
        info->verifyError = info->verifyErrors.front().error;
        info->verifyReason = info->verifyErrors.front().reason;
        info->verifyText = info->verifyErrors.front().text;
    }
    info->leafFingerprint = session->leafFingerprint;
    if (!session->handshaken) {
        return 0;
    }
    info->version = SSL_get_version(session->ssl);
    if (const SSL_CIPHER* cipher = SSL_get_current_cipher(session->ssl)) {
        const char* name = SSL_CIPHER_standard_name(cipher);
        info->cipher = name != nullptr ? name : SSL_CIPHER_get_name(cipher);
    }
    const unsigned char* alpn = nullptr;
    unsigned int alpnLength = 0;
    SSL_get0_alpn_selected(session->ssl, &alpn, &alpnLength);
    if (alpn != nullptr) {
        info->alpn.assign(reinterpret_cast<const char*>(alpn), alpnLength);
    }
    info->verified = session->verifyErrors.empty() &&
                             SSL_get_verify_result(session->ssl) == X509_V_OK &&
                             SSL_get0_peer_certificate(session->ssl) != nullptr
                         ? 1
                         : 0;
    return 1;
}

int TlsPeerCertificates(const TlsSession* session, std::vector<TlsCertificate>* chain) {
    if (chain != nullptr) {
        chain->clear();
    }
    STACK_OF(X509)* sent = session != nullptr ? SSL_get_peer_cert_chain(session->ssl) : nullptr;
    int count = sent != nullptr ? sk_X509_num(sent) : 0;
    for (int at = 0; at < count && chain != nullptr; ++at) {
        chain->push_back(TlsCertificateOf(sk_X509_value(sent, at)));
    }
    return count;
}

int TlsSendAll(TlsSession* session, const char* data, int length, int timeoutMs) {
    if (session != nullptr && session->handshaken && session->broken && length >= 0) {
        errno = session->ioErrno != 0 ? session->ioErrno : EIO;
        return -1;
    }
    if (!Usable(session) || length < 0) {
        errno = EINVAL;
        return -1;
    }
    const uint64_t start = MonotonicMs();
    int sent = 0;
    while (sent < length) {
        ERR_clear_error();
        size_t written = 0;
        int result =
            SSL_write_ex(session->ssl, data + sent, static_cast<size_t>(length - sent), &written);
        if (result == 1) {
            sent += static_cast<int>(written);
            continue;
        }
        short events = EventsFor(SSL_get_error(session->ssl, result));
        ERR_clear_error();
        if (events == 0) {
            session->broken = true;
            errno = session->ioErrno != 0 ? session->ioErrno : EIO;
            // What this call already sent is counted; the error comes again with the next.
            return sent > 0 ? sent : -1;
        }
        if (WaitFor(session->socket, events, kSendRoundMs) < 0) {
            return -1;
        }
        if (TimedOut(start, timeoutMs)) {
            return sent;
        }
    }
    return sent;
}

int TlsWaitSent(TlsSession* session, int timeoutMs) {
    if (!Usable(session) || timeoutMs < 0) {
        errno = EINVAL;
        return -1;
    }
    // A peek decrypts what came: a session ticket is no answer, data or a close is.
    return csockdetail::WaitUntilSent(session->socket, timeoutMs, [session] {
        char byte;
        short events = 0;
        return ReadOnce(session, &byte, 1, true, &events) != 0;
    });
}

int TlsRecv(TlsSession* session, char* buffer, int size, int waitMs) {
    if (session == nullptr || !session->handshaken || size < 0 || waitMs < 0) {
        errno = EINVAL;
        return -1;
    }
    if (session->streamEnd != kTlsStreamOpen) {
        return session->streamEnd == kTlsStreamBroken ? -1 : 0;
    }
    if (size == 0) {
        return 0;
    }
    const uint64_t start = MonotonicMs();
    for (;;) {
        short events = 0;
        int result = ReadOnce(session, buffer, size, false, &events);
        if (result > 0) {
            return result;
        }
        if (result < 0) {
            if (session->streamEnd != kTlsStreamBroken) {
                return 0;
            }
            errno = session->ioErrno != 0 ? session->ioErrno : EPROTO;
            return -1;
        }
        uint64_t elapsed = MonotonicMs() - start;
        if (elapsed >= static_cast<uint64_t>(waitMs)) {
            return 0;
        }
        int ready = WaitFor(session->socket, events, waitMs - static_cast<int>(elapsed));
        if (ready <= 0) {
            return ready;
        }
    }
}

int TlsStreamEnd(const TlsSession* session) {
    return session != nullptr ? session->streamEnd : kTlsStreamOpen;
}

void TlsFree(TlsSession* session) {
    if (session == nullptr) {
        return;
    }
    if (Usable(session) && session->streamEnd != kTlsStreamBroken) {
        // One try: the socket is non-blocking, so a full send buffer drops the alert.
        ERR_clear_error();
        SSL_shutdown(session->ssl);
    }
    SSL_free(session->ssl);
    ERR_clear_error();
    delete session;
}
