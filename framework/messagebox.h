// Modal message boxes, with a hook through which tests read and answer them.
#pragma once

#include <functional>
#include <string>

class QWidget;

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;

struct MessageBoxRequest {
    QWidget* owner;
    std::string text;
    std::string caption;
    unsigned type;
};

// The buttons a box returns besides IDOK.
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A hook answers instead of the real box; it returns the button pressed (IDOK, IDYES, IDNO).
using MessageBoxHook = std::function<int(const MessageBoxRequest& request)>;

// Installs a hook (an empty one restores the real box) and returns the previous one.
MessageBoxHook AfxSetMessageBoxHook(MessageBoxHook hook);

// Shows the box modally over its owner; an empty caption becomes the application's name.
int AfxShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                      unsigned type);

// A box owned by the application's main window.
int AfxMessageBox(const std::string& text, unsigned type = MB_OK);
int AfxMessageBox(int stringId, unsigned type = MB_OK);
