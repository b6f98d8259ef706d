// The window over TLS, against loopback TLS servers with certificates of a test CA that only
// SSL_CERT_FILE trusts: the same bytes go out, the answer comes back exact, and a certificate
// that fails verification sends nothing unless the user says so.
#include "casename.h"
#include "exchangestatus.h"
#include "quorvindlg.h"
#include "scriptedserver.h"
#include "testca.h"
#include "textview.h"
#include "tlsserver.h"
#include "windowfixture.h"

#include "editpane.h"
#include "lineedit.h"
#include <QApplication>
#include <QCheckBox>

#include <gtest/gtest.h>
#include <openssl/asn1.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class TlsWindowTest : public ShownWindowTest {
protected:
    void SetUp() override {
        ShownWindowTest::SetUp();
        ASSERT_TRUE(TestCa::Shared().Ok()) << TestCa::Shared().Why();
        // Questions are answered from the list, in order; every box text is kept.
        SetMessageHook([this](const MessageRequest& request) {
            messages.push_back(request.text);
            if (request.kind == BoxKind::Question) {
                const bool answer = !answers.empty() && answers.front();
                if (!answers.empty()) {
                    answers.erase(answers.begin());
                }
                return answer;
            }
            return true;
        });
    }

    void Fill(const std::string& address, unsigned short port, const QString& body = {}) {
        Control<LineEdit>("addressEdit")->setText(QString::fromStdString(address));
        Control<LineEdit>("portEdit")->setText(QString::number(port));
        Control<LineEdit>("parameterEdit")->setText("/secure");
        Control<EditPane>("bodyPane")->SetText(body);
        Control<QCheckBox>("tlsBox")->setChecked(true);
    }

    // A verified server that reads one request and sends kAnswer.
    static std::unique_ptr<TlsServer> AnsweringServer() {
        const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
        auto server = std::make_unique<TlsServer>(issued.certificateFile, issued.keyFile);
        server->Handshake().ReadRequest().Send(kAnswer).Close();
        server->Start();
        return server;
    }

    std::string Status() { return dialog.StatusText(); }

    struct ShownText {
        QString text;
        std::vector<TextRange> marks;
    };
    // The certificate view as the menu bar opens it, read while it is up, then closed.
    ShownText CertificateView() {
        ShownText shown;
        QAction* item = MenuBarItem("actionViewCertificate");
        if (item == nullptr) {
            return shown;
        }
        item->trigger();
        QWidget* view = QApplication::activeModalWidget();
        if (view == nullptr || view == &dialog) {
            ADD_FAILURE() << "no certificate view";
            return shown;
        }
        EXPECT_EQ(view->objectName().toStdString(), "certificateView");
        if (auto* pane = view->findChild<TextView*>("pane")) {
            shown = {pane->Text(), pane->Marks()};
        }
        QTest::keyClick(view, Qt::Key_Escape);
        QCoreApplication::processEvents();
        return shown;
    }

    std::vector<bool> answers;
};

TEST_F(TlsWindowTest, BoxIsOffAtStartAndComesAfterPostAndRaw) {
    auto* box = Control<QCheckBox>("tlsBox");
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->text().toStdString(), "TLS");
    QWidget* raw = Control("rawButton");
    EXPECT_EQ(Control("postButton")->nextInFocusChain(), raw);
    EXPECT_EQ(raw->nextInFocusChain(), box);
}

// A verified GET and POST: the very bytes of a plain request, decrypted at the server, and
// the answer shown as it came, with the session's facts on the status line.
TEST_F(TlsWindowTest, VerifiedRequestsSendTheSameBytes) {
    struct Row {
        const char* name;
        const char* address;
        int isGet;
        QString body;
        const char* sni; // empty: none sent
    };
    const Row rows[] = {
        {"GetByName", "localhost", 1, {}, "localhost"},
        {"PostByIp", "127.0.0.1", 0, "가나다\nbody", ""},
    };
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        TlsServer server(issued.certificateFile, issued.keyFile);
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.Handshake().ReadRequest().Send(kAnswer).Close();
        server.Start();
        Fill(row.address, server.Port(), row.body);
        EXPECT_EQ(Send(row.isGet), 1);
        const TlsServer::Seen seen = server.Connection();
        EXPECT_EQ(seen.request, dialog.m_strRequest);
        EXPECT_TRUE(Has(dialog.m_strRequest, std::string("Host: ") + row.address + "\r\n"));
        EXPECT_EQ(seen.sniSent, row.sni[0] != '\0');
        EXPECT_EQ(seen.serverName, row.sni);
        EXPECT_TRUE(Has(seen.alpn, "http/1.1")) << seen.alpn;
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
        const std::string status = Status();
        EXPECT_TRUE(Has(status, "서버가 연결을 닫음 · ")) << status;
        EXPECT_FALSE(Has(status, "close_notify 없이")) << status;
        EXPECT_TRUE(Has(status, "TLSv1.3 ")) << status;
        EXPECT_TRUE(Has(status, "ALPN ")) << status;
        EXPECT_FALSE(Has(status, "인증서 검증 안 됨")) << status;
    }
}

