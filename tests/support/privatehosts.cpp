#include "privatehosts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string Reason(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

PrivateHosts::PrivateHosts(const std::string& lines) {
    char name[] = "/tmp/quorvin-hosts-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0) {
        Fail(Reason("mkstemp", errno));
        return;
    }
    file_ = name;
    bool written = WriteAll(fd, lines) && ::fchmod(fd, 0644) == 0;
    ::close(fd);
    if (!written) {
        Fail(Reason("writing " + file_, errno));
        return;
    }
    savedNamespace_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    savedDirectory_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (savedNamespace_ < 0 || savedDirectory_ < 0) {
        Fail(Reason("cannot save the mount namespace or working directory", errno));
        return;
    }
    // CLONE_NEWNS also gives this thread its own root and working directory, which is what
    // lets setns() take it back later even though other threads exist.
    if (::unshare(CLONE_NEWNS) != 0) {
        Fail(Reason("unshare(CLONE_NEWNS) refused (needs root or CAP_SYS_ADMIN)", errno));
        return;
    }
    moved_ = true;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        Fail(Reason("making / private", errno));
        return;
    }
    if (::mount(file_.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
        Fail(Reason("bind mount over /etc/hosts", errno));
        return;
    }
    ok_ = true;
}

PrivateHosts::~PrivateHosts() {
    if (moved_ && ::setns(savedNamespace_, CLONE_NEWNS) == 0) {
        // setns() puts the thread at the namespace's root.
        [[maybe_unused]] int ignored = ::fchdir(savedDirectory_);
    }
    for (int fd : {savedNamespace_, savedDirectory_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (!file_.empty()) {
        ::unlink(file_.c_str());
    }
}

bool PrivateHosts::Fail(const std::string& what) {
    why_ = what;
    return false;
}
