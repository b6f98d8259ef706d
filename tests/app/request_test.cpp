// The request operation through the real main window, against scripted loopback servers.
#include "casename.h"
#include "contextmenu.h"
#include "fdcount.h"
#include "loopbacklistener.h"
#include "messages.h"
#include "panesetting.h"
#include "privatehosts.h"
#include "privatenetwork.h"
#include "quorvindlg.h"
#include "scriptedserver.h"
#include "stalledlistener.h"
#include "textview.h"
#include "windowfixture.h"

#include "editpane.h"
#include "lineedit.h"
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

class RequestTest : public QuorvinWindowTest {
protected:
    // The line-end setting is reached through a static accessor and not through the window, so it
    // is put back here. A test that stops at an ASSERT with the setting on would otherwise leave
    // the next test's answers marked.
    void TearDown() override {
        QuorvinWindowTest::TearDown();
        PaneSetting::LineEnds().SetOn(false);
    }
};

// The answer's escapes are marked for the pane, so that a server's literal "\x00" and a zero
// byte look different; copying gives the plain text.
TEST_F(RequestTest, PaneMarksOnlyTheEscapesItMade) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    // After the blank line come the four typed characters \x00, then a real zero byte, then U+202E
    // in UTF-8. The s suffix keeps the zero and what follows it.
    server.ReadRequest().Send("HTTP/1.1 200 OK\r\n\r\n\\x00\0\xE2\x80\xAE"s).Close();
    server.Start();
    Fill(server);
    Click("getButton");
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\n\n\\x00\\x00\\u{202E}");
    auto* pane = Control<TextView>("responsePane");
    ASSERT_EQ(pane->Marks().size(), 1u);
    EXPECT_EQ(pane->Marks()[0].start, 21);
    EXPECT_EQ(pane->Marks()[0].length, 12);
    pane->SelectAll();
    pane->Copy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Pane());
}

// The toggle is in both panes' menus and is one setting: the answer is shown again with its
// line ends marked, and the body pane marks the CR LF its lines are sent with.
TEST_F(RequestTest, LineEndToggleInEveryPane) {
    const QString label = QString::fromUtf8("줄 끝 표시");
    ASSERT_EQ(label.toStdString(), "줄 끝 표시");
    // The panes are compared as drawn, at the size the window's layout gives them once shown.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    // The answer mixes CR LF, a lone LF and a lone CR. Unmarked, all of them look like a plain
    // line break, so only the marked text can tell them apart.
    server.ReadRequest().Send("HTTP/1.1 200 OK\r\nA: b\n\r\nbody\r").Close();
    server.Start();
    Fill(server, "/", "one\ntwo");
    Click("postButton");
    const std::string plain = "HTTP/1.1 200 OK\nA: b\n\nbody\n";
    EXPECT_EQ(Pane(), plain);

    auto* pane = Control<TextView>("responsePane");
    auto* body = Control<EditPane>("bodyPane");
    body->viewport()->repaint();
    // This picture is the baseline: the body must differ from it while the setting is on and match
    // it again once the setting is off.
    const QImage unmarked = body->viewport()->grab().toImage();
    ASSERT_TRUE(ChooseFromContextMenu(pane->viewport(), label));
    EXPECT_TRUE(PaneSetting::LineEnds().On());
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\\r\\n\nA: b\\n\n\\r\\n\nbody\\r\n");
    // One mark for each line end in the answer: \r\n, \n, \r\n and \r.
    EXPECT_EQ(pane->Marks().size(), 4u);
    body->viewport()->repaint();
    EXPECT_NE(body->viewport()->grab().toImage(), unmarked);
    // The marks in the body pane are only drawn. Its text still holds a bare line feed, which is
    // turned into CR LF here to compare with the form that is sent.
    EXPECT_EQ(body->Text().replace(u'\n', QStringLiteral("\r\n")).toStdString(), "one\r\ntwo");

    // Switched on from the answer's menu and off from the body's, which works only if both menus
    // change the same setting.
    ASSERT_TRUE(ChooseFromContextMenu(body->viewport(), label));
    EXPECT_FALSE(PaneSetting::LineEnds().On());
    EXPECT_EQ(Pane(), plain);
    EXPECT_TRUE(pane->Marks().empty());
    body->viewport()->repaint();
    EXPECT_EQ(body->viewport()->grab().toImage(), unmarked);
}