TEST_F(TlsWindowTest, MebibyteAnswerIsShownWholeAndTruncationIsNamed) {
    const std::string answer =
        "HTTP/1.1 200 OK\r\n\r\n" + std::string(ExchangeSession::kResponseBufferSize - 2 - 19, 'x');
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Handshake().ReadRequest().Send(answer).CloseWithoutNotify();
    server.Start();
    Fill("127.0.0.1", server.Port());
    EXPECT_EQ(Send(1), 1);
    EXPECT_EQ(std::string(dialog.Session().m_pszResponse.get(), dialog.Session().m_nResponseLength),
              answer);
    EXPECT_TRUE(Has(Status(), "close_notify 없이")) << Status();
}

// A pasted 4 MiB body reaches a slow reader whole over TLS, within the send time-out.
TEST_F(TlsWindowTest, FourMebibytePostReachesASlowReader) {
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.SetReceiveBuffer(16384).Handshake().ReadRequestSlowly(16384, 10).Send(kAnswer).Close();
    server.Start();
    Fill("localhost", server.Port(), QString(QString(127, 'b') + '\n').repeated(32 * 1024));
    EXPECT_EQ(Send(0), 1);
    EXPECT_TRUE(messages.empty());
    const std::string received = server.Request();
    EXPECT_EQ(received.size(), dialog.m_strRequest.size());
    EXPECT_TRUE(received == dialog.m_strRequest);
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
}

struct VerifyCase {
    const char* name;
    TestCa::Kind kind;
    const char* address;
    std::string reason;
};

void PrintTo(const VerifyCase& row, std::ostream* out) {
    *out << row.name;
}

class VerifyTest : public TlsWindowTest, public ::testing::WithParamInterface<VerifyCase> {};

