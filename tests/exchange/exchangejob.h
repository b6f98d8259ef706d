// A job to 127.0.0.1 with a buffer of its own, run to its end, for the exchange's tests.
#pragma once

#include "answerlimit.h"
#include "exchange.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

inline const std::string kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
inline const std::string kGet = "GET / HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1\r\n\r\n";
// As the window's buffer takes, less its terminating zero.
inline constexpr int kCapacity = static_cast<int>(kAnswerBufferBytes) - 1;

inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Job {
    explicit Job(unsigned short port, std::string request = kGet, int capacity = kCapacity)
        : bytes(std::move(request)), buffer(static_cast<size_t>(capacity)) {
        job.host = "127.0.0.1";
        job.port = port;
        job.request = bytes;
        job.buffer = buffer.data();
        job.capacity = capacity;
    }
    std::string Answer() const {
        return std::string(buffer.data(), static_cast<size_t>(report.received));
    }
    int Run(const std::atomic<int>* stop = nullptr) {
        return RunExchange(job, &report, &progress, stop);
    }

    std::string bytes;
    std::vector<char> buffer;
    ExchangeJob job;
    ExchangeReport report;
    ExchangeProgress progress;
};
