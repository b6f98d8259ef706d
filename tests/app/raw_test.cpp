// RAW in the window, through the real widgets against scripted loopback servers: the body pane
// sent as the whole request, Ctrl+Enter, the sent request put back into the pane, request files
// opened and saved, the keep-reading toggle and the Content-Length item.
#include "answerpane.h"
#include "casename.h"
#include "composerequest.h"
#include "contextmenu.h"
#include "exchangestatus.h"
#include "filechooser.h"
#include "panesetting.h"
#include "quorvindlg.h"
#include "rawtext.h"
#include "requestpane.h"
#include "scriptedserver.h"
#include "windowfixture.h"

#include "editpane.h"
#include "lineedit.h"
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Every byte value, then the runs the raw writing treats apart: line ends alone and in pairs,
// text that looks like the escapes, UTF-8 of every length, a bidirectional control and a
// surrogate's bytes, which are not UTF-8.
std::string EveryByte() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes + "\r\n\r\r\n\n\r\\x41\\u{41}\\\\x\\\r\n\t\xC3\xA9\xEA\xB0\x80\xF0\x9F\x98\x80" +
           "\xE2\x80\xAE\xED\xA0\x80" + std::string(2, '\0');
}

// A request whose body is every byte, read by the scripted server to its exact end.
std::string EveryByteRequest() {
    const std::string body = EveryByte();
    return "POST /bytes HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

class RawTest : public ShownWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShownWindowTest::SetUp());
        ASSERT_TRUE(folder.isValid());
        SetFileChooser([this](const FileQuestion& question) {
            uses.push_back(question.use);
            return target;
        });
    }

    void TearDown() override {
        ShownWindowTest::TearDown();
        SetFileChooser({});
        AnswerPane::KeepReadingSetting().SetOn(false);
    }

    EditPane* Body() { return Control<EditPane>("bodyPane"); }
    std::string BodyBytes() { return dialog.BodyPane()->Bytes(); }
    std::string BodyText() { return Body()->Text().toStdString(); }

    void WriteFile(const QString& path, const std::string& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }

    std::string ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(no file)";
    }

    // Opens the file into the body pane as 파일 > 요청 열기 does.
    void Open(const QString& path) {
        target = path;
        MenuBarItem("actionOpenRequest")->trigger();
    }

    static void CtrlEnter(QWidget* control, Qt::Key key = Qt::Key_Return) {
        control->setFocus();
        QTest::keyClick(control, key, Qt::ControlModifier);
    }

    QTemporaryDir folder;
    QString target;
    std::vector<FileUse> uses;
};

struct SendCase {
    const char* name;
    QString pane;
    std::string sent;
};

void PrintTo(const SendCase& row, std::ostream* out) {
    *out << row.name;
}

class RawSendTest : public RawTest, public ::testing::WithParamInterface<SendCase> {};

// The pane's text is the whole request: its lines end in CR LF, and only \xHH and \u{…} are read;
// Parameter is not used, and nothing is added, removed, reordered or re-cased.
TEST_P(RawSendTest, SendsThePanesBytesExactly) {
    const SendCase& row = GetParam();
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start();
    Fill(server, "/unused");
    Body()->SetText(row.pane);
    Click("rawButton");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(server.Request() == row.sent) << server.Request();
    EXPECT_TRUE(dialog.m_strRequest == row.sent);
    EXPECT_TRUE(dialog.LastRecord().request == row.sent);
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
    EXPECT_EQ(Control<QPushButton>("rawButton")->text(), "RAW");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RawSendTest,
    ::testing::Values(
        SendCase{"Head", "HEAD /a?b=1 HTTP/1.1\nhost: v.test\nX-Odd:  spaced \n\n",
                 "HEAD /a?b=1 HTTP/1.1\r\nhost: v.test\r\nX-Odd:  spaced \r\n\r\n"},
        // A JSON body's own escapes go out as typed.
        SendCase{"JsonPost",
                 "POST /api HTTP/1.1\nHost: h\nContent-Type: application/json\n"
                 "Content-Length: 20\n\n{\"a\":\"\\n\\\"\\\\\\u00e9\"}",
                 "POST /api HTTP/1.1\r\nHost: h\r\nContent-Type: application/json\r\n"
                 "Content-Length: 20\r\n\r\n{\"a\":\"\\n\\\"\\\\\\u00e9\"}"},
        SendCase{"Escapes", "GET / HTTP/1.0\nX: \\x01\\x0a|\\u{E9}|\\u{1F600}|가\n\n",
                 "GET / HTTP/1.0\r\nX: \x01\n|\xC3\xA9|\xF0\x9F\x98\x80|\xEA\xB0\x80\r\n\r\n"},
        SendCase{"BareLf", "GET / HTTP/1.1\\x0AHost: h\n\n", "GET / HTTP/1.1\nHost: h\r\n\r\n"}),
    CaseName());

