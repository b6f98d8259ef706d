#include "wholefile.h"

#include "resource.h"
#include "resourcescript.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

std::string WriteWholeFile(const QString& path, std::string_view bytes) {
    // A dangling link or an unreadable folder goes on to QSaveFile, which says why.
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) == 0 && !S_ISREG(target.st_mode)) {
        return AfxLoadString(IDS_SAVE_NOT_A_FILE);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString().toStdString();
    }
    const auto size = static_cast<qint64>(bytes.size());
    errno = 0;
    const qint64 written = file.write(bytes.data(), size);
    // Uncommitted, the temporary file goes when file does.
    if (written != size) {
        // Qt keeps no reason for a write that stopped part of the way; errno still has it.
        const int error = errno;
        return written >= 0 && error != 0 ? std::generic_category().message(error)
                                          : file.errorString().toStdString();
    }
    if (!file.commit()) {
        return file.errorString().toStdString();
    }
    return {};
}
