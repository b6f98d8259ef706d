// A window and its numbered controls: texts, message boxes, icons and the system menu.
#pragma once

#include "cmdtarget.h"

#include <QIcon>
#include <QRect>

#include <map>
#include <memory>
#include <string>

class CMenu;
class CPaintDC;
class QWidget;

// System commands, as the system menu sends them.
constexpr int SC_SIZE = 0xF000;
constexpr int SC_MOVE = 0xF010;
constexpr int SC_MINIMIZE = 0xF020;
constexpr int SC_MAXIMIZE = 0xF030;
constexpr int SC_CLOSE = 0xF060;
constexpr int SC_RESTORE = 0xF120;
// The low four bits of a system command are the system's own.
constexpr int SC_MASK = 0xFFF0;

enum class SystemMetric { IconWidth, IconHeight };
int AfxGetSystemMetrics(SystemMetric metric);

// A control's text as UTF-8; multi-line edits give CR LF line breaks, as typed lines go out on
// the wire. Empty for a null control or one without text.
std::string ControlText(const QWidget* control);
// Sets it; CR LF becomes a line break of the control's own.
void SetControlText(QWidget* control, const std::string& text);

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;

    QWidget* Widget() const { return m_widget; }
    QWidget* GetDlgItem(int id) const;

    // ControlText of the control of that number; returns the length in bytes.
    int GetDlgItemText(int id, std::string& text) const;
    void SetDlgItemText(int id, const std::string& text);

    // A modal box owned by this window.
    int MessageBox(const std::string& text, const std::string& caption = {}, unsigned type = 0);

    // The window's own menu of system commands, created on first use; none when the
    // window's style has no system menu.
    CMenu* GetSystemMenu(bool revert);
    void SetIcon(const QIcon& icon, bool bigIcon);

    bool IsIconic() const;
    QRect GetClientRect() const;
    // Fills the background behind the minimised window's icon.
    void EraseIconBackground(CPaintDC& dc);

protected:
    // Widgets are owned by the window widget; this only maps numbers to them.
    void RegisterControl(int id, QWidget* control);
    // Forgets the controls as well when the window goes.
    void SetWidget(QWidget* widget);
    void SetHasSystemMenu(bool has) { m_hasSystemMenu = has; }

private:
    QWidget* m_widget = nullptr;
    std::map<int, QWidget*> m_controls;
    std::unique_ptr<CMenu> m_systemMenu;
    bool m_hasSystemMenu = true;
    QIcon m_bigIcon;
    QIcon m_smallIcon;
};
