/*
 * Appends the settings' toggles, then the pane's own actions, with no separator when there are
 * none.
 */
#include "panemenu.h"

#include "panesetting.h"

#include <QMenu>
#include <QWidget>

void AddPaneItems(QMenu& menu, const QWidget& pane) {
    PaneSetting::AddToggles(menu);
    if (!pane.actions().isEmpty()) {
        menu.addSeparator();
        menu.addActions(pane.actions());
    }
}