TEST_F(RequestTest, OpensWithPort80AndEmptyFields) {
    EXPECT_EQ(Control<LineEdit>("portEdit")->text().toStdString(), "80");
    EXPECT_TRUE(Control<LineEdit>("addressEdit")->text().isEmpty());
    EXPECT_TRUE(Control<LineEdit>("parameterEdit")->text().isEmpty());
    EXPECT_TRUE(Control<EditPane>("bodyPane")->Text().isEmpty());
    EXPECT_TRUE(Pane().empty());
}

struct ComposeCase {
    const char* name;
    const char* button;
    std::string parameter;
    QString body;
    std::string expected; // with the address written as {host}
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const ComposeCase& row, std::ostream* out) {
    *out << row.name;
}

class ComposeTest : public RequestTest, public ::testing::WithParamInterface<ComposeCase> {};

TEST_P(ComposeTest, SendsExactlyTheseBytes) {
    const ComposeCase& c = GetParam();
    std::string expected = c.expected;
    // Each row must contain {host}: without it find() gives npos and replace() throws. Only the
    // first one is replaced.
    expected.replace(expected.find("{host}"), 6, "127.0.0.1");
    // Counted before the server exists and again after the inner block has destroyed it, so that
    // the server's own descriptors do not hide or imitate a leak in the window.
    const int before = OpenDescriptorCount();
    {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.ReadRequest().Send(kAnswer).Close();
        server.Start();
        Fill(server, c.parameter, c.body);
        Click(c.button);
        EXPECT_EQ(server.Request(), expected);
    }
    // The window keeps the composed request after sending it, and this copy must match what the
    // server received byte for byte.
    EXPECT_EQ(dialog.m_strRequest, expected);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// Content-Length counts the bytes sent, not the characters typed: 안녕 is two characters of three
// bytes each, so 6; a no-break space takes two bytes, so with the x it is 3; and a=1, CR LF, b=2
// is 3 + 2 + 3 = 8. An empty parameter is not replaced by "/", which leaves two spaces after GET.
INSTANTIATE_TEST_SUITE_P(
    Requests, ComposeTest,
    ::testing::Values(
        ComposeCase{"GetIgnoresBody", "getButton", "/a/b?x=1&y=%20", "not sent",
                    "GET /a/b?x=1&y=%20 HTTP/1.1\r\nAccept: */*\r\nHost: {host}\r\n"
                    "Connection: close\r\n\r\n"},
        ComposeCase{"GetEmptyParameter", "getButton", "", "",
                    "GET  HTTP/1.1\r\nAccept: */*\r\nHost: {host}\r\nConnection: close\r\n\r\n"},
        ComposeCase{"PostEmptyBody", "postButton", "/form", "",
                    "POST /form HTTP/1.1\r\nAccept: */*\r\nHost: {host}\r\n"
                    "Content-Type: text/html\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
        ComposeCase{"PostKoreanBody", "postButton", "/", QString::fromUtf8("안녕"),
                    "POST / HTTP/1.1\r\nAccept: */*\r\nHost: {host}\r\n"
                    "Content-Type: text/html\r\nContent-Length: 6\r\nConnection: close\r\n\r\n"
                    "안녕"},
        ComposeCase{"PostNoBreakSpaceAsTyped", "postButton", "/", QString::fromUtf8("\u00A0x"),
                    "POST / HTTP/1.1\r\nAccept: */*\r\nHost: {host}\r\n"
                    "Content-Type: text/html\r\nContent-Length: 3\r\nConnection: close\r\n\r\n"
                    "\xC2\xA0x"},
        ComposeCase{"PostTwoLines", "postButton", "/", "a=1\nb=2",
                    "POST / HTTP/1.1\r\nAccept: */*\r\nHost: {host}\r\n"
                    "Content-Type: text/html\r\nContent-Length: 8\r\nConnection: close\r\n\r\n"
                    "a=1\r\nb=2"}),
    CaseName());

// The answer is what the server sends, and shown is the pane's text with the line-end marks off.
struct AnswerCase {
    const char* name;
    std::string answer;
    std::string shown;
};

void PrintTo(const AnswerCase& row, std::ostream* out) {
    *out << row.name;
}

class AnswerTest : public RequestTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, ShowsTheAnswerRaw) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(GetParam().answer).Close();
    server.Start();
    Fill(server);
    EXPECT_EQ(Send(1), 1);
    EXPECT_EQ(Pane(), GetParam().shown);
    EXPECT_TRUE(boxes.empty());
}

