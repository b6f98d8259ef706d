// The program's entry: one clear line without a display, else the application until its main
// window closes.
#include "app.h"
#include "display.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "%s: no display found: start it from a desktop session (X11 or Wayland)\n",
                     argc > 0 ? argv[0] : "quorvin");
        return 1;
    }
    QApplication application(argc, argv);
    CQuorvinApp app;
    if (!app.InitInstance()) {
        return 1;
    }
    return QApplication::exec();
}
