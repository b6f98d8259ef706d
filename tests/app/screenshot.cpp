// Renders the real main window, after one GET to a loopback server, into a PNG for the README.
#include "panesetting.h"
#include "quorvindlg.h"
#include "resource.h"
#include "resourcescript.h"
#include "scriptedserver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    // A screen with room for the window at its template size.
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORVIN_TEST_SCREEN, 1);
    QApplication application(argc, argv);
    AfxSetResourceScript(&QuorvinResources());

    ScriptedServer server;
    if (!server.Ok()) {
        std::fprintf(stderr, "%s\n", server.Why().c_str());
        return 1;
    }
    server.ReadRequest()
        .Send("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 50\r\n"
              "Connection: close\r\n\r\n<html><body><h1>안녕하세요</h1></body></html>")
        .Close();
    server.Start();

    // Protocol text reads best in the fixed-width view, where headers and escapes line up.
    PaneSetting::FixedFont().SetOn(true);
    CQuorvinDlg dialog;
    dialog.Create();
    dialog.SetDlgItemText(IDC_EDIT_ADDRESS, "127.0.0.1");
    dialog.SetDlgItemText(IDC_EDIT_PORT, std::to_string(server.Port()));
    dialog.SetDlgItemText(IDC_EDIT_PARAMETER, "/hello?name=quorvin");
    dialog.Widget()->show();
    if (dialog.SendRequest(1) != 1) {
        std::fprintf(stderr, "the request failed\n");
        return 1;
    }
    // Show the request that went out as well, as a user trying things would keep it at hand.
    dialog.SetDlgItemText(IDC_EDIT_BODY, dialog.m_strRequest);
    QApplication::processEvents();
    return dialog.Widget()->grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
