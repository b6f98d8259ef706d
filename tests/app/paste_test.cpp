// Pastes into the main window's fields: one line only, and a URL or host:port in the address
// field filling the fields it names.
#include "casename.h"
#include "droptext.h"
#include "exchangestatus.h"
#include "lineedit.h"
#include "scriptedserver.h"
#include "windowfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

class PasteTest : public ShownWindowTest {
protected:
    void PasteInto(const char* id, const std::string& text) {
        QApplication::clipboard()->setText(QString::fromStdString(text));
        QTest::keyClick(Control<LineEdit>(id), Qt::Key_V, Qt::ControlModifier);
    }

    std::string Text(const char* id) { return Control<LineEdit>(id)->text().toStdString(); }

    // The four controls a URL fills, as one line to compare.
    std::string Fields() {
        return Text("addressEdit") + " | " + Text("portEdit") + " | " + Text("parameterEdit") +
               " | " + (Control<QCheckBox>("tlsBox")->isChecked() ? "TLS" : "plain");
    }

    void SetFields(const std::string& port, const std::string& parameter, bool tls) {
        Control<LineEdit>("addressEdit")->clear();
        Control<LineEdit>("portEdit")->setText(QString::fromStdString(port));
        Control<LineEdit>("parameterEdit")->setText(QString::fromStdString(parameter));
        Control<QCheckBox>("tlsBox")->setChecked(tls);
    }
};

struct UrlCase {
    const char* name;
    const char* pasted;
    bool tlsBefore;
    // Address | port | parameter | TLS after the paste; before it: empty | 1234 | /before.
    const char* fields;
};

void PrintTo(const UrlCase& row, std::ostream* out) {
    *out << row.name;
}

constexpr UrlCase kUrlCases[] = {
    {"HttpUnticksTls", "http://127.0.0.1:8080/a?b=1", true, "127.0.0.1 | 8080 | /a?b=1 | plain"},
    {"HttpsTicksTls", "https://example.test/x", false, "example.test | 443 | /x | TLS"},
    {"HttpNoPathNoPort", "http://example.test", true, "example.test | 80 | / | plain"},
    {"UppercaseSchemeFragmentDropped", "HTTPS://H.TEST:8443/P?Q#F", false,
     "H.TEST | 8443 | /P?Q | TLS"},
    {"Ipv6", "http://[::1]:8080/x", false, "::1 | 8080 | /x | plain"},
    {"Ipv6Zone", "http://[fe80::1%25eth0]/", false, "fe80::1%eth0 | 80 | / | plain"},
    {"UrlOnTheFirstLine", "http://h.test/one\r\nsecond line", false, "h.test | 80 | /one | plain"},
    {"UrlOnTheSecondLine", "\nhttp://h.test/", true, " | 1234 | /before | TLS"},
    {"HostPortLeavesParameterAndTls", "example.test:8081", true,
     "example.test | 8081 | /before | TLS"},
    {"BracketedIpv6Port", "[::1]:9090", false, "::1 | 9090 | /before | plain"},
    {"BareIpv6AsItIs", "::1", false, "::1 | 1234 | /before | plain"},
    {"LinkLocalAsItIs", "fe80::1\nmore", false, "fe80::1 | 1234 | /before | plain"},
    {"LastGroupNoPort", "2001:db8::80", false, "2001:db8::80 | 1234 | /before | plain"},
    {"UserInfoAsItIs", "http://user:pw@h.test/", false,
     "http://user:pw@h.test/ | 1234 | /before | plain"},
    {"PortTooLargeAsItIs", "h.test:99999", false, "h.test:99999 | 1234 | /before | plain"},
    {"PortMissingAsItIs", "h.test:", false, "h.test: | 1234 | /before | plain"},
    {"PortZeroAsItIs", "http://h.test:0/", true, "http://h.test:0/ | 1234 | /before | TLS"},
    {"TabAsItIs", "a\tb", false, "a\tb | 1234 | /before | plain"},
};

class UrlPasteTest : public PasteTest, public ::testing::WithParamInterface<UrlCase> {};

// Ctrl+V and a drop from another program give the same fields.
TEST_P(UrlPasteTest, FillsTheFieldsItNames) {
    const UrlCase& row = GetParam();
    SetFields("1234", "/before", row.tlsBefore);
    PasteInto("addressEdit", row.pasted);
    EXPECT_EQ(Fields(), row.fields) << "Ctrl+V";

    SetFields("1234", "/before", row.tlsBefore);
    DropText(Control("addressEdit"), QString::fromStdString(row.pasted));
    EXPECT_EQ(Fields(), row.fields) << "drop";
}

INSTANTIATE_TEST_SUITE_P(Forms, UrlPasteTest, ::testing::ValuesIn(kUrlCases), CaseName());

TEST_F(PasteTest, TypingAUrlIsNeverSplit) {
    SetFields("80", "/", false);
    const std::string url = "https://127.0.0.1:8443/typed?x=1";
    Type(Control("addressEdit"), QString::fromStdString(url));
    EXPECT_EQ(Fields(), url + " | 80 | / | plain");

    // An input method's commit is typing too.
    SetFields("80", "/", false);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromStdString(url));
    QApplication::sendEvent(Control("addressEdit"), &commit);
    EXPECT_EQ(Fields(), url + " | 80 | / | plain");
}

