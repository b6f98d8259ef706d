// The run's history as the window keeps it and shows it: a record for every kind of exchange,
// the window beside the main one, sending a record again and taking it into the body pane.
#include "answerpane.h"
#include "comparedlg.h"
#include "contextmenu.h"
#include "failingpeers.h"
#include "filechooser.h"
#include "historydlg.h"
#include "historymodel.h"
#include "panesetting.h"
#include "rawtext.h"
#include "testca.h"
#include "threadcount.h"
#include "tlsserver.h"
#include "windowfixture.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Generous: the largest compare here takes about a second on an idle machine.
constexpr int kCompareWaitMs = 60000;
// Counts the head too. AddLargeAnswers stops at the first line that reaches it, so an answer may
// run over by a byte.
constexpr size_t kLargeAnswerBytes = 1 << 20;

// The tests share the fixture's dialog and read its history directly. The Send methods are public
// because the table of kinds takes their addresses as &HistoryTest::..., which protected access
// would refuse even inside a test derived from this class.
class HistoryTest : public ShownWindowTest {
protected:
    void TearDown() override {
        ShownWindowTest::TearDown();
        // The EUC-KR setting is reached without a window and so outlives the test. Resetting it
        // here also covers a test that an ASSERT ended before its own reset.
        AnswerPane::EucKrSetting().SetOn(false);
    }

    // Entries run from oldest to newest, the reverse of the rows in the window. Needs at least one
    // entry, as back() of an empty list is undefined.
    const ExchangeRecord& Newest() { return dialog.History().Entries().back().record; }

