// Opens a widget's context menu as a right click does and picks the item with the given text
// (what follows a tab, the item's shortcut, left out).
#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QWidget>

// False when the menu did not open or had no enabled item of that text.
inline bool ChooseFromContextMenu(QWidget* target, const QString& text) {
    bool looked = false;
    bool chosen = false;
    // Ends the pick if it has not run by the time this returns.
    QObject scope;
    // A menu run with exec() has its own event loop, and the pick happens inside it; one shown
    // with popup() is picked from after the event, below.
    QTimer::singleShot(0, &scope, [&] {
        looked = true;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->text().section(QLatin1Char('\t'), 0, 0) == text && action->isEnabled()) {
                action->trigger();
                chosen = true;
            }
        }
        menu->close();
    });
    const QPoint point = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, target->mapToGlobal(point));
    QApplication::sendEvent(target, &event);
    return QTest::qWaitFor([&looked] { return looked; }, 5000) && chosen;
}
