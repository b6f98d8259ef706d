// A window's control by its number, as the widget class it was built as: null when the window
// has no such control or it is of another class. For the GUI tests and the fuzz target.
#pragma once

#include "wnd.h"

#include <QWidget>

template <typename Widget = QWidget> Widget* FindControl(const CWnd& window, int id) {
    return qobject_cast<Widget*>(window.GetDlgItem(id));
}
