// HTTP/1.x messages read with llhttp: a raw request's own, and where each answer ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The request with its Content-Length set to its body's byte length, or nothing when the bytes
// do not hold exactly one request whose head can be read.
std::optional<std::string> FitContentLength(std::string_view request);
