// A fixture that collects the diagnostic trace of each test, from any thread, and hands the
// trace back to standard error, with its file and line prefix, when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

class TraceCapture : public ::testing::Test {
protected:
    // Without the "file(line) : " prefix unless asked for.
    explicit TraceCapture(bool fileLine = false) : m_fileLine(fileLine) {}

    void SetUp() override;
    void TearDown() override;

    std::vector<std::string> Lines() const;
    void ClearLines();
    // Runs after each line is kept, on the thread that traced it.
    virtual void OnTraced() {}

private:
    bool m_fileLine;
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};
