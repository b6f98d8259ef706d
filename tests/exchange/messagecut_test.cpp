// The message cut on its own: where llhttp says each answer and request ends, the oddities it
// notes, the same reading whether the bytes come whole or one at a time, the Host's host and
// the fitting of a Content-Length.
#include "casename.h"
#include "exchangestatus.h"
#include "messagecut.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The names come out in the order of the table and not in the order in which the oddities were
// met, so the expected texts must follow it. A message with no flag set adds nothing.
std::string Oddities(unsigned odd) {
    static const struct {
        unsigned flag;
        const char* name;
    } kNames[] = {{kOddLengthAndEncoding, "+cl&te"},
                  {kOddTwoLengths, "+2cl"},
                  {kOddBareLf, "+lf"},
                  {kOddBareCr, "+cr"},
                  {kOddSpaceBeforeColon, "+sp"},
                  {kOddObsFold, "+fold"}};
    std::string text;
    for (const auto& name : kNames) {
        if ((odd & name.flag) != 0) {
            text += name.name;
        }
    }
    return text;
}

// One word a message, "200:cl2:40": who, how its end is known, where it ended ("open" and the
// body bytes read while it is unfinished), its oddities; "!N" where llhttp stopped.
std::string Describe(const CutReading& reading) {
    // The words go in message order, with "!N" and then "~N" after all of them. "~N" is where the
    // stream switched to another protocol and the cut stopped reading messages.
    std::string text;
    for (const CutMessage& m : reading.messages) {
        if (!text.empty()) {
            text += " ";
        }
        // A negative headEnd means the head never finished. Its status or method can't be relied
        // on then, so the word is just "-", followed by how far the body got, which is 0.
        if (m.headEnd < 0) {
            text += "-";
        } else {
            // Answers have no method, so an empty one tells an answer from a request, and the same
            // function describes both kinds.
            text += m.method.empty() ? std::to_string(m.status) : m.method;
            switch (m.bodyEnd) {
            case BodyEnd::HeadOnly:
                text += ":head";
                break;
            case BodyEnd::ContentLength:
                text += ":cl" + std::to_string(m.length);
                break;
            case BodyEnd::Chunked:
                text += ":chunked";
                break;
            case BodyEnd::Close:
                text += ":close";
                break;
            }
        }
        // The end is an offset from the start of the whole stream, not the message's own length:
        // after a 38-byte head, an answer of 40 bytes ends at 78.
        text += m.complete ? ":" + std::to_string(m.end) : ":open" + std::to_string(m.bodyRead);
        text += Oddities(m.oddities);
    }
    if (reading.stuck) {
        text += " !" + std::to_string(reading.stuckAt);
    }
    if (reading.switched) {
        text += " ~" + std::to_string(reading.switchedAt);
    }
    return text;
}

struct CutCase {
    const char* name;
    MessageCut::Kind kind;
    // One entry for each request, in order, true for a HEAD. An answer to a HEAD ends at its head
    // whatever length it states. With an empty list the answers are read as answers to other
    // methods.
    std::vector<bool> heads;
    std::string bytes;
    bool closed; // the stream's end is fed
    std::string cut;
};

// gtest finds this overload through the type's namespace, so it has to stay beside CutCase. A
// failing row is then printed by its name instead of by its raw contents.
void PrintTo(const CutCase& row, std::ostream* out) {
    *out << row.name;
}

constexpr MessageCut::Kind kAnswers = MessageCut::Kind::Answers;
constexpr MessageCut::Kind kRequests = MessageCut::Kind::Requests;
// Defined ahead of kCases because the rows join it to other strings while the table is being
// built, and objects in one file are built in the order they are defined. Many expected offsets
// rest on its 40 bytes.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"; // 40 bytes

