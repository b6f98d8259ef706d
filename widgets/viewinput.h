// What the read-only views share in taking keys, drags that select, and their context menus.
#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>

class QAbstractScrollArea;
class QKeyEvent;
class QMenu;
class QWidget;

// Ctrl+C copies, Ctrl+A selects all, Home and End scroll to the lines' ends, with Ctrl to the
// first and the last line; true when the key was one of these.
bool TakeViewKey(QAbstractScrollArea& view, const QKeyEvent& event,
                 const std::function<void()>& copy, const std::function<void()>& selectAll);

// A context menu, to be popped up, that starts with the view's own items in Qt's words, and so in
// the translations of its own text fields: Copy, then Select All.
QMenu* NewViewMenu(QWidget& view, bool canCopy, const std::function<void()>& copy,
                   bool canSelectAll, const std::function<void()>& selectAll);

// Follows the pointer of a drag that selects: the view moves its selection's end to each point,
// and while the pointer stays outside the view it scrolls that way, again as time goes by.
class DragScroller : public QObject {
public:
    DragScroller(QAbstractScrollArea& view, std::function<void(QPoint)> moveEnd);

    void Follow(QPoint point);
    void Stop() { m_timer.stop(); }

private:
    QAbstractScrollArea& m_view;
    std::function<void(QPoint)> m_moveEnd;
    QTimer m_timer;
    QPoint m_point;
};
