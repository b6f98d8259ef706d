/*
 * Probes the Wayland and X11 sockets named by the environment with a throwaway connect. HasDisplay
 * takes the platforms from QT_QPA_PLATFORM, or tries Wayland and then X11 when that is unset or
 * empty; the two reachability checks build a socket path for CanConnectUnix. No state is kept
 * between calls.
 */
#include "display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

bool CanConnectUnix(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    // Keeps a byte for the zero that ends a path or leads an abstract name. With the 108 bytes
    // Linux gives sun_path, a path of 107 characters passes and one of 108 is refused.
    if (path.size() + offset >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return false;
    }
    // An abstract name is matched by its exact length, so no closing zero may be counted; a path
    // counts its own.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               path.size() + (abstract ? 0 : 1));
    bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(probe);
    return connected;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool WaylandReachable() {
    std::string display = Environment("WAYLAND_DISPLAY");
    if (display.empty()) {
        return false;
    }
    // A bare name lies in the runtime directory: wayland-0 becomes /run/user/1000/wayland-0.
    if (display.front() != '/') {
        std::string runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) {
            return false;
        }
        display = runtime + "/" + display;
    }
    return CanConnectUnix(display, false);
}

bool X11Reachable() {
    std::string display = Environment("DISPLAY");
    size_t colon = display.rfind(':');
    if (display.empty() || colon == std::string::npos) {
        return false;
    }
    std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") {
        return true; // a remote display: Qt will say whether it answers
    }
    std::string number = display.substr(colon + 1);
    // Cuts off the screen: ":1.0" leaves 1, hence socket X1. Without a dot the number stays whole.
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return CanConnectUnix(socket, true) || CanConnectUnix(socket, false);
}

// A platform chosen by hand (offscreen, vnc, ...) is left to Qt.
bool PlatformUsable(const std::string& platform) {
    // Matched by prefix, so wayland-egl counts as well.
    if (platform.rfind("xcb", 0) == 0) {
        return X11Reachable();
    }
    if (platform.rfind("wayland", 0) == 0) {
        return WaylandReachable();
    }
    return !platform.empty();
}

} // namespace

bool HasDisplay() {
    const std::string platforms = Environment("QT_QPA_PLATFORM");
    if (platforms.empty()) {
        return WaylandReachable() || X11Reachable();
    }
    // Qt tries a list such as "wayland;xcb" in order; one usable entry is enough.
    std::istringstream list(platforms);
    for (std::string platform; std::getline(list, platform, ';');) {
        if (PlatformUsable(platform)) {
            return true;
        }
    }
    return false;
}
