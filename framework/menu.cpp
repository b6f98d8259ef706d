/*
 * Keeps each item's command number in its QAction's data, so lookups by number search the menu
 * while lookups by position index its action list.
 */
#include "menu.h"

#include <QAction>
#include <QMenu>

namespace {

// Returns the first match when numbers repeat. Separators are skipped because their unset data
// reads as 0 and would match id 0.
QAction* FindAction(QMenu* menu, int id) {
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

CMenu::CMenu(QWidget* owner) : m_menu(new QMenu(owner)) {}

bool CMenu::AppendMenu(unsigned flags, int id, const std::string& text) {
    if ((flags & MF_SEPARATOR) != 0) {
        m_menu->addSeparator();
        return true;
    }
    QAction* action = m_menu->addAction(QString::fromStdString(text));
    action->setData(id);
    action->setEnabled((flags & MF_GRAYED) == 0);
    return true;
}

void CMenu::EnableMenuItem(int id, bool enabled) {
    if (QAction* action = FindAction(m_menu, id)) {
        action->setEnabled(enabled);
    }
}

int CMenu::GetMenuItemCount() const {
    return static_cast<int>(m_menu->actions().size());
}

// Positions count separators: after appending 10, a separator and 20, positions 0 to 2 give 10, 0
// and 20, and 3 gives -1.
int CMenu::GetMenuItemID(int position) const {
    const QList<QAction*> actions = m_menu->actions();
    if (position < 0 || position >= actions.size()) {
        return -1;
    }
    QAction* action = actions[position];
    return action->isSeparator() ? 0 : action->data().toInt();
}

std::string CMenu::GetMenuString(int position) const {
    const QList<QAction*> actions = m_menu->actions();
    if (position < 0 || position >= actions.size()) {
        return {};
    }
    return actions[position]->text().toStdString();
}

bool CMenu::IsItemEnabled(int id) const {
    QAction* action = FindAction(m_menu, id);
    return action != nullptr && action->isEnabled();
}
