/*
 * Builds each trace line in a fixed stack buffer before taking any lock, then hands it to the
 * installed sink, or to stderr when there is none, under the mutex that also guards changing the
 * sink; a sink must therefore neither trace nor set a sink itself.
 */
#include "trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex g_sinkLock;
TraceSink g_sink;
std::atomic<bool> g_fileLine{true};

void WriteToStderr(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void TraceWrite(const char* file, int line, const char* format, ...) {
    char buffer[kTraceMaxLine + 1];
    int used = 0;
    if (g_fileLine.load()) {
        used = std::snprintf(buffer, sizeof buffer, "%s(%d) : ", file, line);
        if (used < 0) {
            used = 0;
        } else if (used > kTraceMaxLine) {
            used = kTraceMaxLine;
        }
    }
    va_list args;
    va_start(args, format);
    int written =
        std::vsnprintf(buffer + used, sizeof buffer - static_cast<size_t>(used), format, args);
    va_end(args);
    int length = used;
    if (written > 0) {
        // vsnprintf returns the length the message wanted, not what fitted: after a 20-character
        // prefix, 2000 is more than 1003, so length becomes 1023.
        length = written > kTraceMaxLine - used ? kTraceMaxLine : used + written;
    }
    std::string text(buffer, static_cast<size_t>(length));

    std::lock_guard<std::mutex> hold(g_sinkLock);
    if (g_sink) {
        g_sink(text);
    } else {
        WriteToStderr(text);
    }
}

void TraceSetSink(TraceSink sink) {
    std::lock_guard<std::mutex> hold(g_sinkLock);
    g_sink = std::move(sink);
}

void TraceSetFileLine(bool on) {
    g_fileLine.store(on);
}
