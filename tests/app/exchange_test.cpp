// What the window tells about an exchange and how it can be stopped: the status line, the
// first-byte wait, early answers, the sent-request view, Stop, and a window that stays alive.
#include "casename.h"
#include "contextmenu.h"
#include "csock.h"
#include "exchangestatus.h"
#include "failingpeers.h"
#include "fdcount.h"
#include "filechooser.h"
#include "panesetting.h"
#include "quorvindlg.h"
#include "scriptedserver.h"
#include "stalledlistener.h"
#include "textview.h"
#include "threadcount.h"
#include "windowfixture.h"

#include "editpane.h"
#include "lineedit.h"
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class ExchangeTest : public ShownWindowTest {
protected:
    void Fill(unsigned short port, const QString& body = {}) {
        Control<LineEdit>("addressEdit")->setText("127.0.0.1");
        Control<LineEdit>("portEdit")->setText(QString::number(port));
        Control<LineEdit>("parameterEdit")->setText("/");
        Control<EditPane>("bodyPane")->SetText(body);
    }

    // Runs action on the window's events afterMs after the call, while the request that a click
    // given next has started runs.
    void WhileRunning(int afterMs, std::function<void()> action) {
        QTimer::singleShot(afterMs, [this, action] {
            running = dialog.IsRequestRunning();
            action();
        });
    }

    // The status field as the window shows it.
    std::string Shown() {
        QCoreApplication::processEvents();
        return Control<LineEdit>("statusEdit")->text().toStdString();
    }

    bool running = false;
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Chooses the window's menu bar item of that name.
void Trigger(CQuorvinDlg& window, const char* name) {
    auto* item = window.findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
}

// The status line is read-only, named for screen readers, and copies whole.
TEST_F(ExchangeTest, StatusLineIsSelectableAndCopiesWhole) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start();
    Fill(server.Port());
    ASSERT_EQ(Send(1), 1);
    const std::string status = Shown();
    auto* field = Control<LineEdit>("statusEdit");
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->accessibleName().toStdString(), "상태");
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), status);
    EXPECT_EQ(field->text().toStdString(), status);
}

struct EndCase {
    const char* name;
    std::function<void(ScriptedServer&)> script;
    std::string pane;
    ReadEnd end;
    std::string status; // a part of the status line
};

void PrintTo(const EndCase& row, std::ostream* out) {
    *out << row.name;
}

class ReadEndTest : public ExchangeTest, public ::testing::WithParamInterface<EndCase> {};

// Every reason the reading stops, as the report and the status line give it.
TEST_P(ReadEndTest, StatusLineSaysWhyReadingStopped) {
    const EndCase& c = GetParam();
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    c.script(server);
    server.Start();
    Fill(server.Port());
    EXPECT_EQ(Send(1), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Pane(), c.pane);
    EXPECT_EQ(dialog.LastReport().end, c.end);
    EXPECT_EQ(dialog.LastReport().received, static_cast<int>(dialog.Session().m_nResponseLength));
    const std::string status = Shown();
    EXPECT_TRUE(Has(status, c.status)) << status;
    EXPECT_TRUE(Has(status, GroupedNumber(dialog.Session().m_nResponseLength) + "바이트 수신"))
        << status;
    EXPECT_TRUE(Has(status, "127.0.0.1:" + std::to_string(server.Port()))) << status;
    for (const char* step : {"조회 ", "연결 ", "전송 "}) {
        EXPECT_TRUE(Has(status, step)) << status;
    }
    EXPECT_EQ(Has(status, "첫 바이트 "), !c.pane.empty()) << status;
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ReadEndTest,
    ::testing::Values(
        EndCase{"Closed", [](ScriptedServer& s) { s.ReadRequest().Send(kAnswer).Close(); },
                "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", ReadEnd::Closed, "서버가 연결을 닫음"},
        EndCase{
            "FellSilent",
            [](ScriptedServer& s) { s.ReadRequest().Send("HTTP/1.1 200 OK\r\n").HoldOpen(3000); },
            "HTTP/1.1 200 OK\n", ReadEnd::Silent, "서버가 1초 동안 보내지 않음"},
        EndCase{"Reset",
                [](ScriptedServer& s) { s.ReadRequest().Send("HTTP/1.1 200").Pause(200).Reset(); },
                "HTTP/1.1 200", ReadEnd::Reset, "연결이 재설정됨"},
        EndCase{"ClosedWithoutAByte", [](ScriptedServer& s) { s.ReadRequest().Close(); }, "",
                ReadEnd::Closed, "0바이트 수신"},
        // The first byte may take longer than the silent second that ends an answer.
        EndCase{"FirstByteAfterThreeSeconds",
                [](ScriptedServer& s) { s.ReadRequest().Pause(3000).Send("late").Close(); }, "late",
                ReadEnd::Closed, "서버가 연결을 닫음"},
        EndCase{"NeverAnswers", [](ScriptedServer& s) { s.ReadRequest().HoldOpen(11000); }, "",
                ReadEnd::NoAnswer, "10초 안에 응답 없음"}),
    CaseName());

