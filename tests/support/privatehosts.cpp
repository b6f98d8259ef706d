/*
 * Writes three temporary files once, then binds them over their /etc targets anew for each Run(),
 * on a fresh thread that has left the caller's mount namespace. Failure travels up as an empty
 * path or false, with the text in why_. The files stay on disk until the destructor, since a later
 * Run() mounts them again by path.
 */
#include "privatehosts.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace {

constexpr const char* kNsswitch = "hosts: files dns\n";
constexpr const char* kResolver = "nameserver 127.0.0.1\n";

std::string Reason(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// write() may take part of the text, so the loop goes on from done: with 10 of 17 bytes taken, the
// next call offers 7. Empty text succeeds without a call.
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
    // mkstemp() creates the file with mode 0600 and a bind mount shows the file's own mode, so
    // without the fchmod() other users could not read it.
    bool written = WriteAll(fd, text) && ::fchmod(fd, 0644) == 0;
    // Kept now, because close() and unlink() may overwrite errno.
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

PrivateHosts::PrivateHosts(const std::string& lines, const std::string& resolverOptions) {
    hosts_ = TemporaryFile(lines, &why_);
    // An empty path skips the files after it, so a non-empty resolver_ means all three exist, and
    // why_ keeps the first error.
    nsswitch_ = hosts_.empty() ? "" : TemporaryFile(kNsswitch, &why_);
    resolver_ =
        nsswitch_.empty() ? "" : TemporaryFile(std::string(kResolver) + resolverOptions, &why_);
    ok_ = !resolver_.empty() && Run([] {});
}

PrivateHosts::~PrivateHosts() {
    for (const std::string* file : {&hosts_, &nsswitch_, &resolver_}) {
        if (!file->empty()) {
            ::unlink(file->c_str());
        }
    }
}

bool PrivateHosts::Run(const std::function<void()>& work) {
    if (resolver_.empty()) {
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
    // Must come before the binds: on a shared / they would also show up outside this thread.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return Fail(Reason("making / private", errno));
    }
    const std::pair<const std::string*, const char*> binds[] = {
        {&hosts_, "/etc/hosts"},
        {&nsswitch_, "/etc/nsswitch.conf"},
        {&resolver_, "/etc/resolv.conf"},
    };
    for (const auto& [file, target] : binds) {
        if (::mount(file->c_str(), target, nullptr, MS_BIND, nullptr) != 0) {
            return Fail(Reason(std::string("bind mount over ") + target, errno));
        }
    }
    return true;
}

bool PrivateHosts::Fail(const std::string& what) {
    why_ = what;
    return false;
}
