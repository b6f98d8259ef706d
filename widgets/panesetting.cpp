/*
 * Holds the shared switches as function-local statics, made at first use, and ties checkable
 * actions to them, so that toggling one action reaches the others through Changed.
 */
#include "panesetting.h"

#include <QAction>
#include <QMenu>

PaneSetting& PaneSetting::LineEnds() {
    static PaneSetting setting;
    return setting;
}

PaneSetting& PaneSetting::FixedFont() {
    static PaneSetting setting;
    return setting;
}

PaneSetting& PaneSetting::Hex() {
    static PaneSetting setting;
    return setting;
}

void PaneSetting::AddToggles(QMenu& menu) {
    bool first = true;
    for (PaneSetting* setting : {&LineEnds(), &FixedFont()}) {
        if (setting->m_label.isEmpty()) {
            continue;
        }
        if (first) {
            menu.addSeparator();
            first = false;
        }
        setting->Bind(menu.addAction(setting->m_label));
    }
}

void PaneSetting::SetOn(bool on) {
    // Changed goes out just when the value differs, which ends the round trip of toggled, SetOn,
    // Changed and setChecked among the bound actions.
    if (on != m_on) {
        m_on = on;
        emit Changed(on);
    }
}

QAction* PaneSetting::MakeToggle(QObject* owner) {
    return Bind(new QAction(m_label, owner));
}

QAction* PaneSetting::Bind(QAction* toggle) {
    toggle->setCheckable(true);
    toggle->setChecked(m_on);
    connect(toggle, &QAction::toggled, this, &PaneSetting::SetOn);
    connect(this, &PaneSetting::Changed, toggle, &QAction::setChecked);
    return toggle;
}
