// While a server drips its answer a byte at a time, how long the window takes from an expose
// to painted, beside the same window idle.
#include "benchreport.h"
#include "benchwindow.h"
#include "quorvindlg.h"
#include "scriptedserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSamples = 40;
// Not a divisor of the drip's pace, so the samples fall at every point between two bytes.
constexpr int kSampleEveryMs = 37;
constexpr int kDripPauseMs = 90;
constexpr int kDripBytes = 40;
constexpr double kTargetMs = 50.0;

// Asks for kSamples repaints from a thread of its own, one every kSampleEveryMs, as the window
// system's expose events arrive whatever the window is doing; each latency runs from the ask
// to the end of the paint.
std::vector<double> Sample(QWidget* window, const std::function<void()>& whileSampling) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> samples;
    std::atomic<bool> done{false};
    std::thread asker([&] {
        for (int asked = 0; asked < kSamples && !done.load(); ++asked) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSampleEveryMs));
            const auto start = Clock::now();
            QMetaObject::invokeMethod(
                window,
                [window, start, &samples] {
                    window->repaint();
                    samples.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                },
                Qt::QueuedConnection);
        }
    });
    whileSampling();
    done.store(true);
    asker.join();
    QCoreApplication::processEvents();
    return samples;
}

void Print(const char* name, const std::vector<double>& samples) {
    std::printf("  %-28s median %6.2f ms, p90 %6.2f ms, max %6.2f ms (%zu samples)\n", name,
                BenchReport::Median(samples), BenchReport::Percentile(samples, 0.9),
                BenchReport::Percentile(samples, 1.0), samples.size());
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    CQuorvinDlg dialog;
    if (!ShowMainWindow(dialog)) {
        return 1;
    }

    const std::vector<double> idle = Sample(&dialog, [] {
        QElapsedTimer spent;
        spent.start();
        while (spent.elapsed() < (kSamples + 2) * kSampleEveryMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, kSampleEveryMs);
        }
    });

    ScriptedServer server;
    if (!server.Ok()) {
        std::fprintf(stderr, "%s\n", server.Why().c_str());
        return 1;
    }
    server.ReadRequest();
    for (int byte = 0; byte < kDripBytes; ++byte) {
        server.Send("x").Pause(kDripPauseMs);
    }
    server.Start();
    SetField(dialog, "addressEdit", "127.0.0.1");
    SetField(dialog, "portEdit", std::to_string(server.Port()));
    SetField(dialog, "parameterEdit", "/");
    bool answered = false;
    const std::vector<double> dripping =
        Sample(&dialog, [&] { answered = SendAndWait(dialog, RequestKind::Get); });
    if (!answered || dripping.size() < kSamples / 2) {
        std::fprintf(stderr, "the drip exchange failed (%d, %zu samples)\n", int{answered},
                     dripping.size());
        return 1;
    }

    std::printf("Expose to painted, %d samples every %d ms:\n", kSamples, kSampleEveryMs);
    Print("idle window", idle);
    Print("while a server drips", dripping);
    const double worst = BenchReport::Percentile(dripping, 1.0);
    BenchReport::Row("Expose to painted, drip, max", BenchReport::Fixed(worst, 2) + " ms",
                     "the same window, idle",
                     BenchReport::Fixed(BenchReport::Percentile(idle, 1.0), 2) + " ms",
                     worst / std::max(BenchReport::Percentile(idle, 1.0), 0.001), "<= 50 ms",
                     worst <= kTargetMs);
    return 0;
}