TEST_F(ExchangeTest, FullBufferIsTheOnlySignOfACutAnswer) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest()
        .Send(std::string(2 * ExchangeSession::kResponseBufferSize, 'a'))
        .ReadFor(3000);
    server.Start();
    Fill(server.Port());
    EXPECT_EQ(Send(1), 1);
    EXPECT_EQ(dialog.LastReport().end, ReadEnd::BufferFull);
    EXPECT_EQ(dialog.Session().m_nResponseLength, ExchangeSession::kResponseBufferSize - 1);
    const std::string status = Shown();
    EXPECT_TRUE(Has(status, "버퍼가 가득 참 (1,048,575바이트 한도, 응답이 잘림)")) << status;
}

// The window's limits go into the exchange, and the status line gives their own seconds.
TEST_F(ExchangeTest, LimitChangedInTheWindowShowsItsOwnSeconds) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().HoldOpen(4000);
    server.Start();
    Fill(server.Port());
    dialog.Session().m_limits.firstByteWaitMs = 1500;
    EXPECT_EQ(Send(1), 1);
    EXPECT_EQ(dialog.LastReport().end, ReadEnd::NoAnswer);
    EXPECT_EQ(dialog.LastReport().limits.firstByteWaitMs, 1500);
    const std::string status = Shown();
    EXPECT_TRUE(Has(status, "1500 ms 안에 응답 없음")) << status;
}

// The last record is the exchange shown: its answer is the buffer's, not a copy of it, and a
// kept copy of the record owns its answer.
TEST_F(ExchangeTest, LastRecordIsTheExchangeShown) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start();
    Fill(server.Port());
    const auto before = std::chrono::system_clock::now();
    ASSERT_EQ(Send(1), 1);
    const auto after = std::chrono::system_clock::now();
    const ExchangeRecord& record = dialog.LastRecord();
    EXPECT_GE(record.started, before);
    EXPECT_LE(record.started, after);
    EXPECT_EQ(record.host, "127.0.0.1");
    EXPECT_EQ(record.port, server.Port());
    EXPECT_FALSE(record.tls);
    EXPECT_EQ(record.request, dialog.m_strRequest);
    EXPECT_EQ(record.request, server.Request());
    EXPECT_EQ(record.answer.View(), kAnswer);
    EXPECT_EQ(record.answer.View().data(), dialog.Session().m_pszResponse.get());
    EXPECT_EQ(record.report.received, dialog.Session().m_nResponseLength);
    const ExchangeRecord kept = record.Kept();
    EXPECT_NE(kept.answer.View().data(), dialog.Session().m_pszResponse.get());
    EXPECT_EQ(kept.answer.View(), kAnswer);
}

