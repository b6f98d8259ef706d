// The main window against loopback servers that misbehave, over many requests in a row, and
// with a large pasted body.
#include "answertext.h"
#include "casename.h"
#include "editpane.h"
#include "fdcount.h"
#include "messages.h"
#include "quorvindlg.h"
#include "scriptedserver.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVIN_ASAN 1
#endif
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kKept = ExchangeSession::kResponseBufferSize - 1;
constexpr size_t kMiB = 1024 * 1024;

// The pane as the window reads it back: the rendered answer with CR LF line breaks.
std::string PaneFor(std::string_view bytes) {
    std::string shown;
    for (char c : RenderAnswerText(bytes)) {
        shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return shown;
}

// Megabytes are compared here rather than printed whole.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
    if (got == want) {
        return ::testing::AssertionSuccess();
    }
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) {
        ++at;
    }
    return ::testing::AssertionFailure()
           << got.size() << " bytes where " << want.size() << " were expected, first difference at "
           << at << ": \"" << got.substr(at, 40) << "\" for \"" << want.substr(at, 40) << "\"";
}

// Lines of 80 bytes (the last one cut short) until there are `bytes` bytes: the line's number
// put into `head`, then `fill` repeated, then `end`.
std::string NumberedLines(size_t bytes, const char* head, std::string_view fill,
                          std::string_view end) {
    constexpr size_t line = 80;
    std::string out;
    out.reserve(bytes + line);
    char number[32];
    for (int index = 0; out.size() < bytes; ++index) {
        std::snprintf(number, sizeof number, head, index % 1000000);
        std::string text = number;
        while (text.size() + fill.size() + end.size() <= line) {
            text += fill;
        }
        text.resize(line - end.size(), '.');
        out += text;
        out += end;
    }
    out.resize(bytes);
    return out;
}

// Shifts the body by spaces at its start until the first byte the buffer has no room for
// falls inside a character, so the kept bytes end with a cut one.
std::string CutACharacterAtTheLimit(std::string answer) {
    const size_t body = answer.find("\r\n\r\n") + 4;
    while ((static_cast<unsigned char>(answer[kKept]) & 0xC0) != 0x80) {
        answer.insert(body, 1, ' ');
        answer.pop_back();
    }
    return answer;
}

// A body as it is pasted and the bytes it goes out as: lines of 80 bytes with their CR LF.
struct Body {
    QString pasted;
    std::string sent;
};

Body LinesBody(size_t sentBytes) {
    Body body;
    body.sent = NumberedLines(sentBytes, "%06d ", "body line ", "\r\n");
    std::string pasted = body.sent;
    std::erase(pasted, '\r');
    body.pasted = QString::fromStdString(pasted);
    return body;
}

std::string ExpectedRequest(const std::string& body, bool post) {
    if (!post) {
        return "GET / HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    }
    return "POST / HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1\r\nContent-Type: text/html\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Resident memory in KiB, -1 if unreadable.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = -1;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

class HostileTest : public ShownWindowTest {
protected:
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        ShownWindowTest::TearDown();
    }

    void Paste(const Body& body) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(body.pasted);
        ASSERT_EQ(clipboard->text().size(), body.pasted.size()) << "no clipboard on this platform";
        auto* pane = Control<EditPane>("bodyPane");
        pane->setFocus();
        ASSERT_TRUE(pane->hasFocus());
        QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
        const std::string text = pane->Text().replace(u'\n', QStringLiteral("\r\n")).toStdString();
        ASSERT_TRUE(SameBytes(text, body.sent)) << "the pasted body";
    }

    std::vector<std::string> Expected(const std::string& message) {
        return message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message};
    }
};