// Offsets add up along the stream: in ContinueThenOk the interim head takes 25 bytes and the next
// answer 17 + 19 + 2 + 1 = 39, so it ends at 64. Equal lengths given twice are accepted, while
// differing ones stop the reading at the end of the second field, 17 + 19 + 19 = 55, before the
// head is complete. Where both a length and chunked are given, the chunks decide the end and the
// oddity is noted. The largest 64-bit length is still read; one more stops the cut inside the
// number.
const CutCase kCases[] = {
    {"ContentLength", kAnswers, {}, kOk, false, "200:cl2:40"},
    {"ChunkedWithTrailers",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nT: x\r\n\r\n",
     false,
     "200:chunked:66"},
    {"ContinueThenOk",
     kAnswers,
     {},
     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\na",
     false,
     "100:head:25 200:cl1:64"},
    {"HeadAnswerEndsAtItsHead",
     kAnswers,
     {true},
     "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n",
     false,
     "200:head:38"},
    {"HeadThenGet",
     kAnswers,
     {true, false},
     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n" + kOk,
     false,
     "200:head:38 200:cl2:78"},
    {"NoContentEndsAtItsHead",
     kAnswers,
     {},
     "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n" + kOk,
     false,
     "204:head:46 200:cl2:86"},
    {"NotModifiedEndsAtItsHead",
     kAnswers,
     {},
     "HTTP/1.1 304 Not Modified\r\n\r\n" + kOk,
     false,
     "304:head:29 200:cl2:69"},
    {"UntilTheClose", kAnswers, {}, "HTTP/1.1 200 OK\r\n\r\nabc", true, "200:close:22"},
    {"UntilTheCloseStillOpen",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\n\r\nabc",
     false,
     "200:close:open3"},
    {"CutShort",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nabc",
     true,
     "200:cl50:open3"},
    {"ChunkedCutShort",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabc",
     true,
     "200:chunked:open3"},
    {"HeadCutShort", kAnswers, {}, "HTTP/1.1 200 OK\r\nContent-", true, "-:open0"},
    {"BytesAfterTheAnswer", kAnswers, {}, kOk + "junk", false, "200:cl2:40 -:open0 !40"},
    {"TwoPipelined",
     kAnswers,
     {},
     kOk + "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
     false,
     "200:cl2:40 200:chunked:99"},
    {"AnswerAfterConnectionClose",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\na" + kOk,
     false,
     "200:cl1:58 200:cl2:98"},
    {"TwoContentLengthsThatDiffer",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nokX",
     false,
     "-:open0+2cl !55"},
    {"TheSameContentLengthTwice",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok",
     false,
     "200:cl2:59"},
    {"TheSameLengthWrittenOtherwise",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\ncontent-length: 2\r\nContent-Length:  02 \r\n\r\nok" + kOk,
     false,
     "200:cl2:62 200:cl2:102"},
    {"ALengthAfterTheSameTwice",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\nContent-Length: 9\r\n\r\nok",
     false,
     "-:open0+2cl !74"},
    {"ALengthList",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\n\r\nok",
     false,
     "-:open0 !34"},
    {"ALengthListThatDiffers",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nContent-Length: 2 ,3\r\n\r\nok",
     false,
     "-:open0+2cl !35"},
    {"ALengthListOfTheSameWrittenOtherwise",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nContent-Length: 02,2, 2\r\n\r\nok",
     false,
     "-:open0 !35"},
    {"LengthAndEncoding",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: "
     "chunked\r\n\r\n1\r\na\r\n0\r\n\r\n",
     false,
     "200:chunked:77+cl&te"},
    {"BareLf", kAnswers, {}, "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, "200:cl2:37+lf"},
    {"BareCr",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nX: a\rb\r\nContent-Length: 2\r\n\r\nok",
     false,
     "-:open0+cr !22"},
    {"SpaceBeforeColon",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nok",
     false,
     "200:cl2:41+sp"},
    {"ObsFold",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nX: a\r\n b\r\nContent-Length: 2\r\n\r\nok",
     false,
     "200:cl2:50+fold"},
    {"SwitchingProtocols",
     kAnswers,
     {},
     "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n"
     "\x81\x02hi",
     true,
     "101:head:77 ~77"},
    {"SwitchingWithoutItsUpgradeField",
     kAnswers,
     {},
     "HTTP/1.1 101 Switching Protocols\r\n\r\nnot http",
     false,
     "101:head:36 ~36"},
    {"UpgradeNotTaken",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nUpgrade: h2c\r\nConnection: Upgrade\r\nContent-Length: 2\r\n\r\nok" + kOk,
     false,
     "200:cl2:75 200:cl2:115"},
    {"LongestLength",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\nab",
     true,
     "200:cl18446744073709551615:open2"},
    {"LengthPastSixtyFourBits",
     kAnswers,
     {},
     "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\nab",
     true,
     "-:open0 !53"},
    {"NotHttp", kAnswers, {}, "hello\r\n", true, "-:open0 !0"},
    {"Nothing", kAnswers, {}, "", true, ""},
    {"Pipelined",
     kRequests,
     {},
     "GET / HTTP/1.1\r\nHost: a\r\n\r\nHEAD /x HTTP/1.1\r\nHost: b\r\n\r\n"
     "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc",
     true,
     "GET:head:27 HEAD:head:56 POST:cl3:97"},
    {"NoEmptyLine", kRequests, {}, "GET / HTTP/1.1\r\nHost: a\r\n", true, "-:open0"},
    {"BodyShorterThanItsLength",
     kRequests,
     {},
     "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab",
     true,
     "POST:cl5:open2"},
    {"BodyLongerThanItsLength",
     kRequests,
     {},
     "POST / HTTP/1.1\r\nContent-Length: 1\r\n\r\nab",
     true,
     "POST:cl1:39 -:open0 !39"},
    {"RequestWithTheLongestLength",
     kRequests,
     {},
     "POST / HTTP/1.1\r\nContent-Length: 9223372036854775808\r\n\r\nab",
     true,
     "POST:cl9223372036854775808:open2"},
    {"BareLfRequest", kRequests, {}, "GET / HTTP/1.1\nHost: a\n\n", true, "GET:head:24+lf"},
    {"UpgradeRequest",
     kRequests,
     {},
     "GET / HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n\x81\x02hi",
     true,
     "GET:head:68 ~68"},
    {"ConnectRequest",
     kRequests,
     {},
     "GET / HTTP/1.1\r\nHost: a\r\n\r\nCONNECT a:443 HTTP/1.1\r\nHost: a:443\r\n\r\n\x16\x03\x01",
     true,
     "GET:head:27 CONNECT:head:66 ~66"},
};

class MessageCutTest : public ::testing::TestWithParam<CutCase> {};

// Each row is read twice, whole and byte by byte, and both readings must give the same text. A
// parser that keeps too little state between calls passes the first and fails the second.
TEST_P(MessageCutTest, CutsWhereLlhttpSaysEachMessageEnds) {
    const CutCase& c = GetParam();
    MessageCut whole(c.kind, c.heads);
    whole.Feed(c.bytes);
    // The exchange feeds what has arrived: one byte at a time is the hardest split.
    MessageCut bytewise(c.kind, c.heads);
    for (size_t size = 1; size <= c.bytes.size(); ++size) {
        // Feed takes everything received so far and not just the new part, so each call passes a
        // prefix one byte longer than the last. For an empty row the loop doesn't run.
        bytewise.Feed(std::string_view(c.bytes).substr(0, size));
    }
    // Finish is what tells the cut that no more bytes will come. The same kind of answer without a
    // length is "200:close:22" with it and "200:close:open3" without it, since only the close can
    // end such a body.
    if (c.closed) {
        whole.Finish();
        bytewise.Finish();
    }
    EXPECT_EQ(Describe(whole.Reading()), c.cut);
    EXPECT_EQ(Describe(bytewise.Reading()), c.cut);
    // Counts all the bytes fed, even where the reading stopped early: "hello" with its line end is
    // stuck at 0 and still has 7 bytes read.
    EXPECT_EQ(whole.Reading().read, static_cast<int>(c.bytes.size()));
}

// The last argument names the tests. gtest needs those names unique and made of letters, digits
// and underscores, so a new row's name has to fit that.
INSTANTIATE_TEST_SUITE_P(Cases, MessageCutTest, ::testing::ValuesIn(kCases), CaseName());

TEST(MessageCutReadingTest, CountsFinalAnswersAndKnowsTheUnfinishedOne) {
    MessageCut cut(MessageCut::Kind::Answers);
    cut.Feed("HTTP/1.1 100 Continue\r\n\r\n" + kOk +
             "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab");
    const CutReading& reading = cut.Reading();
    // Of the three messages only the middle one counts: the 100 is interim, and the last still
    // lacks 7 of its 9 body bytes.
    EXPECT_EQ(reading.FinalAnswers(), 1);
    // The end of the last complete message: 25 bytes for the interim head and 40 for kOk. The
    // unfinished answer begins there.
    EXPECT_EQ(reading.CompleteEnd(), 25 + 40);
    // Stops the test here on null, as the lines below go through the pointer.
    ASSERT_NE(reading.Unfinished(), nullptr);
    EXPECT_EQ(reading.Unfinished()->bodyRead, 2);
    // Kept as the text of the field's value and not as a number, one entry for the one
    // Content-Length field.
    EXPECT_EQ(reading.Unfinished()->lengths, std::vector<std::string>{"9"});
}

// Thousands of small answers are counted as they complete, and the status line names the
// first twenty.
TEST(MessageCutReadingTest, ManySmallAnswers) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes += "HTTP/1.1 204 No Content\r\n\r\n";
    }
    MessageCut cut(MessageCut::Kind::Answers);
    cut.Feed(bytes);
    // A 204 has no body and ends at its head, so each 27-byte answer is complete as soon as its
    // empty line is read, with no Finish needed.
    EXPECT_EQ(cut.Reading().FinalAnswers(), 5000);
    ExchangeReport report;
    report.end = ReadEnd::Closed;
    report.received = static_cast<int>(bytes.size());
    report.answers = cut.Reading();
    const std::string status = ExchangeStatusText(report);
    // 5000 answers less the 20 that are named leaves 4,980 in the summary. The size limit below
    // makes sure that the line doesn't grow with the number of answers.
    EXPECT_NE(status.find("204 (머리만) 외 4,980개"), std::string::npos) << status;
    EXPECT_LT(status.size(), 1000u);
}

