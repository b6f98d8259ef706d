/*
 * Opens a painter on a window's widget for the life of the context and paints icons through it.
 */
#include "paintdc.h"

#include "wnd.h"

#include <QIcon>
#include <QWidget>

CPaintDC::CPaintDC(CWnd* wnd) : m_painter(wnd->Widget()) {}

void CPaintDC::DrawIcon(int x, int y, const QIcon& icon) {
    int width = AfxGetSystemMetrics(SystemMetric::IconWidth);
    int height = AfxGetSystemMetrics(SystemMetric::IconHeight);
    icon.paint(&m_painter, QRect(x, y, width, height));
}
