// A paint context for the duration of one paint message.
#pragma once

#include <QPainter>

class CWnd;
class QIcon;

class CPaintDC {
public:
    explicit CPaintDC(CWnd* wnd);
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    // Draws the icon at the system's icon size with its top-left corner at (x, y).
    void DrawIcon(int x, int y, const QIcon& icon);
    QPainter& Painter() { return m_painter; }

private:
    QPainter m_painter;
};
