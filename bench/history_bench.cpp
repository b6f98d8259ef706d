// The history and the compare: the window opening over a full history, the compare of two
// 1 MiB answers (text with a hundred lines changed, random bytes, and short random lines: the
// GUI thread's longest hold beside a frame, and the whole compare), and the memory the
// history holds beside its bound: 200 exchanges of 1 MiB answers, 140 of 41,943 interim answers
// each, and 200 records of a one-byte drip, on the offscreen platform against a loopback server.
#include "answerserver.h"
#include "benchreport.h"
#include "benchwindow.h"
#include "comparedlg.h"
#include "exchangehistory.h"
#include "exchangesession.h"
#include "historydlg.h"
#include "lineedit.h"
#include "messagecut.h"
#include "procstatus.h"
#include "quorvindlg.h"
#include "randombytes.h"
#include "textview.h"

#include <QApplication>

#include <algorithm>
#include <random>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr double kOpenTargetMs = 50;
constexpr double kCompareTargetMs = 200;
// A frame at 60 Hz: the longest the compare may hold the window.
constexpr double kFrameMs = 16.7;
constexpr int kSlowRuns = 3;
constexpr size_t kAnswerBytes = ExchangeSession::kResponseBufferSize - 1;
constexpr int kLines = 27000;
constexpr int kChangedLines = 100;
constexpr long kMemoryAllowanceKiB = (128 + 16) * 1024;
// A server that fills the buffer with interim answers: 41,943 of 25 bytes are 1,048,575.
constexpr int kInterimAnswers = 41943;
constexpr int kInterimSends = 140;
// A 70 kB answer that came a byte or two a read.
constexpr size_t kDripBytes = 70000;
constexpr int kDripEntries = 50358;

double MedianMs(int runs, const std::function<void()>& step) {
    return BenchReport::MedianMs(
        runs, [] {}, step);
}