struct InputCase {
    const char* name;
    std::string address;
    std::string port;
    QString pane;
};

void PrintTo(const InputCase& row, std::ostream* out) {
    *out << row.name;
}

class RawInputTest : public RawTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(RawInputTest, UnusableInputIsADataError) {
    const InputCase& row = GetParam();
    Fill(row.address, row.port, "/");
    Body()->SetText(row.pane);
    Click("rawButton");
    EXPECT_EQ(messages, std::vector<std::string>{kDataError});
    EXPECT_EQ(dialog.StatusText(), InputErrorStatusText());
    EXPECT_EQ(dialog.m_strRequest, "");
    EXPECT_EQ(dialog.LastRecord().request, "");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RawInputTest,
    ::testing::Values(InputCase{"NoAddress", "", "80", "GET / HTTP/1.1\n\n"},
                      InputCase{"PortGivesZero", "127.0.0.1", "65536", "GET / HTTP/1.1\n\n"},
                      InputCase{"PortZero", "127.0.0.1", "0", "GET / HTTP/1.1\n\n"},
                      InputCase{"PortNotANumber", "127.0.0.1", "abc", "GET / HTTP/1.1\n\n"},
                      InputCase{"EmptyPane", "127.0.0.1", "80", ""}),
    CaseName());

// Ctrl+Enter anywhere clicks GET, POST or RAW, whichever was clicked last; before any it does
// nothing, and it types no line break into the body pane.
TEST_F(RawTest, CtrlEnterClicksTheButtonUsedLast) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start(6);
    Fill(server, "/", "b=1");
    CtrlEnter(Control("addressEdit"));
    ASSERT_TRUE(WaitUntilIdle(dialog));
    EXPECT_EQ(dialog.LastRecord().request, "");
    EXPECT_TRUE(messages.empty());

    const QString raw = QStringLiteral("GET /raw HTTP/1.1\nHost: h\n\n");
    struct Step {
        const char* button; // null: Ctrl+Enter
        const char* focus;
        Qt::Key key;
        const char* starts;
    };
    const Step steps[] = {
        {"getButton", nullptr, Qt::Key_Return, "GET / "},
        {nullptr, "bodyPane", Qt::Key_Return, "GET / "},
        {"postButton", nullptr, Qt::Key_Return, "POST / "},
        {nullptr, "responsePane", Qt::Key_Enter, "POST / "},
        {"rawButton", nullptr, Qt::Key_Return, "GET /raw "},
        {nullptr, "portEdit", Qt::Key_Enter, "GET /raw "},
    };
    for (int at = 0; at < static_cast<int>(std::size(steps)); ++at) {
        const Step& step = steps[at];
        SCOPED_TRACE(at);
        if (step.button != nullptr && std::string_view(step.button) == "rawButton") {
            Body()->SetText(raw);
        }
        const std::string bodyBefore = BodyText();
        if (step.button != nullptr) {
            Click(step.button);
        } else {
            CtrlEnter(Control(step.focus), step.key);
            ASSERT_TRUE(WaitUntilIdle(dialog));
        }
        const std::string sent = server.Request(at);
        EXPECT_EQ(sent.substr(0, std::string(step.starts).size()), step.starts) << sent;
        EXPECT_EQ(BodyText(), bodyBefore);
        EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
    }
    EXPECT_TRUE(server.Request(5) == server.Request(4));
    EXPECT_EQ(server.Accepted(), 6);
    EXPECT_TRUE(messages.empty());
}

