/*
 * Keeps track of the one application object and answers the framework's global questions about it:
 * its name, its icons and whether sockets work. The constructor registers the object, and
 * InitInstance passes its name and version on to Qt. Names, version and icon files come from the
 * resource script when there is one. The socket check can be replaced at run time, and a mutex
 * guards the replacement.
 */
#include "winapp.h"

#include "resourcescript.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace {

// Points at the registered object without owning it; null before construction and after
// destruction.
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

} // namespace

CWinApp::CWinApp() {
    g_app = this;
}

CWinApp::~CWinApp() {
    // Only the registered object clears the pointer, so destroying an older one leaves its
    // successor in place.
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
    // A name set beforehand is kept. Otherwise AfxGetAppName finds the member still empty and
    // falls back to the script's internal name.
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

// The program has no help file to open.
void CWinApp::OnHelp() {}

void CWinApp::SetRegistryKey(const std::string& company) {
    m_registryKey = company;
}

std::string CWinApp::GetProfileLocation() const {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Only composes a path and creates nothing: key K and name app give K/app under the base.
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
    // The internal name is tested as well, since a std::string must not be made from a null
    // pointer.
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
            // The files of a group go into one icon, from which Qt picks the best fit for the size
            // wanted. An unknown id leaves the icon null.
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
    // The swap leaves the former probe in the parameter, so the caller gets it back and can
    // restore it later.
    std::swap(g_probe, probe);
    return probe;
}

bool AfxSocketInit() {
    SocketProbe probe;
    {
        // The probe is copied under the lock and run after its release, so a probe that itself
        // calls AfxSetSocketProbe does not deadlock.
        std::lock_guard<std::mutex> hold(g_probeLock);
        probe = g_probe;
    }
    return probe ? probe() : CanMakeTcpSocket();
}

