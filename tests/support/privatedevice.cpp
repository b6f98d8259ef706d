/*
 * Builds a throwaway null device on a helper thread, calls the function with its path there, and
 * hands any set-up error back as text in skipped, read after join(). Propagation goes private
 * before the tmpfs mount, which could otherwise spread to the machine's mounts.
 */
#include "privatedevice.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <thread>

std::string WithPrivateNullDevice(const std::string& folder,
                                  const std::function<void(const std::string& node)>& run) {
    std::string skipped;
    // unshare(CLONE_NEWNS) moves the calling thread alone, so the rest of the test keeps the
    // machine's mounts.
    std::thread([&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID, "size=64k") != 0) {
            skipped = std::string("no private tmpfs: ") + std::strerror(errno);
            return;
        }
        const std::string node = folder + "/null";
        // The tmpfs is mounted without MS_NODEV, since on a mount with that flag the node could
        // not be opened.
        if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            skipped = std::string("no device node: ") + std::strerror(errno);
            return;
        }
        run(node);
    }).join();
    return skipped;
}
