// The arrival record's window with 10,000 reads, on the offscreen platform: from nothing to
// the window shown and painted (chart and table), and a repaint of the chart and the table.
//
//   arrival_bench
#include "arrivaldlg.h"
#include "benchreport.h"

#include <QApplication>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kReads = 10000;
constexpr int kRuns = 15;
constexpr double kOpenTargetMs = 50;
// One frame at 60 Hz.
constexpr double kFrameMs = 16.7;

// Reads of uneven size and gap, as a dripping server gives them.
ArrivalTimeline Drip() {
    // The marks and reads are recorded in rising time order, each read later than the one before.
    Arrivals record;
    record.Mark(ArrivalMark::Lookup, 0);
    record.Mark(ArrivalMark::Connect, 40);
    record.Mark(ArrivalMark::Send, 180);
    record.Mark(ArrivalMark::Sent, 260);
    std::int64_t at = 900;
    for (int i = 0; i < kReads; ++i) {
        // Gaps run from 50 to 949 and sizes from 1 to 1400, the same on each run: the first read
        // comes at 950 with 1 byte, the second at 1719 with 1130. The largest product, 9999 *
        // 104729 = 1,047,185,271, still fits a 32-bit int.
        at += 50 + (i * 7919) % 900;
        record.Record(at, 1 + (i * 104729) % 1400);
    }
    record.Mark(ArrivalMark::End, at + 1000);
    return record.Snapshot();
}

void PaintWindow(CArrivalDlg& window) {
    // repaint() paints at once, where update() would only queue it and leave the painting outside
    // the timing. The table draws its cells on its viewport.
    window.Chart()->repaint();
    window.Table()->viewport()->repaint();
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const ArrivalTimeline timeline = Drip();
    ArrivalSource source;
    source.version = [] { return std::uint64_t{1}; };
    // Holds timeline by reference, so timeline is declared before window and outlives it.
    source.view = [&timeline] { return ArrivalView{timeline, {{0, timeline.bytes}}, {}}; };

    std::unique_ptr<CArrivalDlg> window;
    // The previous window is destroyed in the untimed step, so a sample holds only building,
    // showing and painting.
    const double openMs = BenchReport::MedianMs(
        kRuns, [&window] { window.reset(); },
        [&window, &source] {
            window = std::make_unique<CArrivalDlg>(source, nullptr);
            window->show();
            QApplication::processEvents();
            PaintWindow(*window);
        });
    // Reuses the window that the last opening run left.
    const double repaintMs = BenchReport::MedianMs(
        kRuns, [] {}, [&window] { PaintWindow(*window); });
    // Keeps timings of a table that lacks some of the reads from being reported.
    if (window->Table()->model()->rowCount() != kReads) {
        std::fprintf(stderr, "the table holds %d rows, not %d\n",
                     window->Table()->model()->rowCount(), kReads);
        return 1;
    }
    std::printf("arrival record, %d reads: opened and painted %.2f ms, repainted %.2f ms\n", kReads,
                openMs, repaintMs);
    // A ratio up to 1 meets the target: 40 ms against 50 ms gives 0.80.
    BenchReport::Row("Arrival record, 10,000 reads, opened", BenchReport::Fixed(openMs, 2) + " ms",
                     "target", BenchReport::Fixed(kOpenTargetMs, 0) + " ms", openMs / kOpenTargetMs,
                     "<= 50 ms", openMs <= kOpenTargetMs);
    BenchReport::Row("Arrival record, 10,000 reads, repainted",
                     BenchReport::Fixed(repaintMs, 2) + " ms", "one frame",
                     BenchReport::Fixed(kFrameMs, 1) + " ms", repaintMs / kFrameMs, "<= 16.7 ms",
                     repaintMs <= kFrameMs);
    // A missed target shows only in its row, not in the exit code.
    return 0;
}
