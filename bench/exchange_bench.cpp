// One GET to a loopback server through the main window's ExchangeRequest, until its session has
// finished on the window's thread (the answer shown after it is pane_bench's), timed side by side
// with a plain blocking-socket exchange (the floor) and libcurl, interleaved in one run, over
// 127.0.0.1 and then over ::1. Beside them the exchange alone, with its arrival record and
// without, for what recording each read costs.
//
//   exchange_bench [--rounds-small N] [--rounds-large N]
//                  [--client floor|curl|quorvin|recorded|unrecorded]
//
// --client runs that one alone (to trace its system calls); no ratios then.
#include "answerserver.h"
#include "benchclients.h"
#include "benchwindow.h"
#include "curlclient.h"
#include "exchangesession.h"
#include "floorclient.h"
#include "quorvindlg.h"

#include <QApplication>

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kSmallAnswer = 100;
constexpr size_t kLargeAnswer = ExchangeSession::kResponseBufferSize - 1;
constexpr int kWarmUpRounds = 10;
constexpr int kMostRounds = 5000;

constexpr double kFloorTarget = 1.25;
constexpr double kCurlTarget = 1.0;
// Recording the reads may cost the exchange at most this.
constexpr double kRecordTarget = 1.02;

// RunExchange without the window, the arrival record on or off.
class RecordClient {
public:
    RecordClient(unsigned short port, const std::string& request, bool ipv6, bool record)
        : request_(request), buffer_(std::make_unique<char[]>(kBuffer)) {
        job_.host = ipv6 ? "::1" : "127.0.0.1";
        job_.port = port;
        job_.request = request_;
        job_.buffer = buffer_.get();
        job_.capacity = static_cast<int>(kBuffer) - 1;
        job_.recordArrivals = record;
    }
    RecordClient(const RecordClient&) = delete;
    RecordClient& operator=(const RecordClient&) = delete;

    long operator()() {
        ExchangeReport report;
        return RunExchange(job_, &report, nullptr, nullptr) == 1 ? report.received : -1L;
    }

private:
    static constexpr size_t kBuffer = ExchangeSession::kResponseBufferSize;

    std::string request_;
    std::unique_ptr<char[]> buffer_;
    ExchangeJob job_;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    int smallRounds = 2000;
    int largeRounds = 300;
    std::string only;
    if (!ParseRounds(argc, argv, kMostRounds, &smallRounds, &largeRounds, &only)) {
        return 2;
    }

    CQuorvinDlg dialog;
    if (!SetField(dialog, "parameterEdit", "/") || !ShowAnswersAfterTheTiming(dialog) ||
        curl_global_init(CURL_GLOBAL_NOTHING) != CURLE_OK) {
        std::fprintf(stderr, "could not set up the window or libcurl\n");
        return 1;
    }

    bool ok = true;
    const AnswerSize answers[] = {{"100 B", kSmallAnswer, smallRounds},
                                  {"1 MiB", kLargeAnswer, largeRounds}};
    const struct {
        bool ipv6;
        const char* address;
        const char* url;
        const char* label;
    } families[] = {{false, "127.0.0.1", "127.0.0.1", ""}, {true, "::1", "[::1]", " over ::1"}};
    for (const auto& answer : answers) {
        for (const auto& family : families) {
            AnswerServer server(HttpAnswer(answer.bytes), family.ipv6);
            if (!server.Ok() && family.ipv6) {
                std::printf("\nno listener on ::1 (no IPv6 here?): its rows are left out\n");
                continue;
            }
            if (!server.Ok()) {
                std::fprintf(stderr, "no loopback listener on %s\n", family.address);
                return 1;
            }
            server.Start();
            SetField(dialog, "addressEdit", family.address);
            SetField(dialog, "portEdit", std::to_string(server.Port()));
            if (!dialog.BuildRequest(RequestKind::Get)) {
                std::fprintf(stderr, "the window composed no request\n");
                return 1;
            }
            FloorClient floor(server.Port(), dialog.m_strRequest, family.ipv6,
                              ExchangeSession::kResponseBufferSize);
            CurlClient curl(std::string("http://") + family.url + ":" +
                                std::to_string(server.Port()) + "/",
                            ExchangeSession::kResponseBufferSize);
            std::vector<BenchClient> clients = {
                {"floor", std::ref(floor), {}},
                {"curl", std::ref(curl), {}},
                {"quorvin",
                 [&dialog] {
                     return ExchangeAndWait(dialog) ? dialog.Session().m_nResponseLength : -1L;
                 },
                 {}},
            };
            // A run of their own: whichever client follows the window's exchange in the rotation
            // pays for what it leaves behind (up to 10% here), which would swamp a 2% figure.
            RecordClient recorded(server.Port(), dialog.m_strRequest, family.ipv6, true);
            RecordClient unrecorded(server.Port(), dialog.m_strRequest, family.ipv6, false);
            std::vector<BenchClient> pair = {{"recorded", std::ref(recorded), {}},
                                             {"unrecorded", std::ref(unrecorded), {}}};
            const size_t kept = KeepOnly(clients, only);
            if (kept + KeepOnly(pair, only) == 0) {
                std::fprintf(stderr, "no client named %s\n", only.c_str());
                return 2;
            }
            const std::string title = std::string(answer.name) + " answer" + family.label;
            if (kept > 0) {
                if (!MeasureInterleaved(clients, kWarmUpRounds, answer.rounds, answer.bytes,
                                        HandleWindowEvents)) {
                    ok = false;
                    continue;
                }
                ReportAgainst(title, "GET, " + title, "quorvin", clients,
                              {{"floor", "blocking socket (floor)", kFloorTarget},
                               {"curl", "libcurl, fresh connection", kCurlTarget}});
            }
            if (pair.empty()) {
                continue;
            }
            if (!MeasureInterleaved(pair, kWarmUpRounds, answer.rounds, answer.bytes)) {
                ok = false;
                continue;
            }
            ReportAgainst(title + ", arrival record", "RunExchange recording reads, " + title,
                          "recorded", pair,
                          {{"unrecorded", "RunExchange, no arrival record", kRecordTarget}});
        }
    }
    curl_global_cleanup();
    return ok ? 0 : 1;
}
