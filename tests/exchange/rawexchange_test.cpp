// The user's own request bytes (raw) against scripted loopback servers: the bytes go out as
// they are, the reading ends once every request has its complete answer, a request llhttp
// cannot read falls back to the usual rule, the verdicts on the framing, the name TLS goes by,
// and a 16 MiB request that goes out whole and leaves no trace.
#include "casename.h"
#include "exchange.h"
#include "exchangejob.h"
#include "exchangestatus.h"
#include "scriptedserver.h"
#include "testca.h"
#include "tlsserver.h"
#include "tracecapture.h"

#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One chunk of two bytes and then the zero chunk, so the answer is complete by its own framing. A
// reading can end here without the server closing, just as it can with a counted body.
const std::string kChunked =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n";
// A single field line with its own CRLF. The empty line that ends a head is not part of it, so
// each request adds another "\r\n" after it; the row NoEmptyLine leaves that out on purpose.
const std::string kHost = "Host: 127.0.0.1\r\n";
// A server that keeps the connection open and silent, reading until the client closes: long
// enough that a reading which waits for the server's close ends in its own silence instead.
constexpr int kHoldMs = 20000;

// Reads that many requests, sends first and, after a pause, second, then stays open.
std::function<void(ScriptedServer&)> SendInTwo(int requests, std::string first,
                                               std::string second) {
    // The strings and the count are captured by copy, because the returned function is kept in a
    // test row and runs long after this call has ended. Capturing by reference would leave it
    // reading dead parameters. The pause of 100 ms is well below the 1000 ms of silence the test
    // allows, so a reading that stops between the two parts has misjudged the framing and not run
    // out of time.
    return [=](ScriptedServer& s) {
        for (int i = 0; i < requests; ++i) {
            // One read for each pipelined request, so nothing is sent until the server has taken
            // them in. With requests = 2 the HEAD and the GET are both read before the first
            // answer goes out.
            s.ReadRequest();
        }
        s.Send(first).Pause(100).Send(second).ReadFor(kHoldMs);
    };
}