// Each failing step keeps its message box, and the status line explains it.
TEST_F(ExchangeTest, StatusLineNamesTheStepThatFailed) {
    FailingPeers peers;
    ASSERT_TRUE(peers.Ok()) << peers.Why();
    struct Row {
        const char* name;
        std::string address;
        unsigned short port;
        QString body;
        ExchangeStep step;
        ExchangeFailure failure;
        std::string status;
    };
    const QString big = QString(QString(127, 'b') + '\n').repeated(64 * 1024);
    const Row rows[] = {
        {"MalformedDotted",
         "1.2.3.4.5",
         80,
         {},
         ExchangeStep::Lookup,
         ExchangeFailure::NoAddress,
         "실패: 이름 조회 - 이 이름의 주소 없음"},
        {"Refused",
         "127.0.0.1",
         peers.refusedPort,
         {},
         ExchangeStep::Connect,
         ExchangeFailure::Refused,
         "실패: 연결 - 연결 거부됨"},
        {"NoAnswerToTheConnect",
         "127.0.0.1",
         peers.stalled.Port(),
         {},
         ExchangeStep::Connect,
         ExchangeFailure::ConnectTimeout,
         "실패: 연결 - 5초 안에 연결 응답 없음"},
        {"SendError", "127.0.0.1", peers.deaf.Port(), big, ExchangeStep::Send,
         ExchangeFailure::SendError, "실패: 요청 전송 - 전송 오류: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ForgetBoxes();
        Control<LineEdit>("addressEdit")->setText(QString::fromStdString(row.address));
        Control<LineEdit>("portEdit")->setText(QString::number(row.port));
        Control<EditPane>("bodyPane")->SetText(row.body);
        EXPECT_EQ(Send(row.body.isEmpty() ? 1 : 0), 0);
        EXPECT_EQ(messages, std::vector<std::string>{kReceiveError});
        EXPECT_EQ(dialog.LastReport().failedStep, row.step);
        EXPECT_EQ(dialog.LastReport().failure, row.failure);
        const std::string status = Shown();
        EXPECT_TRUE(Has(status, row.status)) << status;
    }
    // Unusable input has its own message and says so too.
    ForgetBoxes();
    Control<LineEdit>("addressEdit")->clear();
    EXPECT_EQ(Send(1), 0);
    EXPECT_EQ(messages, std::vector<std::string>{kDataError});
    EXPECT_TRUE(Has(Shown(), "실패: 입력")) << Shown();
}

// A server may answer a large POST before reading it and close or reset; the answer is kept.
TEST_F(ExchangeTest, EarlyAnswerToALargePostIsShown) {
    const std::string early = "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\n\r\n";
    // More than the socket buffers hold, to a server that reads none of it.
    const QString body = QString(QString(127, 'b') + '\n').repeated(64 * 1024);
    struct Row {
        const char* name;
        std::function<void(ScriptedServer&)> script;
    };
    const Row rows[] = {
        {"ThenCloses",
         [&](ScriptedServer& s) {
             s.SetReceiveBuffer(4096).StopReading().Send(early).Pause(200).Close();
         }},
        {"ThenResets",
         [&](ScriptedServer& s) {
             s.SetReceiveBuffer(4096).StopReading().Send(early).Pause(200).Reset();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ForgetBoxes();
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        row.script(server);
        server.Start();
        Fill(server.Port(), body);
        EXPECT_EQ(Send(0), 1);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Pane(), "HTTP/1.1 413 Payload Too Large\nConnection: close\n\n");
        EXPECT_TRUE(dialog.LastReport().earlyAnswer);
        const std::string status = Shown();
        EXPECT_TRUE(Has(status, "요청은 일부만 전송됨 (")) << status;
        EXPECT_TRUE(Has(status, "서버가 먼저 응답함")) << status;
    }
}

struct StopCase {
    const char* name;
    std::function<void(CQuorvinDlg&)> stop;
};

void PrintTo(const StopCase& row, std::ostream* out) {
    *out << row.name;
}

class StopTest : public ExchangeTest, public ::testing::WithParamInterface<StopCase> {};

// Esc, or the running button, stops at any step: no message, what arrived is shown.
TEST_P(StopTest, StopsAtEveryStepAtOnce) {
    StalledListener stalled;
    ASSERT_TRUE(stalled.Ok()) << stalled.Why();
    ScriptedServer deaf;
    ASSERT_TRUE(deaf.Ok()) << deaf.Why();
    deaf.SetReceiveBuffer(4096).StopReading().HoldOpen(15000);
    deaf.Start();
    ScriptedServer drip;
    ASSERT_TRUE(drip.Ok()) << drip.Why();
    drip.ReadRequest();
    for (char byte : std::string("HTTP/1.1 200 OK\r\n")) {
        drip.Send(std::string(1, byte)).Pause(100);
    }
    drip.Start();
    struct Row {
        const char* name;
        unsigned short port;
        QString body;
        ExchangeStep step;
    };
    const Row rows[] = {
        {"DuringConnect", stalled.Port(), {}, ExchangeStep::Connect},
        {"DuringSend", deaf.Port(), QString(QString(127, 'b') + '\n').repeated(64 * 1024),
         ExchangeStep::Send},
        {"DuringADrip", drip.Port(), {}, ExchangeStep::Receive},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ForgetBoxes();
        Fill(row.port, row.body);
        const bool get = row.body.isEmpty();
        const char* button = get ? "getButton" : "postButton";
        QString caption;
        Clock::time_point stopped;
        WhileRunning(700, [&] {
            caption = Control<QPushButton>(button)->text();
            stopped = Clock::now();
            GetParam().stop(dialog);
        });
        Click(button);
        // From the stop to the request's end: the exchange ends within a slice or so.
        const auto took = Clock::now() - stopped;
        EXPECT_TRUE(running);
        EXPECT_EQ(caption, "중지");
        EXPECT_TRUE(messages.empty());
        EXPECT_TRUE(dialog.LastReport().stopped);
        EXPECT_EQ(dialog.LastReport().failure, ExchangeFailure::None);
        EXPECT_LT(took, milliseconds(2000));
        EXPECT_TRUE(Has(Shown(), "사용자가 중지함")) << Shown();
        EXPECT_EQ(Control<QPushButton>(button)->text(), get ? "GET" : "POST");
        if (row.step == ExchangeStep::Receive) {
            EXPECT_FALSE(Pane().empty());
            EXPECT_EQ(Pane(), std::string("HTTP/1.1 200 OK\n").substr(0, Pane().size()));
        } else {
            EXPECT_TRUE(Pane().empty());
        }
    }
    // Once nothing runs, Esc ends the program as before.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StopTest,
    ::testing::Values(
        StopCase{"Escape", [](CQuorvinDlg& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
        StopCase{"RunningButton",
                 [](CQuorvinDlg& window) {
                     for (const char* name : {"getButton", "postButton", "rawButton"}) {
                         auto* button = window.findChild<QPushButton*>(name);
                         if (button->text() == "중지") {
                             QTest::mouseClick(button, Qt::LeftButton);
                         }
                     }
                 }}),
    CaseName());

// While a request runs the other button starts nothing, the fields take no typing, and the
// window paints.
// A pane's menu opened while a request runs holds nothing up: the request ends, and the window
// shows its answer and leaves its running state, with the menu still open.
TEST_F(ExchangeTest, PaneMenuOpenDuringARequestDoesNotHoldUpItsEnd) {
    for (const char* name : {"responsePane", "bodyPane"}) {
        SCOPED_TRACE(name);
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.ReadRequest().Pause(600).Send(kAnswer).Close();
        server.Start();
        Fill(server.Port());
        auto* pane = Control<QAbstractScrollArea>(name);
        ASSERT_NE(pane, nullptr);
        QWidget* target = pane->viewport();
        WhileRunning(0, [target] {
            const QPoint point = target->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, point, target->mapToGlobal(point));
            QApplication::sendEvent(target, &event);
        });
        // Should the menu wait in a loop of its own, this ends it, and the case fails.
        QObject scope;
        QTimer::singleShot(5000, &scope, [] {
            if (QWidget* open = QApplication::activePopupWidget()) {
                open->close();
            }
        });
        EXPECT_EQ(Send(1), 1);
        EXPECT_TRUE(running);
        EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "the menu had to close first";
        EXPECT_FALSE(dialog.IsRequestRunning());
        EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
        if (QWidget* open = QApplication::activePopupWidget()) {
            open->close();
        }
    }
}

// A view opened while a request runs holds nothing up: the request ends on a stop given with
// the view open, and the window leaves its running state while the view stays open and modal.
TEST_F(ExchangeTest, ViewOpenDuringARequestDoesNotHoldUpItsEnd) {
    const struct {
        const char* name;
        std::function<void(CQuorvinDlg&)> open;
    } views[] = {
        {"about box", [](CQuorvinDlg& window) { Trigger(window, "actionAbout"); }},
        {"sent-request view", [](CQuorvinDlg& window) { Trigger(window, "actionViewRequest"); }},
        {"certificate view", [](CQuorvinDlg& window) { Trigger(window, "actionViewCertificate"); }},
    };
    const QString getLabel = Control<QPushButton>("getButton")->text();
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.ReadRequest().HoldOpen(8000);
        server.Start();
        Fill(server.Port());
        QWidget* opened = nullptr;
        WhileRunning(0, [&] {
            view.open(dialog);
            opened = QApplication::activeModalWidget();
            dialog.StopRequest();
        });
        // Should the view wait in a loop of its own, this ends it, and the case fails.
        QObject scope;
        QTimer::singleShot(5000, &scope, [] {
            if (QWidget* open = QApplication::activeModalWidget()) {
                open->close();
            }
        });
        Send(1);
        EXPECT_TRUE(running);
        if (opened == nullptr) {
            ADD_FAILURE() << "the view had to close before the request could end";
            continue;
        }
        EXPECT_EQ(QApplication::activeModalWidget(), opened);
        EXPECT_TRUE(opened->isVisible());
        EXPECT_FALSE(dialog.IsRequestRunning());
        EXPECT_EQ(Control<QPushButton>("getButton")->text(), getLabel);
        EXPECT_FALSE(Control<LineEdit>("addressEdit")->isReadOnly());
        EXPECT_TRUE(dialog.LastReport().stopped);
        opened->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the view closes as before";
    }
}

// Saving the request asks for a file in a dialog with a loop of its own: it waits for the
// request's end, as opening one does.
TEST_F(ExchangeTest, SavingTheRequestWaitsForTheRequestsEnd) {
    std::vector<FileUse> asked;
    SetFileChooser([&asked](const FileQuestion& question) {
        asked.push_back(question.use);
        return QString();
    });
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().HoldOpen(8000);
    server.Start();
    Fill(server.Port());
    QAction* save = MenuBarItem("actionSaveRequest");
    ASSERT_NE(save, nullptr);
    bool offered = true;
    WhileRunning(200, [&] {
        offered = save->isEnabled();
        save->trigger();
        dialog.StopRequest();
    });
    Send(1);
    SetFileChooser({});
    EXPECT_TRUE(running);
    EXPECT_FALSE(offered);
    EXPECT_TRUE(asked.empty()) << "a file was asked for while the request ran";
    EXPECT_TRUE(save->isEnabled()) << "offered again once the request ended";
}

TEST_F(ExchangeTest, RunningRequestKeepsTheWindowAliveAndTheInputsStill) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Pause(1500).Send(kAnswer).Close();
    server.Start();
    Fill(server.Port());
    bool otherEnabled = true;
    bool rawEnabled = true;
    std::string address;
    int paints = -1;
    std::string progress;
    WhileRunning(600, [&] {
        auto* post = Control<QPushButton>("postButton");
        otherEnabled = post->isEnabled();
        rawEnabled = Control<QPushButton>("rawButton")->isEnabled();
        QTest::mouseClick(post, Qt::LeftButton);
        auto* field = Control<LineEdit>("addressEdit");
        field->setFocus();
        QTest::keyClicks(field, "x");
        address = field->text().toStdString();
        // An expose is answered while the exchange waits for its answer.
        struct Counter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                paints += event->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } counter;
        dialog.installEventFilter(&counter);
        dialog.repaint();
        dialog.removeEventFilter(&counter);
        paints = counter.paints;
        QCoreApplication::processEvents();
        progress = Control<LineEdit>("statusEdit")->text().toStdString();
    });
    Click("getButton");
    EXPECT_TRUE(running);
    EXPECT_FALSE(otherEnabled);
    EXPECT_FALSE(rawEnabled);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_GE(paints, 1);
    EXPECT_TRUE(Has(progress, "진행 중: 수신")) << progress;
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
    EXPECT_TRUE(Control<QPushButton>("postButton")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>("rawButton")->isEnabled());
    EXPECT_FALSE(Control<LineEdit>("addressEdit")->isReadOnly());
}

