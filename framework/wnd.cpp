/*
 * Implements a dialog-style window on top of a Qt widget, with its controls found by number. Text
 * calls look the control up and then go through ControlText and SetControlText, which pick the
 * conversion by the control's Qt class. SetWidget attaches the widget that icons, menus and
 * geometry depend on; without one, most of these calls give null or empty results. The window
 * holds plain pointers to its widgets but owns its system menu.
 */
#include "wnd.h"

#include "editpane.h"
#include "lineedit.h"
#include "menu.h"
#include "messagebox.h"
#include "paintdc.h"
#include "textview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace {

// Edit controls speak CR LF.
std::string WithCrLf(const QString& text) {
    // Works on a copy because replace edits in place. Each LF gains a CR, so a\nb grows from 3
    // characters to 4.
    return QString(text).replace(u'\n', QStringLiteral("\r\n")).toStdString();
}

QString FromCrLf(const std::string& text) {
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

int AfxGetSystemMetrics(SystemMetric metric) {
    switch (metric) {
    case SystemMetric::IconWidth:
    case SystemMetric::IconHeight:
        return QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
    }
    return 0;
}

// Defined here and not in the header, where CMenu is only declared: destroying the unique_ptr to
// it needs the complete type.
CWnd::CWnd() = default;
CWnd::~CWnd() = default;

int CWnd::GetDlgItemText(int id, std::string& text) const {
    text = ControlText(GetDlgItem(id));
    return static_cast<int>(text.size());
}

void CWnd::SetDlgItemText(int id, const std::string& text) {
    SetControlText(GetDlgItem(id), text);
}

QWidget* CWnd::GetDlgItem(int id) const {
    // find, unlike operator[], adds no null entry for an unknown number.
    auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

std::string ControlText(const QWidget* control) {
    std::string text;
    // qobject_cast gives null for a null control, so an unknown number falls through all the tests
    // and yields an empty text.
    if (auto* line = qobject_cast<const LineEdit*>(control)) {
        text = line->text().toStdString();
    } else if (auto* view = qobject_cast<const TextView*>(control)) {
        // An edit pane's text is a view's too.
        text = WithCrLf(view->Text());
    } else if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        text = button->text().toStdString();
    } else if (auto* label = qobject_cast<const QLabel*>(control)) {
        text = label->text().toStdString();
    }
    return text;
}

void SetControlText(QWidget* control, const std::string& text) {
    // A cast also matches subclasses, so the order of the tests decides which setter runs;
    // EditPane is asked for ahead of TextView.
    if (auto* line = qobject_cast<LineEdit*>(control)) {
        line->setText(QString::fromStdString(text));
    } else if (auto* pane = qobject_cast<EditPane*>(control)) {
        pane->SetText(FromCrLf(text));
    } else if (auto* view = qobject_cast<TextView*>(control)) {
        view->SetText(FromCrLf(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(QString::fromStdString(text));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(QString::fromStdString(text));
    }
}

int CWnd::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
    return AfxShowMessageBox(m_widget, text, caption, type);
}

CMenu* CWnd::GetSystemMenu(bool revert) {
    if (m_widget == nullptr) {
        return nullptr;
    }
    // Reverting destroys the menu, which ends the life of pointers returned earlier. The next call
    // without revert builds a new one.
    if (revert) {
        m_systemMenu.reset();
        return nullptr;
    }
    if (!m_hasSystemMenu) {
        return nullptr;
    }
    if (!m_systemMenu) {
        m_systemMenu = std::make_unique<CMenu>(m_widget);
    }
    return m_systemMenu.get();
}

void CWnd::SetIcon(const QIcon& icon, bool bigIcon) {
    (bigIcon ? m_bigIcon : m_smallIcon) = icon;
    if (m_widget != nullptr) {
        // Qt keeps one icon set per window; the big one wins when both are given.
        m_widget->setWindowIcon(m_bigIcon.isNull() ? m_smallIcon : m_bigIcon);
    }
}

bool CWnd::IsIconic() const {
    return m_widget != nullptr && m_widget->isMinimized();
}

// In the widget's own coordinates, so the corner is always 0,0; without a widget the rectangle is
// null.
QRect CWnd::GetClientRect() const {
    return m_widget == nullptr ? QRect() : QRect(QPoint(0, 0), m_widget->size());
}

void CWnd::EraseIconBackground(CPaintDC& dc) {
    dc.Painter().fillRect(GetClientRect(), m_widget->palette().window());
}

void CWnd::SetWidget(QWidget* widget) {
    m_widget = widget;
    if (widget == nullptr) {
        // The controls belong to the window widget and go with it, so their pointers must not
        // outlive it here.
        m_controls.clear();
    }
}

void CWnd::RegisterControl(int id, QWidget* control) {
    // Controls numbered -1 stay out of the map and cannot be looked up, so many may share that
    // number. Registering any other number again replaces the earlier widget.
    if (id != -1) {
        m_controls[id] = control;
    }
}
