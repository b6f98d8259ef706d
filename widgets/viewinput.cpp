/*
 * Turns keys, menu choices and drags into scroll bar moves and calls to the functions a view
 * passes in. Selection and text stay with the view. A drag keeps its last point here, and a timer
 * replays it while the pointer rests outside.
 */
#include "viewinput.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

namespace {

constexpr int kDragScrollMs = 50;

} // namespace

bool TakeViewKey(QAbstractScrollArea& view, const QKeyEvent& event,
                 const std::function<void()>& copy, const std::function<void()>& selectAll) {
    if (event.matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    if (event.matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    const bool control = (event.modifiers() & Qt::ControlModifier) != 0;
    QScrollBar* vertical = view.verticalScrollBar();
    QScrollBar* horizontal = view.horizontalScrollBar();
    switch (event.key()) {
    case Qt::Key_Home:
        horizontal->setValue(horizontal->minimum());
        // Ctrl+Home also returns to the left edge, while Ctrl+End leaves the horizontal bar alone.
        if (control) {
            vertical->setValue(vertical->minimum());
        }
        return true;
    case Qt::Key_End:
        if (control) {
            vertical->setValue(vertical->maximum());
        } else {
            horizontal->setValue(horizontal->maximum());
        }
        return true;
    default:
        return false;
    }
}

QMenu* NewViewMenu(QWidget& view, bool canCopy, const std::function<void()>& copy,
                   bool canSelectAll, const std::function<void()>& selectAll) {
    auto* menu = new QMenu(&view);
    // The menu deletes itself once closed, so a caller must not keep the pointer; one never shown
    // goes with its parent view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copyAction =
        menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"), &view, copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(canCopy);
    menu->addSeparator();
    QAction* allAction = menu->addAction(
        QCoreApplication::translate("QWidgetTextControl", "Select All"), &view, selectAll);
    allAction->setShortcut(QKeySequence::SelectAll);
    allAction->setEnabled(canSelectAll);
    return menu;
}

DragScroller::DragScroller(QAbstractScrollArea& view, std::function<void(QPoint)> moveEnd)
    : m_view(view), m_moveEnd(std::move(moveEnd)) {
    m_timer.setInterval(kDragScrollMs);
    // A pointer at rest sends no move events, so the timer repeats the last point.
    connect(&m_timer, &QTimer::timeout, this, [this] { Follow(m_point); });
}

void DragScroller::Follow(QPoint point) {
    const QWidget& viewport = *m_view.viewport();
    const bool outside = !viewport.rect().contains(point);
    m_point = point;
    // Started only when idle: a restart on every move would put the timeout off for as long as the
    // pointer keeps moving.
    if (outside && !m_timer.isActive()) {
        m_timer.start();
    } else if (!outside) {
        m_timer.stop();
    }
    // The axes are tested apart, so a point at (-3, 450) over a viewport 400 high scrolls one step
    // down and one left.
    if (point.y() < 0) {
        m_view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (point.y() > viewport.height()) {
        m_view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    if (point.x() < 0) {
        m_view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (point.x() > viewport.width()) {
        m_view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    // Called after the scrolling, so the view looks up the point in the content now under it.
    m_moveEnd(point);
}
