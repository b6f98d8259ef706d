#include "wholefile.h"

#include "exchangestatus.h"
#include <QCoreApplication>

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace {

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

std::string TooLarge(long long size, long long limit) {
    return QCoreApplication::translate("WholeFile", "%1바이트로, 열 수 있는 %2바이트보다 큽니다")
        .arg(QString::fromStdString(GroupedNumber(size)),
             QString::fromStdString(GroupedNumber(limit)))
        .toStdString();
}

// Closes the descriptor on every way out.
class FileGuard {
public:
    explicit FileGuard(int fd) : m_fd(fd) {}
    ~FileGuard() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::string WriteWholeFile(const QString& path, std::string_view bytes) {
    return WriteWholeFileBy(path, [bytes](QIODevice& file) {
        const auto size = static_cast<qint64>(bytes.size());
        return file.write(bytes.data(), size) == size;
    });
}

std::string WriteWholeFileBy(const QString& path, const std::function<bool(QIODevice&)>& write) {
    // A dangling link or an unreadable folder goes on to QSaveFile, which says why.
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) == 0 && !S_ISREG(target.st_mode)) {
        return QCoreApplication::translate("WholeFile", "일반 파일이 아니어서 바꾸지 않았습니다")
            .toStdString();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString().toStdString();
    }
    errno = 0;
    // Qt holds a small write back until the commit, which then fails without a word (a full
    // disk): flushed first, it is told.
    const bool whole = write(file) && file.flush();
    // Uncommitted, the temporary file goes when file does.
    if (!whole) {
        // Qt keeps no reason for a write that stopped part of the way; errno still has it.
        const int error = errno;
        return error != 0 ? ErrnoText(error) : file.errorString().toStdString();
    }
    if (!file.commit()) {
        return file.errorString().toStdString();
    }
    return {};
}

std::string ReadWholeFile(const QString& path, long long limit, std::string& bytes) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer; the kind is checked on what was
    // opened, so nothing can swap the file in between.
    const FileGuard file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Fd() < 0) {
        return ErrnoText(errno);
    }
    struct stat info {};
    if (::fstat(file.Fd(), &info) != 0) {
        return ErrnoText(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return QCoreApplication::translate("WholeFile", "일반 파일이 아닙니다").toStdString();
    }
    if (info.st_size > limit) {
        return TooLarge(info.st_size, limit);
    }
    // One byte past the limit tells a file that grew since fstat.
    std::string read(static_cast<size_t>(info.st_size) + 1, '\0');
    size_t have = 0;
    for (;;) {
        if (have == read.size()) {
            if (static_cast<long long>(have) > limit) {
                return TooLarge(static_cast<long long>(have), limit);
            }
            read.resize(std::min<size_t>(read.size() * 2, static_cast<size_t>(limit) + 1));
        }
        const ssize_t got = ::read(file.Fd(), read.data() + have, read.size() - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return ErrnoText(errno);
        }
        if (got == 0) {
            break;
        }
        have += static_cast<size_t>(got);
    }
    read.resize(have);
    bytes = std::move(read);
    return {};
}
