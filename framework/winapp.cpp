#include "winapp.h"

#include "resources.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>

namespace {

CWinApp* g_app = nullptr;
std::mutex g_probeLock;
SocketProbe g_probe;

bool CanMakeTcpSocket() {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0) {
        return false;
    }
    ::close(probe);
    return true;
}

bool CanConnectUnix(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return false;
    }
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
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return CanConnectUnix(socket, true) || CanConnectUnix(socket, false);
}

// Qt would print a page of plugin warnings and abort; one clear line serves better. A platform
// chosen by hand (offscreen, vnc, ...) is left to Qt.
bool PlatformUsable(const std::string& platform) {
    if (platform.rfind("xcb", 0) == 0) {
        return X11Reachable();
    }
    if (platform.rfind("wayland", 0) == 0) {
        return WaylandReachable();
    }
    return !platform.empty();
}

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

} // namespace

CWinApp::CWinApp() {
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) {
        g_app = nullptr;
    }
}

// Empty: an application's own table routes ID_HELP to OnHelp.
const MessageMap* CWinApp::ThisMessageMap() {
    static const MessageMap map{&CCmdTarget::ThisMessageMap, {}};
    return &map;
}

bool CWinApp::InitInstance() {
    if (m_pszAppName.empty()) {
        m_pszAppName = AfxGetAppName();
    }
    QApplication::setApplicationName(QString::fromStdString(m_pszAppName));
    if (const ResourceScript* script = AfxGetResourceScript()) {
        QApplication::setApplicationVersion(QString::fromUtf8(script->version.productVersion));
    }
    return true;
}

int CWinApp::ExitInstance() {
    return 0;
}

int CWinApp::Run() {
    return QApplication::exec();
}

// The program has no help file to open.
void CWinApp::OnHelp() {}

void CWinApp::SetRegistryKey(const std::string& company) {
    m_registryKey = company;
}

std::string CWinApp::GetProfileLocation() const {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base)
        .filePath(QString::fromStdString(m_registryKey) + QLatin1Char('/') +
                  QString::fromStdString(m_pszAppName.empty() ? AfxGetAppName() : m_pszAppName))
        .toStdString();
}

QIcon CWinApp::LoadIcon(int id) const {
    return AfxLoadIcon(id);
}

CWinApp* AfxGetApp() {
    return g_app;
}

std::string AfxGetAppName() {
    if (g_app != nullptr && !g_app->m_pszAppName.empty()) {
        return g_app->m_pszAppName;
    }
    const ResourceScript* script = AfxGetResourceScript();
    return script != nullptr && script->version.internalName != nullptr
               ? script->version.internalName
               : std::string();
}

QIcon AfxLoadIcon(int id) {
    QIcon icon;
    const ResourceScript* script = AfxGetResourceScript();
    if (script == nullptr) {
        return icon;
    }
    for (const IconResource& group : script->icons) {
        if (group.id == id) {
            for (const char* file : group.files) {
                icon.addFile(QString::fromUtf8(file));
            }
        }
    }
    return icon;
}

bool AfxInitCommonControls(unsigned) {
    return true;
}

SocketProbe AfxSetSocketProbe(SocketProbe probe) {
    std::lock_guard<std::mutex> hold(g_probeLock);
    std::swap(g_probe, probe);
    return probe;
}

bool AfxSocketInit() {
    SocketProbe probe;
    {
        std::lock_guard<std::mutex> hold(g_probeLock);
        probe = g_probe;
    }
    return probe ? probe() : CanMakeTcpSocket();
}

int AfxWinMain(int argc, char** argv) {
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "%s: no display found: start it from a desktop session (X11 or "
                     "Wayland)\n",
                     argc > 0 ? argv[0] : "quorvin");
        return 1;
    }
    QApplication application(argc, argv);
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        std::fprintf(stderr, "no application object\n");
        return 1;
    }
    if (!app->InitInstance()) {
        return app->ExitInstance();
    }
    int result = app->Run();
    app->ExitInstance();
    return result;
}
