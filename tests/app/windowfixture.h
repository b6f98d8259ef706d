// Fixtures of the main window, driven through the real widgets: QuorvinWindowTest has it built
// with every message box recorded (in boxes, their texts in messages) instead of shown;
// ShownWindowTest also has it shown and active.
#pragma once

#include "controls.h"
#include "menu.h"
#include "messagebox.h"
#include "quorvindlg.h"
#include "resource.h"
#include "scriptedserver.h"
#include "textview.h"
#include "withresources.h"

#include "editpane.h"
#include "lineedit.h"
#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The two messages the window shows: unusable input, a failed exchange.
inline const std::string kDataError = "데이터 오류";
inline const std::string kReceiveError = "수신 에러";
// A short, whole answer for the servers of the window tests.
inline const std::string kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

class QuorvinWindowTest : public WithQuorvinResources, public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            messages.push_back(request.text);
            return 1;
        });
        ASSERT_TRUE(dialog.Create());
    }

    void TearDown() override { AfxSetMessageBoxHook({}); }

    template <typename Widget = QWidget> Widget* Control(int id) {
        auto* widget = FindControl<Widget>(dialog, id);
        EXPECT_NE(widget, nullptr) << "control " << id;
        return widget;
    }

    // Types into the fields as a user would, each cleared first; the port field starts with "80".
    void Fill(const std::string& address, const std::string& port,
              const std::string& parameter = "/", const QString& body = {}) {
        auto* addressField = Control<LineEdit>(IDC_EDIT_ADDRESS);
        auto* portField = Control<LineEdit>(IDC_EDIT_PORT);
        auto* parameterField = Control<LineEdit>(IDC_EDIT_PARAMETER);
        auto* bodyPane = Control<EditPane>(IDC_EDIT_BODY);
        addressField->clear();
        portField->clear();
        parameterField->clear();
        bodyPane->SetText({});
        Type(addressField, QString::fromStdString(address));
        Type(portField, QString::fromStdString(port));
        Type(parameterField, QString::fromStdString(parameter));
        Type(bodyPane, body);
    }

    void Fill(const ScriptedServer& server, const std::string& parameter = "/",
              const QString& body = {}) {
        Fill("127.0.0.1", std::to_string(server.Port()), parameter, body);
    }

    // Keys for ASCII; other text arrives as the input method commits it, as Hangul does.
    static void Type(QWidget* widget, const QString& text) {
        for (QChar c : text) {
            if (c == '\n') {
                QTest::keyClick(widget, Qt::Key_Return);
            } else if (c.unicode() < 0x80) {
                QTest::keyClicks(widget, QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(widget, &commit);
            }
        }
    }

    void Click(int button) { QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton); }

    // A GET whose answer is the given bytes, shown in the pane.
    void Get(const std::string& answer) {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.ReadRequest().Send(answer).Close();
        server.Start();
        Fill(server);
        Click(IDC_BUTTON_GET);
        ASSERT_TRUE(messages.empty()) << messages.front();
    }

    // The answer pane as shown, with LF line breaks.
    std::string Pane() { return Control<TextView>(IDC_EDIT_RESPONSE)->Text().toStdString(); }

    // The answer pane as the framework reads it back, with CR LF line breaks.
    std::string PaneAsRead() {
        std::string text;
        dialog.GetDlgItemText(IDC_EDIT_RESPONSE, text);
        return text;
    }

    // The window menu's item for the command, or null.
    QAction* MenuItem(int command) {
        for (QAction* action : dialog.GetSystemMenu(false)->Menu()->actions()) {
            if (action->data().toInt() == command) {
                return action;
            }
        }
        return nullptr;
    }

    // The menu bar's item for the command, or null.
    QAction* MenuBarItem(int command) {
        QAction* item = dialog.GetMenuItem(command);
        EXPECT_NE(item, nullptr) << "menu bar command " << command;
        return item;
    }

    // Clears both records of the boxes shown so far.
    void ForgetBoxes() {
        boxes.clear();
        messages.clear();
    }

    CQuorvinDlg dialog;
    std::vector<MessageBoxRequest> boxes;
    std::vector<std::string> messages; // their texts
};

class ShownWindowTest : public QuorvinWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(QuorvinWindowTest::SetUp());
        // Active, not only exposed, so that the focus and keys go where a user's would.
        dialog.Widget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Widget()));
    }
};