// One exchange and what it must come to. The flags raw and keepReading are copied into the job,
// script fills the server, and end, answer and status are the expectations. The answer is compared
// byte for byte, but the status is compared by parts, so a row names just the wording it is about.
struct RawCase {
    const char* name;
    std::string request;
    std::function<void(ScriptedServer&)> script;
    bool raw;
    bool keepReading;
    ReadEnd end;
    std::string answer;
    std::vector<std::string> status; // parts of the status text
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages;
// without it a failing row would be shown as a dump of the object's bytes. It has to stay in the
// same namespace as RawCase.
void PrintTo(const RawCase& row, std::ostream* out) {
    *out << row.name;
}

class RawExchangeTest : public ::testing::TestWithParam<RawCase> {};

// Runs one row from both ends: the client's report is checked for how the reading ended, and the
// server's record for what arrived. Both are needed, since a request altered on the way out could
// still get the scripted answer.
TEST_P(RawExchangeTest, ReadingEndsWhereTheAnswersDo) {
    const RawCase& c = GetParam();
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    // The script lays down the server's steps and Start sets them going, so it has to be applied
    // first. The job comes after both because it needs the port.
    c.script(server);
    server.Start();
    Job job(server.Port(), c.request);
    job.job.raw = c.raw;
    job.job.keepReading = c.keepReading;
    // A silence that ends the reading must be the test's own, well past the scripts' pauses.
    job.job.limits.silenceMs = 1000;
    EXPECT_EQ(job.Run(), 1);
    EXPECT_EQ(job.report.failure, ExchangeFailure::None);
    EXPECT_EQ(job.report.end, c.end);
    EXPECT_EQ(job.Answer(), c.answer);
    // The count covers the request as written, head and body together, and for pipelined rows the
    // sum of both requests. The cast matches the report's int; even the largest request here, a
    // little over 16 MiB, is far below its limit.
    EXPECT_EQ(job.report.sent, static_cast<int>(c.request.size()));
    const std::string status = ExchangeStatusText(job.report);
    for (const std::string& part : c.status) {
        EXPECT_TRUE(Has(status, part)) << part << " not in " << status;
    }
    // The server's record holds its reads joined together, so in TwoPipelined this one comparison
    // covers both requests, and in the rows that use ReadFor it covers a request that never became
    // complete.
    EXPECT_EQ(server.Request(), c.request);
}

const std::string kJson = "{\"name\":\"\\u00e9\\n\",\"list\":[1,2]}";

// In the rows that expect AnswersComplete the server holds the connection open for kHoldMs, so the
// end can come neither from a close nor, in time, from the server giving up. The rows that expect
// Closed end their script with Close, and those that expect Silent hold the line while raw is
// false, keepReading is true or the request is unreadable. Length fields in broken requests are
// deliberately wrong: 10 is declared for the two bytes "ab", then 1 for the same two.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawExchangeTest,
    ::testing::Values(
        RawCase{"JsonPostGoesOutExactly",
                "POST /api HTTP/1.1\r\n" + kHost +
                    "Content-Type: application/json\r\ncontent-length: " +
                    std::to_string(kJson.size()) + "\r\n\r\n" + kJson,
                [](ScriptedServer& s) { s.ReadRequest().Send(kAnswer).ReadFor(kHoldMs); },
                true,
                false,
                ReadEnd::AnswersComplete,
                kAnswer,
                {"답이 모두 끝남", "답 200 (Content-Length 2)"}},
        RawCase{"HeadEndsAtTheHead",
                "HEAD / HTTP/1.1\r\n" + kHost + "\r\n",
                [](ScriptedServer& s) {
                    // The head promises five bytes that never come, as is right for an answer to
                    // HEAD. The reading has to remember the method of the request; judged by the
                    // answer alone it would wait for the body and end as Silent.
                    s.ReadRequest()
                        .Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n")
                        .ReadFor(kHoldMs);
                },
                true,
                false,
                ReadEnd::AnswersComplete,
                "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n",
                {"답 200 (머리만)"}},
        RawCase{"TwoPipelined",
                "GET /a HTTP/1.1\r\n" + kHost + "\r\nGET /b HTTP/1.1\r\n" + kHost + "\r\n",
                [](ScriptedServer& s) {
                    // Both answers are sent back to back and may reach the client in one read. The
                    // first ends after its two counted bytes and the second after its zero chunk,
                    // so the boundary has to be found inside the data and each answer matched with
                    // its own request.
                    s.ReadRequest().ReadRequest().Send(kAnswer).Send(kChunked).ReadFor(kHoldMs);
                },
                true,
                false,
                ReadEnd::AnswersComplete,
                kAnswer + kChunked,
                {"답 200 (Content-Length 2), 200 (chunked)"}},
        RawCase{"BodyInTwoPieces",
                "GET / HTTP/1.1\r\n" + kHost + "\r\n",
                SendInTwo(1, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab", "cd"),
                true,
                false,
                ReadEnd::AnswersComplete,
                "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd",
                {"답 200 (Content-Length 4)"}},
        RawCase{"HeadThenGetPipelined",
                "HEAD / HTTP/1.1\r\n" + kHost + "\r\nGET / HTTP/1.1\r\n" + kHost + "\r\n",
                SendInTwo(2, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", kAnswer),
                true,
                false,
                ReadEnd::AnswersComplete,
                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n" + kAnswer,
                {"답 200 (머리만), 200 (Content-Length 2)"}},
        RawCase{"ContinueDoesNotCount",
                "POST / HTTP/1.1\r\n" + kHost +
                    "Expect: 100-continue\r\nContent-Length: 2\r\n\r\nhi",
                SendInTwo(1, "HTTP/1.1 100 Continue\r\n\r\n", kAnswer),
                true,
                false,
                ReadEnd::AnswersComplete,
                "HTTP/1.1 100 Continue\r\n\r\n" + kAnswer,
                {"답 100, 200 (Content-Length 2)"}},
        RawCase{"KeepAliveServerEndsAtOnce",
                "GET / HTTP/1.1\r\n" + kHost + "Connection: keep-alive\r\n\r\n",
                [](ScriptedServer& s) { s.ReadRequest().Send(kAnswer).ReadFor(kHoldMs); },
                true,
                false,
                ReadEnd::AnswersComplete,
                kAnswer,
                {"답이 모두 끝남"}},
        RawCase{"KeepReadingWaitsForTheSilence",
                "GET / HTTP/1.1\r\n" + kHost + "Connection: keep-alive\r\n\r\n",
                [](ScriptedServer& s) { s.ReadRequest().Send(kAnswer).ReadFor(kHoldMs); },
                true,
                true,
                ReadEnd::Silent,
                kAnswer,
                {"1초 동안 보내지 않음", "답이 끝나도 계속 읽음"}},
        RawCase{"GetKeepsItsReadingRule",
                kGet,
                [](ScriptedServer& s) { s.ReadRequest().Send(kAnswer).ReadFor(kHoldMs); },
                false,
                false,
                ReadEnd::Silent,
                kAnswer,
                {"1초 동안 보내지 않음", "답 200"}},
        RawCase{"BrokenRequestFallsBackToTheClose",
                "NOT A REQUEST\r\n\r\n",
                [](ScriptedServer& s) { s.ReadRequest().Send(kAnswer).Close(); },
                true,
                false,
                ReadEnd::Closed,
                kAnswer,
                {"요청을 HTTP로 읽지 못해 닫히거나 조용해질 때까지 읽음 (llhttp: "}},
        RawCase{"BrokenRequestFallsBackToTheSilence",
                "NOT A REQUEST\r\n\r\n",
                [](ScriptedServer& s) { s.ReadRequest().Send(kAnswer).ReadFor(kHoldMs); },
                true,
                false,
                ReadEnd::Silent,
                kAnswer,
                {"요청을 HTTP로 읽지 못해"}},
        RawCase{"NoEmptyLine",
                "GET / HTTP/1.1\r\n" + kHost,
                [](ScriptedServer& s) { s.ReadFor(200).Send(kAnswer).Close(); },
                true,
                false,
                ReadEnd::Closed,
                kAnswer,
                {"요청을 HTTP로 읽지 못해", "요청: 머리에 빈 줄이 없음"}},
        RawCase{"BodyShorterThanItsLength",
                "POST / HTTP/1.1\r\n" + kHost + "Content-Length: 10\r\n\r\nab",
                [](ScriptedServer& s) { s.ReadFor(200).Send(kAnswer).Close(); },
                true,
                false,
                ReadEnd::Closed,
                kAnswer,
                {"요청: Content-Length 10인데 본문은 2바이트"}},
        RawCase{"BodyLongerThanItsLength",
                "POST / HTTP/1.1\r\n" + kHost + "Content-Length: 1\r\n\r\nab",
                [](ScriptedServer& s) { s.ReadFor(200).Send(kAnswer).Close(); },
                true,
                false,
                ReadEnd::Closed,
                kAnswer,
                {"Content-Length 1보다 본문이 1바이트 더 김"}},
        RawCase{"TheSameLengthTwiceIsOneLength",
                "GET / HTTP/1.1\r\n" + kHost + "\r\n",
                [](ScriptedServer& s) {
                    // Two equal Content-Length fields count as one length of 2, and the answer
                    // ends after "ok". The row TwoLengthsThatDiffer below is the counterpart: 2
                    // and 3 together draw a verdict.
                    s.ReadRequest()
                        .Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok")
                        .ReadFor(kHoldMs);
                },
                true,
                false,
                ReadEnd::AnswersComplete,
                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok",
                {"답이 모두 끝남", "답 200 (Content-Length 2)"}},
        RawCase{"NoHostInHttp11",
                "GET / HTTP/1.1\r\n\r\n",
                [](ScriptedServer& s) { s.ReadRequest().Send(kAnswer).ReadFor(kHoldMs); },
                true,
                false,
                ReadEnd::AnswersComplete,
                kAnswer,
                {"요청: HTTP/1.1인데 Host 없음"}}),
    CaseName());

// An answer and the wording it must draw. The verdict is looked for inside the status text, so the
// rest of that text may change without touching these rows.
struct VerdictCase {
    const char* name;
    std::string answer; // sent whole, then the close
    std::string verdict;
};

void PrintTo(const VerdictCase& row, std::ostream* out) {
    *out << row.name;
}

class AnswerVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

// Each verdict on an answer to a GET, read to the close as GET always is.
TEST_P(AnswerVerdictTest, StatusLineGivesTheVerdict) {
    const VerdictCase& c = GetParam();
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    // Closing straight after the answer makes the close the end of the reading, so cut-off answers
    // and surplus bytes are both judged once no more can arrive.
    server.ReadRequest().Send(c.answer).Close();
    server.Start();
    // No request is passed, so the job sends its default one, and raw is left as the job has it.
    Job job(server.Port());
    EXPECT_EQ(job.Run(), 1);
    EXPECT_EQ(job.report.end, ReadEnd::Closed);
    EXPECT_EQ(job.Answer(), c.answer);
    const std::string status = ExchangeStatusText(job.report);
    EXPECT_TRUE(Has(status, c.verdict)) << status;
}

// The counts can be checked by hand. CutShort declares 50 bytes and sends 30. The long length is 2
// to the power 63, one more than a signed 64-bit number holds, and must still be printed exactly.
// ChunkedCutShort announces nine bytes and counts the three of "abc", not the chunk's size line.
// An unfinished second answer is counted whole as surplus: 17 bytes of status line and 8 of
// "Content-" give 25. A finished second answer, as in SecondAnswerOdd, gets a verdict of its own.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, AnswerVerdictTest,
    ::testing::Values(
        VerdictCase{"CutShort",
                    "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n" + std::string(30, 'a'),
                    "Content-Length 50 중 30바이트에서 닫힘"},
        VerdictCase{"LongestLengthCutShort",
                    "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\nab",
                    "Content-Length 9223372036854775808 중 2바이트에서 닫힘"},
        VerdictCase{"ChunkedCutShort",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc",
                    "chunked 본문 3바이트에서 닫힘"},
        VerdictCase{"HeadCutShort", "HTTP/1.1 200 OK\r\nContent-",
                    "답의 머리가 끝나기 전에서 닫힘"},
        VerdictCase{"BytesAfterTheAnswer", kAnswer + "12345", "답 뒤에 5바이트 더"},
        VerdictCase{"AfterTheAnswerAHeadBegins", kAnswer + "HTTP/1.1 200 OK\r\nContent-",
                    "답 뒤에 25바이트 더"},
        VerdictCase{"AfterTheAnswerABodyBegins",
                    kAnswer + "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab",
                    "답 뒤에 40바이트 더"},
        VerdictCase{"UntilTheClose", "HTTP/1.1 200 OK\r\n\r\nabc", "답 200 (닫힐 때까지)"},
        VerdictCase{"LengthAndEncoding",
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "2\r\nok\r\n0\r\n\r\n",
                    "답: Content-Length와 Transfer-Encoding이 함께 있음"},
        VerdictCase{"TwoLengthsThatDiffer",
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok",
                    "답: Content-Length가 둘이고 서로 다름"},
        VerdictCase{"ALengthListThatDiffers", "HTTP/1.1 200 OK\r\nContent-Length: 2, 3\r\n\r\nok",
                    "답: Content-Length가 둘이고 서로 다름"},
        VerdictCase{"BareLf", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", "답: 머리에 CR 없는 LF"},
        VerdictCase{"BareCr", "HTTP/1.1 200 OK\r\nX: a\rb\r\nContent-Length: 2\r\n\r\nok",
                    "답: 머리에 LF 없는 CR"},
        VerdictCase{"SpaceBeforeColon", "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nok",
                    "답: 필드 이름과 콜론 사이에 공백"},
        VerdictCase{"ObsFold", "HTTP/1.1 200 OK\r\nX: a\r\n b\r\nContent-Length: 2\r\n\r\nok",
                    "답: 여러 줄로 접힌 필드 값 (obs-fold)"},
        VerdictCase{"SecondAnswerOdd", kAnswer + "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nok",
                    "2번째 답: 필드 이름과 콜론 사이에 공백"},
        VerdictCase{"NotHttp", "hello there\r\n", "답을 HTTP/1.x로 읽지 못함"}),
    CaseName());

// After a 101 or a tunnel's 200 the bytes are another protocol's: neither the request nor what
// follows the answer is called unreadable, and the usual rule ends the reading.
TEST(RawSwitchTest, AfterTheSwitchTheUsualRuleReads) {
    const struct {
        const char* name;
        std::string request;
        std::string answer; // sent, then more bytes after a pause
    } rows[] = {
        {"WebSocket",
         "GET /chat HTTP/1.1\r\n" + kHost +
             "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n",
         "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n"},
        {"Connect", "CONNECT 127.0.0.1:443 HTTP/1.1\r\nHost: 127.0.0.1:443\r\n\r\n",
         "HTTP/1.1 200 Connection established\r\n\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        // The literal is four bytes long, the count the status must show. The escape \x02 stops
        // before "h" because that is no hexadecimal digit; a letter from a to f there would be
        // swallowed into the escape and change the length. The pause lets the switch be read
        // before the bytes that follow it.
        server.ReadRequest().Send(row.answer).Pause(100).Send("\x81\x02hi").ReadFor(kHoldMs);
        server.Start();
        Job job(server.Port(), row.request);
        job.job.raw = true;
        job.job.limits.silenceMs = 1000;
        EXPECT_EQ(job.Run(), 1);
        // The answer's head is complete and raw is on, yet the reading goes on after the switch.
        // The server stays open, so it is the 1000 ms of silence that ends it, and the late bytes
        // are in the answer checked next.
        EXPECT_EQ(job.report.end, ReadEnd::Silent);
        EXPECT_EQ(job.Answer(), row.answer + "\x81\x02hi");
        const std::string status = ExchangeStatusText(job.report);
        EXPECT_TRUE(Has(status, "프로토콜이 바뀐 뒤 4바이트")) << status;
        EXPECT_FALSE(Has(status, "요청을 HTTP로 읽지 못해")) << status;
        EXPECT_FALSE(Has(status, "HTTP로 읽지 못함")) << status;
        EXPECT_FALSE(Has(status, "답 뒤에")) << status;
    }
}

// Raw over TLS: the address says where to connect, the Host field which site, as the server
// sees in the ClientHello and as the certificate is checked.
TEST(RawTlsTest, ServerNameComesFromTheHostField) {
    ASSERT_TRUE(TestCa::Shared().Ok()) << TestCa::Shared().Why();
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    const struct {
        const char* name;
        std::string host; // the Host field's value, empty for none; ":port" is added
        bool verified;
        bool sni;
        std::string serverName;
        std::string status;
    } rows[] = {
        {"Name", TestCa::kHost, true, true, TestCa::kHost,
         std::string("TLS 이름 ") + TestCa::kHost + " (Host에서)"},
        {"OtherName", TestCa::kOtherHost, false, true, TestCa::kOtherHost,
         "인증서의 이름이 주소와 맞지 않음"},
        {"NoHostField", "", true, false, "", "TLS 이름 127.0.0.1"},
        {"TrailingDot", TestCa::kHost + std::string("."), true, true, TestCa::kHost,
         std::string("TLS 이름 ") + TestCa::kHost + " (Host에서, 끝의 점 뺌)"},
        {"TooLong", std::string(300, 'a') + ".test", true, false, "",
         "TLS 이름 127.0.0.1 (Host의 이름은 TLS 이름이 될 수 없음: 253자 넘음)"},
        {"EmptyLabel", "a..test", true, false, "",
         "TLS 이름 127.0.0.1 (Host의 이름은 TLS 이름이 될 수 없음: 빈 라벨이나 63자 넘는 라벨)"},
        {"Space", "bad host", true, false, "",
         "TLS 이름 127.0.0.1 (Host의 이름은 TLS 이름이 될 수 없음: 쓸 수 없는 문자)"},
        // Four dotted parts are an address, checked as one and sent as no name; fewer are a
        // name, which this certificate does not carry.
        {"FourPartAddress", "127.0.0.1", true, false, "", "TLS 이름 127.0.0.1 (Host에서)"},
        {"ThreePartName", "1.2.3", false, true, "1.2.3", "인증서의 이름이 주소와 맞지 않음"},
        {"TwoPartName", "127.1", false, true, "127.1", "인증서의 이름이 주소와 맞지 않음"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has a server of its own, so what Connection reports belongs to that row alone.
        // The request can be put together only after this, because the Host field carries the
        // server's port.
        auto server = std::make_unique<TlsServer>(issued.certificateFile, issued.keyFile);
        ASSERT_TRUE(server->Ok()) << server->Why();
        server->Handshake().ReadRequest().Send(kAnswer).ReadFor(kHoldMs);
        server->Start();
        // The port is added to each name, so the rows also show that it is cut off before the name
        // is used for TLS: "1.2.3:" with a port must arrive as "1.2.3".
        const std::string field =
            row.host.empty() ? ""
                             : "Host: " + row.host + ":" + std::to_string(server->Port()) + "\r\n";
        // Without a Host field the request is written as HTTP/1.0, where the field is not
        // required; as HTTP/1.1 it would be an odd request in its own right, which the row
        // NoHostInHttp11 covers.
        const std::string request =
            std::string(row.host.empty() ? "GET / HTTP/1.0\r\n" : "GET / HTTP/1.1\r\n") + field +
            "\r\n";
        Job job(server->Port(), request);
        job.job.raw = true;
        job.job.tls = true;
        job.job.limits.silenceMs = 500;
        EXPECT_EQ(job.Run(), row.verified ? 1 : 0);
        const std::string status = ExchangeStatusText(job.report);
        EXPECT_TRUE(Has(status, row.status)) << status;
        // The report gives the name that was checked, which is the address when no name was sent,
        // while the server's own record stays empty in that case. That is why the same expectation
        // is used in two ways here and below.
        EXPECT_EQ(job.report.serverName, row.serverName.empty() ? "127.0.0.1" : row.serverName);
        if (row.verified) {
            EXPECT_EQ(job.report.end, ReadEnd::AnswersComplete);
            EXPECT_EQ(job.Answer(), kAnswer);
            EXPECT_EQ(job.report.tlsInfo.verified, 1);
        } else {
            EXPECT_EQ(job.report.failure, ExchangeFailure::Unverified);
            // The code has to be the name mismatch itself. An expired certificate or an unknown
            // issuer would also leave the connection unverified, but with another error, and would
            // say nothing about which name was checked.
            EXPECT_EQ(job.report.tlsInfo.verifyError, X509_V_ERR_HOSTNAME_MISMATCH);
        }
        // The ClientHello goes out before the certificate comes back, so the server has seen the
        // name even in the rows where the client then refuses the connection.
        const TlsServer::Seen seen = server->Connection();
        EXPECT_EQ(seen.sniSent, row.sni);
        EXPECT_EQ(seen.serverName, row.serverName);
    }
}

TEST(RawTlsTest, ServerSeesTheNameAndTheBytes) {
    ASSERT_TRUE(TestCa::Shared().Ok()) << TestCa::Shared().Why();
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Handshake().ReadRequest().Send(kAnswer).ReadFor(kHoldMs);
    server.Start();
    // The Host field holds name and port. The server must see the name alone in the handshake, but
    // the decrypted request must still have the port, so taking the name out may not alter the
    // bytes sent.
    const std::string request = "GET / HTTP/1.1\r\nHost: " + std::string(TestCa::kHost) + ":" +
                                std::to_string(server.Port()) + "\r\n\r\n";
    Job job(server.Port(), request);
    job.job.raw = true;
    job.job.tls = true;
    EXPECT_EQ(job.Run(), 1);
    const TlsServer::Seen seen = server.Connection();
    EXPECT_TRUE(seen.sniSent);
    EXPECT_EQ(seen.serverName, TestCa::kHost);
    EXPECT_EQ(seen.request, request);
}

class RawLargeRequestTest : public TraceCapture {};

// 16 MiB goes out under the send limit to a server that reads it all, and nothing of what raw
// sends reaches the trace.
TEST_F(RawLargeRequestTest, SixteenMebibytesGoOutWholeAndUntraced) {
    // Parentheses are needed: they ask for 16 << 20 = 16777216 copies of 'r', while braces would
    // be taken as a list of characters.
    const std::string body(16 << 20, 'r');
    const std::string request = "POST / HTTP/1.1\r\n" + kHost +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                body;
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).ReadFor(kHoldMs);
    server.Start();
    Job job(server.Port(), request);
    job.job.raw = true;
    // Pins the limit the job starts with, since the test does not set one. If the default changes,
    // this line says so, and the run below is no longer proof that 16 MiB fits under 10 seconds.
    EXPECT_EQ(job.job.limits.sendTimeoutMs, 10000);
    EXPECT_EQ(job.Run(), 1);
    EXPECT_EQ(job.report.failure, ExchangeFailure::None);
    EXPECT_EQ(job.report.sent, static_cast<int>(request.size()));
    EXPECT_EQ(job.report.end, ReadEnd::AnswersComplete);
    EXPECT_EQ(job.Answer(), kAnswer);
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message; EXPECT_EQ would try
    // to print both strings, 16 MiB each.
    EXPECT_TRUE(server.Request() == request) << "the server read other bytes";
    // The streamed part is evaluated only when the expectation fails, so front is not called on an
    // empty list.
    EXPECT_TRUE(Lines().empty()) << Lines().front();
}

} // namespace