// Transfer and content encodings are left undone: chunk sizes stay visible, and the gzip bytes
// appear as escapes. Valid UTF-8 is shown as characters, while zero and malformed bytes are
// escaped.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    ::testing::Values(
        AnswerCase{"Chunked",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n0\r\n\r\n",
                   "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n4\nWiki\n0\n\n"},
        AnswerCase{"Compressed", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n\x1F\x8B\x08\0"s,
                   "HTTP/1.1 200 OK\nContent-Encoding: gzip\n\n\\x1F\\x8B\\x08\\x00"},
        AnswerCase{"ZeroByte", "HTTP/1.1 200 OK\r\n\r\nab\0cd"s, "HTTP/1.1 200 OK\n\nab\\x00cd"},
        AnswerCase{"InvalidUtf8", "HTTP/1.1 200 OK\r\n\r\n\xFF\xFE",
                   "HTTP/1.1 200 OK\n\n\\xFF\\xFE"},
        AnswerCase{"Korean", "HTTP/1.1 200 OK\r\n\r\n안녕", "HTTP/1.1 200 OK\n\n안녕"}),
    CaseName());

TEST_F(RequestTest, ServerThatKeepsTheConnectionOpenIsReadUntilSilent) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    // The 300 ms gap is shorter than the silence that ends the reading, so " second" must still be
    // taken as part of the answer.
    server.ReadRequest()
        .Send("HTTP/1.1 200 OK\r\n\r\nfirst")
        .Pause(300)
        .Send(" second")
        .HoldOpen(6000);
    server.Start();
    Fill(server);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(1), 1);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\n\nfirst second");
    // The silent second ended the reading, not the server's close six seconds later.
    EXPECT_LT(elapsed, std::chrono::milliseconds(5000));
    // The lower bound covers the 300 ms pause and about a second of silence after the last piece,
    // with some slack. Ending sooner would mean the reader did not wait the silence out.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1200));
}

TEST_F(RequestTest, ServerThatClosesWithoutAByteGivesAnEmptyPaneAndNoMessage) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Close();
    server.Start();
    Fill(server);
    // Text from an earlier answer is put in first, since an empty pane would prove nothing if it
    // had been empty all along.
    Control<TextView>("responsePane")->SetText("old answer");
    EXPECT_EQ(Send(1), 1);
    EXPECT_TRUE(Pane().empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RequestTest, ResetInMidAnswerKeepsWhatArrived) {
    const int before = OpenDescriptorCount();
    {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        // The pause gives the window time to read "part" before the reset arrives, so the test is
        // about keeping bytes already received.
        server.ReadRequest().Send("HTTP/1.1 200 OK\r\n\r\npart").Pause(200).Reset();
        server.Start();
        Fill(server);
        EXPECT_EQ(Send(1), 1);
    }
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\n\npart");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(RequestTest, AnswerLargerThanTheBufferShowsWhatFits) {
    // One byte of the buffer is kept for the closing zero, which is checked below at index kRoom.
    constexpr int kRoom = ExchangeSession::kResponseBufferSize - 1;
    std::string answer;
    // Numbered lines make a lost or repeated stretch show up as a difference, which a run of one
    // character would hide. The text is printable ASCII with bare line feeds, so the pane shows it
    // unchanged and can be compared with the same substring.
    for (int line = 0; answer.size() < static_cast<size_t>(kRoom) + 5000; ++line) {
        answer += std::to_string(line % 10000000) + std::string(90, 'x') + "\n";
    }
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(answer).Close();
    server.Start();
    Fill(server);
    EXPECT_EQ(Send(1), 1);
    // This has to be an ASSERT: the next line reads kRoom bytes from the buffer, whatever length
    // was really received.
    ASSERT_EQ(dialog.Session().m_nResponseLength, kRoom);
    EXPECT_EQ(std::string(dialog.Session().m_pszResponse.get(), kRoom), answer.substr(0, kRoom));
    EXPECT_EQ(dialog.Session().m_pszResponse[kRoom], '\0');
    EXPECT_EQ(Pane(), answer.substr(0, kRoom));
}

// The pane shows the answer from the window's buffer, not from a copy. The window empties the
// pane before each request, so the buffer is used again; one still held elsewhere is left as
// it is, and the request writes into a new one.
TEST_F(RequestTest, BufferSharedWithThePaneIsNeverWrittenUnderIt) {
    auto get = [this](const std::string& body) {
        ASSERT_NO_FATAL_FAILURE(Get("HTTP/1.1 200 OK\r\n\r\n" + body));
        EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\n\n" + body);
    };
    get("first");
    const char* buffer = dialog.Session().m_pszResponse.get();
    // More than one owner means that the pane shares the buffer with the session while the answer
    // is shown.
    EXPECT_GT(dialog.Session().m_pszResponse.use_count(), 1);
    get("second");
    // Emptying the pane before the second request gave up its share, so the session was the sole
    // owner again and could write into the same memory.
    EXPECT_EQ(dialog.Session().m_pszResponse.get(), buffer);

    // This extra share outlives the emptying of the pane, so the third request finds the buffer
    // still in use. It also keeps the old memory allocated, so a new buffer cannot turn up at the
    // same address and upset the comparison below.
    const std::shared_ptr<char[]> held = dialog.Session().m_pszResponse;
    get("third");
    EXPECT_NE(dialog.Session().m_pszResponse.get(), buffer);
    EXPECT_EQ(std::string(held.get()), "HTTP/1.1 200 OK\r\n\r\nsecond");
}

