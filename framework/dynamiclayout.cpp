#include "dynamiclayout.h"

#include <QWidget>

#include <cmath>

void DynamicLayout::Add(QWidget* control, const ControlAnchor& anchor) {
    m_items.push_back({control, control->geometry(), anchor});
}

void DynamicLayout::Apply(QSize size) const {
    const int dx = size.width() - m_templateSize.width();
    const int dy = size.height() - m_templateSize.height();
    // Edges are rounded, not sizes: two edges with the same share move together, so the gap
    // between neighbouring controls stays exactly as the template has it.
    auto by = [](double share, int change) {
        return static_cast<int>(std::lround(share * change));
    };
    for (const Item& item : m_items) {
        const ControlAnchor& anchor = item.anchor;
        const QRect& placed = item.placed;
        item.control->setGeometry(
            QRect(QPoint(placed.left() + by(anchor.left, dx), placed.top() + by(anchor.top, dy)),
                  QPoint(placed.right() + by(anchor.right, dx),
                         placed.bottom() + by(anchor.bottom, dy))));
    }
}