// A click starts the request and gives the window its events back at once: as the click returns
// the request runs, a moment later its button reads 중지 and the fields wait, and a timer of the
// window's thread fires while the answer is still awaited, not after it.
TEST_F(ExchangeTest, ClickReturnsToTheEventsAtOnce) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Pause(1000).Send(kAnswer).Close();
    server.Start();
    Fill(server.Port());
    auto* get = Control<QPushButton>("getButton");
    QTest::mouseClick(get, Qt::LeftButton);
    EXPECT_TRUE(dialog.IsRequestRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return get->text() == "중지"; }, 500));
    EXPECT_TRUE(Control<LineEdit>("addressEdit")->isReadOnly());
    EXPECT_FALSE(Control<QPushButton>("postButton")->isEnabled());
    EXPECT_TRUE(Pane().empty());

    bool fired = false;
    bool firedWhileRunning = false;
    bool onWindowThread = false;
    std::string status;
    QObject scope;
    QTimer::singleShot(100, &scope, [&] {
        fired = true;
        firedWhileRunning = dialog.IsRequestRunning();
        onWindowThread = QThread::currentThread() == dialog.thread();
        status = Control<LineEdit>("statusEdit")->text().toStdString();
    });
    ASSERT_TRUE(WaitUntilIdle(dialog));
    EXPECT_TRUE(fired);
    EXPECT_TRUE(firedWhileRunning);
    EXPECT_TRUE(onWindowThread);
    EXPECT_TRUE(Has(status, "진행 중: ")) << status;
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
    EXPECT_EQ(get->text(), "GET");
    EXPECT_FALSE(Control<LineEdit>("addressEdit")->isReadOnly());
}

