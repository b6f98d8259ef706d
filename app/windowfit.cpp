#include "windowfit.h"

#include <QScreen>
#include <QWidget>

void FitToScreen(QWidget& window, int chars, int lines) {
    const QFontMetrics metrics = window.fontMetrics();
    const QSize wanted(chars * metrics.averageCharWidth(), lines * metrics.height());
    const QWidget* parent = window.parentWidget();
    const QScreen* screen = parent != nullptr ? parent->screen() : window.screen();
    // The window manager's frame is not known before the window is mapped: a title bar of two
    // and a half lines and borders of half a line stand for it.
    const int line = metrics.height();
    const QSize room = screen->availableGeometry().size() - QSize(line, line * 3);
    window.resize(wanted.boundedTo(room).expandedTo(window.minimumSizeHint()));
}