struct InputCase {
    const char* name;
    std::string address;
    std::string port;
    std::string message;
};

void PrintTo(const InputCase& row, std::ostream* out) {
    *out << row.name;
}

class FailureTest : public RequestTest, public ::testing::WithParamInterface<InputCase> {};

// The old text must go even when the input is refused before a request is made, so that a stale
// answer is not taken for the new one.
TEST_P(FailureTest, ReportsAndLeavesThePaneEmpty) {
    const InputCase& c = GetParam();
    Fill(c.address, c.port);
    Control<TextView>("responsePane")->SetText("old answer");
    const int before = OpenDescriptorCount();
    Click("getButton");
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Quorvin");
    EXPECT_EQ(boxes[0].kind, BoxKind::Warning);
    EXPECT_EQ(boxes[0].owner, &dialog);
    EXPECT_TRUE(Pane().empty());
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// "-1" wraps to 65535 in sixteen bits and passes the input check, so it fails only when
// connecting, and the row relies on nothing listening there. 65536 is refused and does not wrap to
// 0. A malformed dotted address also passes the input check and ends as a receive error.
INSTANTIATE_TEST_SUITE_P(
    Inputs, FailureTest,
    ::testing::Values(InputCase{"EmptyAddress", "", "80", kDataError},
                      InputCase{"EmptyPort", "127.0.0.1", "", kDataError},
                      InputCase{"PortZero", "127.0.0.1", "0", kDataError},
                      InputCase{"PortNotANumber", "127.0.0.1", "http", kDataError},
                      InputCase{"Port65536", "127.0.0.1", "65536", kDataError},
                      InputCase{"PortMinusOneIs65535", "127.0.0.1", "-1", kReceiveError},
                      InputCase{"MalformedDottedAddress", "999.1.1.1", "80", kReceiveError}),
    CaseName());

TEST_F(RequestTest, UnusableInputMakesNoConnectionAndKeepsTheLastRequest) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start(2);
    Fill(server);
    ASSERT_EQ(Send(1), 1);
    const std::string last = dialog.m_strRequest;
    struct Input {
        std::string address;
        std::string port;
    };
    // The first row keeps the server's real port, so an empty address taken to mean this machine
    // would reach the server and raise its count of accepted connections.
    const Input inputs[] = {
        {"", std::to_string(server.Port())}, {"127.0.0.1", "0"}, {"127.0.0.1", "65536"}};
    for (const Input& input : inputs) {
        Fill(input.address, input.port);
        EXPECT_EQ(Send(0), 0) << input.address << ":" << input.port;
        EXPECT_EQ(dialog.m_strRequest, last);
    }
    // The messages add up over the loop: one for each unusable input and none from the successful
    // request before it.
    EXPECT_EQ(messages, std::vector<std::string>(3, kDataError));
    EXPECT_EQ(server.Accepted(), 1);
}

TEST_F(RequestTest, RefusedConnectionIsAReceiveError) {
    const RefusingPort refusing;
    const unsigned short port = refusing.Port();
    // With port 0 the window would report a data error and the test would fail for the wrong
    // reason, so a failed set-up stops here.
    ASSERT_NE(port, 0);
    Fill("127.0.0.1", std::to_string(port));
    EXPECT_EQ(Send(0), 0);
    EXPECT_EQ(messages, std::vector<std::string>{kReceiveError});
}

TEST_F(RequestTest, ConnectionThatNeverCompletesTimesOut) {
    StalledListener listener;
    ASSERT_TRUE(listener.Ok()) << listener.Why();
    Fill("127.0.0.1", std::to_string(listener.Port()));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(1), 0);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(messages, std::vector<std::string>{kReceiveError});
    // A refused connection gives the same message, so the time taken is what shows that the window
    // waited for its time-out.
    EXPECT_GE(elapsed, std::chrono::milliseconds(4500));
}

