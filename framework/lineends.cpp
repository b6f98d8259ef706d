/*
 * Holds one flag and emits Changed only when its value differs.
 */
#include "lineends.h"

#include <QAction>
#include <QMenu>

LineEndSetting& LineEndSetting::Instance() {
    static LineEndSetting setting;
    return setting;
}

void LineEndSetting::SetShown(bool shown) {
    if (shown != m_shown) {
        m_shown = shown;
        emit Changed(shown);
    }
}

void LineEndSetting::AddToggle(QMenu& menu) {
    if (m_label.isEmpty()) {
        return;
    }
    menu.addSeparator();
    QAction* toggle = menu.addAction(m_label);
    toggle->setCheckable(true);
    // Ticked before the connection is made, so the starting state does not reach SetShown; the
    // connection ends with the menu.
    toggle->setChecked(m_shown);
    QObject::connect(toggle, &QAction::toggled, &menu, [this](bool on) { SetShown(on); });
}
