// RAW requests through RunExchange, timed side by side with a blocking-socket client that
// reads until Content-Length (the floor) and libcurl, interleaved in one run, on 127.0.0.1:
// - a GET with Connection: keep-alive to a server that keeps the connection open after its
//   answer, for a 100 B and a 1 MiB answer;
// - two pipelined GETs in one request to the same server;
// - the fixed GET, the exchange the window runs for it with job.raw false;
// - a file holding a POST with 1 MiB of random bytes for its body, sent by RAW to a server that
//   reads it whole: the bytes the body pane gives for it once opened (RequestPane::Bytes), and
//   the raw reading of the same text, which an edited pane pays, each with the exchange.
// (pane_bench times opening that file into the body pane.)
//
//   raw_bench [--rounds-small N] [--rounds-large N] [--client floor|curl|quorvin]
//
// --client runs that one alone (to trace its system calls); no ratios then.
#include "answerserver.h"
#include "benchclients.h"
#include "benchreport.h"
#include "composerequest.h"
#include "curlclient.h"
#include "editpane.h"
#include "exchange.h"
#include "exchangesession.h"
#include "floorclient.h"
#include "messagecut.h"
#include "quorvindlg.h"
#include "randombytes.h"
#include "rawtext.h"
#include "requestpane.h"

#include <QApplication>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kSmallAnswer = 100;
constexpr size_t kLargeAnswer = ExchangeSession::kResponseBufferSize - 1;
constexpr size_t kFileBodyBytes = 1 << 20;
constexpr int kWarmUpRounds = 10;
constexpr int kMostRounds = 5000;

constexpr double kFloorTarget = 1.25;
constexpr double kCurlTarget = 1.0;
constexpr double kCutShare = 0.05;
// What one receive of the exchange takes in at most, as the loopback hands it over.
constexpr size_t kReceiveBytes = 65536;

// The exchange as the window runs it, without the window: the request's bytes as they are,
// read by RAW's rule with raw, by the fixed requests' rule without.
class QuorvinClient {
public:
    QuorvinClient(unsigned short port, bool raw)
        : port_(port), raw_(raw),
          buffer_(std::make_unique<char[]>(ExchangeSession::kResponseBufferSize)) {}

    std::string& Request() { return request_; }

    long operator()() {
        ExchangeJob job;
        job.host = "127.0.0.1";
        job.port = port_;
        job.request = request_;
        job.raw = raw_;
        job.buffer = buffer_.get();
        job.capacity = ExchangeSession::kResponseBufferSize - 1;
        ExchangeReport report;
        return RunExchange(job, &report, nullptr, nullptr) == 1 ? report.received : -1L;
    }

private:
    unsigned short port_;
    bool raw_;
    std::string request_;
    std::unique_ptr<char[]> buffer_;
};

std::string KeepAliveGet(unsigned short port) {
    return "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nConnection: keep-alive\r\n\r\n";
}

// What a run measures and how its figure is named.
struct Trial {
    std::string title;
    size_t expected;
    int rounds;
    std::vector<BenchReference> references;
};

std::vector<AnswerSize> AnswerSizes(int smallRounds, int largeRounds) {
    return {{"100 B", kSmallAnswer, smallRounds}, {"1 MiB", kLargeAnswer, largeRounds}};
}

bool Listening(const AnswerServer& server) {
    if (!server.Ok()) {
        std::fprintf(stderr, "no loopback listener on 127.0.0.1\n");
    }
    return server.Ok();
}

// Times the clients (those --client leaves) and reports against the references. False when an
// exchange failed or came back short.
bool Measure(const Trial& trial, std::vector<BenchClient>& clients, const std::string& only) {
    if (KeepOnly(clients, only) == 0) {
        return true;
    }
    if (!MeasureInterleaved(clients, std::min(kWarmUpRounds, trial.rounds), trial.rounds,
                            trial.expected)) {
        return false;
    }
    ReportAgainst(trial.title, trial.title, "quorvin", clients, trial.references);
    return true;
}

// The same for clients no one looks at after.
bool Run(const Trial& trial, std::vector<BenchClient>&& clients, const std::string& only) {
    return Measure(trial, clients, only);
}

bool KeepAliveTrials(int smallRounds, int largeRounds, const std::string& only) {
    bool ok = true;
    for (const AnswerSize& answer : AnswerSizes(smallRounds, largeRounds)) {
        AnswerServer server(HttpAnswer(answer.bytes, true));
        if (!Listening(server)) {
            return false;
        }
        server.KeepOpen();
        server.Start();
        FloorClient floor(server.Port(), KeepAliveGet(server.Port()), false,
                          ExchangeSession::kResponseBufferSize, 1);
        CurlClient curl("http://127.0.0.1:" + std::to_string(server.Port()) + "/",
                        ExchangeSession::kResponseBufferSize);
        QuorvinClient quorvin(server.Port(), true);
        quorvin.Request() = KeepAliveGet(server.Port());
        ok &= Run({std::string("RAW keep-alive GET, ") + answer.name + " answer",
                   answer.bytes,
                   answer.rounds,
                   {{"floor", "blocking socket to C-L (floor)", kFloorTarget},
                    {"curl", "libcurl, fresh connection", kCurlTarget}}},
                  {{"floor", std::ref(floor), {}},
                   {"curl", std::ref(curl), {}},
                   {"quorvin", std::ref(quorvin), {}}},
                  only);
    }
    return ok;
}

