// The TLS toolkit against a scripted loopback TLS server: verified exchanges, each
// verification failure with both choices, and every other way a handshake fails.
#include "casename.h"
#include "ctls.h"

#include "csock.h"
#include "tlsserver.h"
#include "tlstest.h"

#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

namespace {

// Tests here script the server's half of a loopback connection, start it, let the client toolkit
// run against it, and then compare what the client reports in Outcome with what the server
// recorded in Seen. The script calls are queued on TlsServer before Start, so the server's
// behaviour is settled before the client connects. Where Exchange would hide the step in question,
// a test calls TlsNew, TlsHandshake, TlsSendAll and TlsFree itself. Certificates come from one
// shared TestCa, and trust follows the process-wide SSL_CERT_FILE, so a test that changes the
// variable has to restore it for those after it.
constexpr size_t kMiB = 1024 * 1024;

// The pattern repeats after 251 bytes, which shares no factor with power-of-two block sizes. A
// lost or doubled block of 16384 bytes therefore shifts the pattern by 16384 % 251 = 69 and fails
// the comparison. The zero bytes in it also expose code that treats the data as a C string.
std::string Payload(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

// Content-Length is body.size(), which counts bytes and not characters: "hello" gives 5, while the
// five Korean syllables used below give 15 in UTF-8.
std::string Answer(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The host is written into the header as given, so an IPv6 literal needs its brackets from the
// caller. The length again counts bytes.
std::string PostRequest(const std::string& host, const std::string& body) {
    return "POST / HTTP/1.1\r\nAccept: */*\r\nHost: " + host +
           "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Byte-exact comparison that reports where two long texts part instead of printing them.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    size_t at = 0;
    // Both sizes bound the walk, so when one text is a prefix of the other the reported position
    // is the shorter length: "abc" against "abcd" differs at 3.
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, first difference at " << at;
}

// Test names and failure messages show a case's name, not its bytes.
template <typename Row>
requires requires(const Row& row) {
    // The constraint limits the operator to types with a name member. Without it the template
    // would accept any type and could be ambiguous with the standard stream operators.
    row.name;
}
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

class TlsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so a CA that could not be set
    // up is reported with its own reason and not as a string of failed handshakes.
    void SetUp() override { ASSERT_TRUE(TestCa::Shared().Ok()) << TestCa::Shared().Why(); }
};

// ---- Exchanges that go through ----

struct ExchangeCase {
    const char* name;
    TestCa::Kind certificate;
    // The name or address the certificate is checked against. It is separate from the port the
    // client connects to, so it need not be a name that resolves.
    const char* host;
    std::string request;
    std::string answer;
    bool closeNotify; // the server ends with close_notify, or with a bare FIN
    // Compared as text with the version both ends report, so it has to be spelled as they spell
    // it. The default lets the TLS 1.3 rows leave it out.
    const char* version = "TLSv1.3";
};

class TlsExchangeTest : public TlsTest, public ::testing::WithParamInterface<ExchangeCase> {};

// Checks both directions of one exchange: the request as the server decrypted it and the answer as
// the client decrypted it. The server's record is fetched after Exchange returns, when the
// client's half is over.
TEST_P(TlsExchangeTest, ServerDecryptsTheRequestAndTheAnswerArrivesExactly) {
    const ExchangeCase& row = GetParam();
    const TestCa::Issued& issued = TestCa::Shared().Get(row.certificate);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    // Wrapping the field in std::string compares the characters; == on two const char* would
    // compare addresses.
    if (std::string(row.version) == "TLSv1.2") {
        server.OnlyTls12();
    }
    server.Handshake().ReadRequest().Send(row.answer);
    if (row.closeNotify) {
        server.Close();
    } else {
        server.CloseWithoutNotify();
    }
    server.Start();

    Outcome outcome = Exchange(server.Port(), row.host, row.request);
    TlsServer::Seen seen = server.Connection();

    // Fatal, because the checks below describe an exchange that did not take place if the
    // handshake failed.
    ASSERT_EQ(outcome.handshake, 1) << outcome.detail << " / " << outcome.info.verifyText;
    EXPECT_EQ(outcome.failure, kTlsFailNone);
    EXPECT_TRUE(SameBytes(seen.request, row.request));
    // The count is of plaintext bytes, without what the TLS records add, so it equals the
    // request's size.
    EXPECT_EQ(outcome.sent, static_cast<int>(row.request.size()));
    EXPECT_TRUE(SameBytes(outcome.answer, row.answer));
    EXPECT_EQ(outcome.lastReceive, 0) << "a close of either kind ends the reading like any close";
    // lastReceive is 0 for both kinds of close, so streamEnd is what tells a cut-off answer from a
    // properly ended one.
    EXPECT_EQ(outcome.streamEnd, row.closeNotify ? kTlsStreamCloseNotify : kTlsStreamNoCloseNotify);
    EXPECT_EQ(outcome.info.verified, 1);
    EXPECT_EQ(outcome.info.verifyReason, kTlsVerifyOk);
    EXPECT_EQ(outcome.info.version, seen.version);
    EXPECT_EQ(outcome.info.version, row.version);
    // rfind with position 0 tests for a prefix. The TLS 1.2 rows make this a real check: OpenSSL's
    // own names for those suites, such as ECDHE-RSA-AES128-GCM-SHA256, lack the prefix that the
    // standard names carry.
    EXPECT_EQ(outcome.info.cipher.rfind("TLS_", 0), 0u) << outcome.info.cipher;
    EXPECT_EQ(outcome.info.alpn, "http/1.1");
}

// A std::string copy for the helpers that build requests; the case structs hold const char* and
// take TestCa::kHost directly.
const std::string kHost = TestCa::kHost;

// The sizes force reassembly: a TLS record carries at most 16384 bytes of plaintext, so the 1 MiB
// body needs at least 64 records and the 100000-byte body at least 7. The rows without
// close_notify still expect each byte that was sent before the FIN. The bracketed row requires the
// brackets to be removed before the address is compared with the certificate.
INSTANTIATE_TEST_SUITE_P(
    Tls, TlsExchangeTest,
    ::testing::Values(ExchangeCase{"VerifiedGet", TestCa::kValid, TestCa::kHost, GetRequest(kHost),
                                   Answer("hello"), true},
                      ExchangeCase{"VerifiedPostWithKoreanBody", TestCa::kValid, TestCa::kHost,
                                   PostRequest(kHost, "<p>안녕하세요, 서버</p>\r\n"),
                                   Answer("받았습니다"), true},
                      ExchangeCase{"OneMebibyteAnswer", TestCa::kValid, TestCa::kHost,
                                   GetRequest(kHost), Answer(Payload(kMiB)), true},
                      ExchangeCase{"TruncatedWithoutCloseNotify", TestCa::kValid, TestCa::kHost,
                                   GetRequest(kHost), Answer(Payload(100000)), false},
                      ExchangeCase{"Tls12Server", TestCa::kValid, TestCa::kHost, GetRequest(kHost),
                                   Answer(Payload(100000)), true, "TLSv1.2"},
                      ExchangeCase{"Tls12TruncatedWithoutCloseNotify", TestCa::kValid,
                                   TestCa::kHost, GetRequest(kHost), Answer("cut"), false,
                                   "TLSv1.2"},
                      ExchangeCase{"NameIsCaseInsensitive", TestCa::kValid, "Quorvin.TEST",
                                   GetRequest("Quorvin.TEST"), Answer("hello"), true},
                      ExchangeCase{"IpLiteralChecksTheIp", TestCa::kIpAddress, "127.0.0.1",
                                   GetRequest("127.0.0.1"), Answer("by address"), true},
                      ExchangeCase{"BracketedIpv6LiteralChecksTheIp", TestCa::kIpAddress, "[::1]",
                                   GetRequest("[::1]"), Answer("by address"), true}),
    CaseName());

// ---- SNI and ALPN as the server received them ----

struct HelloCase {
    const char* name;
    TestCa::Kind certificate;
    const char* host;
    // Whether the server should receive a server_name extension at all, which is a separate
    // question from what the extension contains.
    bool sni;
    // The name the server should have received, empty in the rows where no extension is expected.
    const char* serverName;
};

class TlsHelloTest : public TlsTest, public ::testing::WithParamInterface<HelloCase> {};

// The server_name extension is meant for DNS names, so address literals must be recognised in each
// accepted spelling and left out of the hello. The handshake still has to verify, which shows that
// leaving out SNI does not turn off the address check.
TEST_P(TlsHelloTest, SniCarriesTheNameButNeverAnIpAndAlpnOffersHttp11) {
    const HelloCase& row = GetParam();
    const TestCa::Issued& issued = TestCa::Shared().Get(row.certificate);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Handshake().ReadRequest().Send(Answer("x")).Close();
    server.Start();

    Outcome outcome = Exchange(server.Port(), row.host, GetRequest(row.host));
    TlsServer::Seen seen = server.Connection();

    EXPECT_EQ(outcome.handshake, 1) << outcome.detail << " / " << outcome.info.verifyText;
    // Fatal, since the fields below mean nothing without a captured hello. The handshake check
    // above is not fatal, so a failed verification still lets the hello be examined.
    ASSERT_TRUE(seen.helloSeen);
    EXPECT_EQ(seen.sniSent, row.sni);
    EXPECT_EQ(seen.serverName, row.serverName);
    EXPECT_EQ(seen.alpn, "http/1.1");
}

// In the zone row %25 is an encoded percent sign, so the zone is "lo". The row expects a verified
// handshake, so the zone has to be dropped before ::1 is matched against the certificate.
INSTANTIATE_TEST_SUITE_P(
    Tls, TlsHelloTest,
    ::testing::Values(HelloCase{"Name", TestCa::kValid, TestCa::kHost, true, TestCa::kHost},
                      HelloCase{"Localhost", TestCa::kValid, "localhost", true, "localhost"},
                      HelloCase{"Ipv4", TestCa::kIpAddress, "127.0.0.1", false, ""},
                      HelloCase{"Ipv6", TestCa::kIpAddress, "::1", false, ""},
                      HelloCase{"Ipv6Bracketed", TestCa::kIpAddress, "[::1]", false, ""},
                      HelloCase{"Ipv6WithZone", TestCa::kIpAddress, "[::1%25lo]", false, ""}),
    CaseName());

// ---- Certificates that fail verification, refused and accepted ----

struct VerifyCase {
    const char* name;
    TestCa::Kind certificate;
    const char* host;
    // The toolkit's own category for the failure; the OpenSSL code behind it is reported
    // separately in verifyError.
    int reason;
};

// The bool is the caller's choice: true goes on despite the failed check, false ends the
// handshake.
class TlsVerifyTest : public TlsTest,
                      public ::testing::WithParamInterface<std::tuple<VerifyCase, bool>> {};

// The same failure runs under both choices. The diagnosis must be identical, and just the
// consequences differ: an accepted connection carries the request and the answer, a refused one
// carries neither.
TEST_P(TlsVerifyTest, FailureIsReportedWithItsReasonAndOnlyAcceptanceSendsTheRequest) {
    const VerifyCase& row = std::get<0>(GetParam());
    const bool accept = std::get<1>(GetParam());
    const TestCa::Issued& issued = TestCa::Shared().Get(row.certificate);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    const std::string request = PostRequest(row.host, "a=1");
    const std::string answer = Answer("sent anyway");
    server.Handshake().ReadRequest().Send(answer).Close();
    server.Start();

    Outcome outcome = Exchange(server.Port(), row.host, request, accept ? 1 : 0);
    TlsServer::Seen seen = server.Connection();

    // The handshake result has three values in these tests: 1 for verified, 0 for a failed
    // verification and -1 for any other failure. It stays 0 even when the failure was accepted and
    // data went through, so callers cannot mistake such a connection for a verified one.
    EXPECT_EQ(outcome.handshake, 0) << "kept apart from other failures";
    EXPECT_EQ(outcome.info.verifyReason, row.reason) << outcome.info.verifyText;
    EXPECT_NE(outcome.info.verifyError, 0);
    EXPECT_FALSE(outcome.info.verifyText.empty());
    EXPECT_EQ(outcome.info.verified, 0);
    EXPECT_GE(outcome.chain.size(), 1u) << "the chain can be shown either way";
    if (accept) {
        EXPECT_EQ(outcome.failure, kTlsFailNone);
        EXPECT_TRUE(SameBytes(seen.request, request));
        EXPECT_TRUE(SameBytes(outcome.answer, answer));
        EXPECT_EQ(outcome.info.alpn, "http/1.1");
    } else {
        EXPECT_EQ(outcome.failure, kTlsFailUnverified);
        EXPECT_FALSE(seen.handshaken) << "the client ended the handshake";
        EXPECT_EQ(seen.request, "") << "nothing was sent";
        // -2 means that sending was not attempted, which keeps it apart from the -1 that
        // TlsSendAll returns for an error.
        EXPECT_EQ(outcome.sent, -2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tls, TlsVerifyTest,
    ::testing::Combine(
        ::testing::Values(
            VerifyCase{"WrongName", TestCa::kWrongName, TestCa::kHost, kTlsVerifyNameMismatch},
            VerifyCase{"WrongIp", TestCa::kIpAddress, "127.0.0.2", kTlsVerifyNameMismatch},
            VerifyCase{"NameForIpOnlyCertificate", TestCa::kIpAddress, TestCa::kHost,
                       kTlsVerifyNameMismatch},
            // A shorter dotted form is a name, and not 127.0.0.1's.
            VerifyCase{"ShortDottedFormIsAName", TestCa::kIpAddress, "127.1",
                       kTlsVerifyNameMismatch},
            VerifyCase{"Expired", TestCa::kExpired, TestCa::kHost, kTlsVerifyExpired},
            VerifyCase{"ExpiredAtAnIp", TestCa::kExpired, "127.0.0.1", kTlsVerifyExpired},
            VerifyCase{"NotYetValid", TestCa::kNotYetValid, TestCa::kHost, kTlsVerifyNotYetValid},
            VerifyCase{"SelfSigned", TestCa::kSelfSigned, TestCa::kHost, kTlsVerifyUntrusted},
            VerifyCase{"Revoked", TestCa::kRevoked, TestCa::kHost, kTlsVerifyRevoked}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<VerifyCase, bool>>& row) {
        // The parameter is a tuple, so the name is put together here. The suffix keeps the two
        // runs of a row apart, for example WrongNameAccepted and WrongNameRefused, because
        // GoogleTest requires unique names within a suite.
        return std::string(std::get<0>(row.param).name) +
               (std::get<1>(row.param) ? "Accepted" : "Refused");
    });

// Every problem is kept, in the order the check found them, whether the handshake ends for
// them or goes on.
TEST_F(TlsTest, EveryVerificationProblemIsKept) {
    // The expected lists follow the order in which OpenSSL checks: problems in building the chain
    // come first, then the host name, then the validity dates. That is why the self-signed error
    // precedes the mismatch while the expiry follows it.
    const struct {
        const char* name;
        TestCa::Kind certificate;
        const char* host;
        std::vector<int> errors;
    } rows[] = {
        {"SelfSignedForAnotherName",
         TestCa::kSelfSigned,
         TestCa::kOtherHost,
         {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, X509_V_ERR_HOSTNAME_MISMATCH}},
        {"ExpiredForAnotherName",
         TestCa::kExpired,
         TestCa::kOtherHost,
         {X509_V_ERR_HOSTNAME_MISMATCH, X509_V_ERR_CERT_HAS_EXPIRED}},
        {"SelfSignedAlone",
         TestCa::kSelfSigned,
         TestCa::kHost,
         {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT}},
    };
    for (const auto& row : rows) {
        for (const int accept : {0, 1}) {
            // The cases share one test body, so the trace is what names the failing row and
            // choice.
            SCOPED_TRACE(std::string(row.name) + (accept != 0 ? " accepted" : " refused"));
            const TestCa::Issued& issued = TestCa::Shared().Get(row.certificate);
            TlsServer server(issued.certificateFile, issued.keyFile);
            ASSERT_TRUE(server.Ok()) << server.Why();
            server.Handshake().ReadRequest().Send(Answer("x")).Close();
            server.Start();
            const Outcome outcome = Exchange(server.Port(), row.host, GetRequest(row.host), accept);
            EXPECT_EQ(outcome.handshake, 0);
            std::vector<int> errors;
            for (const TlsVerifyError& error : outcome.info.verifyErrors) {
                errors.push_back(error.error);
                EXPECT_FALSE(error.text.empty());
            }
            // Comparing whole vectors also catches an extra, repeated or reordered error, not just
            // a missing one.
            EXPECT_EQ(errors, row.errors);
            // The first stays where it was.
            ASSERT_FALSE(outcome.info.verifyErrors.empty());
            // The single verifyError and verifyReason describe the first entry of the list. For
            // the expired certificate with another name, that is the mismatch and not the expiry.
            EXPECT_EQ(outcome.info.verifyError, row.errors.front());
            EXPECT_EQ(outcome.info.verifyReason, outcome.info.verifyErrors.front().reason);
            EXPECT_EQ(outcome.failure, accept != 0 ? kTlsFailNone : kTlsFailUnverified);
            // The request reaches the server exactly when the failure was accepted.
            EXPECT_EQ(server.Connection().request.empty(), accept == 0);
        }
    }
}

// ---- Handshakes that fail for another cause ----

struct FailureCase {
    const char* name;
    // Queues the server's misbehaviour; the test calls it before Start.
    std::function<void(TlsServer&)> script;
    int failure;
    const char* detail;    // a part of the detail text, or empty
    long long leastMs = 0; // the handshake lasts at least this long
};

class TlsFailureTest : public TlsTest, public ::testing::WithParamInterface<FailureCase> {};

// The certificate is a valid one for the host, so a failure here comes from the script and not
// from verification. The TCP connection must succeed first, which separates these causes from a
// refused connection.
TEST_P(TlsFailureTest, HandshakeFailsWithItsCauseAndNothingIsSent) {
    const FailureCase& row = GetParam();
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    row.script(server);
    server.Start();

    Outcome outcome = Exchange(server.Port(), TestCa::kHost, GetRequest(kHost));
    TlsServer::Seen seen = server.Connection();

    ASSERT_EQ(outcome.connected, 1);
    EXPECT_EQ(outcome.handshake, -1);
    EXPECT_EQ(outcome.failure, row.failure) << outcome.detail;
    // Searching for an empty string succeeds at position 0, so rows with an empty detail accept
    // any text.
    EXPECT_NE(outcome.detail.find(row.detail), std::string::npos) << outcome.detail;
    EXPECT_EQ(outcome.sent, -2);
    // Looks for the request's plaintext and does not demand an empty record, because some scripts
    // read raw bytes from the client before they misbehave.
    EXPECT_EQ(seen.request.find("GET /"), std::string::npos);
    EXPECT_GE(outcome.handshakeMs, row.leastMs);
    // The upper bound applies to each row: whatever the server does, the handshake may exceed its
    // time-out by one second at most.
    EXPECT_LE(outcome.handshakeMs, kHandshakeMs + 1000);
}

// The explicit length is needed because the literal contains a zero byte; built from the pointer
// alone, the string would end after three bytes.
const std::string kTls12Alert{"\x15\x03\x03\x00\x02\x02\x28", 7}; // fatal handshake_failure

// The silent server holds the connection two seconds longer than the client's time-out, so it is
// the client that gives up; the 50 ms taken off the lower bound allow for timer rounding.
INSTANTIATE_TEST_SUITE_P(
    Tls, TlsFailureTest,
    ::testing::Values(
        FailureCase{"Tls10OnlyServer", [](TlsServer& s) { s.OnlyTls10().Handshake(); },
                    kTlsFailVersion, ""},
        FailureCase{"AcceptsTcpNeverSpeaksTls",
                    [](TlsServer& s) { s.HoldOpen(kHandshakeMs + 2000); }, kTlsFailTimeout, "",
                    kHandshakeMs - 50},
        FailureCase{"PlainHttpServer",
                    [](TlsServer& s) {
                        // Reading for a while first takes in the client's hello. It matters most
                        // in the rows that close or reset: closing a TCP socket with unread input
                        // can send a reset, which would turn the "closed" case into the "reset"
                        // one.
                        s.ReadFor(300)
                            .Send("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
                            .Close();
                    },
                    kTlsFailNoTls, ""},
        FailureCase{"Garbage", [](TlsServer& s) { s.ReadFor(300).Send(std::string(300, '\x01')); },
                    kTlsFailNoTls, ""},
        FailureCase{"AlertFromServer", [](TlsServer& s) { s.ReadFor(300).Send(kTls12Alert); },
                    kTlsFailAlert, "handshake failure"},
        FailureCase{"ResetMidHandshake", [](TlsServer& s) { s.ReadFor(300).Reset(); },
                    kTlsFailReset, ""},
        FailureCase{"ClosedMidHandshake", [](TlsServer& s) { s.ReadFor(300).Close(); },
                    kTlsFailClosed, ""}),
    CaseName());

// The flag is noticed between waits of one slice. If set beforehand, the handshake should end
// after 180 ms or more and before 700 ms; if set after 300 ms, after 280 ms or more and before
// 1000 ms. The last 500 ms of each upper bound are slack for a busy machine.
TEST_F(TlsTest, AbortFlagEndsTheHandshakeWithinASlice) {
    constexpr int kSetAfterMs = 300;
    constexpr int kSliceMs = 200;
    for (bool beforehand : {true, false}) {
        const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
        TlsServer server(issued.certificateFile, issued.keyFile);
        ASSERT_TRUE(server.Ok()) << server.Why();
        // The server stays silent beyond the handshake time-out, so the flag is what can end the
        // handshake early.
        server.ReadFor(kHandshakeMs + 2000);
        server.Start();
        // Atomic because the setter thread writes it while the handshake reads it.
        std::atomic<int> abort{beforehand ? 1 : 0};
        // The window sets the flag from another thread when it closes.
        std::thread setter([&] {
            // The thread runs in both passes, which lets the join below be unconditional.
            if (!beforehand) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kSetAfterMs));
                abort.store(1);
            }
        });
        Outcome outcome = Exchange(server.Port(), TestCa::kHost, GetRequest(kHost), 0, &abort);
        // Joined before abort goes out of scope, since the thread holds a reference to it.
        // Destroying a thread that is still joinable would also terminate the program.
        setter.join();
        EXPECT_EQ(outcome.handshake, -1) << beforehand;
        EXPECT_EQ(outcome.failure, kTlsFailAborted) << beforehand;
        EXPECT_GE(outcome.handshakeMs, beforehand ? kSliceMs - 20 : kSetAfterMs - 20);
        EXPECT_LT(outcome.handshakeMs, (beforehand ? kSliceMs : kSetAfterMs + kSliceMs) + 500)
            << "at most one slice past the flag";
    }
}

// The body makes 256 pieces of 16 KiB, so the pauses alone take about 2.5 seconds. The time in
// which the server works through buffered bytes must not be taken for silence, because an answer
// that follows kSilenceMs of silence is not waited for.
TEST_F(TlsTest, FourMebibytePostReachesASlowReaderWholeWithinTheSendTimeOut) {
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    const std::string request = PostRequest(kHost, Payload(4 * kMiB));
    const std::string answer = Answer("read it all");
    // Pieces of 16 KiB 10 ms apart: about three seconds for the body, while megabytes of it
    // still wait in the client's send buffer once its last send has returned.
    server.SetReceiveBuffer(16384).Handshake().ReadRequestSlowly(16384, 10).Send(answer).Close();
    server.Start();

    Outcome outcome = Exchange(server.Port(), TestCa::kHost, request);

    EXPECT_EQ(outcome.sent, static_cast<int>(request.size()));
    EXPECT_TRUE(SameBytes(server.Request(), request));
    EXPECT_TRUE(SameBytes(outcome.answer, answer)) << "answered once the whole body was read";
}

TEST_F(TlsTest, SendAllStopsAtItsTimeOutWhenTheServerStopsReading) {
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    // The small receive buffer limits what the server's side can absorb, and holding the
    // connection two seconds past kSendMs makes the client's time-out the event that ends the
    // send.
    server.SetReceiveBuffer(16384).Handshake().HoldOpen(kSendMs + 2000);
    server.Start();
    // 64 MiB is meant to exceed what the socket buffers can hold, so the send has to stall. The
    // size still fits the int in which the toolkit counts bytes.
    const std::string request = PostRequest(kHost, Payload(64 * kMiB));

    Outcome outcome = Exchange(server.Port(), TestCa::kHost, request);

    // A time-out after partial progress returns the number of bytes sent and not -1, so the caller
    // can tell how far it got.
    EXPECT_GT(outcome.sent, 0);
    EXPECT_LT(outcome.sent, static_cast<int>(request.size()));
}

// The server never reads and then resets: the records already in the socket's buffers count
// as sent, and the reset is the next call's error.
TEST_F(TlsTest, SendAllCountsWhatWentOutBeforeAResetAndTheErrorComesNext) {
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    // The pause gives the client a second to fill the buffers and stall before the reset arrives.
    server.SetReceiveBuffer(16384).Handshake().Pause(1000).Reset();
    server.Start();
    const std::string request = PostRequest(kHost, Payload(64 * kMiB));
    const int length = static_cast<int>(request.size());
    // Driven by hand because the test needs a second TlsSendAll on the same session after the
    // first one has stopped.
    int socket = SockConnect("127.0.0.1", server.Port(), kHandshakeMs);
    ASSERT_GE(socket, 0);
    TlsSession* session = TlsNew(socket, TestCa::kHost, 0);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(TlsHandshake(session, kHandshakeMs), 1);

    const int sent = TlsSendAll(session, request.data(), length, kSendMs);
    // A failed first call returns -1; counting that as 0 keeps the offset within the request. With
    // 100000 bytes sent, the next call starts at offset 100000 and covers what is left.
    const int rest = length - std::max(sent, 0);
    // Cleared so that a value left over from an earlier call cannot satisfy the check below.
    errno = 0;
    const int next = TlsSendAll(session, request.data() + length - rest, rest, kSendMs);
    // Saved at once, because freeing the session and closing the socket may overwrite errno.
    const int nextError = errno;
    // The session goes first, while its socket is still open; freeing it does not close the
    // socket, so that remains for the caller.
    TlsFree(session);
    SockClose(socket);

    EXPECT_GT(sent, 0) << "the records in the buffers before the reset were sent";
    EXPECT_LT(sent, length);
    EXPECT_EQ(next, -1);
    // Which of the two appears depends on timing: the first socket call to meet the reset gets
    // ECONNRESET, later writes get EPIPE.
    EXPECT_TRUE(nextError == ECONNRESET || nextError == EPIPE) << std::strerror(nextError);
}

TEST_F(TlsTest, AnswerAfterMoreThanASecondOfSilenceIsNotWaitedFor) {
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    // The second part leaves half a second after the silence limit, so a client that waited too
    // long would report "firstlate".
    server.Handshake().ReadRequest().Send("first").Pause(kSilenceMs + 500).Send("late").Close();
    server.Start();
    Outcome outcome = Exchange(server.Port(), TestCa::kHost, GetRequest(kHost));
    EXPECT_EQ(outcome.answer, "first");
    // The result is 0, as for a close, so streamEnd has to be read to learn that the server had
    // not finished.
    EXPECT_EQ(outcome.lastReceive, 0);
    EXPECT_EQ(outcome.streamEnd, kTlsStreamOpen) << "silence is not an end of the stream";
}

TEST_F(TlsTest, ResetAfterTheAnswerBeganIsAnError) {
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    // The pause lets the client read "partial" first, since a reset can discard data that the
    // receiver has not yet read. It has to stay shorter than kSilenceMs, or the client would stop
    // reading before the reset.
    server.Handshake().ReadRequest().Send("partial").Pause(200).Reset();
    server.Start();
    Outcome outcome = Exchange(server.Port(), TestCa::kHost, GetRequest(kHost));
    // What arrived before the error is kept; the error shows in the receive result and not in a
    // lost answer.
    EXPECT_EQ(outcome.answer, "partial");
    EXPECT_EQ(outcome.lastReceive, -1);
    EXPECT_EQ(outcome.streamEnd, kTlsStreamBroken);
}

TEST_F(TlsTest, PeerChainIsShownLeafFirstWithFingerprintAndPem) {
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Handshake().ReadRequest().Send(Answer("x")).Close();
    server.Start();
    Outcome outcome = Exchange(server.Port(), TestCa::kHost, GetRequest(kHost));

    // Fatal, because the entries are indexed below. The two are the server's certificate and the
    // CA that issued it.
    ASSERT_EQ(outcome.chain.size(), 2u);
    const std::string& leaf = outcome.chain[0];
    EXPECT_EQ(leaf.rfind("Subject: CN=quorvin.test\nIssuer: CN=Quorvin Test CA\nNot before: ", 0),
              0u)
        << leaf;
    // The newline at each end pins the complete line, so an additional, missing or reordered name
    // fails.
    EXPECT_NE(
        leaf.find("\nSubject alternative names: DNS:quorvin.test, DNS:localhost, IP:127.0.0.1\n"),
        std::string::npos)
        << leaf;
    EXPECT_NE(leaf.find("\nSHA-256 fingerprint: "), std::string::npos);
    EXPECT_NE(leaf.find("-----BEGIN CERTIFICATE-----\n"), std::string::npos);
    // Subject and issuer are equal because the CA certificate is its own issuer.
    EXPECT_EQ(
        outcome.chain[1].rfind("Subject: CN=Quorvin Test CA\nIssuer: CN=Quorvin Test CA\n", 0), 0u);
}

TEST_F(TlsTest, ExchangeOverIpv6LoopbackChecksTheIpv6Address) {
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kIpAddress);
    // Both spellings must serve as the address to connect to and as the identity to verify.
    for (const char* host : {"::1", "[::1]"}) {
        TlsServer server(issued.certificateFile, issued.keyFile, true);
        // A machine without IPv6 loopback cannot run this test. GTEST_SKIP returns from the whole
        // test, so the second spelling is not tried either.
        if (!server.Ok()) {
            GTEST_SKIP() << "no ::1 here: " << server.Why();
        }
        const std::string request = GetRequest(host);
        server.Handshake().ReadRequest().Send(Answer("over ::1")).Close();
        server.Start();
        Outcome outcome = Exchange(server.Port(), host, request, 0, nullptr, host);
        TlsServer::Seen seen = server.Connection();
        EXPECT_EQ(outcome.handshake, 1) << host << ": " << outcome.info.verifyText;
        EXPECT_EQ(seen.request, request) << host;
        EXPECT_EQ(outcome.answer, Answer("over ::1")) << host;
        EXPECT_FALSE(seen.sniSent) << host;
    }
}

// Trust has to be looked up again for new sessions. With a store cached from an earlier test, the
// missing file would go unnoticed and the foreign CA would still verify.
TEST_F(TlsTest, TrustFollowsSslCertFileWhenItChanges) {
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Handshake().ReadRequest().Send(Answer("x")).Close();
    // Three connections are served: the one whose session cannot be created, the one with the
    // foreign trust file and the one after trust is restored.
    server.Start(3);
    const std::string missing = TestCa::Shared().CaFile() + ".missing";

    ::setenv("SSL_CERT_FILE", missing.c_str(), 1);
    int socket = SockConnect("127.0.0.1", server.Port(), kHandshakeMs);
    ASSERT_GE(socket, 0);
    EXPECT_EQ(TlsNew(socket, TestCa::kHost, 0), nullptr) << "no trust store, no session";
    SockClose(socket);
    // The other CA: the server's certificate is now the one of an unknown issuer.
    ::setenv("SSL_CERT_FILE", TestCa::Shared().Get(TestCa::kSelfSigned).certificateFile.c_str(), 1);
    Outcome other = Exchange(server.Port(), TestCa::kHost, GetRequest(kHost));
    // Restored before the results are checked, and needed by the last exchange as well as by later
    // tests in this process.
    TestCa::Shared().Trust();
    Outcome back = Exchange(server.Port(), TestCa::kHost, GetRequest(kHost));

    EXPECT_EQ(other.handshake, 0);
    EXPECT_EQ(other.info.verifyReason, kTlsVerifyUntrusted);
    EXPECT_EQ(back.handshake, 1) << back.info.verifyText;
}

// Covers the states before a handshake and the argument checks: an empty host or a negative socket
// yields no session, and a session without a handshake refuses to send, receive or wait.
TEST_F(TlsTest, CallsOutsideTheirOrderFailWithoutTouchingTheSocket) {
    TlsServer server(TestCa::Shared().Get(TestCa::kValid).certificateFile,
                     TestCa::Shared().Get(TestCa::kValid).keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.HoldOpen(2000);
    server.Start();
    int socket = SockConnect("127.0.0.1", server.Port(), kHandshakeMs);
    ASSERT_GE(socket, 0);
    EXPECT_EQ(TlsNew(socket, "", 0), nullptr);
    EXPECT_EQ(TlsNew(-1, TestCa::kHost, 0), nullptr);
    TlsSession* session = TlsNew(socket, TestCa::kHost, 0);
    ASSERT_NE(session, nullptr);
    char byte;
    EXPECT_EQ(TlsSendAll(session, "x", 1, 100), -1) << "no handshake yet";
    EXPECT_EQ(TlsRecv(session, &byte, 1, 0), -1);
    EXPECT_EQ(TlsWaitSent(session, 0), -1);
    // A missing output pointer is reported as 0, unlike the -1 of the calls above.
    EXPECT_EQ(TlsGetInfo(session, nullptr), 0);
    TlsFree(session);
    // Freeing null has to be harmless, so callers can clean up after a TlsNew that returned null.
    TlsFree(nullptr);
    // Sending zero bytes adds nothing to the stream but would fail on a closed descriptor, so it
    // shows that neither the failed TlsNew nor TlsFree closed the socket.
    EXPECT_EQ(SockSend(socket, "", 0, 0), 0) << "the socket stays the caller's";
    SockClose(socket);
}

} // namespace
