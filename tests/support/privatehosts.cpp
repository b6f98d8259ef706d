#include "privatehosts.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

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

// A readable temporary file with the text; its path, or "" with *why set.
std::string TemporaryFile(const std::string& text, std::string* why) {
    char name[] = "/tmp/quorvin-etc-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0) {
        *why = Reason("mkstemp", errno);
        return "";
    }
    bool written = WriteAll(fd, text) && ::fchmod(fd, 0644) == 0;
    int error = errno;
    ::close(fd);
    if (!written) {
        ::unlink(name);
        *why = Reason(std::string("writing ") + name, error);
        return "";
    }
    return name;
}

} // namespace

PrivateHosts::PrivateHosts(const std::string& lines) {
    hosts_ = TemporaryFile(lines, &why_);
    ok_ = !hosts_.empty() && Run([] {});
}

PrivateHosts::~PrivateHosts() {
    if (!hosts_.empty()) {
        ::unlink(hosts_.c_str());
    }
}

bool PrivateHosts::Run(const std::function<void()>& work) {
    if (hosts_.empty()) {
        return false;
    }
    bool entered = false;
    std::thread worker([&] {
        entered = Enter();
        if (entered) {
            work();
        }
    });
    worker.join();
    return entered;
}

bool PrivateHosts::Enter() {
    // CLONE_NEWNS also gives this thread its own root and working directory.
    if (::unshare(CLONE_NEWNS) != 0) {
        return Fail(Reason("unshare(CLONE_NEWNS) refused (needs root or CAP_SYS_ADMIN)", errno));
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return Fail(Reason("making / private", errno));
    }
    if (::mount(hosts_.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
        return Fail(Reason("bind mount over /etc/hosts", errno));
    }
    return true;
}

bool PrivateHosts::Fail(const std::string& what) {
    why_ = what;
    return false;
}
