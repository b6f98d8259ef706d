/*
 * Scans the kernel's status text for the line starting with the field and a colon; strtol skips
 * blanks before the number.
 */
#include "procstatus.h"

#include <cstdlib>
#include <fstream>

long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) {
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
        }
    }
    return -1;
}

void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
