// Small helpers shared by the socket toolkit's tests.
#pragma once

#include "loopbacklistener.h"
#include "privatehosts.h"
#include "privatenetwork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

// Milliseconds since construction, on the monotonic clock.
class Stopwatch {
public:
    long long ElapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start_)
            .count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// True when ::1 can be bound here: the kernel has IPv6 and loop-back carries it.
bool HasIpv6Loopback();

// True when the descriptor is in non-blocking mode.
bool IsNonBlocking(int socket);

// A test inside a private network with a private hosts file of the given lines (name look-ups
// run in hosts_.Run()); it skips with the reason when either cannot be set up.
class PrivateNamesTest : public ::testing::Test {
protected:
    explicit PrivateNamesTest(const std::string& lines) : hosts_(lines) {}
    void SetUp() override {
        if (!network_.Ok()) {
            GTEST_SKIP() << "needs a private network namespace: " << network_.Why();
        }
        if (!hosts_.Ok()) {
            GTEST_SKIP() << "needs a private hosts file: " << hosts_.Why();
        }
    }
    // True when SetUp got through (TearDown checks only then).
    bool Ready() const { return network_.Ok() && hosts_.Ok(); }

    PrivateNetwork network_;
    PrivateHosts hosts_;
};
