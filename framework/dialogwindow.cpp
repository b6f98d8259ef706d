/*
 * Turns Qt events into calls on the CDialog behind the window, so the dialog's own handlers decide
 * what happens. Painting, Esc and the close box go through Dispatch as messages, while the context
 * menu, state changes and resizes call the owner directly. Enter is settled here by clicking a
 * button, and panes given to WatchPane have Ctrl+Tab caught by the event filter before they see
 * it.
 */
#include "dialogwindow.h"

#include "dialog.h"
#include "resourcescript.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

// The owner must be non-null and outlive the window, as the event handlers use it unchecked.
DialogWindow::DialogWindow(CDialog* owner, Qt::WindowFlags flags)
    : QDialog(nullptr, flags), m_owner(owner) {}

void DialogWindow::WatchPane(QWidget* pane) {
    pane->installEventFilter(this);
}

void DialogWindow::paintEvent(QPaintEvent* event) {
    MsgCall call{Msg::Paint};
    if (!m_owner->Dispatch(call)) {
        QDialog::paintEvent(event);
    }
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries KeypadModifier, so that bit is dropped before testing for a
    // bare key.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        // Handled here because QDialog's own Esc handling would reject the dialog without asking
        // the owner.
        MsgCall call{Msg::Command, IDCANCEL};
        m_owner->Dispatch(call);
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Enter presses the focused button, else the default button; edit fields keep it.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            return;
        }
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isEnabled() && button->isVisible()) {
                button->click();
                return;
            }
        }
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The close box is a system command; its handler ends the dialog through EndDialog.
    event->ignore();
    MsgCall call{Msg::SysCommand, SC_CLOSE};
    m_owner->Dispatch(call);
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    m_owner->TrackSystemMenu(event->globalPos());
}

void DialogWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        m_owner->OnWindowStateChanged();
    }
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_owner->OnWindowResized();
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* pane = qobject_cast<QPlainTextEdit*>(watched);
        if (pane != nullptr && key->key() == Qt::Key_Tab &&
            key->modifiers() == Qt::ControlModifier) {
            if (!pane->isReadOnly()) {
                pane->insertPlainText(QStringLiteral("\t"));
            }
            // A read-only pane gets no tab, but the key is still consumed.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
