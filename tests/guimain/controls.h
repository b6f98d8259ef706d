// A window's control by its number, as the widget class it was built as: null when the window
// has no such control or it is of another class. For the GUI tests and the fuzz target.
#pragma once

#include "dialog.h"

#include <QRect>
#include <QWidget>

#include <vector>

template <typename Widget = QWidget> Widget* FindControl(const CWnd& window, int id) {
    return qobject_cast<Widget*>(window.GetDlgItem(id));
}

// The rectangles of the window's controls in its client area, in the order they were made: the
// template's.
inline std::vector<QRect> PlacedControls(const CDialog& window) {
    std::vector<QRect> placed;
    for (QWidget* child : window.ClientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) {
            placed.push_back(child->geometry());
        }
    }
    return placed;
}