bool PipelinedTrial(int rounds, const std::string& only) {
    AnswerServer server(HttpAnswer(kSmallAnswer, true));
    if (!Listening(server)) {
        return false;
    }
    server.KeepOpen();
    server.Start();
    const std::string twoGets = KeepAliveGet(server.Port()) + KeepAliveGet(server.Port());
    FloorClient floor(server.Port(), twoGets, false, ExchangeSession::kResponseBufferSize, 2);
    QuorvinClient quorvin(server.Port(), true);
    quorvin.Request() = twoGets;
    return Run({"RAW two pipelined GETs, 100 B answers",
                2 * kSmallAnswer,
                rounds,
                {{"floor", "blocking socket to C-L (floor)", kFloorTarget}}},
               {{"floor", std::ref(floor), {}}, {"quorvin", std::ref(quorvin), {}}}, only);
}

// What the answer cut adds to an exchange: the request's reading, then the answer fed as it
// would arrive, a receive's worth at a time, then the close.
long CutOnce(const std::string& request, std::string_view answer) {
    const CutReading requests = ReadRequests(request);
    MessageCut cut(requests);
    for (size_t fed = 0; fed < answer.size();) {
        fed = std::min(answer.size(), fed + kReceiveBytes);
        cut.Feed(answer.substr(0, fed));
    }
    cut.Finish();
    return cut.Reading().CompleteEnd();
}

bool FixedGetTrials(int smallRounds, int largeRounds, const std::string& only) {
    bool ok = true;
    for (const AnswerSize& answer : AnswerSizes(smallRounds, largeRounds)) {
        const std::string bytes = HttpAnswer(answer.bytes);
        AnswerServer server(bytes);
        if (!Listening(server)) {
            return false;
        }
        server.Start();
        const std::string port = std::to_string(server.Port());
        const std::string get = *ComposeRequest(true, {"127.0.0.1", port, "/", ""});
        FloorClient floor(server.Port(), get, false, ExchangeSession::kResponseBufferSize);
        QuorvinClient quorvin(server.Port(), false);
        quorvin.Request() = get;
        const std::string title = std::string("Fixed GET exchange, ") + answer.name + " answer";
        std::vector<BenchClient> clients = {
            {"floor", std::ref(floor), {}},
            {"quorvin", std::ref(quorvin), {}},
            {"cut", [&] { return CutOnce(get, bytes); }, {}},
        };
        ok &= Measure({title,
                       answer.bytes,
                       answer.rounds,
                       {{"floor", "blocking socket (floor)", kFloorTarget}}},
                      clients, only);
        if (clients.size() == 3) {
            // The exchange holds the cut; held against the rest of it.
            const double cut = BenchReport::Median(clients[2].micros);
            const double exchange = BenchReport::Median(clients[1].micros) - cut;
            BenchReport::Row("The answer cut in the " + title, BenchReport::Fixed(cut, 1) + " us",
                             "the rest of the exchange", BenchReport::Fixed(exchange, 1) + " us",
                             cut / exchange, "<= " + BenchReport::Fixed(kCutShare, 2) + "x",
                             cut / exchange <= kCutShare);
        }
    }
    return ok;
}

bool FileTrials(int rounds, const std::string& only) {
    AnswerServer server(HttpAnswer(kSmallAnswer));
    if (!Listening(server)) {
        return false;
    }
    server.Start();
    const std::string file = RandomRequestFile(kFileBodyBytes);
    const std::string text = WriteRawText(file);
    std::printf("\nThe file: %zu bytes, %zu bytes of text in the pane\n", file.size(), text.size());

    FloorClient floor(server.Port(), file, false, ExchangeSession::kResponseBufferSize, 1);
    QuorvinClient exchange(server.Port(), true);
    exchange.Request() = ReadRawText(text);
    if (exchange.Request() != file) {
        std::fprintf(stderr, "the pane's text does not read back as the file\n");
        return false;
    }
    EditPane edit;
    auto* pane = new RequestPane(edit);
    pane->Put(file);
    QuorvinClient quorvin(server.Port(), true);
    const BenchReference toFloor = {"floor", "blocking socket send (floor)", kFloorTarget};
    bool ok = Run({"RAW send of the 1 MiB random file opened into the pane, its bytes and exchange",
                   kSmallAnswer,
                   rounds,
                   {toFloor}},
                  {{"floor", std::ref(floor), {}},
                   {"quorvin",
                    [&] {
                        quorvin.Request() = pane->Bytes();
                        return quorvin();
                    },
                    {}}},
                  only);
    ok &= Run({"RAW send of the 1 MiB random file, reading the text and exchange",
               kSmallAnswer,
               rounds,
               {toFloor}},
              {{"floor", std::ref(floor), {}},
               {"quorvin",
                [&] {
                    quorvin.Request() = ReadRawText(text);
                    return quorvin();
                },
                {}}},
              only);
    ok &=
        Run({"RAW send of the 1 MiB random file, exchange alone", kSmallAnswer, rounds, {toFloor}},
            {{"floor", std::ref(floor), {}}, {"quorvin", std::ref(exchange), {}}}, only);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    int smallRounds = 1000;
    int largeRounds = 200;
    std::string only;
    if (!ParseRounds(argc, argv, kMostRounds, &smallRounds, &largeRounds, &only)) {
        return 2;
    }
    // The body pane of the file row is a real one; no window is shown.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    if (curl_global_init(CURL_GLOBAL_NOTHING) != CURLE_OK) {
        std::fprintf(stderr, "could not set up libcurl\n");
        return 1;
    }
    bool ok = KeepAliveTrials(smallRounds, largeRounds, only);
    ok &= PipelinedTrial(smallRounds, only);
    ok &= FixedGetTrials(smallRounds, largeRounds, only);
    ok &= FileTrials(largeRounds, only);
    curl_global_cleanup();
    return ok ? 0 : 1;
}