TEST_F(PasteTest, OnlyTheAddressFieldSplitsAUrl) {
    SetFields("80", "/", false);
    PasteInto("portEdit", "http://h.test:81/p\n");
    PasteInto("parameterEdit", "https://h.test/q\r\n");
    EXPECT_EQ(Fields(), " | 80http://h.test:81/p | /https://h.test/q | plain");
}

TEST_F(PasteTest, UndoInEachFieldBringsBackWhatItHeld) {
    Fill("old.test", "8080", "/old");
    PasteInto("addressEdit", "https://new.test/new");
    ASSERT_EQ(Fields(), "new.test | 443 | /new | TLS");
    Type(Control("addressEdit"), "x");
    QTest::keyClick(Control("addressEdit"), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Fields(), "new.test | 443 | /new | TLS") << "typing after the paste";
    for (const char* id : {"addressEdit", "portEdit", "parameterEdit"}) {
        QTest::keyClick(Control(id), Qt::Key_Z, Qt::ControlModifier);
    }
    EXPECT_EQ(Fields(), "old.test | 8080 | /old | TLS");
}

// Fields the user had just emptied: undo gives them back empty first, as it found them.
TEST_F(PasteTest, UndoInAnEmptiedFieldBringsBackTheEmptyField) {
    Fill("old.test", "8080", "/old");
    for (const char* id : {"addressEdit", "portEdit", "parameterEdit"}) {
        QTest::keyClick(Control(id), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Control(id), Qt::Key_Backspace);
    }
    PasteInto("addressEdit", "https://new.test/new");
    ASSERT_EQ(Fields(), "new.test | 443 | /new | TLS");
    for (const char* id : {"addressEdit", "portEdit", "parameterEdit"}) {
        QTest::keyClick(Control(id), Qt::Key_Z, Qt::ControlModifier);
    }
    EXPECT_EQ(Fields(), " |  |  | TLS");
    for (const char* id : {"addressEdit", "portEdit", "parameterEdit"}) {
        QTest::keyClick(Control(id), Qt::Key_Z, Qt::ControlModifier);
    }
    EXPECT_EQ(Fields(), "old.test | 8080 | /old | TLS");
}

// The request line and Host: of a GET after a pasted URL, as the server reads them.
TEST_F(PasteTest, APastedUrlIsWhatGoesOut) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start();
    SetFields("1", "/before", true);
    PasteInto("addressEdit",
              "http://127.0.0.1:" + std::to_string(server.Port()) + "/path?q=1#top\nsecond line");
    Click("getButton");
    EXPECT_EQ(server.Request(), "GET /path?q=1 HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1\r\n"
                                "Connection: close\r\n\r\n");
    EXPECT_TRUE(messages.empty());
}

// A URL far past QLineEdit's own 32,767 characters goes out whole, whichever field it is
// pasted into, and nothing is said.
TEST_F(PasteTest, A40000CharacterUrlGoesOutWhole) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start(2);
    std::string target = "/long?q=";
    for (int i = 0; target.size() < 40000; ++i) {
        target += static_cast<char>('a' + i % 26);
    }
    const std::string requestLine = "GET " + target + " HTTP/1.1\r\n";
    SetFields("1", "/before", false);
    PasteInto("addressEdit", "http://127.0.0.1:" + std::to_string(server.Port()) + target + "#end");
    EXPECT_EQ(Text("parameterEdit"), target);
    Click("getButton");
    EXPECT_EQ(server.Request(0).substr(0, requestLine.size()), requestLine);
    Control<LineEdit>("parameterEdit")->clear();
    PasteInto("parameterEdit", target);
    Click("getButton");
    EXPECT_EQ(server.Request(1).substr(0, requestLine.size()), requestLine);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A paste longer than a field holds is not cut: nothing of it goes in, and a box says why.
TEST_F(PasteTest, APastePastTheLimitSaysSoAndChangesNothing) {
    const std::string tooLong(static_cast<size_t>(LineEdit::kMaxLength) + 1, 'a');
    const std::string said = "입력란에는 " + GroupedNumber(LineEdit::kMaxLength) +
                             "자까지 들어갑니다. 더 긴 텍스트는 넣지 않았습니다.";
    for (const char* id : {"addressEdit", "portEdit", "parameterEdit"}) {
        SCOPED_TRACE(id);
        SetFields("1234", "/before", false);
        Control<LineEdit>("addressEdit")->setText("h.test");
        ForgetBoxes();
        PasteInto(id, "http://h.test/" + tooLong);
        EXPECT_EQ(Fields(), "h.test | 1234 | /before | plain");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front(), said);
    }
}

// The faults: a parameter with a line break sent as HTTP/0.9 or with an injected
// header, and an address with a newline that could not connect.
TEST_F(PasteTest, PastedLineBreaksNeverGoOut) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start(2);
    Fill("", std::to_string(server.Port()), "");
    PasteInto("addressEdit", "127.0.0.1\n");
    PasteInto("parameterEdit", "/index.html\n");
    Click("getButton");
    EXPECT_EQ(server.Request(0), "GET /index.html HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1\r\n"
                                 "Connection: close\r\n\r\n");
    Control<LineEdit>("parameterEdit")->clear();
    PasteInto("parameterEdit", "/hello\r\nX-Injected: 1");
    Click("getButton");
    EXPECT_EQ(server.Request(1), "GET /hello HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1\r\n"
                                 "Connection: close\r\n\r\n");
    EXPECT_TRUE(messages.empty());
}

} // namespace
