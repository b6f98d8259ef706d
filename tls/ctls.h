// TLS toolkit: TLS 1.2 and 1.3 over a socket the caller has already connected (SockConnect,
// SockConnectHost), with the same bounded waits as the plain calls of the socket toolkit.
//
// Conventions: a session is made by TlsNew and freed by TlsFree, both the caller's; the socket
// stays the caller's too (SockClose it after TlsFree). Time-outs and waits are milliseconds and
// no call blocks past them: the socket is non-blocking and every wait is a poll. OpenSSL is set
// up on the first TlsNew, not at start-up; a program that links quorvin_tls_loader (not
// quorvin_tls) does not even map it before then: the calls load libquorvin-tls.so from
// QUORVIN_TLS_MODULE, ../lib/quorvin beside the program, or the build tree. Trust comes from the
// file named by SSL_CERT_FILE when that is set, from the system store otherwise (read again
// whenever SSL_CERT_FILE changes). Any thread may use its own sessions; a session is used from one
// thread at a time.
#pragma once

#include <atomic>
#include <string>
#include <vector>

struct TlsSession;

// Why a handshake failed (TlsFailure), for the status line.
enum TlsFailureCode {
    kTlsFailNone = 0,
    kTlsFailUnverified = 1, // the certificate failed verification and was not accepted
    kTlsFailNoTls = 2,      // the server answered with something else than TLS (plain HTTP, say)
    kTlsFailTimeout = 3,    // the handshake did not finish within the time-out
    kTlsFailAborted = 4,    // the abort flag was set
    kTlsFailAlert = 5,      // the server sent an alert; the detail is its text
    kTlsFailVersion = 6,    // no protocol version in common (TLS 1.2 and 1.3 only)
    kTlsFailReset = 7,      // the connection was reset during the handshake
    kTlsFailClosed = 8,     // the server closed the connection during the handshake
    kTlsFailOther = 9,      // anything else: setup, a malformed message; the detail is OpenSSL's
};

// Why the certificate failed verification (TlsInfo::verifyReason).
enum TlsVerifyReason {
    kTlsVerifyOk = 0,
    kTlsVerifyNameMismatch = 1, // the host name or IP is not among the certificate's names
    kTlsVerifyExpired = 2,
    kTlsVerifyNotYetValid = 3,
    kTlsVerifyUntrusted = 4, // unknown issuer or self-signed
    kTlsVerifyRevoked = 5,   // only where a CRL in the trust file says so
    kTlsVerifyOther = 6,     // the detail is OpenSSL's text
};

// How the peer ended the stream (TlsStreamEnd).
enum TlsStreamEndCode {
    kTlsStreamOpen = 0,
    kTlsStreamCloseNotify = 1,   // close_notify, then the close: a clean end
    kTlsStreamNoCloseNotify = 2, // closed without close_notify: truncation or a careless server
    kTlsStreamBroken = 3,        // reset, or a record that could not be read
};

// One problem the certificate check found.
struct TlsVerifyError {
    int error = 0; // OpenSSL's X509_V_ERR_ code
    int reason = kTlsVerifyOk;
    std::string text; // OpenSSL's text for it
    bool operator==(const TlsVerifyError&) const = default;
};

// Facts about a session for the status line.
struct TlsInfo {
    std::string version; // "TLSv1.3", empty before the handshake
    std::string cipher;  // "TLS_AES_256_GCM_SHA384"
    std::string alpn;    // the protocol the server chose, empty when it chose none
    int verified = 0;    // 1: the certificate passed verification
    // The first problem found: its reason, OpenSSL's X509_V_ERR_ code (0 when verified) and text.
    int verifyReason = kTlsVerifyOk;
    int verifyError = 0;
    std::string verifyText;
    // Every problem, each code once, in the order the check found them (a self-signed
    // certificate for another name: self-signed, then the name).
    std::vector<TlsVerifyError> verifyErrors;
    // The SHA-256 fingerprint of the certificate the server presented for itself (as the
    // certificate view shows it), also when the handshake was ended for it; empty when none came.
    std::string leafFingerprint;
};