struct StopNowCase {
    const char* name;
    std::function<void(CQuorvinDlg&)> stop;
    // The window goes with the request.
    bool closes;
};

void PrintTo(const StopNowCase& row, std::ostream* out) {
    *out << row.name;
}

class StopAfterClickTest : public ExchangeTest,
                           public ::testing::WithParamInterface<StopNowCase> {};

// With the click returned and part of the answer in, a stop given from the window's own events
// ends the request: what arrived is shown, with no message.
TEST_P(StopAfterClickTest, ShowsWhatArrived) {
    const std::string sent = "HTTP/1.1 200 OK\r\n";
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(sent);
    // A byte at a time, each well within the silent second that would end the reading.
    for (int i = 0; i < 30; ++i) {
        server.Send("x").Pause(300);
    }
    server.Start();
    Fill(server.Port());
    int received = 0;
    QObject scope;
    QObject::connect(&dialog.Session(), &ExchangeSession::progress, &scope,
                     [&received](int, int bytes, int) { received = bytes; });
    QTest::mouseClick(Control<QPushButton>("getButton"), Qt::LeftButton);
    ASSERT_TRUE(dialog.IsRequestRunning());
    QDeadlineTimer deadline(kMostRequestMs);
    while (received < static_cast<int>(sent.size()) && dialog.IsRequestRunning() &&
           !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_TRUE(dialog.IsRequestRunning()) << "the request ended before the stop";

    GetParam().stop(dialog);
    ASSERT_TRUE(WaitUntilIdle(dialog));
    EXPECT_TRUE(dialog.LastReport().stopped);
    EXPECT_EQ(dialog.LastReport().failure, ExchangeFailure::None);
    EXPECT_TRUE(messages.empty());
    const std::string shown = Pane();
    const std::string whole = "HTTP/1.1 200 OK\n" + std::string(30, 'x');
    EXPECT_GE(shown.size(), sent.size() - 1) << shown;
    EXPECT_EQ(shown, whole.substr(0, shown.size()));
    EXPECT_LT(shown.size(), whole.size()) << "read to the end, not stopped";
    EXPECT_TRUE(Has(Shown(), "사용자가 중지함")) << Shown();
    EXPECT_EQ(Control<QPushButton>("getButton")->text(), "GET");
    EXPECT_EQ(dialog.isVisible(), !GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StopAfterClickTest,
    ::testing::Values(
        StopNowCase{"Escape", [](CQuorvinDlg& window) { QTest::keyClick(&window, Qt::Key_Escape); },
                    false},
        StopNowCase{"RunningButton",
                    [](CQuorvinDlg& window) {
                        QTest::mouseClick(window.findChild<QPushButton*>("getButton"),
                                          Qt::LeftButton);
                    },
                    false},
        StopNowCase{"CloseBox", [](CQuorvinDlg& window) { window.close(); }, true},
        StopNowCase{"CtrlQ",
                    [](CQuorvinDlg& window) {
                        QTest::keyClick(window.findChild<QWidget*>("bodyPane"), Qt::Key_Q,
                                        Qt::ControlModifier);
                    },
                    true}),
    CaseName());

struct LeaveCase {
    const char* name;
    std::function<void(CQuorvinDlg& dialog)> leave;
};

void PrintTo(const LeaveCase& row, std::ostream* out) {
    *out << row.name;
}

class LeaveTest : public ExchangeTest, public ::testing::WithParamInterface<LeaveCase> {};

// The close box or Ctrl+Q during a request ends it and the window, with nothing left open or
// running.
TEST_P(LeaveTest, DuringARequestLeavesNoDescriptorAndNoThread) {
    const int descriptors = OpenDescriptorCount();
    const int threads = RunningThreadCount();
    {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.ReadRequest().Send("HTTP/1.1 200 OK\r\n").Pause(900).Send("x").HoldOpen(5000);
        server.Start();
        Fill(server.Port());
        WhileRunning(500, [&] { GetParam().leave(dialog); });
        const auto start = Clock::now();
        Click("getButton");
        EXPECT_LT(Clock::now() - start, milliseconds(3000));
        EXPECT_TRUE(running);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(dialog.LastReport().stopped);
        EXPECT_TRUE(messages.empty());
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    // The exchange's worker waits a second for another request before it ends.
    EXPECT_EQ(RunningThreadCountSettled(threads, ExchangeWorker::kIdleMs + 4000), threads);
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, LeaveTest,
    ::testing::Values(LeaveCase{"CloseBox", [](CQuorvinDlg& dialog) { dialog.close(); }},
                      LeaveCase{"CtrlQ",
                                [](CQuorvinDlg& dialog) {
                                    QTest::keyClick(dialog.findChild<QWidget*>("bodyPane"),
                                                    Qt::Key_Q, Qt::ControlModifier);
                                }}),
    CaseName());

struct ViewCase {
    const char* name;
    int isGet;
    QString body;
};

void PrintTo(const ViewCase& row, std::ostream* out) {
    *out << row.name;
}

class RequestViewTest : public ExchangeTest, public ::testing::WithParamInterface<ViewCase> {};

// The menu bar's view shows the last request's exact bytes, rendered like an answer.
TEST_P(RequestViewTest, ShowsTheBytesSent) {
    const ViewCase& c = GetParam();
    Control<LineEdit>("addressEdit")->setText("example.test");
    Control<LineEdit>("parameterEdit")->setText("/q?a=1");
    Control<EditPane>("bodyPane")->SetText(c.body);
    ASSERT_TRUE(dialog.BuildRequest(c.isGet != 0));
    const std::string sent = dialog.m_strRequest;

    QString caption;
    std::string shown;
    std::string copied;
    std::string marked;
    QAction* item = MenuBarItem("actionViewRequest");
    ASSERT_NE(item, nullptr);
    item->trigger();
    // The view opens over the window and the events go on; it is read while it is up.
    QPointer<QWidget> view = QApplication::activeModalWidget();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view, &dialog);
    EXPECT_EQ(view->objectName().toStdString(), "requestView");
    caption = view->windowTitle();
    auto* pane = view->findChild<TextView*>("pane");
    ASSERT_NE(pane, nullptr);
    shown = pane->Text().toStdString();
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
    copied = QGuiApplication::clipboard()->text().toStdString();
    // The line-end toggle shows the CR LF of every line the program wrote.
    const QString label = QString::fromUtf8("줄 끝 표시");
    if (ChooseFromContextMenu(pane->viewport(), label)) {
        marked = pane->Text().toStdString();
        ChooseFromContextMenu(pane->viewport(), label);
    }
    QTest::keyClick(view, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.isNull() || !view->isVisible()) << "Esc closes the view";
    EXPECT_EQ(caption.toStdString(), "보낸 요청 - " + GroupedNumber(sent.size()) + "바이트");
    // The request's bytes with each CR LF shown as the given text.
    auto breaksAs = [&sent](const std::string& lineBreak) {
        std::string text;
        for (size_t at = 0; at < sent.size(); ++at) {
            if (sent.compare(at, 2, "\r\n") == 0) {
                text += lineBreak;
                ++at;
            } else {
                text += sent[at];
            }
        }
        return text;
    };
    EXPECT_EQ(shown, breaksAs("\n"));
    EXPECT_EQ(copied, shown);
    EXPECT_EQ(marked, breaksAs("\\r\\n\n"));
    EXPECT_FALSE(PaneSetting::LineEnds().On());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestViewTest,
                         ::testing::Values(ViewCase{"Get", 1, {}}, ViewCase{"Post", 0, "a=1\nb=2"},
                                           ViewCase{"KoreanBody", 0, "가나다\n라마"}),
                         CaseName());

} // namespace

namespace {

// One connection on ::1: records what arrives until the empty line, answers, closes.
class Ipv6Server {
public:
    Ipv6Server() : m_listener(SockListenFamily(AF_INET6, 0, 1)) {
        sockaddr_storage local{};
        if (m_listener >= 0 && SockLocalEndpoint(m_listener, &local) == 1) {
            SockEndpointToText(&local, nullptr, &m_port);
        }
    }
    ~Ipv6Server() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
        SockClose(m_listener);
    }
    bool Ok() const { return m_listener >= 0 && m_port != 0; }
    unsigned short Port() const { return m_port; }

    void Start(std::string answer) {
        m_thread = std::thread([this, answer] {
            pollfd watch{m_listener, POLLIN, 0};
            if (::poll(&watch, 1, 10000) != 1) {
                return;
            }
            int connection = ::accept(m_listener, nullptr, nullptr);
            char piece[4096];
            while (m_request.find("\r\n\r\n") == std::string::npos) {
                int got = SockRecv(connection, piece, sizeof piece, 0, 5000);
                if (got <= 0) {
                    break;
                }
                m_request.append(piece, static_cast<size_t>(got));
            }
            SockSendAll(connection, answer.data(), static_cast<int>(answer.size()), 0, 5000);
            SockClose(connection);
        });
    }
    // The request, once the connection is over.
    std::string Request() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_request;
    }

private:
    int m_listener;
    unsigned short m_port = 0;
    std::thread m_thread;
    std::string m_request;
};

