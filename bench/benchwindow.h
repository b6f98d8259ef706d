// The real main window the offscreen benchmarks time, made from the program's resources and
// shown.
#pragma once

#include "quorvindlg.h"
#include "resource.h"
#include "resourcescript.h"

#include <QApplication>

#include <cstdio>

// False, with the reason printed, when the window could not be made.
inline bool ShowMainWindow(CQuorvinDlg& dialog) {
    AfxSetResourceScript(&QuorvinResources());
    if (!dialog.Create()) {
        std::fprintf(stderr, "the main window could not be created\n");
        return false;
    }
    dialog.Widget()->show();
    return true;
}

// A turn of the window's event loop, untimed, between two requests: a user's window gets one
// between clicks, and the idle work an exchange leaves behind (the history's spare) runs in it.
inline void HandleWindowEvents() {
    QApplication::processEvents();
}
