// One exchange as a value: when and where it went, the bytes each way, and what happened.
#pragma once

#include "exchange.h"
#include "sharedbytes.h"

#include <chrono>
#include <cstddef>
#include <string>

struct ExchangeRecord {
    std::chrono::system_clock::time_point started;
    std::string host;
    unsigned short port = 0;
    bool tls = false;
    std::string request;
    // The window's current record shares the buffer the answer was read into (see Kept).
    SharedBytes answer;
    // What happened, the limits it ran with and, over TLS, the peer's chain.
    ExchangeReport report;

    // The same record owning its answer at its exact size, so that a record kept past the next
    // exchange does not pin the buffer the answer was read into.
    ExchangeRecord Kept() const;
    // The memory the record holds once it owns its answer: itself, the blocks its strings and
    // lists take (the cut messages, the arrival entries, the certificates) and the answer's bytes.
    size_t HeldBytes() const;
};
