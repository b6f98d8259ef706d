#include "messagecut.h"

std::optional<std::string> FitContentLength(std::string_view /*request*/) {
    return std::nullopt;
}