    // Stops the request once it runs on its worker.
    void StopOnceRunning() {
        // Has to be called before the click that sends, since the tests find the exchange finished
        // when Click returns. The timer belongs to the dialog, so it goes with it if no request
        // ever runs.
        auto* poll = new QTimer(&dialog);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
            if (dialog.IsRequestRunning() != 0) {
                dialog.StopRequest();
                // The timer is deleted later and not at once because this code runs inside its own
                // timeout signal.
                poll->deleteLater();
            }
        });
        // An interval of zero makes the timer fire on each turn of the event loop, so the stop
        // comes soon after the request starts.
        poll->start(0);
    }

    // Uses EXPECT because an ASSERT returns without a value, which a function returning a
    // reference cannot do. The wait for exposure lets tests click and type right after the call.
    CHistoryDlg& OpenHistory() {
        QTest::keyClick(&dialog, Qt::Key_H, Qt::ControlModifier);
        CHistoryDlg* window = dialog.HistoryWindow();
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }

    // A control of the history or a compare window, by its object name.
    template <typename Widget> Widget* In(QWidget& window, const char* name) {
        // A missing control is reported here by name, and null is returned. The template argument
        // has to match the control's real class, or findChild does not find it even under the
        // right name.
        auto* widget = window.findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << "control " << name;
        return widget;
    }

    // A record of GET / to 127.0.0.1 for each answer, the first one oldest.
    void AddAnswers(std::initializer_list<const char*> answers) {
        // Puts the records straight into the history, with no server and no request sent. Each
        // answer is read as a C string, so it ends at its first zero byte.
        for (const char* answer : answers) {
            ExchangeRecord record;
            record.host = "127.0.0.1";
            record.request = "GET / HTTP/1.1\r\n\r\n";
            record.answer = SharedBytes(std::string(answer));
            dialog.History().Add(record);
        }
    }

    // Waits for the compare the window runs on its worker; false if it never ends.
    static bool CompareEnds(CCompareDlg& shown) {
        // The wait keeps the event loop turning, so that the window can take in its worker's
        // result. A compare that has already ended returns true at once.
        return QTest::qWaitFor([&shown] { return !shown.IsComparing(); }, kCompareWaitMs);
    }

    // Two records of 1 MiB answers of short random lines, apart from every line's second
    // character: one-character lines, or two-digit ones.
    void AddLargeAnswers(bool twoDigits) {
        std::mt19937 random(29);
        for (int record = 0; record < 2; ++record) {
            std::string answer = "HTTP/1.1 200 OK\r\n\r\n";
            while (answer.size() < kLargeAnswerBytes) {
                if (twoDigits) {
                    answer += static_cast<char>('0' + random() % 10);
                }
                answer += static_cast<char>('0' + random() % 10);
                answer += '\n';
            }
            ExchangeRecord added;
            added.request = "GET / HTTP/1.1\r\n\r\n";
            added.answer = SharedBytes(std::move(answer));
            dialog.History().Add(added);
        }
    }

    // Needs at least two records and compares the newest two. The result may be null after a
    // failed EXPECT, so callers check it before they use it.
    CCompareDlg* OpenCompare(CHistoryDlg& window) {
        SelectRows(window, {0, 1});
        QTest::mouseClick(In<QPushButton>(window, "compareButton"), Qt::LeftButton);
        CCompareDlg* shown = window.CompareWindow();
        EXPECT_NE(shown, nullptr);
        EXPECT_TRUE(shown == nullptr || QTest::qWaitForWindowExposed(shown));
        return shown;
    }

    // Reads the text from the model, so it does not depend on which rows are scrolled into view.
    // Row 0 is the newest record.
    QString Cell(CHistoryDlg& window, int row, HistoryColumn column) {
        return window.Model()
            ->index(row, static_cast<int>(column))
            .data(Qt::DisplayRole)
            .toString();
    }

    // Selects the rows as ctrl-clicks would.
    void SelectRows(CHistoryDlg& window, std::initializer_list<int> rows) {
        // Needs at least one row, because the first in the list becomes the current one. Rows are
        // numbered as the filter shows them at the moment, not as the history stores them.
        auto* list = In<QTreeView>(window, "historyList");
        list->selectionModel()->clearSelection();
        // Made current without selecting: the view's own command would clear the others.
        list->selectionModel()->setCurrentIndex(window.Model()->index(*rows.begin(), 0),
                                                QItemSelectionModel::NoUpdate);
        for (int row : rows) {
            // Select adds to what is already selected, where ClearAndSelect would leave just the
            // last row. Rows widens the selection from the first column to the whole line.
            list->selectionModel()->select(window.Model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

public:
    // One exchange of each kind, by way of the window, for the table of kinds.
    void SendAnswered(FailingPeers&, ScriptedServer& server) {
        server.ReadRequest().Send(kAnswer).Close();
        server.Start();
        Fill(server);
        Click("getButton");
    }
    // Connects to the port that the peers keep for refusing, and leaves the scripted server
    // unused. Both parameters are there because the methods must share one signature to stand in
    // the table.
    void SendRefused(FailingPeers& peers, ScriptedServer&) {
        Fill("127.0.0.1", std::to_string(peers.refusedPort));
        Click("getButton");
    }
    // The server sends a status line and then holds the connection open, so the exchange has no
    // end of its own to reach before the stop. The poll is set up before the click for the same
    // reason.
    void SendStopped(FailingPeers&, ScriptedServer& server) {
        server.ReadRequest().Send("HTTP/1.1 200 OK\r\n").HoldOpen(20000);
        server.Start();
        Fill(server);
        StopOnceRunning();
        Click("postButton");
    }
    // To a server of the tests' CA, verified.
    void SendTls(FailingPeers&, ScriptedServer&) {
        // An ASSERT in a helper returns from the helper alone. If the CA or the server is not
        // ready, no exchange is sent, and the check of the history's size in the test ends the
        // test.
        ASSERT_TRUE(TestCa::Shared().Ok()) << TestCa::Shared().Why();
        const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
        TlsServer server(issued.certificateFile, issued.keyFile);
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.Handshake().ReadRequest().Send(kAnswer).Close();
        server.Start();
        Fill("127.0.0.1", std::to_string(server.Port()));
        Control<QCheckBox>("tlsBox")->setChecked(true);
        Click("getButton");
        // Unticked again because the table's rows share one window, and the next kind would
        // otherwise go over TLS too.
        Control<QCheckBox>("tlsBox")->setChecked(false);
    }
    // To a plain server: the handshake fails, and the record says it went over TLS.
    void SendTlsToPlain(FailingPeers&, ScriptedServer& server) {
        // What arrives first is the start of a TLS handshake and not an HTTP request, hence
        // ReadFor in place of ReadRequest. The plain text sent in reply is no handshake answer,
        // and the client gives up.
        server.ReadFor(500).Send(kAnswer).Close();
        server.Start();
        Fill(server);
        Control<QCheckBox>("tlsBox")->setChecked(true);
        Click("getButton");
        Control<QCheckBox>("tlsBox")->setChecked(false);
    }
    // The script is the same as in SendAnswered, but the record ends differently: a raw exchange
    // stops once the answers are complete, while GET reads on until the server closes.
    void SendRaw(FailingPeers&, ScriptedServer& server) {
        server.ReadRequest().Send(kAnswer).Close();
        server.Start();
        ExchangeRecord record;
        record.host = "127.0.0.1";
        record.port = server.Port();
        record.request = "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n";
        SendAgain(record);
    }
};

// One row of the table: how to make the exchange, and what its record has to say afterwards.
struct KindCase {
    const char* name;
    // Sends one exchange by way of the window.
    void (HistoryTest::*send)(FailingPeers&, ScriptedServer&);
    bool tls;
    ExchangeFailure failure;
    // None goes with the rows that failed before there was an answer to read. A stop is no
    // failure: its row has failure None, end Stopped and the stopped flag set.
    ReadEnd end;
    bool stopped;
};

// All kinds go through one window, one after another, so the test also shows that a failed or
// stopped exchange leaves the window able to run the next.
TEST_F(HistoryTest, EveryKindOfExchangeBecomesARecord) {
    const KindCase cases[] = {
        {"answered", &HistoryTest::SendAnswered, false, ExchangeFailure::None, ReadEnd::Closed,
         false},
        {"refused", &HistoryTest::SendRefused, false, ExchangeFailure::Refused, ReadEnd::None,
         false},
        {"stopped", &HistoryTest::SendStopped, false, ExchangeFailure::None, ReadEnd::Stopped,
         true},
        {"TLS", &HistoryTest::SendTls, true, ExchangeFailure::None, ReadEnd::Closed, false},
        {"TLS to a plain server", &HistoryTest::SendTlsToPlain, true, ExchangeFailure::TlsFailed,
         ReadEnd::None, false},
        {"raw", &HistoryTest::SendRaw, false, ExchangeFailure::None, ReadEnd::AnswersComplete,
         false},
    };
    FailingPeers peers;
    ASSERT_TRUE(peers.Ok()) << peers.Why();
    size_t count = 0;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, because every row scripts its own conversation. The refused and
        // the TLS row leave it unstarted.
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        (this->*c.send)(peers, server);
        // The count goes up by one per row, from 1 to 6, so a kind that adds no record or two is
        // caught in its own row. This also makes sure that there is a newest record to read.
        ASSERT_EQ(dialog.History().Entries().size(), ++count);
        const ExchangeRecord& record = Newest();
        EXPECT_EQ(record.host, dialog.LastRecord().host);
        EXPECT_EQ(record.port, dialog.LastRecord().port);
        EXPECT_EQ(record.request, dialog.LastRecord().request);
        EXPECT_EQ(record.answer.View(), dialog.LastRecord().answer.View());
        EXPECT_EQ(record.tls, c.tls);
        EXPECT_EQ(record.report.failure, c.failure);
        EXPECT_EQ(record.report.end, c.end);
        EXPECT_EQ(record.report.stopped, c.stopped);
        // Its own copy: the window's buffer goes on to the next answer.
        EXPECT_NE(record.answer.View().data(), dialog.LastRecord().answer.View().data());
    }
    // In the order they started.
    for (size_t i = 1; i < dialog.History().Entries().size(); ++i) {
        // Less or equal, as two exchanges may start within one tick of the clock.
        EXPECT_LE(dialog.History().Entries()[i - 1].record.started,
                  dialog.History().Entries()[i].record.started);
    }
}

// The history window stays open while the main window sends, so the rows must appear without its
// being reopened. The filter, Delete and the clear button are then tried on the same two records.
TEST_F(HistoryTest, TheWindowGrowsBesideTheMainWindow) {
    CHistoryDlg& window = OpenHistory();
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(window.Model()->rowCount(), 0);
    // The main window still takes the clicks.
    for (const char* path : {"/first", "/second"}) {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.ReadRequest().Send(kAnswer).Close();
        server.Start();
        Fill(server, path);
        Click("getButton");
    }
    ASSERT_EQ(window.Model()->rowCount(), 2);
    EXPECT_EQ(Cell(window, 0, HistoryColumn::Request), "GET /second HTTP/1.1");
    EXPECT_EQ(Cell(window, 1, HistoryColumn::Request), "GET /first HTTP/1.1");
    EXPECT_EQ(Cell(window, 0, HistoryColumn::Status), "HTTP/1.1 200 OK");
    EXPECT_EQ(Cell(window, 0, HistoryColumn::Received),
              QString::number(static_cast<int>(kAnswer.size())));
    EXPECT_EQ(Cell(window, 0, HistoryColumn::End), "서버가 연결을 닫음");
    // Just the start is compared, since the port belongs to a server made for this run.
    EXPECT_TRUE(Cell(window, 0, HistoryColumn::Address).startsWith("127.0.0.1:"));
    EXPECT_EQ(Cell(window, 0, HistoryColumn::Started).size(), 12);
    EXPECT_EQ(In<QLabel>(window, "countLabel")->text().toStdString(),
              "기록 2개 · 한도를 넘어 지운 기록 0개");

    // The newest is current; the panes show its request and answer.
    auto* list = In<QTreeView>(window, "historyList");
    list->setFocus();
    // In a view, setting the current index also selects the row. The panes follow from that, with
    // no click on the list.
    list->setCurrentIndex(window.Model()->index(0, 0));
    auto* answer = In<TextView>(window, "answerPane");
    EXPECT_EQ(answer->Text().toStdString(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
    EXPECT_TRUE(In<TextView>(window, "requestPane")->Text().startsWith("GET /second"));
    // End and Home move through the rows.
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_TRUE(In<TextView>(window, "requestPane")->Text().startsWith("GET /first"));
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentIndex().row(), 0);

    // The filter matches the request line.
    QTest::keyClicks(In<LineEdit>(window, "filterEdit"), "FIRST");
    // FIRST was typed and /first is found, so the filter ignores case.
    ASSERT_EQ(window.Model()->rowCount(), 1);
    EXPECT_EQ(Cell(window, 0, HistoryColumn::Request), "GET /first HTTP/1.1");
    In<LineEdit>(window, "filterEdit")->clear();
    EXPECT_EQ(window.Model()->rowCount(), 2);

    // Delete removes the selected row, 모두 지우기 the rest.
    list->setFocus();
    SelectRows(window, {0});
    QTest::keyClick(list, Qt::Key_Delete);
    // Counted in the history itself: Delete removes the record and does not merely hide its row.
    ASSERT_EQ(dialog.History().Entries().size(), 1u);
    EXPECT_EQ(Cell(window, 0, HistoryColumn::Request), "GET /first HTTP/1.1");
    QTest::mouseClick(In<QPushButton>(window, "clearButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog.History().Entries().empty());
    EXPECT_EQ(window.Model()->rowCount(), 0);
    // With no row left to select, there is nothing to send again.
    EXPECT_FALSE(In<QPushButton>(window, "resendButton")->isEnabled());
}

// The program runs its main window application-modal; the history and compare windows still
// take clicks as the window system delivers them, through their windows' modality checks.
TEST_F(HistoryTest, TheWindowsTakeInputBesideTheModalMainWindow) {
    // Sends the click to the native window, with the control's centre mapped to that window's
    // coordinates. A click given to the widget directly would skip the modality check that this
    // test is about. The events are then processed so that the click has taken effect on return.
    const auto click = [](QWidget* control) {
        QWidget* top = control->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                          control->mapTo(top, control->rect().center()));
        QApplication::processEvents();
    };
    // Qt applies a new modality when a window is shown, so a visible window has to be hidden and
    // shown again for the change to count.
    dialog.hide();
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ExchangeRecord record;
    record.request = "GET / HTTP/1.1\r\n\r\n";
    dialog.History().Add(record);
    dialog.History().Add(record);
    CHistoryDlg& window = OpenHistory();
    SelectRows(window, {0, 1});
    click(In<QPushButton>(window, "compareButton"));
    ASSERT_NE(window.CompareWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.CompareWindow()));
    auto* requests = In<QCheckBox>(*window.CompareWindow(), "requestsBox");
    click(requests);
    EXPECT_TRUE(requests->isChecked());
    // The history window must still take clicks with both the modal main window and the compare
    // window open.
    click(In<QPushButton>(window, "clearButton"));
    EXPECT_TRUE(dialog.History().Entries().empty());
}

// Adds 205 records where 200 are kept, so the five oldest are gone before the window opens. The
// number of dropped records must therefore come from the history and not from what the window has
// seen.
TEST_F(HistoryTest, TheWindowSaysHowManyWent) {
    ExchangeRecord record;
    record.host = "127.0.0.1";
    record.request = "GET / HTTP/1.1\r\n\r\n";
    for (size_t i = 0; i < ExchangeHistory::kMostRecords + 5; ++i) {
        dialog.History().Add(record);
    }
    CHistoryDlg& window = OpenHistory();
    EXPECT_EQ(window.Model()->rowCount(), static_cast<int>(ExchangeHistory::kMostRecords));
    EXPECT_EQ(In<QLabel>(window, "countLabel")->text().toStdString(),
              "기록 200개 · 한도를 넘어 지운 기록 5개");
    // One more record while the window is open: the row count stays at 200, the new record takes
    // row 0, and the count of dropped ones goes from 5 to 6.
    dialog.History().Add(record);
    EXPECT_EQ(window.Model()->rowCount(), static_cast<int>(ExchangeHistory::kMostRecords));
    EXPECT_EQ(window.Model()->IdAt(0), dialog.History().Entries().back().id);
    EXPECT_EQ(In<QLabel>(window, "countLabel")->text().toStdString(),
              "기록 200개 · 한도를 넘어 지운 기록 6개");
}

// An IPv6 address needs brackets to set its colons apart from the one before the port. A host that
// already has them must not get a second pair: "[::1]" stays "[::1]:8080".
TEST_F(HistoryTest, TheAddressColumnBracketsIpv6Once) {
    const struct {
        std::string host;
        bool tls;
        std::string shown;
    } cases[] = {
        {"127.0.0.1", false, "127.0.0.1:8080"},
        {"::1", false, "[::1]:8080"},
        {"[::1]", true, "[::1]:8080 (TLS)"},
        {"fe80::1%eth0", false, "[fe80::1%eth0]:8080"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        ExchangeRecord record;
        record.host = c.host;
        record.port = 8080;
        record.tls = c.tls;
        EXPECT_EQ(HistoryRowTexts(record)[static_cast<size_t>(HistoryColumn::Address)], c.shown);
    }
}

// The status column names the final answer, past any interim one, so that the filter finds the
// row by it; without a final answer it shows the first line.
TEST_F(HistoryTest, TheStatusColumnShowsTheFinalAnswer) {
    // The interim heads are complete heads of their own, so the column has to step over them one
    // at a time. In the second case it passes 100 and 103 and shows 404.
    const struct {
        const char* name;
        std::string answer;
        std::string status;
    } cases[] = {
        {"interim then final", "HTTP/1.1 100 Continue\r\n\r\n" + kAnswer, "HTTP/1.1 200 OK"},
        {"two interim then final",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
         "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
         "HTTP/1.1 404 Not Found"},
        {"interim alone", "HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 100 Continue"},
        {"no head", "hello\r\nthere", "hello"},
    };
    CHistoryDlg& window = OpenHistory();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.ReadRequest().Send(c.answer).Close();
        server.Start();
        Fill(server);
        Click("getButton");
        // The record keeps the interim answers too; it is only the column that passes over them.
        ASSERT_EQ(Newest().answer.View(), c.answer);
        EXPECT_EQ(Cell(window, 0, HistoryColumn::Status).toStdString(), c.status);
        // The other rows' status lines are other texts.
        window.Model()->SetFilter(QString::fromStdString(c.status));
        // Two earlier answers also begin with 100 Continue, yet that filter finds a single row. It
        // is matched against the status as shown and not against the answer's bytes.
        EXPECT_EQ(window.Model()->rowCount(), 1);
        EXPECT_EQ(window.Model()->IdAt(0), dialog.History().Entries().back().id);
        // Cleared so that the next answer, whose status is another text, shows up as row 0.
        window.Model()->SetFilter({});
    }
}

// Qt's own checks of a model's calls and answers, over adds, drops, filters, deletes and clears.
TEST_F(HistoryTest, TheListKeepsToTheModelRules) {
    // Qt takes the message handler as a plain function pointer, so the lambda below can capture
    // nothing and must write to something static. Static data outlives the test, which is why the
    // list is emptied first in case the test is repeated.
    static std::vector<std::string> complaints;
    complaints.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            complaints.push_back(text.toStdString());
        });
    ExchangeHistory history;
    HistoryModel model(history, nullptr);
    // In Warning mode the tester reports a broken rule as a Qt warning, which the handler above
    // collects; Fatal mode would end the program at the first one. It is declared after the model
    // so that it is destroyed before it.
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    // The model follows its history when Refresh is called, so each change here is followed by
    // one, as the tester has to see the changes one by one.
    const auto add = [&](const std::string& path) {
        ExchangeRecord record;
        record.host = "127.0.0.1";
        record.request = "GET " + path + " HTTP/1.1\r\n\r\n";
        history.Add(record);
        model.Refresh();
    };
    // Paths alternate from /even, which gives five of each.
    for (int i = 0; i < 10; ++i) {
        add(i % 2 == 0 ? "/even" : "/odd");
    }
    model.SetFilter("even");
    EXPECT_EQ(model.rowCount(), 5);
    add("/odd");
    add("/even");
    EXPECT_EQ(model.rowCount(), 6);
    // Two rows that the filter shows and one record that it hides: entry 1 is an /odd. The shown
    // rows go from 6 to 4, while the history goes from 12 records to 9.
    const std::vector<uint64_t> some = {model.IdAt(1), model.IdAt(3), history.Entries()[1].id};
    history.Remove(some);
    model.Refresh();
    EXPECT_EQ(model.rowCount(), 4);
    model.SetFilter("");
    EXPECT_EQ(model.rowCount(), static_cast<int>(history.Entries().size()));
    model.SetFilter("odd");
    // Adding as many records as the history can hold pushes out everything older, the /odd ones
    // included. The model must drop rows that match the filter while none of the new ones do, and
    // ends with no rows.
    for (size_t i = 0; i < ExchangeHistory::kMostRecords; ++i) {
        add("/even");
    }
    EXPECT_EQ(model.rowCount(), 0);
    model.SetFilter("");
    EXPECT_EQ(model.rowCount(), static_cast<int>(ExchangeHistory::kMostRecords));
    history.Clear();
    model.Refresh();
    EXPECT_EQ(model.rowCount(), 0);
    // Put back before the final check, so that Qt's later messages go where they went before.
    qInstallMessageHandler(previous);
    // The part after << is evaluated on failure alone, when the list has a first element.
    EXPECT_TRUE(complaints.empty()) << complaints.front();
}

