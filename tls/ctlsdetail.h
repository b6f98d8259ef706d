// Inner rules of the TLS toolkit that its tests check directly.
#pragma once

#include "ctls.h"

#include <string>

typedef struct x509_st X509;

// 1: host is an IP literal: IPv4 in its four-part dotted decimal form alone (not 127.1 or 1.2.3,
// which the socket toolkit would still connect to), or IPv6, maybe in brackets, maybe with a
// zone ("fe80::1%eth0", "[fe80::1%25eth0]"); *canonical, if given, gets the address in its usual
// text form, without the zone. 0: anything else (a name, sent as SNI and checked as one).
int TlsIpLiteral(const char* host, std::string* canonical);

// One certificate as TlsPeerCertificates gives it; no fields and no PEM for null.
TlsCertificate TlsCertificateOf(X509* certificate);
// The SHA-256 fingerprint as colon-separated upper-case hex pairs, "?" when there is none.
std::string TlsFingerprint(X509* certificate);
