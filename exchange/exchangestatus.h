// The status line's texts: what the last exchange did, or what the running one is doing.
#pragma once

#include "exchange.h"

#include <string>

// The finished exchange: the bytes received, why the reading stopped and how long each step
// took; for a failure, which step failed and why. Limits are given as the report's own.
std::string ExchangeStatusText(const ExchangeReport& report);

// Its parts: why it failed, for a failure; why the reading ended, empty when nothing was read.
std::string ExchangeFailureText(const ExchangeReport& report);
std::string ReadEndText(const ExchangeReport& report);

// The milliseconds of every step reached, added up.
int ExchangeTotalMs(const ExchangeTimes& times);

// The running exchange: its step, the bytes so far and the time since the click.
std::string ExchangeProgressText(ExchangeStep step, int received, int elapsedMs);

// Why the certificate failed verification, in a few words: every problem found, each once.
std::string CertificateProblemText(const TlsInfo& info);

// The inputs could not make a request.
std::string InputErrorStatusText();

// 1048575 as "1,048,575".
std::string GroupedNumber(long long value);

// Microseconds as milliseconds to a tenth, halves rounded up: 45250 as "45.3", 9960 as "10.0".
// Worked in whole numbers, so every view of the same time shows the same figure.
std::string TenthsOfMs(long long us);
