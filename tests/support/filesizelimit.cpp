/*
 * Lowers only the soft file size limit and ignores SIGXFSZ meanwhile; the destructor puts back the
 * saved limit and signal handler.
 */
#include "filesizelimit.h"

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &m_before) != 0) {
        return;
    }
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = m_before;
    small.rlim_cur = bytes;
    m_set = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (m_set) {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
    }
    std::signal(SIGXFSZ, m_handler);
}
