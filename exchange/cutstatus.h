// The status line's words on the message cut: each answer's status code and how its end is
// known, then the verdicts on the framing of the answers and of a raw request.
#pragma once

#include "exchange.h"

#include <string>
#include <vector>

// The parts for a finished exchange that read an answer, in the order shown; none when there is
// nothing to say.
std::vector<std::string> CutStatusParts(const ExchangeReport& report);

// The name a raw request over TLS went by, empty otherwise.
std::string ServerNameText(const ExchangeReport& report);
