#pragma once

#include <optional>
#include <string>
#include <string_view>

// What `hexdump -C -v` prints for the bytes, without its last line, the end offset; nothing when
// the tool could not be run (bsdextrautils, installed by scripts/setup.sh).
std::optional<std::string> HexdumpToolLines(std::string_view bytes);