// While RAW runs it reads 중지, and GET, POST, TLS, Ctrl+Enter and the items that change the
// body pane take no input; all of them are back once it ends.
TEST_F(RawTest, WhileRawRunsTheRestWaits) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Pause(800).Send(kAnswer).Close();
    server.Start();
    Fill(server);
    const QString request = QStringLiteral("GET / HTTP/1.1\nHost: h\n\n");
    Body()->SetText(request);
    const char* const others[] = {"getButton", "postButton", "tlsBox"};
    const char* const edits[] = {"actionOpenRequest", "actionInsertSent"};
    bool running = false;
    QString caption;
    std::vector<bool> enabled;
    // Once the request has run a moment, as a user would see it.
    QTimer::singleShot(200, [&] {
        running = dialog.IsRequestRunning();
        caption = Control<QPushButton>("rawButton")->text();
        for (const char* id : others) {
            enabled.push_back(Control(id)->isEnabled());
        }
        for (const char* id : edits) {
            enabled.push_back(MenuBarItem(id)->isEnabled());
        }
        for (QAction* item : Body()->actions()) {
            enabled.push_back(item->isEnabled());
        }
        CtrlEnter(Control("addressEdit"));
        QTest::keyClick(Body(), Qt::Key_O, Qt::ControlModifier);
    });
    Click("rawButton");
    EXPECT_TRUE(running);
    EXPECT_EQ(caption, "중지");
    EXPECT_EQ(enabled, std::vector<bool>(enabled.size(), false));
    EXPECT_EQ(enabled.size(), std::size(others) + std::size(edits) + 2);
    EXPECT_TRUE(uses.empty()) << "Ctrl+O opened a file";
    EXPECT_FALSE(dialog.LastReport().stopped);
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_EQ(Control<QPushButton>("rawButton")->text(), "RAW");
    for (const char* id : others) {
        EXPECT_TRUE(Control(id)->isEnabled()) << id;
    }
    for (const char* id : edits) {
        EXPECT_TRUE(MenuBarItem(id)->isEnabled()) << id;
    }
    for (QAction* item : Body()->actions()) {
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    }
    EXPECT_EQ(Body()->Text(), request);
}