// Raw ends once the last request has its answer; the bytes that came with it are more than was
// asked for, even where they begin another answer.
TEST(MessageCutReadingTest, BytesPastTheLastAnswerAreCountedHoweverTheyBegin) {
    const std::string request =
        "GET / HTTP/1.1\r\nHost: a\r\n\r\nHEAD / HTTP/1.1\r\nHost: a\r\n\r\n";
    // The answer to the HEAD request: it states 5 bytes of body but ends at its head. Read without
    // knowing the request, it would take the first 5 bytes of what follows as its body.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"; // 38 bytes
    // In turn, a head cut short, an answer with part of its body, bytes that are not HTTP, and a
    // complete interim answer. All four must be reported the same way, as a count of bytes.
    const std::vector<std::string> pasts = {"HTTP/1.1 200 OK\r\nContent-",
                                            "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab",
                                            "hello", "HTTP/1.1 100 Continue\r\n\r\n"};
    for (const std::string& past : pasts) {
        SCOPED_TRACE(past);
        ExchangeReport report;
        report.raw = true;
        report.end = ReadEnd::AnswersComplete;
        report.requests = ReadRequests(request);
        // Built from the requests, so the cut knows that the second answer belongs to a HEAD and
        // that two answers were asked for.
        MessageCut cut(report.requests);
        const std::string bytes = kOk + head + past;
        cut.Feed(bytes);
        report.received = static_cast<int>(bytes.size());
        report.answers = cut.TakeReading();
        const std::string status = ExchangeStatusText(report);
        // The two answers take 40 + 38 = 78 bytes, and what lies beyond is counted by its size
        // alone, such as 5 for "hello".
        EXPECT_NE(status.find("답 뒤에 " + std::to_string(past.size()) + "바이트 더"),
                  std::string::npos)
            << status;
        // The begun answer among the extra bytes must not be reported as an answer that was broken
        // off, since nobody asked for it.
        EXPECT_EQ(status.find("끊김"), std::string::npos) << status;
    }
}