TEST_F(RequestTest, HostNameWithoutAddressMakesNoConnection) {
    // The network has to exist before the hosts file and the server are set up. Where the system
    // does not allow either of the first two, the test is skipped and does not fail.
    PrivateNetwork network;
    if (!network.Ok()) {
        GTEST_SKIP() << network.Why();
    }
    // Look-ups see only this hosts file and no name server. The exchange's worker is started on
    // the helper's thread and keeps its namespace; the window waits for its end on its own
    // thread. The listener lives in the private network too.
    PrivateHosts hosts("127.0.0.1 localhost\n127.0.0.1 known-host.test\n");
    if (!hosts.Ok()) {
        GTEST_SKIP() << hosts.Why();
    }
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start();
    struct Case {
        const char* host;
        int exchanged;
    };
    // The known name shows the set-up works: it reaches the listener.
    for (const Case& c : {Case{"no-such-host.invalid", 0}, Case{"known-host.test", 1}}) {
        Fill(c.host, std::to_string(server.Port()));
        // The request is built and started by direct calls, not through a button, because the
        // start has to happen on the helper's thread.
        ASSERT_TRUE(dialog.BuildRequest(RequestKind::Get));
        // Cleared in each round, so that an answer from an earlier host cannot count for this one.
        lastAnswered = false;
        bool started = false;
        ASSERT_TRUE(hosts.Run([&] { started = dialog.ExchangeRequest(); })) << hosts.Why();
        ASSERT_TRUE(WaitUntilIdle(dialog));
        // A failed look-up may show as an exchange that did not start or as one that ended without
        // an answer. Both count as 0 here.
        EXPECT_EQ(started && lastAnswered ? 1 : 0, c.exchanged) << c.host;
    }
    EXPECT_EQ(server.Accepted(), 1);
}

// A request far larger than both socket buffers, to a server that does not read it.
TEST_F(RequestTest, RequestThatCannotGoOutWholeIsAReceiveError) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        std::function<void(ScriptedServer&)> script;
        milliseconds atLeast;
        milliseconds below;
    };
    // Both cases give the same message, and the time bounds tell them apart: the first must last
    // at least 9.5 seconds, the second must end within 8. The first server holds on for 11
    // seconds, so its closing cannot cut the ten-second time-out short.
    const Case cases[] = {
        // Silent until after the ten-second sending time-out: a short count.
        {"TimeOut", [](ScriptedServer& s) { s.StopReading().HoldOpen(11000); }, milliseconds(9500),
         milliseconds(15000)},
        // A reset while most of the request still waits: a send error, well before the time-out.
        {"SendError", [](ScriptedServer& s) { s.StopReading().Pause(300).Reset(); },
         milliseconds(0), milliseconds(8000)},
    };
    // Each line is 127 letters and a line feed, repeated 65,536 times: 8 MiB as typed, and 129
    // bytes a line once the line ends go out as CR LF.
    QString line(127, 'b');
    line += '\n';
    Control<EditPane>("bodyPane")->SetText(line.repeated(64 * 1024));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the second case would still see the first one's message and its comparison
        // with a single message would fail.
        ForgetBoxes();
        const int before = OpenDescriptorCount();
        {
            ScriptedServer server;
            ASSERT_TRUE(server.Ok()) << server.Why();
            // A small receive buffer limits how much the system accepts for a server that does not
            // read. It is set before the server starts, so that it is in place when the connection
            // comes.
            server.SetReceiveBuffer(4096);
            c.script(server);
            server.Start();
            // Only the address and port are set, so the large body placed before the loop serves
            // both cases.
            Control<LineEdit>("addressEdit")->setText("127.0.0.1");
            Control<LineEdit>("portEdit")->setText(QString::number(server.Port()));
            auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(Send(0), 0);
            auto elapsed = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(messages, std::vector<std::string>{kReceiveError});
            EXPECT_GE(elapsed, c.atLeast);
            EXPECT_LT(elapsed, c.below);
        }
        EXPECT_EQ(OpenDescriptorCount(), before);
    }
}

TEST_F(RequestTest, WindowIsUsableAgainAfterAFailure) {
    Fill("", "80");
    EXPECT_EQ(Send(1), 0);
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start();
    Fill(server);
    Click("getButton");
    // The one message belongs to the first attempt with the empty address; the second request must
    // add none.
    EXPECT_EQ(messages, std::vector<std::string>{kDataError});
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
}

TEST_F(RequestTest, ShortDottedFormConnects) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start();
    Fill("127.1", std::to_string(server.Port()));
    EXPECT_EQ(Send(1), 1);
    // 127.1 is the short way to write 127.0.0.1. The connection uses the full address, but the
    // Host line carries the text as typed.
    EXPECT_NE(server.Request().find("Host: 127.1\r\n"), std::string::npos);
}

} // namespace
