#include "app.h"

#include "answerlimit.h"
#include "messagebox.h"
#include "quorvindlg.h"
#include "resource.h"
#include "resourcescript.h"
#include "version.h"

#include <QGuiApplication>

// The window keeps its answer buffer's size by the name its dialog has always had.
static_assert(CQuorvinDlg::kResponseBufferSize == kAnswerBufferBytes);

CQuorvinApp::CQuorvinApp() {
    AfxSetResourceScript(&QuorvinResources());
}

CQuorvinApp::~CQuorvinApp() = default;

const MessageMap* CQuorvinApp::ThisMessageMap() {
    static constexpr MessageMapEntry entries[] = {
        msgmap::OnCommand<ID_HELP, &CWinApp::OnHelp>(),
    };
    static const MessageMap map{&CWinAppEx::ThisMessageMap, entries};
    return &map;
}

bool CQuorvinApp::InitInstance() {
    AfxInitCommonControls(ICC_WIN95_CLASSES);
    CWinAppEx::InitInstance();
    // Lets Wayland compositors match the window to the installed desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORVIN_APP_ID));

    if (!AfxSocketInit()) {
        AfxMessageBox(IDP_SOCKETS_INIT_FAILED, MB_OK | MB_ICONWARNING);
        return false;
    }

    SetRegistryKey("로컬 응용 프로그램 마법사에서 생성된 응용 프로그램");

    CQuorvinDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return false;
}