// A session over socket for host (the address text as typed: a name, or an IPv4 or IPv6
// literal, maybe bracketed or with a zone). The socket is made non-blocking. SNI carries host
// unless it is an IP literal (IPv4 in four dotted decimal parts, or IPv6); the certificate is
// checked against the name or the IP. With
// acceptUnverified non-zero a certificate that fails verification does not stop the handshake.
// Result: the session; null for socket -1, an empty host or one OpenSSL refuses as a name (over 255
// bytes, say), or when OpenSSL or the trust store could not be set up (SSL_CERT_FILE naming a
// file without certificates). The caller then reports a failed connection.
TlsSession* TlsNew(int socket, const char* host, int acceptUnverified);

// Runs the handshake within timeoutMs. With an abort flag the waits last at most 200 ms and
// the handshake gives up after one that ends with the flag non-zero. Result: 1: done and the
// certificate verified. 0: the certificate failed verification (TlsInfo says why, with every
// problem the whole check found, whether or not the handshake went on); with
// acceptUnverified the session is ready for use, without it the handshake was ended before
// anything was sent (TlsFailure gives kTlsFailUnverified). -1: failure, TlsFailure says which
// (a null session or a negative time-out: EINVAL, kTlsFailOther).
int TlsHandshake(TlsSession* session, int timeoutMs, const std::atomic<int>* abortFlag = nullptr);

// TlsHandshake for at most waitMs, for a caller that bounds the whole handshake itself and
// does other work between slices. Results as TlsHandshake, and 2 when the handshake is still
// under way after waitMs (nothing failed; call again).
int TlsHandshakeSlice(TlsSession* session, int waitMs);

// The cause of the handshake's failure (kTlsFail…), kTlsFailNone when there was none; *detail,
// if given, gets the alert's text, the verification error's or OpenSSL's (empty when none).
int TlsFailure(const TlsSession* session, std::string* detail = nullptr);

// Fills *info. Result: 1 when the handshake finished, 0 when it did not (the verification
// fields are filled as far as the certificate was checked).
int TlsGetInfo(const TlsSession* session, TlsInfo* info);

// A run of a certificate field's text: UTF-8, or with sevenBit only bytes below 0x80 are
// characters (an IA5String's) and any other byte is not. Names are decoded by their string
// types; beyond RFC 2253's escapes in names nothing is escaped or left out, so a viewer must
// escape the bytes itself.
struct TlsTextRun {
    std::string bytes;
    bool sevenBit = false;
};

// One line of a certificate's summary: "Subject", "Issuer", "Not before", "Not after",
// "Subject alternative names", "SHA-256 fingerprint", and its value as the certificate has it
// (the "DNS:" and ", " around 7-bit names are UTF-8 runs).
struct TlsCertificateField {
    std::string label;
    std::vector<TlsTextRun> value;
};

struct TlsCertificate {
    std::vector<TlsCertificateField> fields;
    std::string pem;
};

// The peer's certificate chain as sent, leaf first: subject, issuer, validity, subject
// alternative names and SHA-256 fingerprint of each, then its PEM text. Result: the count of
// certificates; 0 when the server sent none (or the handshake never got there).
int TlsPeerCertificates(const TlsSession* session, std::vector<TlsCertificate>* chain);

// Encrypts and sends all bytes within timeoutMs (a negative time-out never expires). Result:
// length when all went out; a smaller count when the time-out passed first, or when an error
// came after some bytes of this call went out (every later call then gives -1 with that error's
// errno); -1 on an error before any byte of this call went out, or before a finished handshake.
int TlsSendAll(TlsSession* session, const char* data, int length, int timeoutMs);

// SockWaitSent for the session's socket: results as there (1: nothing left to deliver, or the
// peer has answered, closed or reset; 0: time-out; -1: error, or no finished handshake).
// Records the server sends after the handshake (session tickets) do not count as an answer.
int TlsWaitSent(TlsSession* session, int timeoutMs);

// Waits up to waitMs for decrypted data, then returns what is there. Result: > 0 bytes
// received; 0 when nothing arrived within the wait or the stream ended (TlsStreamEnd says how);
// -1 on an error, a reset or a negative wait (EINVAL).
int TlsRecv(TlsSession* session, char* buffer, int size, int waitMs);

// How the peer ended the stream (kTlsStream…); kTlsStreamOpen while it has not.
int TlsStreamEnd(const TlsSession* session);

// Sends close_notify if the session is still sound and the socket takes it at once, then frees
// the session; never waits. Null is ignored. The socket stays open.
void TlsFree(TlsSession* session);
