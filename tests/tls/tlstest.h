// Helpers shared by the TLS toolkit's tests: the process's test CA and one client exchange.
#pragma once

#include "ctls.h"
#include "testca.h"

#include <atomic>
#include <string>
#include <vector>

constexpr int kHandshakeMs = 5000;
constexpr int kSendMs = 10000;
constexpr int kSilenceMs = 1000;

// What one client exchange showed.
struct Outcome {
    int connected = 0;
    int handshake = -2;
    int failure = kTlsFailNone;
    std::string detail;
    TlsInfo info;
    std::vector<std::string> chain; // CertificateText of each
    int sent = -2;
    std::string answer;
    int lastReceive = -2; // the TlsRecv result that ended the reading
    int streamEnd = kTlsStreamOpen;
    long long handshakeMs = 0;
};

// The window's exchange over TLS: connect to address (127.0.0.1 unless given) and the port,
// handshake for host within kHandshakeMs, then, unless the handshake failed or a failed
// verification was not accepted, send the request within kSendMs, wait until it is delivered and
// read until the stream ends or stays silent for kSilenceMs.
Outcome Exchange(unsigned short port, const char* host, const std::string& request,
                 int acceptUnverified = 0, const std::atomic<int>* abortFlag = nullptr,
                 const char* address = "127.0.0.1");

// A certificate's fields one a line, "label: value", then its PEM text: the bytes as they
// are, without the view's escapes.
std::string CertificateText(const TlsCertificate& certificate);

// A GET as the window composes it, for host.
std::string GetRequest(const std::string& host);
