/*
 * Counts this process's threads by listing the kernel's per-thread directory and reading each
 * entry's name. RunningThreadCountSettled repeats that count until it falls to the expected number
 * or the time runs out.
 */
#include "threadcount.h"

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

// QThreadPool names its threads so; the kernel keeps 15 bytes of a name, which this fits.
constexpr const char* kQtPooledThread = "Thread (pooled)";

// Gives an empty name when the thread ends between the listing and this read. Such a thread is not
// taken for a pooled one and is still counted.
std::string ThreadName(const char* tid) {
    std::ifstream comm(std::string("/proc/self/task/") + tid + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace

int RunningThreadCount() {
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (dirent* entry = ::readdir(dir)) {
        // The dot test skips "." and "..", which are not threads.
        if (entry->d_name[0] != '.' && ThreadName(entry->d_name) != kQtPooledThread) {
            ++count;
        }
    }
    ::closedir(dir);
    return count;
}

int RunningThreadCountSettled(int expected, int waitMs) {
    constexpr int kLookEveryMs = 10;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    int count = RunningThreadCount();
    // A count of -1 ends the loop at once for an expected of 0 or more, so an unreadable directory
    // is reported without waiting.
    while (count > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookEveryMs));
        count = RunningThreadCount();
    }
    return count;
}
