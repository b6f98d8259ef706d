/*
 * Sends each message or question through one function, which lets an installed hook answer or else
 * runs a modal box. ShowMessage and AskYesNo only build the request and differ in the kind they
 * pass. The hook is shared by the whole program and guarded by a mutex.
 */
#include "messages.h"

#include <QMessageBox>

#include <mutex>

namespace {

std::mutex g_hookLock;
MessageHook g_hook;

// Returns a copy, so the lock is free again before the hook runs. A hook may thus call
// SetMessageHook itself without a deadlock.
MessageHook CurrentHook() {
    std::lock_guard<std::mutex> hold(g_hookLock);
    return g_hook;
}

bool Show(const MessageRequest& request) {
    if (MessageHook hook = CurrentHook()) {
        return hook(request);
    }
    const bool question = request.kind == BoxKind::Question;
    const QMessageBox::Icon icon =
        request.kind == BoxKind::Information ? QMessageBox::Information : QMessageBox::Warning;
    QMessageBox box(icon, QString::fromStdString(request.caption),
                    QString::fromStdString(request.text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, request.owner);
    // Plain text keeps Qt from guessing: a message with something like a tag in it would otherwise
    // be taken for rich text.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QString::fromStdString(request.detail));
    if (!question) {
        box.exec();
        return true;
    }
    // A question such as sending to an unchecked peer wants a deliberate yes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

MessageRequest RequestOf(QWidget* owner, const QString& text, const QString& detail, BoxKind kind) {
    // The program's name, whatever the application object is named (a test's, say).
    return {owner, text.toStdString(), detail.toStdString(), "Quorvin", kind};
}

} // namespace

MessageHook SetMessageHook(MessageHook hook) {
    std::lock_guard<std::mutex> hold(g_hookLock);
    // After the swap the parameter holds the previous hook, which a caller can hand back later to
    // restore it.
    std::swap(g_hook, hook);
    return hook;
}

void ShowMessage(QWidget* owner, const QString& text, const QString& detail, BoxKind kind) {
    Show(RequestOf(owner, text, detail, kind));
}

bool AskYesNo(QWidget* owner, const QString& text, const QString& detail) {
    return Show(RequestOf(owner, text, detail, BoxKind::Question));
}
