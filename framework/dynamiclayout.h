// Moves a sizable dialog's anchored controls as the window's size leaves its template size.
#pragma once

#include "resourcescript.h"

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

class DynamicLayout {
public:
    explicit DynamicLayout(QSize templateSize) : m_templateSize(templateSize) {}

    // Takes the control's present rectangle as its place at the template size.
    void Add(QWidget* control, const ControlAnchor& anchor);
    // Places the anchored controls for a window of this size; at the template size each has its
    // template rectangle again.
    void Apply(QSize size) const;

private:
    struct Item {
        QWidget* control;
        QRect placed;
        ControlAnchor anchor;
    };

    QSize m_templateSize;
    std::vector<Item> m_items;
};
