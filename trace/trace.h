// Diagnostic trace: one tagged line per message, written to the debugging output (stderr).
#pragma once

#include <functional>
#include <string>

// The longest line the trace builds, prefix included; longer messages are cut.
constexpr int kTraceMaxLine = 1023;

// Receives each finished line; the default sink writes it to standard error.
using TraceSink = std::function<void(const std::string& line)>;

// Formats the message printf-style, prefixes "file(line) : " when that option is on,
// cuts the whole to kTraceMaxLine characters and hands it to the sink.
void TraceWrite(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Installs a sink (tests capture the trace this way); an empty one restores standard error.
void TraceSetSink(TraceSink sink);

// Turns the "file(line) : " prefix on or off; it is on by default.
void TraceSetFileLine(bool on);

#define QUORVIN_TRACE(...) TraceWrite(__FILE__, __LINE__, __VA_ARGS__)
