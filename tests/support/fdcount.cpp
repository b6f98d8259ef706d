#include "fdcount.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

std::string LinkTarget(int dirFd, const char* name) {
    std::array<char, 4096> target{};
    const ssize_t n = ::readlinkat(dirFd, name, target.data(), target.size());
    return n > 0 ? std::string(target.data(), static_cast<size_t>(n)) : std::string();
}

bool IsFontFile(std::string_view path) {
    static constexpr std::array<std::string_view, 4> kFontPlaces = {"/fonts/", "/fontconfig/",
                                                                    "/X11/fonts", "/.fonts"};
    for (std::string_view place : kFontPlaces) {
        if (path.find(place) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// A font file wherever it lies, by its first bytes: a font's path may be a link out of the fonts
// folders, and the descriptor then names where the link leads.
bool HasFontSignature(int fd) {
    static constexpr std::array<std::string_view, 8> kSignatures = {
        std::string_view("\0\1\0\0", 4), "OTTO",          "ttcf", "true", "wOFF", "wOF2",
        std::string_view("\1fcp", 4),    "%!PS-AdobeFont"};
    std::array<char, 14> first{};
    const ssize_t n = ::pread(fd, first.data(), first.size(), 0);
    if (n <= 0) {
        return false;
    }
    const std::string_view have(first.data(), static_cast<size_t>(n));
    for (std::string_view signature : kSignatures) {
        if (have.starts_with(signature)) {
            return true;
        }
    }
    return false;
}

// Whether the descriptor is one an exchange could have opened, and so one that must not leak.
bool Counts(int dirFd, const char* name) {
    struct stat info {};
    if (::fstatat(dirFd, name, &info, 0) != 0) {
        return false; // closed while we looked
    }
    if (S_ISSOCK(info.st_mode) || S_ISFIFO(info.st_mode)) {
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        return false;
    }
    // Some kernels give anonymous inodes (eventfd, inotify) a regular file's mode; their link
    // reads "anon_inode:[eventfd]", no path. A memfd reads "/memfd:NAME (deleted)".
    const std::string target = LinkTarget(dirFd, name);
    return target.rfind('/', 0) == 0 && target.rfind("/memfd:", 0) != 0 && !IsFontFile(target) &&
           !HasFontSignature(std::atoi(name));
}

} // namespace

int OpenDescriptorCount() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    const int dirFd = ::dirfd(dir);
    int count = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirFd &&
            Counts(dirFd, entry->d_name)) {
            ++count;
        }
    }
    ::closedir(dir);
    return count;
}