// The Host: line each way of typing the address gives: as typed, but a bare IPv6 literal in
// brackets without its zone.
TEST_F(ExchangeTest, HostLineKeepsTheAddressAndBracketsBareIpv6) {
    const std::pair<const char*, const char*> rows[] = {
        {"127.0.0.1", "127.0.0.1"},       {"127.1", "127.1"},
        {"example.test", "example.test"}, {"::1", "[::1]"},
        {"fd00::5", "[fd00::5]"},         {"[::1]", "[::1]"},
        {"fe80::1%eth0", "[fe80::1]"},    {"[fe80::1%25eth0]", "[fe80::1%25eth0]"},
    };
    Control<LineEdit>("parameterEdit")->setText("/");
    for (const auto& [typed, host] : rows) {
        Control<LineEdit>("addressEdit")->setText(typed);
        ASSERT_TRUE(dialog.BuildRequest(RequestKind::Get)) << typed;
        EXPECT_EQ(dialog.m_strRequest, std::string("GET / HTTP/1.1\r\nAccept: */*\r\nHost: ") +
                                           host + "\r\nConnection: close\r\n\r\n")
            << typed;
    }
}

// ::1, bare or bracketed, reaches a server on IPv6 loopback; the status line names it.
TEST_F(ExchangeTest, Ipv6LoopbackBareAndBracketed) {
    for (const char* typed : {"::1", "[::1]"}) {
        SCOPED_TRACE(typed);
        Ipv6Server server;
        if (!server.Ok()) {
            GTEST_SKIP() << "no IPv6 loopback here";
        }
        server.Start(kAnswer);
        Control<LineEdit>("addressEdit")->setText(typed);
        Control<LineEdit>("portEdit")->setText(QString::number(server.Port()));
        Control<LineEdit>("parameterEdit")->setText("/six");
        EXPECT_EQ(Send(1), 1);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(server.Request(),
                  "GET /six HTTP/1.1\r\nAccept: */*\r\nHost: [::1]\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
        EXPECT_TRUE(Has(Shown(), "[::1]:" + std::to_string(server.Port()))) << Shown();
    }
}

} // namespace