struct HostileCase {
    const char* name;
    // 0 for a GET; otherwise a POST whose pasted body goes out as that many bytes.
    size_t postBytes;
    // Every byte the server sends; the pane must show what of it fits in the buffer.
    std::string answer;
    std::function<void(ScriptedServer&, const std::string& answer)> script;
    std::string message;
    // The server reads the request: it must have arrived whole.
    bool readsRequest;
    // Only a full buffer lets the client close before the server does.
    bool clientClosesFirst;
};

void PrintTo(const HostileCase& row, std::ostream* out) {
    *out << row.name;
}

std::vector<HostileCase> HostileCases() {
    const std::string fullBody = NumberedLines(2 * kMiB, "%06d ", "가나다라마바사", "\r\n");
    std::vector<HostileCase> rows;
    rows.push_back({"DripsAByteEvery600Ms", 0, "ok \xEC\x95\x88",
                    [](ScriptedServer& s, const std::string& answer) {
                        s.ReadRequest();
                        // Each gap stays under the one-second silence that ends the reading.
                        for (char byte : answer) {
                            s.Send(std::string(1, byte)).Pause(600);
                        }
                    },
                    "", true, false});
    rows.push_back(
        {"TwoMebibytesWithoutAPause", 0,
         CutACharacterAtTheLimit(
             ("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + fullBody)
                 .substr(0, 2 * kMiB)),
         [](ScriptedServer& s, const std::string& answer) {
             s.ReadRequest().Send(answer).ReadFor(5000);
         },
         "", true, true});
    rows.push_back(
        {"ResetsStraightAfterSomeOfTheAnswer", 0,
         "HTTP/1.1 200 OK\r\nContent-Length: 90000\r\n\r\n" +
             NumberedLines(40000, "%06d ", "so far ", "\n") + "\xEC\x95",
         [](ScriptedServer& s, const std::string& answer) { s.ReadRequest().Send(answer).Reset(); },
         "", true, false});
    rows.push_back(
        {"ShutsItsReadingSideThenAnswers", 0, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
         [](ScriptedServer& s, const std::string& answer) { s.Shutdown(SHUT_RD).Send(answer); }, "",
         false, false});
    rows.push_back(
        {"ShutsItsWritingSideWithoutAnswering", 0, "",
         [](ScriptedServer& s, const std::string&) { s.Shutdown(SHUT_WR).ReadRequest(); }, "", true,
         false});
    rows.push_back({"NeverReadsAFourMebibytePostBody", 4 * kMiB, "",
                    [](ScriptedServer& s, const std::string&) {
                        // A small window, so the body cannot all wait in kernel buffers.
                        s.SetReceiveBuffer(4096).StopReading().HoldOpen(11000);
                    },
                    kReceiveError, false, false});
    rows.push_back(
        {"HeadersOnly", 0,
         "HTTP/1.1 200 OK\r\nContent-Length: 1024\r\nContent-Type: text/html\r\n\r\n",
         [](ScriptedServer& s, const std::string& answer) { s.ReadRequest().Send(answer); }, "",
         true, false});
    rows.push_back(
        {"AMebibyteOfHeaderLines", 0,
         "HTTP/1.1 200 OK\r\n" + NumberedLines(kMiB, "X-Filler-%06d: ", "x", "\r\n") + "\r\nbody",
         [](ScriptedServer& s, const std::string& answer) {
             s.ReadRequest().Send(answer).ReadFor(5000);
         },
         "", true, true});
    rows.push_back({"AnswersBeforeTheRequestIsComplete", 4 * kMiB,
                    "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n"
                    "Connection: close\r\n\r\n",
                    [](ScriptedServer& s, const std::string& answer) {
                        // Nothing is read before the answer, and the small window keeps
                        // the client sending the 4 MiB body while the answer waits for it.
                        s.SetReceiveBuffer(4096).Send(answer).ReadRequest();
                    },
                    "", true, false});
    return rows;
}

class HostileServerTest : public HostileTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileServerTest, ShowsWhatArrivedAndLeavesNothingOpen) {
    const HostileCase& c = GetParam();
    const Body body = LinesBody(c.postBytes);
    const int before = OpenDescriptorCount();
    {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        c.script(server, c.answer);
        server.Start();
        Fill(server);
        if (c.postBytes > 0) {
            ASSERT_NO_FATAL_FAILURE(Paste(body));
        }
        Click(c.postBytes > 0 ? "postButton" : "getButton");
        if (c.readsRequest) {
            EXPECT_TRUE(SameBytes(server.Request(), ExpectedRequest(body.sent, c.postBytes > 0)));
        }
        EXPECT_EQ(server.ClientClosedFirst(), c.clientClosesFirst);
    }
    EXPECT_EQ(messages, Expected(c.message));
    EXPECT_TRUE(
        SameBytes(PaneAsRead(), c.message.empty() ? PaneFor(c.answer.substr(0, kKept)) : ""));
    EXPECT_EQ(OpenDescriptorCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileServerTest, ::testing::ValuesIn(HostileCases()),
                         CaseName());

TEST_F(HostileTest, TenThousandRequestsLeaveNoDescriptorAndNoMemoryBehind) {
    constexpr int kWarmUp = 500;
    constexpr int kRequests = 10000;
    // A bound on the loop, far past the half minute it takes under AddressSanitizer.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(300);

    // One server per batch, gone before each count, so none of its descriptors is counted.
    auto run = [&](int count) {
        ScriptedServer server;
        EXPECT_TRUE(server.Ok()) << server.Why();
        server.ReadRequest().Send(kAnswer).Close();
        server.Start(count);
        Fill(server);
        int done = 0;
        while (done < count && Clock::now() < deadline && Send(1) == 1) {
            QCoreApplication::processEvents();
            ++done;
        }
        if (done == count) {
            EXPECT_TRUE(server.WaitFinished());
        }
        return done;
    };

    ASSERT_EQ(run(kWarmUp), kWarmUp);
    const int descriptors = OpenDescriptorCount();
    const long residentKiB = ResidentKiB();
    ASSERT_EQ(run(kRequests), kRequests) << "not done within the time allowed";
    const int descriptorsAfter = OpenDescriptorCount();
    const long residentKiBAfter = ResidentKiB();
    std::printf("descriptors %d -> %d, resident %ld KiB -> %ld KiB over %d requests\n", descriptors,
                descriptorsAfter, residentKiB, residentKiBAfter, kRequests);

    EXPECT_EQ(descriptorsAfter, descriptors);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(PaneAsRead(), PaneFor(kAnswer));
#ifdef QUORVIN_ASAN
    std::printf("resident memory not compared: AddressSanitizer keeps freed blocks\n");
#else
    ASSERT_GT(residentKiB, 0);
    // Room for allocator and Qt caches and the server's 10,000 stored requests (about 1 MiB,
    // freed into its thread's heap); a leak of the answer buffer or of ~400 bytes a request
    // goes past it.
    EXPECT_LT(residentKiBAfter - residentKiB, 4 * 1024);
#endif
}

TEST_F(HostileTest, PastedFourMebibyteBodyGoesOutWholeToASlowReader) {
    const Body body = LinesBody(4 * kMiB);
    const int before = OpenDescriptorCount();
    {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        // Pieces of 8 KiB 10 ms apart: about five seconds for the body, inside the 10 s for
        // sending, while megabytes of it still wait in the client's send buffer once its last
        // send has returned.
        server.SetReceiveBuffer(16384).ReadRequestSlowly(16384, 10).Send(kAnswer).Close();
        server.Start();
        Fill(server);
        ASSERT_NO_FATAL_FAILURE(Paste(body));
        Click("postButton");
        EXPECT_TRUE(SameBytes(server.Request(), ExpectedRequest(body.sent, true)));
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(PaneAsRead(), PaneFor(kAnswer)) << "answered once the whole body had been read";
    EXPECT_EQ(OpenDescriptorCount(), before);
}

} // namespace