// A text answer of about 1 MiB in kLines lines; with changed, every 270th line reads otherwise.
std::string TextAnswer(bool changed) {
    std::string body;
    for (int line = 0; line < kLines; ++line) {
        char text[64];
        const bool differs = changed && line % (kLines / kChangedLines) == 7;
        std::snprintf(text, sizeof text, "%06d {\"name\": \"item\", \"value\": %s}\r\n", line,
                      differs ? "\"changed\"" : "12345678");
        body += text;
    }
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

ExchangeRecord RecordOf(std::string answer) {
    ExchangeRecord record;
    record.host = "127.0.0.1";
    record.port = 8080;
    record.request = "GET /items HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n";
    record.answer = SharedBytes(std::move(answer));
    record.report.received = static_cast<int>(record.answer.View().size());
    return record;
}

// About 1 MiB of random lines of one character of two, or of two digits.
std::string ShortLinesAnswer(bool twoDigits, unsigned seed) {
    std::mt19937 random(seed);
    std::string answer = "HTTP/1.1 200 OK\r\n\r\n";
    while (answer.size() < kAnswerBytes - 3) {
        if (twoDigits) {
            answer += static_cast<char>('0' + random() % 10);
        }
        answer += static_cast<char>('0' + random() % (twoDigits ? 10 : 2));
        answer += '\n';
    }
    return answer;
}

struct CompareRun {
    double heldMs = 0; // the longest the GUI thread went without turning its event loop
    double totalMs = 0;
    std::string summary;
};

// From the click to both panes painted: the window made and shown, its events turned until
// the worker's compare is shown, and the panes painted.
CompareRun RunCompare(CQuorvinDlg& dialog, const ExchangeRecord& left,
                      const ExchangeRecord& right) {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    CompareRun run;
    const auto start = Clock::now();
    auto step = start;
    const auto held = [&] {
        const auto now = Clock::now();
        run.heldMs = std::max(run.heldMs, ms(now - step));
        step = now;
    };
    CCompareDlg compare(left, right, &dialog);
    compare.show();
    held();
    while (compare.IsComparing()) {
        QApplication::processEvents();
        held();
    }
    QApplication::processEvents();
    held();
    for (const char* pane : {"leftPane", "rightPane"}) {
        compare.findChild<TextView*>(pane)->viewport()->repaint();
        held();
    }
    run.totalMs = ms(Clock::now() - start);
    run.summary = compare.findChild<LineEdit*>("summaryEdit")->text().toStdString();
    return run;
}

double CompareMs(CQuorvinDlg& dialog, const ExchangeRecord& left, const ExchangeRecord& right) {
    return MedianMs(kRuns, [&] { RunCompare(dialog, left, right); });
}

// Medians of a few runs after an untimed one, and the figure it replaces: the whole compare,
// unbounded, as the GUI thread ran it before.
void SlowCompareRows(CQuorvinDlg& dialog, const char* shape, bool twoDigits) {
    const ExchangeRecord left = RecordOf(ShortLinesAnswer(twoDigits, 1));
    const ExchangeRecord right = RecordOf(ShortLinesAnswer(twoDigits, 2));
    RunCompare(dialog, left, right);
    std::vector<double> held;
    std::vector<double> total;
    std::string summary;
    for (int i = 0; i < kSlowRuns; ++i) {
        const CompareRun run = RunCompare(dialog, left, right);
        held.push_back(run.heldMs);
        total.push_back(run.totalMs);
        summary = run.summary;
    }
    const auto median = [](std::vector<double>& figures) {
        std::sort(figures.begin(), figures.end());
        return figures[figures.size() / 2];
    };
    const auto start = std::chrono::steady_clock::now();
    const AnswerComparison whole = CompareAnswers(left.answer.View(), right.answer.View(), {},
                                                  {.mostLines = static_cast<size_t>(-1)});
    const double wholeMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double heldMs = median(held);
    const double totalMs = median(total);
    std::printf("compare, %s: GUI thread held %.1f ms at most, %.1f ms in all (%s); unbounded "
                "on one thread %.1f ms, %zu changes\n",
                shape, heldMs, totalMs, summary.c_str(), wholeMs, whole.changes.size());
    const std::string heldRow = std::string("compare ") + shape + ", GUI thread held at most (ms)";
    BenchReport::Row(heldRow, BenchReport::Fixed(heldMs, 1), "unbounded, on the GUI thread",
                     BenchReport::Fixed(wholeMs, 1), heldMs / wholeMs, "<= 16.7",
                     heldMs <= kFrameMs);
    const std::string all = std::string("compare ") + shape + ", in all (ms)";
    BenchReport::Row(all, BenchReport::Fixed(totalMs, 1), "-", "-", 0, "-", true);
}

// The resident memory with what malloc holds free given back, so that a peak over it is what
// the next records took.
long SettledKiB() {
    malloc_trim(0);
    return StatusKiB("VmRSS");
}

// A record of the drip: the answer as the exchange cut it, and an arrival entry per read.
ExchangeRecord DripRecord() {
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: ";
    answer += std::to_string(kDripBytes - answer.size() - 10) + "\r\n\r\n";
    answer.resize(kDripBytes, 'd');
    ExchangeRecord record = RecordOf(answer);
    MessageCut cut(ReadRequests(record.request));
    cut.Feed(answer);
    cut.Finish();
    record.report.answers = cut.TakeReading();
    for (int entry = 0; entry < kDripEntries; ++entry) {
        const size_t from = kDripBytes * static_cast<size_t>(entry) / kDripEntries;
        const size_t to = kDripBytes * static_cast<size_t>(entry + 1) / kDripEntries;
        record.report.arrivals.Record(entry * 100, static_cast<std::int64_t>(to - from));
    }
    return record;
}

void MemoryRow(const char* figure, long base, const ExchangeHistory& history) {
    const long peak = StatusKiB("VmHWM");
    std::printf("%s: peak %ld KiB over %ld KiB, %zu kept, %zu gone in the run, %.1f MiB counted\n",
                figure, peak, base, history.Entries().size(), history.Dropped(),
                static_cast<double>(history.Bytes()) / (1 << 20));
    BenchReport::Row(figure, BenchReport::Fixed(static_cast<double>(peak - base) / 1024, 1), "-",
                     "-", 0, "<= 144", peak - base <= kMemoryAllowanceKiB);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    CQuorvinDlg dialog;
    if (!ShowMainWindow(dialog)) {
        return 1;
    }
    QApplication::processEvents();

    // The window over a full history of 4 KiB answers.
    {
        ExchangeHistory& history = dialog.History();
        for (size_t i = 0; i < ExchangeHistory::kMostRecords; ++i) {
            history.Add(RecordOf(HttpAnswer(4096)));
        }
        const double ms = MedianMs(kRuns, [&] {
            CHistoryDlg window(history, &dialog);
            window.show();
            QApplication::processEvents();
            window.repaint();
        });
        std::printf("history window, 200 records: %.1f ms\n", ms);
        BenchReport::Row("history window opens, 200 records (ms)", BenchReport::Fixed(ms, 1), "-",
                         "-", 0, "<= 50", ms <= kOpenTargetMs);
        history.Clear();
    }

    {
        const ExchangeRecord left = RecordOf(TextAnswer(false));
        const ExchangeRecord right = RecordOf(TextAnswer(true));
        const double ms = CompareMs(dialog, left, right);
        std::printf("compare, 1 MiB text, %d lines, %d changed: %.1f ms\n", kLines, kChangedLines,
                    ms);
        BenchReport::Row("compare 1 MiB text, 100 lines changed (ms)", BenchReport::Fixed(ms, 1),
                         "-", "-", 0, "<= 200", ms <= kCompareTargetMs);
    }
    {
        const ExchangeRecord left = RecordOf(RandomBytes(kAnswerBytes));
        const ExchangeRecord right = RecordOf(RandomBytes(kAnswerBytes));
        const double ms = CompareMs(dialog, left, right);
        std::printf("compare, 1 MiB random against 1 MiB random: %.1f ms\n", ms);
        BenchReport::Row("compare 1 MiB binary against binary (ms)", BenchReport::Fixed(ms, 1), "-",
                         "-", 0, "<= 200", ms <= kCompareTargetMs);
    }

    SlowCompareRows(dialog, "1 MiB one-character lines", false);
    SlowCompareRows(dialog, "1 MiB two-digit lines", true);

    // 200 exchanges of 1 MiB answers through the window, against a loopback server.
    AnswerServer server(HttpAnswer(kAnswerBytes));
    if (!server.Ok()) {
        std::fprintf(stderr, "no loopback server\n");
        return 1;
    }
    server.Start();
    ExchangeRecord target = RecordOf({});
    target.port = server.Port();
    if (!SendAgainAndWait(dialog, target)) {
        std::fprintf(stderr, "the first exchange failed\n");
        return 1;
    }
    dialog.History().Clear();
    QApplication::processEvents();
    const long idle = StatusKiB("VmRSS");
    ResetPeakMemory();
    for (size_t i = 0; i < ExchangeHistory::kMostRecords; ++i) {
        if (!SendAgainAndWait(dialog, target)) {
            std::fprintf(stderr, "exchange %zu failed\n", i + 1);
            return 1;
        }
    }
    MemoryRow("peak memory over idle, 200 x 1 MiB (MiB)", idle, dialog.History());

    // Raw GETs each answered by a buffer full of 100 Continue.
    std::string interim;
    for (int i = 0; i < kInterimAnswers; ++i) {
        interim += "HTTP/1.1 100 Continue\r\n\r\n";
    }
    AnswerServer interimServer(interim);
    if (!interimServer.Ok()) {
        std::fprintf(stderr, "no loopback server\n");
        return 1;
    }
    interimServer.Start();
    target.port = interimServer.Port();
    // As above, the window holds one such exchange of its own before the count starts.
    dialog.SendAgain(target);
    dialog.History().Clear();
    const long beforeInterim = SettledKiB();
    ResetPeakMemory();
    for (int i = 0; i < kInterimSends; ++i) {
        dialog.SendAgain(target);
    }
    MemoryRow("peak memory over idle, 140 x 41,943 interim answers (MiB)", beforeInterim,
              dialog.History());

    dialog.History().Clear();
    const ExchangeRecord drip = DripRecord();
    const long beforeDrip = SettledKiB();
    ResetPeakMemory();
    for (size_t i = 0; i < ExchangeHistory::kMostRecords; ++i) {
        dialog.History().Add(drip);
    }
    MemoryRow("peak memory over idle, 200 x 70 kB drip, 50,358 arrivals (MiB)", beforeDrip,
              dialog.History());
    return 0;
}
