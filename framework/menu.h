// A menu of numbered string items and separators, as the window's system menu uses.
#pragma once

#include <string>

class QMenu;
class QWidget;

constexpr unsigned MF_STRING = 0x0;
constexpr unsigned MF_GRAYED = 0x1;
constexpr unsigned MF_SEPARATOR = 0x800;

class CMenu {
public:
    // The menu belongs to its owner widget.
    explicit CMenu(QWidget* owner);
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    bool AppendMenu(unsigned flags, int id = 0, const std::string& text = {});
    void EnableMenuItem(int id, bool enabled);
    int GetMenuItemCount() const;
    // The command number of the item at a position, 0 for a separator, -1 past the end.
    int GetMenuItemID(int position) const;
    std::string GetMenuString(int position) const;
    bool IsItemEnabled(int id) const;

    QMenu* Menu() const { return m_menu; }

private:
    QMenu* m_menu;
};
