// The real main window the offscreen benchmarks time, made from the program's resources and
// shown.
#pragma once

#include "quorvindlg.h"
#include "resource.h"
#include "resourcescript.h"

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
