// The application object: the framework's main finds the one instance and runs InitInstance.
#pragma once

#include "cmdtarget.h"

#include <QIcon>

#include <functional>
#include <string>

class CWnd;

constexpr int ID_HELP = 0xE146;
constexpr unsigned ICC_WIN95_CLASSES = 0xFF;

class CWinApp : public CCmdTarget {
public:
    // The constructor makes this the application object; there is one at a time.
    CWinApp();
    ~CWinApp() override;

    // The framework has no message loop of its own: a dialog's DoModal runs one, and the
    // program ends when InitInstance returns, whatever it returns.
    virtual bool InitInstance();
    virtual int ExitInstance();

    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();
    void OnHelp();

    // Names where the application's per-user settings would live; nothing is written there.
    void SetRegistryKey(const std::string& company);
    const std::string& GetRegistryKey() const { return m_registryKey; }
    std::string GetProfileLocation() const;

    QIcon LoadIcon(int id) const;

    std::string m_pszAppName;
    CWnd* m_pMainWnd = nullptr;

private:
    std::string m_registryKey;
};

// The extended application base of other frameworks adds nothing here: the name stands for
// the base itself.
using CWinAppEx = CWinApp;

CWinApp* AfxGetApp();
// The application's name: the string table has no title, so the program's internal name.
std::string AfxGetAppName();
QIcon AfxLoadIcon(int id);

// Qt's widgets need no registering before use: this does nothing and always succeeds.
bool AfxInitCommonControls(unsigned classes);

// Checks that the sockets service is usable: a TCP socket can be made. Tests replace the check.
bool AfxSocketInit();
using SocketProbe = std::function<bool()>;
SocketProbe AfxSetSocketProbe(SocketProbe probe);

// The program's entry: sets up Qt, then hands over to the application object.
int AfxWinMain(int argc, char** argv);
