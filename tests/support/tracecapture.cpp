/*
 * Routes trace lines into a locked list while a test runs; TearDown removes the sink, which
 * captures this fixture, before it is destroyed.
 */
#include "tracecapture.h"

#include "trace.h"

void TraceCapture::SetUp() {
    TraceSetFileLine(m_fileLine);
    TraceSetSink([this](const std::string& line) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_lines.push_back(line);
        }
        // Called with the lock released, so an override may call Lines() or ClearLines().
        OnTraced();
    });
}

void TraceCapture::TearDown() {
    TraceSetSink({});
    TraceSetFileLine(true);
}

std::vector<std::string> TraceCapture::Lines() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lines;
}

void TraceCapture::ClearLines() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.clear();
}