// Typing in the filter leaves the rows that still show selected, and the panes on the record.
TEST_F(HistoryTest, TheFilterKeepsTheSelectionOnRowsThatStillShow) {
    // The newest record is row 0, so the rows are /gamma, /alphabet, /beta and /alpha.
    for (const char* path : {"/alpha", "/beta", "/alphabet", "/gamma"}) {
        ExchangeRecord record;
        record.host = "127.0.0.1";
        record.request = std::string("GET ") + path + " HTTP/1.1\r\n\r\n";
        dialog.History().Add(record);
    }
    CHistoryDlg& window = OpenHistory();
    auto* list = In<QTreeView>(window, "historyList");
    // /alphabet and /alpha.
    SelectRows(window, {1, 3});
    // Kept as ids because row numbers move with the filter: /alphabet goes from row 1 to row 0 and
    // /alpha from row 3 to row 1, while their ids stay the same.
    const std::vector<uint64_t> selected = window.SelectedIds();
    ASSERT_EQ(selected.size(), 2u);
    QTest::keyClicks(In<LineEdit>(window, "filterEdit"), "alp");
    ASSERT_EQ(window.Model()->rowCount(), 2);
    EXPECT_EQ(window.SelectedIds(), selected);
    EXPECT_EQ(window.Model()->IdAt(list->currentIndex().row()), selected.front());
    EXPECT_TRUE(In<TextView>(window, "requestPane")->Text().startsWith("GET /alphabet"));
    EXPECT_TRUE(In<QPushButton>(window, "compareButton")->isEnabled());
    // A row that no longer shows leaves the selection; clearing the filter keeps the rest.
    QTest::keyClicks(In<LineEdit>(window, "filterEdit"), "hab");
    // The field now reads "alphab", which /alphabet has and /alpha lacks.
    ASSERT_EQ(window.Model()->rowCount(), 1);
    EXPECT_EQ(window.SelectedIds(), std::vector<uint64_t>{selected.front()});
    In<LineEdit>(window, "filterEdit")->clear();
    EXPECT_EQ(window.Model()->rowCount(), 4);
    // Clearing the filter shows /alpha again but does not select it again: what the filter took
    // out of the selection stays out.
    EXPECT_EQ(window.SelectedIds(), std::vector<uint64_t>{selected.front()});
    EXPECT_TRUE(In<TextView>(window, "requestPane")->Text().startsWith("GET /alphabet"));
    // Delete takes only the rows the filter shows.
    QTest::keyClicks(In<LineEdit>(window, "filterEdit"), "alpha");
    // With "alpha" in the filter, rows 0 and 1 are /alphabet and /alpha. Had Delete worked by
    // unfiltered row numbers, it would have taken /gamma and /alphabet instead.
    SelectRows(window, {0, 1});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(window.Model()->rowCount(), 0);
    ASSERT_EQ(dialog.History().Entries().size(), 2u);
    In<LineEdit>(window, "filterEdit")->clear();
    EXPECT_EQ(Cell(window, 0, HistoryColumn::Request), "GET /gamma HTTP/1.1");
    EXPECT_EQ(Cell(window, 1, HistoryColumn::Request), "GET /beta HTTP/1.1");
}

