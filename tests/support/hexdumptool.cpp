#include "hexdumptool.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

std::optional<std::string> HexdumpToolLines(std::string_view bytes) {
    char path[] = "/tmp/hexdumptool-XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0) {
        return std::nullopt;
    }
    close(descriptor);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    std::string output;
    bool ran = false;
    // In the C locale, so bytes past 0x7E show as dots whatever the user's locale.
    const std::string command = std::string("LC_ALL=C hexdump -C -v ") + path;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[65536];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
            output.append(chunk, got);
        }
        ran = pclose(pipe) == 0;
    }
    unlink(path);
    // No bytes print nothing at all; others end with a line of the end offset alone.
    if (!ran || (output.empty() && !bytes.empty()) || (!output.empty() && output.back() != '\n')) {
        return std::nullopt;
    }
    if (output.empty()) {
        return output;
    }
    const size_t lastLine = output.rfind('\n', output.size() - 2);
    return lastLine == std::string::npos ? std::string() : output.substr(0, lastLine + 1);
}