// A message is numbered only where there are several: bytes that llhttp could not read after
// the last one are no second message; an interim answer is one, as the list shows it.
TEST(MessageCutReadingTest, MessagesAreNumberedAsListed) {
    // Each row gives words the status must contain and words it must not. In TwoRequests the
    // unreadable tail follows two real requests, so the second is numbered but no third may
    // appear. In InterimFirst the 100 takes the first number, and the fault in the 200 is told of
    // the second answer.
    const struct {
        const char* name;
        std::string request;
        std::string answer;
        std::string named;
        std::string notNamed;
    } rows[] = {
        {"OneRequestThenBytes", "GET / HTTP/1.1\r\n\r\nnot a request", kOk,
         "요청: HTTP/1.1인데 Host 없음", "1번째 요청"},
        {"OneLongBody", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\n\r\nab", kOk,
         "요청: Content-Length 1보다 본문이 1바이트 더 김", "1번째 요청"},
        {"OneAnswerThenBytes", "GET / HTTP/1.1\r\nHost: a\r\n\r\n",
         "HTTP/1.1 200 OK\nContent-Length: 2\n\nokjunk", "답: 머리에 CR 없는 LF", "1번째 답"},
        {"TwoRequests", "GET / HTTP/1.1\r\nHost: a\r\n\r\nGET / HTTP/1.1\r\n\r\nnot a request",
         kOk + kOk, "2번째 요청: HTTP/1.1인데 Host 없음", "3번째"},
        {"InterimFirst", "GET / HTTP/1.1\r\nHost: a\r\n\r\n",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nok",
         "답 100, 200 (Content-Length 2) · 2번째 답: 필드 이름과 콜론 사이에 공백", "1번째"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExchangeReport report;
        report.raw = true;
        report.end = ReadEnd::Closed;
        report.requests = ReadRequests(row.request);
        MessageCut cut(report.requests);
        cut.Feed(row.answer);
        // The exchange ended with a close, so the cut is told so before its reading is taken;
        // bytes left over after the last message are then final.
        cut.Finish();
        report.received = static_cast<int>(row.answer.size());
        report.answers = cut.TakeReading();
        const std::string status = ExchangeStatusText(report);
        EXPECT_NE(status.find(row.named), std::string::npos) << status;
        EXPECT_EQ(status.find(row.notNamed), std::string::npos) << status;
    }
}

TEST(MessageCutReadingTest, RequestsGiveTheirHeadsHostAndReadability) {
    const CutReading requests = ReadRequests(
        "HEAD / HTTP/1.1\r\nHost:  quorvin.test:8443 \r\n\r\nGET / HTTP/1.1\r\nHost: b\r\n\r\n");
    // Readable means that there is at least one request, that each one is complete, and that
    // nothing unreadable follows. The three negative checks below break one of these each: no
    // empty line, trailing text, and no bytes at all.
    EXPECT_TRUE(RequestsReadable(requests));
    // This is the list that a cut of answers takes as its heads, in the order of the requests.
    EXPECT_EQ(HeadRequests(requests), (std::vector<bool>{true, false}));
    ASSERT_EQ(requests.messages.size(), 2u);
    EXPECT_TRUE(requests.messages[0].hasHost);
    // The spaces around the value are gone but the port stays; taking off the port is left to
    // HostOfHostField.
    EXPECT_EQ(requests.messages[0].host, "quorvin.test:8443");
    EXPECT_EQ(requests.messages[0].versionMinor, 1);

    EXPECT_FALSE(RequestsReadable(ReadRequests("GET / HTTP/1.1\r\nHost: a\r\n")));
    EXPECT_FALSE(RequestsReadable(ReadRequests("GET / HTTP/1.1\r\n\r\nnot a request")));
    EXPECT_FALSE(RequestsReadable(ReadRequests("")));
    // An HTTP/1.0 request without a Host field still gives a message, and hasHost tells a missing
    // field from one with an empty value.
    EXPECT_FALSE(ReadRequests("GET / HTTP/1.0\r\n\r\n").messages.front().hasHost);
}

// The requests say which answers are a tunnel's: a 2xx to a CONNECT switches, any other answer
// to it does not.
TEST(MessageCutReadingTest, TunnelBeginsAfterTheConnectsAnswer) {
    const CutReading requests = ReadRequests("CONNECT a:443 HTTP/1.1\r\nHost: a:443\r\n\r\n");
    // A CONNECT switches the stream after its head, yet that alone doesn't make the requests
    // unreadable.
    EXPECT_TRUE(RequestsReadable(requests));
    const std::string open = "HTTP/1.1 200 Connection established\r\n\r\n"; // 39 bytes
    MessageCut tunnel(requests);
    tunnel.Feed(open + "\x16\x03\x01");
    tunnel.Finish();
    // The bytes after the 39-byte head belong to the tunnel. They are not tried as HTTP, so the
    // text has "~39" and no "!39", and the answer ends at its head although it states no length.
    EXPECT_EQ(Describe(tunnel.Reading()), "200:head:39 ~39");
    EXPECT_EQ(tunnel.Reading().FinalAnswers(), 1);

    // A second cut from the same requests, so only the status differs. The 407 keeps the stream in
    // HTTP: its length of 0 ends it at 65, and the next 40 bytes are read as another answer up to
    // 105.
    MessageCut refused(requests);
    refused.Feed("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n" + kOk);
    EXPECT_EQ(Describe(refused.Reading()), "407:cl0:65 200:cl2:105");
}

TEST(MessageCutReadingTest, MessagesKeepTheirTargetReasonAndFields) {
    const CutReading requests =
        ReadRequests("PUT /a?b=1 HTTP/1.1\r\nHost: x\r\nX-Two:  a b \r\nempty:\r\n\r\n");
    ASSERT_EQ(requests.messages.size(), 1u);
    const CutMessage& request = requests.messages.front();
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.target, "/a?b=1");
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // Names keep their case and values lose the blanks around them but not those inside. A field
    // without a value stays in the list with an empty one, in the order sent.
    EXPECT_EQ(request.fields, (Fields{{"Host", "x"}, {"X-Two", "a b"}, {"empty", ""}}));

    MessageCut answers(MessageCut::Kind::Answers);
    answers.Feed("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 418 I'm a teapot\r\nA: 1\r\n"
                 "Content-Length: 0\r\n\r\n");
    const CutReading& reading = answers.Reading();
    ASSERT_EQ(reading.messages.size(), 2u);
    EXPECT_EQ(reading.messages[0].reason, "Continue");
    // Fields belong to their own message: the interim answer has none, and those of the 418 must
    // not end up with it.
    EXPECT_TRUE(reading.messages[0].fields.empty());
    EXPECT_EQ(reading.messages[1].status, 418);
    EXPECT_EQ(reading.messages[1].reason, "I'm a teapot");
    EXPECT_EQ(reading.messages[1].fields, (Fields{{"A", "1"}, {"Content-Length", "0"}}));
}

