// A full disk, as far as this process's writes can tell: past a size, a write to any file fails.
#pragma once

#include <sys/resource.h>

#include <csignal>

// While it lives, a write that would take a file past the bytes fails with EFBIG (the signal
// that would end the process is ignored meanwhile), as a write to a full disk fails. The limit
// is the whole process's: hold it only around the writes under test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set.
    bool Ok() const { return m_set; }

private:
    rlimit m_before{};
    sighandler_t m_handler = SIG_DFL;
    bool m_set = false;
};
