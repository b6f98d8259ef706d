// The program's message boxes, modal over their window, with a hook through which tests read and
// answer them.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

enum class BoxKind { Warning, Information, Question };

struct MessageRequest {
    QWidget* owner = nullptr;
    // The box's first line, and the sentences below it that say why and what to try.
    std::string text;
    std::string detail;
    std::string caption;
    BoxKind kind = BoxKind::Warning;
};

// A hook answers instead of the real box: true for yes (or for OK).
using MessageHook = std::function<bool(const MessageRequest& request)>;

// Installs a hook (an empty one restores the real box) and returns the previous one.
MessageHook SetMessageHook(MessageHook hook);

// A warning or a note with its OK button; the caption is the application's name.
void ShowMessage(QWidget* owner, const QString& text, const QString& detail = {},
                 BoxKind kind = BoxKind::Warning);
// A question with yes and no; Enter and Esc answer no. true for yes.
bool AskYesNo(QWidget* owner, const QString& text, const QString& detail = {});
