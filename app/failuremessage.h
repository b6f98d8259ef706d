// The sentences under the window's two messages: why, in full, and what to try.
#pragma once

#include <QString>

struct ExchangeRecord;

// Why the fields or the body pane could not make a request.
QString InputProblemText(const QString& address, unsigned short port, bool raw, bool bodyEmpty);
// Why the exchange failed before an answer could be read.
QString FailureDetailText(const ExchangeRecord& record);
// The name the certificate was checked against, and the names it holds.
QString CertificateNamesText(const ExchangeRecord& record);
