// This process's memory as the kernel counts it, for the benchmarks' memory figures.
#pragma once

#include <string>

// Kibibytes of /proc/self/status's field ("VmRSS", "VmHWM"), -1 when it cannot be read.
long StatusKiB(const std::string& field);
// Sets the peak (VmHWM) back to what is resident now.
void ResetPeakMemory();