// A certificate that fails verification: 아니요 sends nothing; 예 sends, and holds for that
// address and port, with the status line saying the certificate was not verified.
TEST_P(VerifyTest, AsksBeforeSendingToAnUnverifiedPeer) {
    const VerifyCase& c = GetParam();
    const TestCa::Issued& issued = TestCa::Shared().Get(c.kind);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Handshake().ReadRequest().Send(kAnswer).Close();
    // Declined; refused unverified, then accepted; accepted at once.
    server.Start(4);
    Fill(c.address, server.Port(), "본문");

    answers = {false};
    EXPECT_EQ(Send(0), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(Has(messages[0], c.reason)) << messages[0];
    EXPECT_TRUE(Has(messages[0], "그래도 요청을 보낼까요?")) << messages[0];
    EXPECT_TRUE(server.Connection(0).request.empty());
    EXPECT_TRUE(Pane().empty());
    EXPECT_TRUE(Has(Status(), "보내지 않음")) << Status();

    messages.clear();
    answers = {true};
    EXPECT_EQ(Send(0), 1);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(server.Connection(2).request, dialog.m_strRequest);
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
    EXPECT_TRUE(Has(Status(), "인증서 검증 안 됨 (" + c.reason)) << Status();

    // The choice holds for this address and port: no second question.
    messages.clear();
    EXPECT_EQ(Send(0), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(server.Connection(3).request, dialog.m_strRequest);
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, VerifyTest,
    ::testing::Values(VerifyCase{"WrongName", TestCa::kWrongName, "localhost",
                                 "인증서의 이름이 주소와 맞지 않음"},
                      VerifyCase{"Expired", TestCa::kExpired, "localhost", "인증서가 만료됨"},
                      VerifyCase{"NotYetValid", TestCa::kNotYetValid, "localhost",
                                 "인증서가 아직 유효하지 않음"},
                      VerifyCase{"SelfSigned", TestCa::kSelfSigned, "127.0.0.1",
                                 "발급자를 알 수 없거나 자체 서명된 인증서"}),
    [](const ::testing::TestParamInfo<VerifyCase>& row) { return row.param.name; });

// 예 holds for the certificate the box spoke of, not for whatever the next connection shows: a
// server whose second connection presents an untrusted self-signed certificate, after an
// expired one signed by the CA, gets nothing. A later click asks about the new certificate.
TEST_F(TlsWindowTest, YesHoldsOnlyForTheCertificateShown) {
    const TestCa::Issued& expired = TestCa::Shared().Get(TestCa::kExpired);
    const TestCa::Issued& selfSigned = TestCa::Shared().Get(TestCa::kSelfSigned);
    TlsServer server(expired.certificateFile, expired.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.OfferFrom(1, selfSigned.certificateFile, selfSigned.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Handshake().ReadRequest().Send(kAnswer).Close();
    server.Start(4);
    Fill("localhost", server.Port(), "본문");

    answers = {true};
    EXPECT_EQ(Send(0), 0);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(Has(messages[0], "인증서가 만료됨")) << messages[0];
    EXPECT_EQ(messages[1], kReceiveError);
    EXPECT_TRUE(server.Connection(0).request.empty());
    EXPECT_TRUE(server.Connection(1).request.empty()) << "sent to a certificate nobody saw";
    EXPECT_TRUE(Pane().empty());
    EXPECT_TRUE(Has(Status(), "보내기로 한 인증서와 다름, 보내지 않음")) << Status();

    messages.clear();
    answers = {true};
    EXPECT_EQ(Send(0), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(Has(messages[0], "그래도 요청을 보낼까요?")) << messages[0];
    EXPECT_TRUE(server.Connection(2).request.empty());
    EXPECT_EQ(server.Connection(3).request, dialog.m_strRequest);
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
}

struct FailCase {
    const char* name;
    std::function<void(TlsServer&)> script;
    std::string status;
};

void PrintTo(const FailCase& row, std::ostream* out) {
    *out << row.name;
}

class TlsFailTest : public TlsWindowTest, public ::testing::WithParamInterface<FailCase> {};

// Any other TLS failure is a failed connection, and the status line names its cause.
TEST_P(TlsFailTest, IsAReceiveErrorWithItsCause) {
    const FailCase& c = GetParam();
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    c.script(server);
    server.Start();
    Fill("localhost", server.Port());
    EXPECT_EQ(Send(1), 0);
    EXPECT_EQ(messages, std::vector<std::string>{kReceiveError});
    EXPECT_EQ(dialog.LastReport().failure, ExchangeFailure::TlsFailed);
    EXPECT_TRUE(Has(Status(), "실패: TLS 핸드셰이크 - " + c.status)) << Status();
    EXPECT_TRUE(Pane().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TlsFailTest,
    ::testing::Values(FailCase{"PlainHttpServer",
                               [](TlsServer& s) { s.ReadFor(300).Send(kAnswer).Close(); },
                               "서버가 TLS로 응답하지 않음"},
                      FailCase{"NeverSpeaksTls", [](TlsServer& s) { s.ReadFor(7000); },
                               "5초 안에 핸드셰이크가 끝나지 않음"},
                      FailCase{"ResetMidHandshake", [](TlsServer& s) { s.ReadFor(200).Reset(); },
                               "핸드셰이크 중 연결이 재설정됨"},
                      FailCase{"Tls10Only", [](TlsServer& s) { s.OnlyTls10().Handshake(); }, ""}),
    [](const ::testing::TestParamInfo<FailCase>& row) { return row.param.name; });

// A trust file that cannot be read leaves no session to make: a failed connection that says
// where to look, and nothing sent.
TEST_F(TlsWindowTest, UnreadableTrustFileIsNamed) {
    const std::unique_ptr<TlsServer> server = AnsweringServer();
    ASSERT_TRUE(server->Ok()) << server->Why();
    const std::string trusted = TestCa::Shared().CaFile();
    ASSERT_EQ(setenv("SSL_CERT_FILE", "/nonexistent/quorvin-test-ca.pem", 1), 0);
    Fill("localhost", server->Port());
    EXPECT_EQ(Send(1), 0);
    ASSERT_EQ(setenv("SSL_CERT_FILE", trusted.c_str(), 1), 0);
    EXPECT_EQ(messages, std::vector<std::string>{kReceiveError});
    EXPECT_TRUE(Has(Status(), "실패: TLS 핸드셰이크 - TLS를 준비하지 못함")) << Status();
    EXPECT_TRUE(server->Connection().request.empty());
}

// The menu bar's view shows the last TLS request's chain, leaf first.
TEST_F(TlsWindowTest, CertificateViewShowsTheChain) {
    const std::unique_ptr<TlsServer> server = AnsweringServer();
    ASSERT_TRUE(server->Ok()) << server->Why();
    Fill("localhost", server->Port());
    ASSERT_EQ(Send(1), 1);

    QAction* item = MenuBarItem("actionViewCertificate");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), "인증서(&C)...");
    const ShownText view = CertificateView();
    const std::string shown = view.text.toStdString();
    EXPECT_TRUE(Has(shown, "인증서 1/2")) << shown;
    EXPECT_TRUE(Has(shown, "-----BEGIN CERTIFICATE-----")) << shown;
    EXPECT_TRUE(Has(shown, "SHA-256")) << shown;
    EXPECT_TRUE(Has(shown, "\nSubject: CN=quorvin.test\nIssuer: CN=Quorvin Test CA\nNot before: "))
        << shown;
    EXPECT_TRUE(view.marks.empty()) << "an ordinary certificate needs no escapes";
}

struct HostileCertificate {
    const char* name;
    std::vector<TestCa::NameEntry> subject;
    std::vector<std::string> dnsNames;
    // Shown in the view, with these parts of it marked as the view's own escapes and the rest
    // not.
    std::string shown;
    std::vector<std::string> escapes;
    // No line of the view starts with these.
    std::vector<std::string> fakeLines;
};

void PrintTo(const HostileCertificate& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<std::string> kFieldLabels = {
    "Subject: ",
    "Issuer: ",
    "Not before: ",
    "Not after: ",
    "Subject alternative names: ",
    "SHA-256 fingerprint: ",
};

const HostileCertificate kHostileCertificates[] = {
    {"RightToLeftOverride",
     {{"CN", V_ASN1_UTF8STRING, "evil\u202Emoc.knab"}},
     {},
     "Subject: CN=evil\\u{202E}moc.knab\n",
     {"\\u{202E}"},
     {}},
    {"LineSeparatorInOrganization",
     {{"CN", V_ASN1_UTF8STRING, "quorvin.test"},
      {"O", V_ASN1_UTF8STRING, "Bank\u2028Issuer: CN=Trusted Root CA"}},
     {},
     "Subject: O=Bank\\u{2028}Issuer: CN=Trusted Root CA,CN=quorvin.test\n",
     {"\\u{2028}"},
     {"Issuer: CN=Trusted"}},
    {"LinesInDnsName",
     {{"CN", V_ASN1_UTF8STRING, "quorvin.test"}},
     {"quorvin.test\nSHA-256 fingerprint: 00:11:22\r\nSubject: CN=bank.example"},
     "Subject alternative names: DNS:quorvin.test\\nSHA-256 fingerprint: "
     "00:11:22\\r\\nSubject: CN=bank.example, IP:127.0.0.1\n",
     {"\\n", "\\r\\n"},
     {"SHA-256 fingerprint: 00:11:22", "Subject: CN=bank"}},
    {"BmpString",
     {{"CN", V_ASN1_BMPSTRING, std::string("\xD5\x5C\xAD\x6D\x20\x0B\xC7\x40\xD5\x89", 10)}},
     {},
     "Subject: CN=한국\\u{200B}은행\n",
     {"\\u{200B}"},
     {}},
    {"T61StringFromLatin1",
     {{"CN", V_ASN1_UTF8STRING, "quorvin.test"}, {"O", V_ASN1_T61STRING, "Caf\xE9\x9B"}},
     {},
     "Subject: O=Café\\u{009B},CN=quorvin.test\n",
     {"\\u{009B}"},
     {}},
    {"Utf8StringNextLine",
     {{"CN", V_ASN1_UTF8STRING, "bank\xC2\x85Subject: CN=bank.example"}},
     {},
     "Subject: CN=bank\\u{0085}Subject: CN=bank.example\n",
     {"\\u{0085}"},
     {"Subject: CN=bank.example"}},
    {"DnsNameIsSevenBit",
     {{"CN", V_ASN1_UTF8STRING, "quorvin.test"}},
     {"caf\xC3\xA9.test"},
     "Subject alternative names: DNS:caf\\xC3\\xA9.test, IP:127.0.0.1\n",
     {"\\xC3\\xA9"},
     {}},
};

class HostileCertificateTest : public TlsWindowTest,
                               public ::testing::WithParamInterface<HostileCertificate> {};

// A certificate's own bytes cannot pose as the view's text: what hides or reorders text, and
// every line break, shows as an escape in the escape style, and the view's lines stay its own.
TEST_P(HostileCertificateTest, ViewShowsItsBytesEscaped) {
    const HostileCertificate& c = GetParam();
    const TestCa::Issued issued = TestCa::Shared().IssueOdd(c.subject, c.dnsNames);
    ASSERT_FALSE(issued.certificateFile.empty()) << "the test CA could not sign it";
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Handshake().ReadRequest().Send(kAnswer).Close();
    server.Start();
    Fill("127.0.0.1", server.Port());
    answers = {true};
    ASSERT_EQ(Send(1), 1);

    const ShownText view = CertificateView();
    const std::string text = view.text.toStdString();
    const size_t at = text.find(c.shown);
    ASSERT_NE(at, std::string::npos) << text;
    // Which units of the shown part are marked, against which should be.
    const int from = static_cast<int>(QString::fromStdString(text.substr(0, at)).size());
    const QString part = QString::fromStdString(c.shown);
    std::vector<bool> expected(static_cast<size_t>(part.size()), false);
    for (const std::string& escape : c.escapes) {
        const QString unit = QString::fromStdString(escape);
        for (qsizetype found = part.indexOf(unit); found >= 0;
             found = part.indexOf(unit, found + unit.size())) {
            std::fill_n(expected.begin() + found, unit.size(), true);
        }
    }
    std::vector<bool> marked(expected.size(), false);
    for (const TextRange& mark : view.marks) {
        for (int unit = std::max(mark.start, from);
             unit < std::min(mark.start + mark.length, from + static_cast<int>(part.size()));
             ++unit) {
            marked[static_cast<size_t>(unit - from)] = true;
        }
    }
    EXPECT_EQ(marked, expected) << c.shown;

    // Every line is the view's own: a heading, a field under its label, the PEM text, or the
    // blank line after a certificate; each label once a certificate.
    std::vector<int> labelled(kFieldLabels.size(), 0);
    int headings = 0;
    for (const QString& line : view.text.split(u'\n')) {
        const std::string bytes = line.toStdString();
        for (const std::string& fake : c.fakeLines) {
            EXPECT_NE(bytes.rfind(fake, 0), 0u) << "a fake line: " << bytes;
        }
        EXPECT_FALSE(line.contains(QChar(0x2028)) || line.contains(QChar(0x202E))) << bytes;
        const auto label =
            std::find_if(kFieldLabels.begin(), kFieldLabels.end(),
                         [&](const std::string& l) { return bytes.rfind(l, 0) == 0; });
        if (label != kFieldLabels.end()) {
            ++labelled[static_cast<size_t>(label - kFieldLabels.begin())];
        } else if (bytes.rfind("인증서 ", 0) == 0) {
            ++headings;
        } else {
            const bool pem =
                bytes.rfind("-----", 0) == 0 ||
                bytes.find_first_not_of(
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
                    std::string::npos;
            EXPECT_TRUE(pem) << "not a line of the view's own: " << bytes;
        }
    }
    EXPECT_EQ(headings, 2) << text;
    EXPECT_EQ(labelled, std::vector<int>(kFieldLabels.size(), 2)) << text;
}

INSTANTIATE_TEST_SUITE_P(Certificates, HostileCertificateTest,
                         ::testing::ValuesIn(kHostileCertificates), CaseName());

} // namespace
