/*
 * Runs one TLS client exchange from connect to close, recording what each stage gave, and builds
 * the certificate and request texts the tests use. A stage that is not reached leaves its default
 * in Outcome, so -2 in handshake or sent means it was never tried. Failure, session info and peer
 * chain are read whatever the handshake returned.
 */
#include "tlstest.h"

#include "csock.h"

#include <chrono>

Outcome Exchange(unsigned short port, const char* host, const std::string& request,
                 int acceptUnverified, const std::atomic<int>* abortFlag, const char* address) {
    Outcome outcome;
    int socket = SockConnectHost(address, port, kHandshakeMs);
    if (socket < 0) {
        return outcome;
    }
    outcome.connected = 1;
    TlsSession* session = TlsNew(socket, host, acceptUnverified);
    if (session == nullptr) {
        // No session exists to free, but the socket is still open and is closed here.
        SockClose(socket);
        return outcome;
    }
    auto start = std::chrono::steady_clock::now();
    outcome.handshake = TlsHandshake(session, kHandshakeMs, abortFlag);
    outcome.handshakeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
    outcome.failure = TlsFailure(session, &outcome.detail);
    TlsGetInfo(session, &outcome.info);
    std::vector<TlsCertificate> chain;
    TlsPeerCertificates(session, &chain);
    for (const TlsCertificate& certificate : chain) {
        outcome.chain.push_back(CertificateText(certificate));
    }
    // 1 goes on, 0 goes on only when the caller accepts an unverified peer, and a negative result
    // never sends.
    if (outcome.handshake == 1 || (outcome.handshake == 0 && acceptUnverified != 0)) {
        const int length = static_cast<int>(request.size());
        outcome.sent = TlsSendAll(session, request.data(), length, kSendMs);
        // After a short or failed send nothing is read, so lastReceive stays -2.
        if (outcome.sent == length) {
            TlsWaitSent(session, kSendMs);
            char buffer[65536];
            // The result that ends the loop, zero or negative, stays in lastReceive for the test.
            while ((outcome.lastReceive = TlsRecv(session, buffer, static_cast<int>(sizeof buffer),
                                                  kSilenceMs)) > 0) {
                outcome.answer.append(buffer, static_cast<size_t>(outcome.lastReceive));
            }
            outcome.streamEnd = TlsStreamEnd(session);
        }
    }
    // The session goes before the socket it was made on.
    TlsFree(session);
    SockClose(socket);
    return outcome;
}

std::string CertificateText(const TlsCertificate& certificate) {
    std::string text;
    for (const TlsCertificateField& field : certificate.fields) {
        text += field.label + ": ";
        for (const TlsTextRun& run : field.value) {
            text += run.bytes;
        }
        text += '\n';
    }
    return text + certificate.pem;
}

std::string GetRequest(const std::string& host) {
    return "GET / HTTP/1.1\r\nAccept: */*\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
}
