// While a server drips its answer a byte at a time, how long the window takes from an expose
// to painted, beside the same window idle.
#include "benchreport.h"
#include "quorvindlg.h"
#include "resource.h"
#include "resourcescript.h"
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
    AfxSetResourceScript(&QuorvinResources());
    CQuorvinDlg dialog;
    if (!dialog.Create()) {
        return 1;
    }
    dialog.Widget()->show();

    const std::vector<double> idle = Sample(dialog.Widget(), [] {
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
    dialog.SetDlgItemText(IDC_EDIT_ADDRESS, "127.0.0.1");
    dialog.SetDlgItemText(IDC_EDIT_PORT, std::to_string(server.Port()));
    dialog.SetDlgItemText(IDC_EDIT_PARAMETER, "/");
    int answered = 0;
    const std::vector<double> dripping =
        Sample(dialog.Widget(), [&] { answered = dialog.SendRequest(1); });
    if (answered != 1 || dripping.size() < kSamples / 2) {
        std::fprintf(stderr, "the drip exchange failed (%d, %zu samples)\n", answered,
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
