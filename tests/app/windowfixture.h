// Fixtures of the main window, driven through the real widgets: QuorvinWindowTest has it built
// with every message box recorded (in boxes, their texts in messages) instead of shown;
// ShownWindowTest also has it shown and active.
#pragma once

#include "exchangesession.h"
#include "messages.h"
#include "quorvindlg.h"
#include "scriptedserver.h"
#include "settings.h"
#include "textview.h"

#include "editpane.h"
#include "lineedit.h"
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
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

// The longest a test waits for a request to end: past every limit of the exchange together.
constexpr int kMostRequestMs = 120000;

// Runs the window's events until no request runs; false when one still ran after the bound.
inline bool WaitUntilIdle(const CQuorvinDlg& window, int mostMs = kMostRequestMs) {
    QDeadlineTimer deadline(mostMs);
    while (window.IsRequestRunning() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    // The answer's paint and the status line's text follow the end.
    QCoreApplication::processEvents();
    return !window.IsRequestRunning();
}

// Each test's window starts from no kept settings; listed first among a fixture's bases, so that
// it runs before the window is made.
struct WithFreshSettings {
    WithFreshSettings() { ProgramSettings().clear(); }
};

class QuorvinWindowTest : public WithFreshSettings, public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageHook([this](const MessageRequest& request) {
            boxes.push_back(request);
            messages.push_back(request.text);
            return answerYes;
        });
        QObject::connect(&dialog.Session(), &ExchangeSession::finished, &dialog,
                         [this](bool answered) { lastAnswered = answered; });
    }

    void TearDown() override { SetMessageHook({}); }

    template <typename Widget = QWidget> Widget* Control(const char* name) {
        auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << "control " << name;
        return widget;
    }

    // Types into the fields as a user would, each cleared first; the port field starts with "80".
    void Fill(const std::string& address, const std::string& port,
              const std::string& parameter = "/", const QString& body = {}) {
        auto* addressField = Control<LineEdit>("addressEdit");
        auto* portField = Control<LineEdit>("portEdit");
        auto* parameterField = Control<LineEdit>("parameterEdit");
        auto* bodyPane = Control<EditPane>("bodyPane");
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

    // Clicks the button, then handles events until the request it started (if any) has ended.
    void Click(const char* button) {
        QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton);
        ASSERT_TRUE(WaitUntilIdle(dialog));
    }

    // A request of the kind, sent and waited for: 1 when its answer was shown, 0 after one of
    // the two messages (or a declined certificate).
    int Send(RequestKind kind) {
        lastAnswered = false;
        const bool started = dialog.SendRequest(kind);
        EXPECT_TRUE(WaitUntilIdle(dialog));
        return started && lastAnswered ? 1 : 0;
    }
    int Send(int isGet) { return Send(isGet != 0 ? RequestKind::Get : RequestKind::Post); }
    // The composed request's exchange, waited for, as Send gives it.
    int Exchange() {
        lastAnswered = false;
        const bool started = dialog.ExchangeRequest();
        EXPECT_TRUE(WaitUntilIdle(dialog));
        return started && lastAnswered ? 1 : 0;
    }
    // A record sent again from the history, waited for, as Send gives it.
    int SendAgain(const ExchangeRecord& record) {
        lastAnswered = false;
        const bool started = dialog.SendAgain(record);
        EXPECT_TRUE(WaitUntilIdle(dialog));
        return started && lastAnswered ? 1 : 0;
    }

    // A GET whose answer is the given bytes, shown in the pane.
    void Get(const std::string& answer) {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.ReadRequest().Send(answer).Close();
        server.Start();
        Fill(server);
        Click("getButton");
        ASSERT_TRUE(messages.empty()) << messages.front();
    }

    // The answer pane as shown, with LF line breaks.
    std::string Pane() { return Control<TextView>("responsePane")->Text().toStdString(); }

    // The answer pane's text with CR LF line breaks, as the edits speak.
    std::string PaneAsRead() {
        return Control<TextView>("responsePane")
            ->Text()
            .replace(u'\n', QStringLiteral("\r\n"))
            .toStdString();
    }

    // The menu bar's item of that name, or null.
    QAction* MenuBarItem(const char* name) {
        auto* item = dialog.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << "menu bar item " << name;
        return item;
    }

    // Clears both records of the boxes shown so far.
    void ForgetBoxes() {
        boxes.clear();
        messages.clear();
    }

    CQuorvinDlg dialog;
    std::vector<MessageRequest> boxes;
    std::vector<std::string> messages; // their texts
    // What a question is answered.
    bool answerYes = true;
    // The last finished exchange's answered.
    bool lastAnswered = false;
};

class ShownWindowTest : public QuorvinWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(QuorvinWindowTest::SetUp());
        // Active, not only exposed, so that the focus and keys go where a user's would.
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
};
