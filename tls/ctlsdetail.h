// Inner rules of the TLS toolkit that its tests check directly.
#pragma once

#include "ctls.h"

#include <string>

typedef struct x509_st X509;

// 1: host is an IP literal: IPv4 in any form inet_aton reads (127.1 too, as the socket toolkit
// connects to it), or IPv6, maybe in brackets, maybe with a zone ("fe80::1%eth0",
// "[fe80::1%25eth0]"); *canonical, if given, gets the address in its usual text form, without
// the zone. 0: anything else (a name).
int TlsIpLiteral(const char* host, std::string* canonical);

// One certificate as TlsPeerCertificates gives it; no fields and no PEM for null.
TlsCertificate TlsCertificateOf(X509* certificate);
// The SHA-256 fingerprint as colon-separated upper-case hex pairs, "?" when there is none.
std::string TlsFingerprint(X509* certificate);