TEST(MessageCutReadingTest, HostFieldGivesItsHostWithoutPortOrBrackets) {
    // Brackets mark an IPv6 address, and a bare "::1" is taken whole because its colons can't be a
    // port's. Where no host can be told, as with an unclosed bracket or a port alone, the result
    // is empty.
    const struct {
        const char* value;
        const char* host;
    } rows[] = {
        {"quorvin.test", "quorvin.test"},
        {"quorvin.test:8443", "quorvin.test"},
        {"127.0.0.1:80", "127.0.0.1"},
        {"[::1]:8443", "::1"},
        {"[::1]", "::1"},
        {"::1", "::1"},
        {" a.test ", "a.test"},
        {"", ""},
        {"[::1", ""},
        {":80", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(HostOfHostField(row.value), row.host) << row.value;
    }
}

TEST(MessageCutReadingTest, KeepsBodiesWithoutTheirFramingWhenAsked) {
    const std::string answers = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "5\r\nhello\r\n6;x=y\r\n world\r\n0\r\nT: 1\r\n\r\n"
                                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"
                                "HTTP/1.1 200 OK\r\n\r\nuntil the close";
    MessageCut kept(MessageCut::Kind::Answers);
    // Turned on before the first Feed, as bodies are gathered while the bytes are read.
    kept.KeepBodies();
    // Fed in two parts, the second one cutting a chunk.
    kept.Feed(std::string_view(answers).substr(0, 56));
    // The first part ended after 47 bytes of head, 3 of chunk size, the 5 of "hello" and the CR
    // behind it. This call passes the text from its start again, and "hello" must not be gathered
    // twice.
    kept.Feed(answers);
    // The third answer has neither length nor chunks, so its body is complete only once the stream
    // has ended.
    kept.Finish();
    const CutReading& reading = kept.Reading();
    ASSERT_EQ(reading.messages.size(), 3u);
    // Chunk sizes, the ";x=y" extension and the trailer are framing and stay out of the body.
    EXPECT_EQ(reading.messages[0].body, "hello world");
    EXPECT_EQ(reading.messages[1].body, "ok");
    EXPECT_EQ(reading.messages[2].body, "until the close");
    MessageCut plain(MessageCut::Kind::Answers);
    plain.Feed(answers);
    plain.Finish();
    ASSERT_EQ(plain.Reading().messages.size(), 3u);
    EXPECT_TRUE(plain.Reading().messages[0].body.empty());
    // The count doesn't depend on keeping the body: 5 + 6 bytes of chunk data, while the text
    // itself stays empty.
    EXPECT_EQ(plain.Reading().messages[0].bodyRead, 11);
}

TEST(MessageCutReadingTest, ServerNameOfTheHostOrWhyNone) {
    using P = ServerNameProblem;
    // 63 is the longest label DNS allows, so this one passes as it is and fails with one more
    // letter.
    const std::string label63(63, 'a');
    // The order of the checks shows in the rows: 254 letters in one label break the label limit
    // too but are reported as TooLong. One dot at the end is dropped and noted, with the letters'
    // case kept. Addresses pass unchanged, and text that merely has colons fails for its
    // characters. An empty host is no problem and gives an empty name.
    const struct {
        std::string host;
        std::string name;
        P problem;
        bool droppedDot;
    } rows[] = {
        {"quorvin.test", "quorvin.test", P::None, false},
        {"Quorvin.Test.", "Quorvin.Test", P::None, true},
        {"_acme.a-b.test", "_acme.a-b.test", P::None, false},
        {label63 + ".test", label63 + ".test", P::None, false},
        {"127.0.0.1", "127.0.0.1", P::None, false},
        {"::1", "::1", P::None, false},
        {"fe80::1%eth0", "fe80::1%eth0", P::None, false},
        {"", "", P::None, false},
        {std::string(254, 'a'), "", P::TooLong, false},
        {std::string(250, 'a') + ".a.b", "", P::TooLong, false},
        {label63 + "a.test", "", P::BadLabel, false},
        {"a..test", "", P::BadLabel, false},
        {".test", "", P::BadLabel, false},
        {".", "", P::BadLabel, false},
        {"bad host", "", P::BadCharacter, false},
        {"한국.test", "", P::BadCharacter, false},
        {std::string("a\0b", 3), "", P::BadCharacter, false},
        {"not:an:address", "", P::BadCharacter, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.host);
        const ServerNameOf of = ServerNameOfHost(row.host);
        EXPECT_EQ(of.name, row.name);
        EXPECT_EQ(of.problem, row.problem);
        EXPECT_EQ(of.droppedDot, row.droppedDot);
    }
}

TEST(FitContentLengthTest, SetsTheLengthOfTheOneRequestToItsBody) {
    // An empty optional means that the request is left alone; a request that is already right
    // comes back unchanged instead. The length counts bytes, so one Korean letter in UTF-8 makes
    // 3. A missing field goes in after the last line of the head and takes over that line's
    // ending, a bare LF included. Two equal lengths are both set, so that they still agree
    // afterwards.
    const struct {
        const char* name;
        std::string request;
        std::optional<std::string> fitted;
    } rows[] = {
        {"TooShort", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\n\r\nhello",
         "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello"},
        {"TooLong", "POST / HTTP/1.1\r\nContent-Length: 100\r\nHost: a\r\n\r\nab",
         "POST / HTTP/1.1\r\nContent-Length: 2\r\nHost: a\r\n\r\nab"},
        {"Missing", "POST / HTTP/1.1\r\nHost: a\r\n\r\nhello",
         "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello"},
        {"MissingWithoutBody", "GET / HTTP/1.1\r\nHost: a\r\n\r\n",
         "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n"},
        {"AlreadyRight", "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nab",
         "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nab"},
        {"BareLineEndsStay", "POST / HTTP/1.1\nContent-Length: 9\n\nab",
         "POST / HTTP/1.1\nContent-Length: 2\n\nab"},
        {"KoreanBodyInBytes", "POST / HTTP/1.1\r\nContent-Length: 1\r\n\r\n한",
         "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\n한"},
        {"TwoRequests", "GET / HTTP/1.1\r\nHost: a\r\n\r\nGET / HTTP/1.1\r\nHost: a\r\n\r\n",
         std::nullopt},
        {"NoEmptyLine", "POST / HTTP/1.1\r\nContent-Length: 1\r\n", std::nullopt},
        {"NotARequest", "hello", std::nullopt},
        {"Chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", std::nullopt},
        {"TwoLengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         std::nullopt},
        {"SpacesAroundTheValueStay", "POST / HTTP/1.1\r\nContent-Length:\t 1  \r\n\r\nhello",
         "POST / HTTP/1.1\r\nContent-Length:\t 5  \r\n\r\nhello"},
        {"LowerCaseName", "POST / HTTP/1.1\r\ncontent-length:7\r\n\r\nab",
         "POST / HTTP/1.1\r\ncontent-length:2\r\n\r\nab"},
        {"TheSameLengthTwiceBothSet",
         "POST / HTTP/1.1\r\nContent-Length: 1\r\nHost: a\r\ncontent-length: 01\r\n\r\nabc",
         "POST / HTTP/1.1\r\nContent-Length: 3\r\nHost: a\r\ncontent-length: 3\r\n\r\nabc"},
        {"FoldedLength", "POST / HTTP/1.1\r\nContent-Length: 1\r\n 2\r\n\r\nab", std::nullopt},
        {"LengthFoldedOntoTheNextLine", "POST / HTTP/1.1\r\nContent-Length:\r\n 1\r\n\r\nab",
         std::nullopt},
        {"LengthFoldedAfterSpaces", "POST / HTTP/1.1\r\nContent-Length: \t\r\n\t1\r\n\r\nab",
         std::nullopt},
        {"LengthBesideAnEncoding",
         "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\nContent-Length: 1\r\n\r\nab", std::nullopt},
        {"EncodingWithoutALength", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nab",
         std::nullopt},
        {"ChunkedNotLast", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked, gzip\r\n\r\nab",
         std::nullopt},
        {"FoldElsewhereStays", "POST / HTTP/1.1\r\nX: a\r\n b\r\nContent-Length: 1\r\n\r\nab",
         "POST / HTTP/1.1\r\nX: a\r\n b\r\nContent-Length: 2\r\n\r\nab"},
        {"MissingWithBareLf", "POST / HTTP/1.1\nHost: a\n\nab",
         "POST / HTTP/1.1\nHost: a\nContent-Length: 2\n\nab"},
        {"MissingAfterABareLfLine", "POST / HTTP/1.1\r\nHost: a\n\r\nab",
         "POST / HTTP/1.1\r\nHost: a\nContent-Length: 2\n\r\nab"},
        {"MissingWhereNoEmptyLineEndsTheHead", "GET / HTTP/1.1\r\nHost: a\r\n\r: 9\r\n\r\nab",
         std::nullopt},
        {"MissingAfterOnlyTheRequestLine", "POST / HTTP/1.1\r\n\r\nab",
         "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nab"},
        {"Empty", "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FitContentLength(row.request), row.fitted);
    }
}

// Why nothing is fitted, each reason its own: the window says which.
TEST(FitContentLengthTest, SaysWhyItFitsNothing) {
    // A transfer encoding is the reason even where a length stands beside it, as in the Gzip row,
    // because the body's end is then not the length's to state. A folded value is refused whether
    // the fold comes after the number or before it.
    const struct {
        const char* name;
        std::string request;
        LengthFit fit;
    } rows[] = {
        {"Fits", "POST / HTTP/1.1\r\nContent-Length: 1\r\n\r\nab", LengthFit::Fitted},
        {"NotARequest", "hello", LengthFit::NotOneRequest},
        {"TwoRequests", "GET / HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\n\r\n", LengthFit::NotOneRequest},
        {"Gzip", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\nContent-Length: 1\r\n\r\nab",
         LengthFit::TransferEncoding},
        {"ChunkedGzip", "POST / HTTP/1.1\r\ntransfer-encoding: chunked, gzip\r\n\r\nab",
         LengthFit::TransferEncoding},
        {"Chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         LengthFit::TransferEncoding},
        {"FoldedValue", "POST / HTTP/1.1\r\nContent-Length: 1\r\n 2\r\n\r\nab", LengthFit::Folded},
        {"FoldedOntoTheNextLine", "POST / HTTP/1.1\r\nContent-Length:\r\n 1\r\n\r\nab",
         LengthFit::Folded},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ContentLengthFitOf(row.request), row.fit);
    }
}

// The edits touch the value's bytes alone, so that the pane can change just those.
TEST(FitContentLengthTest, EditsOnlyTheValues) {
    const auto edits = ContentLengthEdits(
        "POST / HTTP/1.1\r\nContent-Length:  10 \r\nHost: a\r\nContent-Length: 10\r\n\r\nab");
    // Both checks stop the test, since the lines below open the optional and index the list.
    ASSERT_TRUE(edits.has_value());
    ASSERT_EQ(edits->size(), 2u);
    // The request line takes 17 bytes, "Content-Length:" 15 and the two spaces 2, so the value
    // begins at 34. The spaces on either side are outside the edit.
    EXPECT_EQ((*edits)[0].at, 34u);
    EXPECT_EQ((*edits)[0].size, 2u);
    EXPECT_EQ((*edits)[0].bytes, "2");
    // Counted in the request as it was given: the first edit makes the text one byte shorter, yet
    // this one still says 64 and not 63. Whoever applies them has to go from the last to the first
    // or allow for the shift.
    EXPECT_EQ((*edits)[1].at, 64u);
    EXPECT_EQ((*edits)[1].size, 2u);
}

} // namespace
