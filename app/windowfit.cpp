#include "windowfit.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

void FitToScreen(QWidget& window, int chars, int lines) {
    const QFontMetrics metrics = window.fontMetrics();
    const QSize wanted(chars * metrics.averageCharWidth(), lines * metrics.height());
    const QWidget* parent =
        window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
    const QScreen* screen = parent != nullptr ? parent->screen() : window.screen();
    const QRect area = screen->availableGeometry();
    // X11 tells a window's frame only once a window manager has framed it: a title bar of two
    // and a half lines and borders of half a line stand for it.
    const int border = metrics.height() / 2;
    const QMargins frame(border, metrics.height() * 5 / 2, border, border);
    window.resize(
        wanted.boundedTo(area.size().shrunkBy(frame)).expandedTo(window.minimumSizeHint()));
    // A position given before the window is made is its frame's.
    QRect outer(QPoint(0, 0), window.size().grownBy(frame));
    outer.moveCenter(parent != nullptr ? parent->frameGeometry().center() : area.center());
    window.move(
        std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() - outer.width())),
        std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() - outer.height())));
}