// While a request runs, the actions that would need the main window's exchange wait for it.
TEST_F(HistoryTest, SendingAgainWaitsWhileARequestRuns) {
    ExchangeRecord record;
    record.host = "127.0.0.1";
    record.request = "GET / HTTP/1.1\r\n\r\n";
    dialog.History().Add(record);
    CHistoryDlg& window = OpenHistory();
    SelectRows(window, {0});
    auto* resend = In<QPushButton>(window, "resendButton");
    auto* toBody = In<QPushButton>(window, "toBodyButton");
    ASSERT_TRUE(resend->isEnabled());
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    // The answer is left unfinished and the connection held open, so the request is still running
    // when the poll looks at the buttons.
    server.ReadRequest().Send("HTTP/1.1 200 OK\r\n").HoldOpen(20000);
    server.Start();
    Fill(server);
    // Both start at the values that fail the test, so it cannot pass if the poll never meets a
    // running request.
    bool seenRunning = false;
    bool enabledWhileRunning = true;
    auto* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        if (dialog.IsRequestRunning() != 0) {
            seenRunning = true;
            // Read before the stop, since the buttons come back once the request has ended.
            enabledWhileRunning = resend->isEnabled() || toBody->isEnabled();
            dialog.StopRequest();
            poll->deleteLater();
        }
    });
    poll->start(0);
    Click("getButton");
    // Click has returned, so the run is over and both flags have their final values.
    ASSERT_TRUE(seenRunning);
    EXPECT_FALSE(enabledWhileRunning);
    // The run's own record is the newest; the actions come back with the window's.
    EXPECT_TRUE(resend->isEnabled());
    EXPECT_TRUE(toBody->isEnabled());
}