// Before any request the GET the fields would compose goes into the pane; after one, the last
// request composed; each as one undo step. RAW then sends those bytes again.
TEST_F(RawTest, InsertSentRequestAndSendItAgain) {
    Fill("", "80", "/q", "kept");
    MenuBarItem("actionInsertSent")->trigger();
    EXPECT_EQ(BodyText(), "kept");
    EXPECT_EQ(dialog.StatusText(), std::string("넣을 요청 없음: 주소나 포트로 GET을 만들 수 없음"));

    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start(2);
    Fill(server, "/q", "old text");
    const std::string port = std::to_string(server.Port());
    MenuBarItem("actionInsertSent")->trigger();
    const std::optional<std::string> get =
        ComposeRequest(true, {"127.0.0.1", port, "/q", "old text"});
    ASSERT_TRUE(get);
    EXPECT_EQ(BodyBytes(), *get);
    EXPECT_EQ(BodyText(), "GET /q HTTP/1.1\nAccept: */*\nHost: 127.0.0.1\nConnection: close\n\n");
    QTest::keyClick(Body(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(BodyText(), "old text");

    Click("postButton");
    const std::string post = dialog.m_strRequest;
    ASSERT_EQ(server.Request(0), post);
    ASSERT_TRUE(ChooseFromContextMenu(Body()->viewport(), QString::fromUtf8("보낸 요청 넣기(&I)")));
    EXPECT_EQ(BodyBytes(), post);
    Click("rawButton");
    EXPECT_EQ(server.Request(1), post);
    EXPECT_TRUE(messages.empty());
}

// Before any request, an IPv6 address goes into the Host of the GET in brackets.
TEST_F(RawTest, InsertBeforeAnyRequestBracketsAnIpv6Host) {
    Fill("::1", "8080", "/v6", "old text");
    MenuBarItem("actionInsertSent")->trigger();
    EXPECT_EQ(BodyText(), "GET /v6 HTTP/1.1\nAccept: */*\nHost: [::1]\nConnection: close\n\n");
    QTest::keyClick(Body(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(BodyText(), "old text");
    EXPECT_TRUE(messages.empty());
}

// Ctrl+Enter from the buttons, the TLS box and Parameter clicks the button used last too.
TEST_F(RawTest, CtrlEnterFromButtonsAndTheTlsBox) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start(6);
    Fill(server, "/p");
    Body()->SetText(QStringLiteral("GET /raw HTTP/1.1\nHost: h\n\n"));
    Click("rawButton");
    const char* const focus[] = {"getButton", "postButton", "rawButton", "tlsBox", "parameterEdit"};
    for (int at = 0; at < static_cast<int>(std::size(focus)); ++at) {
        SCOPED_TRACE(at);
        CtrlEnter(Control(focus[at]));
        ASSERT_TRUE(WaitUntilIdle(dialog));
    }
    for (int at = 0; at < 6; ++at) {
        EXPECT_EQ(server.Request(at), "GET /raw HTTP/1.1\r\nHost: h\r\n\r\n") << at;
    }
    EXPECT_EQ(server.Accepted(), 6);
    EXPECT_FALSE(Control<QCheckBox>("tlsBox")->isChecked());
    EXPECT_TRUE(messages.empty());
}

// A request file's bytes come into the pane by the raw writing and go back out to a file by
// the raw reading, exactly; opening is one undo step.
TEST_F(RawTest, OpenAndSaveGiveBackEveryByte) {
    const QString opened = folder.filePath(QStringLiteral("every.bin"));
    ASSERT_NO_FATAL_FAILURE(WriteFile(opened, EveryByte()));
    Body()->SetText(QStringLiteral("before"));
    Open(opened);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(BodyText() == WriteRawText(EveryByte()))
        << "the pane does not show the raw writing";
    EXPECT_TRUE(BodyBytes() == EveryByte());

    const QString saved = folder.filePath(QStringLiteral("saved.bin"));
    target = saved;
    MenuBarItem("actionSaveRequest")->trigger();
    EXPECT_TRUE(ReadFile(saved) == EveryByte()) << "the saved file differs from the opened one";
    EXPECT_EQ(uses, (std::vector<FileUse>{FileUse::Open, FileUse::Save}));
    EXPECT_TRUE(messages.empty());

    // Ctrl+O opens too.
    Body()->setFocus();
    QTest::keyClick(Body(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(uses.size(), 3u);
    QTest::keyClick(Body(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(BodyBytes() == EveryByte()) << "the second open was not one undo step";
    QTest::keyClick(Body(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(BodyText(), "before");
}

TEST_F(RawTest, SendsAnOpenedFilesBytesExactly) {
    const QString opened = folder.filePath(QStringLiteral("request.bin"));
    ASSERT_NO_FATAL_FAILURE(WriteFile(opened, EveryByteRequest()));
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start();
    Fill(server);
    Open(opened);
    Click("rawButton");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(server.Request() == EveryByteRequest()) << "the bytes sent differ from the file";
}

struct OpenFailureCase {
    const char* name;
    // Makes what is opened in the folder and returns its path.
    std::function<QString(const QDir& folder)> make;
    std::string why;
};

void PrintTo(const OpenFailureCase& row, std::ostream* out) {
    *out << row.name;
}

class RawOpenFailureTest : public RawTest, public ::testing::WithParamInterface<OpenFailureCase> {};

// The box says why, and the pane and its undo steps are as they were.
TEST_P(RawOpenFailureTest, SaysWhyAndChangesNothing) {
    const OpenFailureCase& row = GetParam();
    const QString path = row.make(QDir(folder.path()));
    ASSERT_FALSE(path.isEmpty());
    Body()->SetText(QStringLiteral("as it was"));
    target = path;
    EXPECT_FALSE(dialog.BodyPane()->Open());
    EXPECT_EQ(messages, std::vector<std::string>{"요청을 열지 못했습니다: " + row.why});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Warning);
    EXPECT_EQ(BodyText(), "as it was");
    EXPECT_FALSE(Body()->IsUndoAvailable());
}

INSTANTIATE_TEST_SUITE_P(
    Files, RawOpenFailureTest,
    ::testing::Values(
        OpenFailureCase{"SixteenMebibytesAndOne",
                        [](const QDir& f) {
                            QFile file(f.filePath("large.bin"));
                            const qint64 size = RequestPane::kMostFileBytes + 1;
                            return file.open(QIODevice::WriteOnly) && file.resize(size)
                                       ? file.fileName()
                                       : QString();
                        },
                        "16,777,217바이트로, 열 수 있는 16,777,216바이트보다 큽니다"},
        OpenFailureCase{"Fifo",
                        [](const QDir& f) {
                            const QString path = f.filePath("fifo");
                            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0
                                       ? path
                                       : QString();
                        },
                        "일반 파일이 아닙니다"},
        OpenFailureCase{"Missing", [](const QDir& f) { return f.filePath("gone.bin"); },
                        std::generic_category().message(ENOENT)}),
    CaseName());

TEST_F(RawTest, SaveRefusesWhatIsNotAFile) {
    Body()->SetText(QStringLiteral("GET / HTTP/1.1\n\n"));
    target = folder.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    EXPECT_FALSE(dialog.BodyPane()->Save());
    EXPECT_EQ(messages, std::vector<std::string>{
                            "요청을 저장하지 못했습니다: 일반 파일이 아니어서 바꾸지 않았습니다"});
    EXPECT_FALSE(QFileInfo(target).isFile());
    // A chooser that gives no file saves nothing and says nothing.
    ForgetBoxes();
    target.clear();
    EXPECT_FALSE(dialog.BodyPane()->Save());
    EXPECT_TRUE(messages.empty());
}

// The answer pane's toggle: off at start, one setting for every window while the program runs;
// on, RAW reads by the usual rule, past its answer to the close.
TEST_F(RawTest, KeepReadingTogglePastTheAnswer) {
    const QString label = QString::fromUtf8("답이 끝나도 계속 읽기");
    EXPECT_EQ(label.toStdString(), "답이 끝나도 계속 읽기");
    PaneSetting& setting = AnswerPane::KeepReadingSetting();
    EXPECT_FALSE(setting.On());
    QWidget* response = Control<QAbstractScrollArea>("responsePane")->viewport();
    ASSERT_TRUE(ChooseFromContextMenu(response, label));
    EXPECT_TRUE(setting.On());
    CQuorvinDlg other;
    auto* otherResponse = other.findChild<QWidget*>(QStringLiteral("responsePane"));
    ASSERT_NE(otherResponse, nullptr);
    bool checkedThere = false;
    for (QAction* item : otherResponse->actions()) {
        checkedThere = checkedThere || (item->text() == label && item->isChecked());
    }
    EXPECT_TRUE(checkedThere);

    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Pause(100).Send("past").Close();
    server.Start();
    Fill(server);
    Body()->SetText(QStringLiteral("GET / HTTP/1.1\nHost: h\n\n"));
    Click("rawButton");
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nokpast");
    EXPECT_EQ(dialog.LastReport().end, ReadEnd::Closed);

    // Off, RAW ends at the answer even though the server holds the connection open.
    ASSERT_TRUE(ChooseFromContextMenu(response, label));
    EXPECT_FALSE(setting.On());
    ScriptedServer holding;
    ASSERT_TRUE(holding.Ok()) << holding.Why();
    holding.ReadRequest().Send(kAnswer).HoldOpen(10000);
    holding.Start();
    Fill(holding);
    Body()->SetText(QStringLiteral("GET / HTTP/1.1\nHost: h\nConnection: keep-alive\n\n"));
    Click("rawButton");
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
    EXPECT_EQ(dialog.LastReport().end, ReadEnd::AnswersComplete);
}

// Content-Length 맞추기 sets the one request's length to its body's bytes, Hangul and escapes
// counted as the bytes they send, as one undo step.
TEST_F(RawTest, FitContentLengthCountsTheBodysBytes) {
    const QString label = QString::fromUtf8("Content-Length 맞추기(&L)");
    const QString before = QStringLiteral("POST / HTTP/1.1\nHost: h\nContent-Length: 1\n\n가\\x00");
    Body()->SetText(before);
    Body()->SetCaretPosition(Body()->Size());
    ASSERT_TRUE(ChooseFromContextMenu(Body()->viewport(), label));
    EXPECT_EQ(BodyBytes(),
              std::string("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\n\r\n\xEA\xB0\x80") +
                  '\0');
    EXPECT_EQ(dialog.StatusText(), std::string("Content-Length를 본문의 길이에 맞춤"));
    // The caret stays where it was.
    EXPECT_EQ(Body()->CaretPosition(), Body()->Size());
    QTest::keyClick(Body(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Body()->Text(), before);

    // Without the header it is added at the end of the head.
    Body()->SetText(QStringLiteral("PUT /x HTTP/1.1\nHost: h\n\nabc"));
    ASSERT_TRUE(ChooseFromContextMenu(Body()->viewport(), label));
    EXPECT_EQ(BodyBytes(), "PUT /x HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc");
    EXPECT_TRUE(messages.empty());
}

// Content-Length 맞추기 changes the value's characters alone: escapes typed elsewhere stay as
// typed, and a field added to a head of bare LFs ends as its lines do.
TEST_F(RawTest, FitContentLengthLeavesTheRestAsTyped) {
    const QString label = QString::fromUtf8("Content-Length 맞추기(&L)");
    const struct {
        QString before;
        QString after;
    } rows[] = {
        {QStringLiteral("POST / HTTP/1.1\nHost: \\x68\nContent-Length:  1 \n\n\\x41\\u{e9}"),
         QStringLiteral("POST / HTTP/1.1\nHost: \\x68\nContent-Length:  3 \n\n\\x41\\u{e9}")},
        {QStringLiteral("POST / HTTP/1.1\\x0AHost: h\\x0A\\x0Aab"),
         QStringLiteral("POST / HTTP/1.1\\x0AHost: h\\x0AContent-Length: 2\\x0A\\x0Aab")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.before.toStdString());
        Body()->SetText(row.before);
        ASSERT_TRUE(ChooseFromContextMenu(Body()->viewport(), label));
        EXPECT_EQ(Body()->Text(), row.after);
        EXPECT_EQ(dialog.StatusText(), std::string("Content-Length를 본문의 길이에 맞춤"));
        QTest::keyClick(Body(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Body()->Text(), row.before);
        EXPECT_FALSE(Body()->IsUndoAvailable());
    }
    EXPECT_TRUE(messages.empty());
}

// Content-Length 맞추기 changes nothing, and says why, when the pane is not one request.
TEST_F(RawTest, FitContentLengthNeedsOneRequest) {
    const QString label = QString::fromUtf8("Content-Length 맞추기(&L)");
    for (const QString& text :
         {QStringLiteral("not a request"), QString(),
          QStringLiteral("GET /a HTTP/1.1\nHost: h\n\nGET /b HTTP/1.1\nHost: h\n\n")}) {
        SCOPED_TRACE(text.toStdString());
        Body()->SetText(text);
        ASSERT_TRUE(ChooseFromContextMenu(Body()->viewport(), label));
        EXPECT_EQ(Body()->Text(), text);
        EXPECT_FALSE(Body()->IsUndoAvailable());
        EXPECT_EQ(
            dialog.StatusText(),
            std::string(
                "Content-Length를 맞추지 않음: 본문 창이 머리를 읽을 수 있는 요청 하나가 아님"));
    }
    EXPECT_TRUE(messages.empty());
}

// Content-Length 맞추기 leaves a request with a Transfer-Encoding, and a Content-Length folded
// onto the next line, as they are, and the status line says which it was.
TEST_F(RawTest, FitContentLengthRefusesAnEncodingAndAFold) {
    const QString label = QStringLiteral("Content-Length 맞추기(&L)");
    const struct {
        QString text;
        std::string status;
    } rows[] = {
        {QStringLiteral("POST / HTTP/1.1\nHost: h\nTransfer-Encoding: gzip\n\nabc"),
         "Content-Length를 맞추지 않음: Transfer-Encoding이 있는 요청에는 Content-Length를 둘 수 "
         "없음"},
        {QStringLiteral(
             "POST / HTTP/1.1\nTransfer-Encoding: chunked, gzip\nContent-Length: 1\n\nab"),
         "Content-Length를 맞추지 않음: Transfer-Encoding이 있는 요청에는 Content-Length를 둘 수 "
         "없음"},
        {QStringLiteral("POST / HTTP/1.1\nHost: h\nContent-Length:\n 1\n\nabc"),
         "Content-Length를 맞추지 않음: 값이 다음 줄로 접혀 있어 그대로 둠"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        Body()->SetText(row.text);
        ASSERT_TRUE(ChooseFromContextMenu(Body()->viewport(), label));
        EXPECT_EQ(Body()->Text(), row.text);
        EXPECT_FALSE(Body()->IsUndoAvailable());
        EXPECT_EQ(dialog.StatusText(), row.status);
    }
    EXPECT_TRUE(messages.empty());
}

// Every Unicode scalar value through the body pane and back: the pane keeps each character the
// raw writing leaves as it is (no-break spaces, the object replacement character, private use,
// noncharacters), and the rest come back from their escapes.
TEST(RequestPaneTest, EveryCharacterComesBackThroughThePane) {
    EditPane edit;
    auto* pane = new RequestPane(edit);
    std::string bytes;
    int onLine = 0;
    for (char32_t point = 0; point <= 0x10FFFF; ++point) {
        if (point >= 0xD800 && point <= 0xDFFF) {
            continue;
        }
        bytes += QString::fromUcs4(&point, 1).toStdString();
        if (++onLine == 64) {
            bytes += "\r\n";
            onLine = 0;
        }
    }
    pane->Put(bytes);
    const std::string back = pane->TextBytes();
    ASSERT_EQ(back.size(), bytes.size());
    for (size_t at = 0; at < bytes.size(); ++at) {
        ASSERT_EQ(back[at], bytes[at]) << "first difference at byte " << at;
    }
}

// The bytes put are sent as they are only while the pane holds their text unchanged: an edit is
// read from the text, and undoing it gives the bytes put again.
TEST(RequestPaneTest, AnEditAfterAPutIsReadFromTheText) {
    EditPane edit;
    auto* pane = new RequestPane(edit);
    const std::string put = "GET / HTTP/1.1\r\nHost: a\r\n\r\n\x01\\x41";
    pane->Put(put);
    EXPECT_EQ(pane->Bytes(), put);
    edit.SetCaretPosition(edit.Size());
    edit.Insert(QStringLiteral("\\x42"));
    EXPECT_EQ(pane->Bytes(), put + "B");
    EXPECT_EQ(pane->Bytes(), pane->TextBytes());
    edit.Undo();
    EXPECT_EQ(pane->Bytes(), put);
    EXPECT_EQ(pane->TextBytes(), put);
}

} // namespace
