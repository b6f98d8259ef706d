/*
 * Shows a message box and returns the answer's ID, or lets an installed hook answer in its place.
 * The AfxMessageBox overloads load the text and find the owner window, then meet in
 * AfxShowMessageBox, which fills in an empty caption and consults the hook before any Qt box is
 * built.
 */
#include "messagebox.h"

#include "resourcescript.h"
#include "winapp.h"
#include "wnd.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>

#include <mutex>

namespace {

std::mutex g_hookLock;
MessageBoxHook g_hook;

QMessageBox::Icon IconFor(unsigned type) {
    switch (type & 0xF0u) {
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

// Passing the previous hook back lets a caller restore it later; an empty hook brings the real
// boxes back.
MessageBoxHook AfxSetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> hold(g_hookLock);
    std::swap(g_hook, hook);
    return hook;
}

int AfxShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                      unsigned type) {
    MessageBoxRequest request{owner, text, caption.empty() ? AfxGetAppName() : caption, type};
    // The copy is called after the lock is released, so a hook may itself set a hook or show a box
    // without deadlocking.
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> hold(g_hookLock);
        hook = g_hook;
    }
    if (hook) {
        return hook(request);
    }
    // The low four bits choose the buttons; a value other than MB_YESNO gets a single OK.
    if ((type & 0xFu) == MB_YESNO) {
        QMessageBox box(IconFor(type), QString::fromStdString(request.caption),
                        QString::fromStdString(request.text), QMessageBox::Yes | QMessageBox::No,
                        owner);
        box.button(QMessageBox::Yes)
            ->setText(QString::fromStdString(AfxLoadString(IDS_BUTTON_YES)));
        box.button(QMessageBox::No)->setText(QString::fromStdString(AfxLoadString(IDS_BUTTON_NO)));
        // Enter and Esc answer no: a question such as sending to an unchecked peer wants a
        // deliberate yes.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    QMessageBox box(IconFor(type), QString::fromStdString(request.caption),
                    QString::fromStdString(request.text), QMessageBox::Ok, owner);
    // The result is dropped, since closing the box also counts as OK.
    box.exec();
    return IDOK;
}

int AfxMessageBox(const std::string& text, unsigned type) {
    CWinApp* app = AfxGetApp();
    QWidget* owner =
        app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->Widget() : nullptr;
    return AfxShowMessageBox(owner, text, {}, type);
}

int AfxMessageBox(int stringId, unsigned type) {
    return AfxMessageBox(AfxLoadString(stringId), type);
}
