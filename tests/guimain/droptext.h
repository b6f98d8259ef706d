// Drops text on a widget as a drag from another program delivers it: a drag enter, then the
// drop, both at the widget's right end, so that a field puts the text after its own.
#pragma once

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

// The action the widget took the drop with; IgnoreAction when it refused it. Shift proposes a
// move, as it does in a drag.
inline Qt::DropAction DropText(QWidget* target, const QString& text,
                               Qt::DropActions actions = Qt::CopyAction,
                               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMimeData data;
    data.setText(text);
    const QPoint at(target->width() - 3, target->height() / 2);
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}