// The request's length is given as 60 because the literal holds a zero byte, at which a plain C
// string would end. Any edit of the literal has to change the number with it.
TEST_F(HistoryTest, SendingAgainSendsExactlyTheBytes) {
    // Bytes GET would never compose: a bare LF, odd case and spacing, a zero byte.
    const std::string request =
        std::string("PUT /a%20b HTTP/1.1\r\nhost:  Example\r\nX-Odd:\tv\nX-Zero: \0!\r\n\r\n", 60);
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    for (int i = 0; i < 2; ++i) {
        server.ReadRequest().Send(kAnswer).Close();
    }
    // Two connections are served, one for the button and one for Ctrl+Enter; the index passed to
    // Request tells them apart.
    server.Start(2);
    ExchangeRecord record;
    record.host = "127.0.0.1";
    record.port = server.Port();
    record.request = request;
    dialog.History().Add(record);

    CHistoryDlg& window = OpenHistory();
    SelectRows(window, {0});
    QTest::mouseClick(In<QPushButton>(window, "resendButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(dialog));
    EXPECT_EQ(server.Request(0), request);
    // The main window shows the result, and a new record appears.
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
    EXPECT_EQ(dialog.History().Entries().size(), 2u);
    EXPECT_EQ(window.Model()->rowCount(), 2);
    EXPECT_TRUE(messages.empty());

    // Ctrl+Enter in the history window does the same for the selected row.
    SelectRows(window, {0});
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntilIdle(dialog));
    // Row 0 was by then the record of the first resend. That its bytes are still the same shows
    // that a record made by sending again can itself be sent again.
    EXPECT_EQ(server.Request(1), request);
    EXPECT_EQ(dialog.History().Entries().size(), 3u);
    EXPECT_TRUE(Newest().report.failure == ExchangeFailure::None);
}

// Ctrl+Enter sends the record again from wherever the focus is in the history window.
TEST_F(HistoryTest, CtrlEnterSendsAgainFromAnyPartOfTheWindow) {
    // Used for the scripted answers, the connections and the table alike, so a new place needs
    // this number raised along with its row.
    constexpr int kPlaces = 5;
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    for (int i = 0; i < kPlaces; ++i) {
        server.ReadRequest().Send(kAnswer).Close();
    }
    server.Start(kPlaces);
    ExchangeRecord record;
    record.host = "127.0.0.1";
    record.port = server.Port();
    record.request = "GET /again HTTP/1.1\r\n\r\n";
    dialog.History().Add(record);
    CHistoryDlg& window = OpenHistory();
    // The text fields and the button have uses of their own for Enter, so the shortcut has to work
    // ahead of them.
    const std::pair<const char*, QWidget*> places[kPlaces] = {
        {"list", In<QTreeView>(window, "historyList")},
        {"filter", In<LineEdit>(window, "filterEdit")},
        {"request pane", In<TextView>(window, "requestPane")},
        {"answer pane", In<TextView>(window, "answerPane")},
        {"a button", In<QPushButton>(window, "saveAnswerButton")},
    };
    for (int i = 0; i < kPlaces; ++i) {
        SCOPED_TRACE(places[i].first);
        // The oldest row, the one record each time.
        SelectRows(window, {window.Model()->rowCount() - 1});
        places[i].second->setFocus();
        QTest::keyClick(places[i].second, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntilIdle(dialog));
        // The record added by hand and one more per send: 2 after the first place, 6 after the
        // fifth.
        ASSERT_EQ(dialog.History().Entries().size(), static_cast<size_t>(i) + 2);
        EXPECT_EQ(server.Request(i), record.request);
    }
}

// Address, port and TLS box have to follow the record along with the body, as the request's bytes
// do not say where they were sent. The Host line even names another host than the record.
TEST_F(HistoryTest, PuttingIntoTheBodyRoundTrips) {
    auto* body = Control<EditPane>("bodyPane");
    body->SetText("before");
    ExchangeRecord record;
    record.host = "localhost";
    record.port = 8443;
    record.tls = true;
    record.request = "POST /json HTTP/1.1\r\nHost: a.test\r\nContent-Length: 2\r\n\r\n{}";
    dialog.History().Add(record);
    CHistoryDlg& window = OpenHistory();
    SelectRows(window, {0});
    ASSERT_TRUE(
        ChooseFromContextMenu(In<QTreeView>(window, "historyList")->viewport(), "본문에 넣기"));
    // The body pane holds the raw text language and not the bytes themselves, so it is read back
    // before the comparison.
    EXPECT_EQ(ReadRawText(body->Text().toStdString()), record.request);
    EXPECT_EQ(Control<LineEdit>("addressEdit")->text(), "localhost");
    EXPECT_EQ(Control<LineEdit>("portEdit")->text(), "8443");
    EXPECT_TRUE(Control<QCheckBox>("tlsBox")->isChecked());
    // One undo step brings the body back.
    body->Undo();
    EXPECT_EQ(body->Text(), "before");
}

// What 본문에 넣기 put goes out by RAW byte for byte, to the record's address and port.
TEST_F(HistoryTest, PutIntoTheBodyThenRawSendsTheSameBytes) {
    static constexpr char kBytes[] =
        "PATCH /x HTTP/1.1\r\nHost: h\nX-Zero: \0\x01\xFF\r\nContent-Length: 1\r\n\r\n\t";
    // sizeof counts past the zero byte inside the literal, and one is taken off for the
    // terminator. The request also has a bare LF, a byte that is not valid UTF-8 and a tab as its
    // body.
    const std::string request(kBytes, sizeof kBytes - 1);
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start();
    ExchangeRecord record;
    record.host = "127.0.0.1";
    record.port = server.Port();
    record.request = request;
    dialog.History().Add(record);
    // Points the main window elsewhere first, so that the request can reach the server only if the
    // button filled in the record's address and port.
    Fill("localhost", "1");
    CHistoryDlg& window = OpenHistory();
    SelectRows(window, {0});
    QTest::mouseClick(In<QPushButton>(window, "toBodyButton"), Qt::LeftButton);
    Click("rawButton");
    EXPECT_EQ(server.Request(0), request);
    EXPECT_EQ(dialog.History().Entries().back().record.request, request);
    EXPECT_EQ(dialog.History().Entries().back().record.port, server.Port());
}

// Rows 1 and 2 are the answers with A: 2 and A: 1; the third answer, the newest, is there to make
// a selection of three possible.
TEST_F(HistoryTest, CompareTakesExactlyTwoRows) {
    AddAnswers({"HTTP/1.1 200 OK\r\nA: 1\r\n\r\nsame", "HTTP/1.1 200 OK\r\nA: 2\r\n\r\nsame",
                "HTTP/1.1 200 OK\r\n\r\n"});
    CHistoryDlg& window = OpenHistory();
    auto* compare = In<QPushButton>(window, "compareButton");
    SelectRows(window, {0});
    EXPECT_FALSE(compare->isEnabled());
    SelectRows(window, {0, 1, 2});
    EXPECT_FALSE(compare->isEnabled());
    SelectRows(window, {1, 2});
    ASSERT_TRUE(compare->isEnabled());
    QTest::mouseClick(compare, Qt::LeftButton);
    CCompareDlg* shown = window.CompareWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    ASSERT_TRUE(CompareEnds(*shown));
    // The older one on the left.
    auto* left = In<TextView>(*shown, "leftPane");
    auto* right = In<TextView>(*shown, "rightPane");
    EXPECT_TRUE(left->Text().contains("A: 1"));
    EXPECT_TRUE(right->Text().contains("A: 2"));
    EXPECT_EQ(shown->Comparison().changes.size(), 1u);
    ASSERT_EQ(left->LineTints().size(), 1u);
    EXPECT_EQ(left->LineTints()[0].first, 1);
    ASSERT_EQ(left->RunTints().size(), 1u);
    // The tint inside the line covers the differing character alone and not the "A: " before it.
    EXPECT_EQ(left->Mid(left->RunTints()[0].range.start, left->RunTints()[0].range.length), "1");
    EXPECT_EQ(In<LineEdit>(*shown, "summaryEdit")->text().toStdString(),
              "다른 줄 1개 · 다른 바이트 1개 · 변경 1곳");
    // Alt+Down moves to the change, from a pane too, and stays at the last one; the requests
    // are the same.
    QTest::keyClick(shown, Qt::Key_Down, Qt::AltModifier);
    // No change is current at first, so the first step goes to change 0. As that is also the last
    // one, the steps further down and up that follow have to stay on it.
    EXPECT_EQ(shown->CurrentChange(), 0);
    right->setFocus();
    QTest::keyClick(right, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(shown->CurrentChange(), 0);
    QTest::keyClick(right, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(shown->CurrentChange(), 0);
    EXPECT_EQ(left->SelectionStart(), shown->Comparison().left.lineStarts[1]);
    QTest::mouseClick(In<QCheckBox>(*shown, "requestsBox"), Qt::LeftButton);
    // Switching to the requests starts another compare, so its end has to be waited for before the
    // result is read.
    ASSERT_TRUE(CompareEnds(*shown));
    EXPECT_TRUE(shown->Comparison().changes.empty());
    EXPECT_EQ(In<LineEdit>(*shown, "summaryEdit")->text().toStdString(), "두 쪽이 같음");
}

// The compare window's buttons move as Alt+Down and Alt+Up do; Esc and 닫기 close it, and a
// closed window goes with its copies of the records.
TEST_F(HistoryTest, TheCompareWindowsButtonsMoveAndClose) {
    // The line b is the same in both answers and parts the two differences, which therefore count
    // as two changes and not as one.
    AddAnswers({"HTTP/1.1 200 OK\r\n\r\na\nb\nc\n", "HTTP/1.1 200 OK\r\n\r\nA\nb\nC\n"});
    CHistoryDlg& window = OpenHistory();
    const struct {
        const char* name;
        // A std::function and not a plain function pointer, because the second way of closing
        // captures this to look up the button.
        std::function<void(CCompareDlg&)> close;
    } cases[] = {
        {"Esc", [](CCompareDlg& shown) { QTest::keyClick(&shown, Qt::Key_Escape); }},
        {"닫기",
         [this](CCompareDlg& shown) {
             QTest::mouseClick(In<QPushButton>(shown, "closeButton"), Qt::LeftButton);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectRows(window, {0, 1});
        QTest::mouseClick(In<QPushButton>(window, "compareButton"), Qt::LeftButton);
        CCompareDlg* shown = window.CompareWindow();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        EXPECT_FALSE(shown->isModal());
        ASSERT_TRUE(CompareEnds(*shown));
        ASSERT_EQ(shown->Comparison().changes.size(), 2u);
        auto* next = In<QPushButton>(*shown, "nextButton");
        auto* previous = In<QPushButton>(*shown, "previousButton");
        QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_EQ(shown->CurrentChange(), 0);
        QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_EQ(shown->CurrentChange(), 1);
        QTest::mouseClick(previous, Qt::LeftButton);
        EXPECT_EQ(shown->CurrentChange(), 0);
        c.close(*shown);
        EXPECT_FALSE(shown->isVisible());
        // A closed window deletes itself through a deferred event, which the event loop would
        // deliver later. Sending it here lets the next line check that the history window no
        // longer holds a pointer to it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.CompareWindow(), nullptr);
    }
    // Esc closes the history window too; it opens again as it was.
    QTest::keyClick(In<QTreeView>(window, "historyList"), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    dialog.OnViewHistory();
    // The same object as before: Esc hides the history window, unlike the compare window, which is
    // destroyed.
    EXPECT_EQ(dialog.HistoryWindow(), &window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.Model()->rowCount(), 2);
}

// What a screen reader and the keyboard find: each field named by the label that is its buddy,
// every pane, list and summary named; the list and the panes share the height 160:203.
TEST_F(HistoryTest, TheWindowsNameTheirControls) {
    ExchangeRecord record;
    record.request = "GET / HTTP/1.1\r\n\r\n";
    dialog.History().Add(record);
    dialog.History().Add(record);
    CHistoryDlg& window = OpenHistory();
    auto* filterLabel = In<QLabel>(window, "filterLabel");
    EXPECT_EQ(filterLabel->buddy(), In<LineEdit>(window, "filterEdit"));
    // The ampersand marks the letter for Alt. On a label, that shortcut moves the focus to the
    // buddy, so the two checks belong together.
    EXPECT_TRUE(filterLabel->text().contains("&"));
    SelectRows(window, {0, 1});
    QTest::mouseClick(In<QPushButton>(window, "compareButton"), Qt::LeftButton);
    ASSERT_NE(window.CompareWindow(), nullptr);
    const struct {
        QWidget* window;
        const char* control;
        const char* name;
    } cases[] = {
        {&window, "filterEdit", "찾기"},
        {&window, "historyList", "기록"},
        {&window, "requestPane", "기록의 요청"},
        {&window, "answerPane", "기록의 응답"},
        {window.CompareWindow(), "leftPane", "이전 응답"},
        {window.CompareWindow(), "rightPane", "나중 응답"},
        {window.CompareWindow(), "summaryEdit", "비교 요약"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(In<QWidget>(*c.window, c.control)->accessibleName().toStdString(), c.name);
    }
    // One side is converted to double because the division of two ints would give 0. The share
    // expected is about 0.788, and the tolerance leaves room for the splitter's handle and for
    // rounding to pixels.
    const double share = In<QTreeView>(window, "historyList")->height() /
                         double(In<QWidget>(window, "paneSplitter")->height());
    EXPECT_NEAR(share, 160.0 / 203, 0.05);
}

// The compare window reads the answers as the answer pane does, and follows its EUC-KR item.
TEST_F(HistoryTest, CompareReadsEucKrAsTheAnswerPaneDoes) {
    // Both bodies start with the same two bytes, one EUC-KR character, and go on with two bytes
    // that differ.
    AddAnswers(
        {"HTTP/1.1 200 OK\r\n\r\n\xBE\xC8\xB3\xE7", "HTTP/1.1 200 OK\r\n\r\n\xBE\xC8\xC8\xF7"});
    AnswerPane::EucKrSetting().SetOn(true);
    CHistoryDlg& window = OpenHistory();
    SelectRows(window, {0, 1});
    QTest::mouseClick(In<QPushButton>(window, "compareButton"), Qt::LeftButton);
    CCompareDlg* shown = window.CompareWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(CompareEnds(*shown));
    EXPECT_TRUE(In<TextView>(*shown, "leftPane")->Text().endsWith("안녕"));
    EXPECT_TRUE(In<TextView>(*shown, "rightPane")->Text().endsWith("안히"));
    AnswerPane::EucKrSetting().SetOn(false);
    // The change of setting reaches a compare window that is already open and makes it compare
    // again. Read as UTF-8 the bytes are not valid, so the pane shows them as escapes, written out
    // as a backslash, x and two digits.
    ASSERT_TRUE(CompareEnds(*shown));
    EXPECT_TRUE(In<TextView>(*shown, "leftPane")->Text().endsWith("\\xE7"));
}

// Answers whose line diff takes seconds: the compare runs beside the window, whose timers fire
// meanwhile, and ends coarser, which the summary says.
TEST_F(HistoryTest, ComparesLargeAnswersBesideTheWindowAndSaysHowCoarsely) {
    for (const bool twoDigits : {false, true}) {
        SCOPED_TRACE(twoDigits ? "two-digit lines" : "one-character lines");
        // The first round's records have to go, or the list would still hold them beside the new
        // pair.
        dialog.History().Clear();
        AddLargeAnswers(twoDigits);
        CHistoryDlg& window = OpenHistory();
        CCompareDlg* shown = OpenCompare(window);
        ASSERT_NE(shown, nullptr);
        auto* summary = In<LineEdit>(*shown, "summaryEdit");
        int ticksWhileComparing = 0;
        QTimer tick;
        // Adds one for each tick that finds the compare running. If the compare ran on the
        // window's own thread, the timer could not fire until it was over, and the count would
        // stay at zero.
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { ticksWhileComparing += shown->IsComparing(); });
        tick.start(1);
        // OpenCompare has already waited for the window to be exposed, so the compare has to
        // outlast that wait; the size of the answers sees to it.
        EXPECT_TRUE(shown->IsComparing());
        EXPECT_EQ(summary->text().toStdString(), "비교 중...");
        EXPECT_TRUE(In<QPushButton>(*shown, "cancelButton")->isVisible());
        ASSERT_TRUE(CompareEnds(*shown));
        EXPECT_GT(ticksWhileComparing, 0);
        EXPECT_EQ(shown->Comparison().level, CompareLevel::Blocks);
        EXPECT_TRUE(summary->text().endsWith(" · 블록 단위로 비교"))
            << summary->text().toStdString();
        EXPECT_FALSE(In<QPushButton>(*shown, "cancelButton")->isVisible());
        EXPECT_FALSE(shown->Comparison().changes.empty());
        EXPECT_FALSE(In<TextView>(*shown, "leftPane")->LineTints().empty());
        shown->close();
        // Sends deferred deletes and nothing else. The tick timer, whose lambda still refers to
        // the window, thus cannot fire between the window's deletion and its own end at the close
        // of the loop body.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// 취소 and Esc stop a compare under way and keep the window; closing it stops the compare too,
// and leaves no thread behind.
TEST_F(HistoryTest, CancelsACompareUnderWay) {
    AddLargeAnswers(false);
    CHistoryDlg& window = OpenHistory();
    // Taken after the history window is open and before the first compare, so that a later surplus
    // can come only from the compares.
    const int threads = RunningThreadCount();
    const struct {
        const char* name;
        std::function<void(CCompareDlg&)> stop;
        // Tells the close button, which ends the window along with the compare, from the two ways
        // that leave the window open. Esc belongs to the latter while a compare runs; after its
        // end the same key closes the window.
        bool closes;
    } cases[] = {
        {"취소",
         [this](CCompareDlg& shown) {
             QTest::mouseClick(In<QPushButton>(shown, "cancelButton"), Qt::LeftButton);
         },
         false},
        {"Esc", [](CCompareDlg& shown) { QTest::keyClick(&shown, Qt::Key_Escape); }, false},
        {"닫기",
         [this](CCompareDlg& shown) {
             QTest::mouseClick(In<QPushButton>(shown, "closeButton"), Qt::LeftButton);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCompareDlg* shown = OpenCompare(window);
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->IsComparing());
        c.stop(*shown);
        if (c.closes) {
            // Checked without waiting: by the time the click returns, closing has already ended
            // the compare.
            EXPECT_FALSE(shown->IsComparing());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(window.CompareWindow(), nullptr);
        } else {
            ASSERT_TRUE(CompareEnds(*shown));
            EXPECT_TRUE(shown->isVisible());
            EXPECT_TRUE(shown->Comparison().changes.empty());
            EXPECT_EQ(In<LineEdit>(*shown, "summaryEdit")->text().toStdString(), "비교를 취소함");
            // Closed and deleted here so that the next round opens a fresh window with a compare
            // of its own under way.
            shown->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Checked after every round, so a worker left behind is reported under the way of stopping
        // that left it.
        EXPECT_EQ(RunningThreadCountSettled(threads), threads);
    }
}

TEST_F(HistoryTest, ExportsTheSelectedRecordsOrAllAsHar) {
    for (const char* path : {"/one", "/two", "/three"}) {
        ExchangeRecord record;
        record.host = "127.0.0.1";
        record.port = 80;
        record.request = std::string("GET ") + path + " HTTP/1.1\r\nHost: h\r\n\r\n";
        record.answer = SharedBytes(std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
        dialog.History().Add(record);
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("run.har");
    // Answers the question for a file name in place of a dialog that would wait for a user. The
    // lambda refers to the local file name, so the earlier chooser has to be put back before the
    // test ends.
    const FileChooser previous = SetFileChooser([&file](const FileQuestion&) { return file; });
    // Opens the file anew on each call, as the second export overwrites the first. JSON that
    // cannot be parsed gives an empty list, which then fails the comparison.
    const auto urls = [&file] {
        QFile har(file);
        EXPECT_TRUE(har.open(QIODevice::ReadOnly));
        std::vector<std::string> found;
        for (const QJsonValue entry :
             QJsonDocument::fromJson(har.readAll())["log"]["entries"].toArray()) {
            found.push_back(entry["request"]["url"].toString().toStdString());
        }
        return found;
    };

    // With no history window open: all of them, in the order they started.
    MenuBarItem("actionExportHistory")->trigger();
    // The host in the addresses comes from the request's Host line, h, and not from the record's
    // 127.0.0.1. Port 80 is left out.
    EXPECT_EQ(urls(), (std::vector<std::string>{"http://h/one", "http://h/two", "http://h/three"}));
    CHistoryDlg& window = OpenHistory();
    SelectRows(window, {0, 2});
    MenuBarItem("actionExportHistory")->trigger();
    // Rows 0 and 2 are /three and /one, but the file has the older first: the order is that of the
    // history and not of the list or the selection.
    EXPECT_EQ(urls(), (std::vector<std::string>{"http://h/one", "http://h/three"}));
    EXPECT_TRUE(messages.empty());

    dialog.History().Clear();
    MenuBarItem("actionExportHistory")->trigger();
    // An empty history gives one message in place of a file.
    EXPECT_EQ(messages, (std::vector<std::string>{"내보낼 기록이 없습니다"}));
    SetFileChooser(previous);
}

} // namespace
