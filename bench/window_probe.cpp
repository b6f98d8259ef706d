// Start-up time of a program to its top-level window mapped, on the X server of $DISPLAY,
// against a reference program started the same way, interleaved run by run.
//
//   window_probe RUNS PROGRAM REFERENCE [NAME RATIO [REFERENCE_ARGUMENTS...]]
//
// Without NAME the reference is the minimal QWidget and the target is kStartTargetMs; with it
// the target is PROGRAM's median within RATIO times the reference's.
//
// The root window's SubstructureNotify is selected before the fork, so the MapNotify is seen
// as the server sends it, with no polling interval in the figure. After each map the program
// idles kSettleMs, its VmHWM is read, and it is ended.
#include "benchreport.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMapWaitMs = 20000;
constexpr int kSettleMs = 500;
constexpr int kEndWaitMs = 5000;
constexpr int kMostRuns = 50;
constexpr double kStartTargetMs = 300;

// One side of the comparison. Each successful run adds one entry to both ms and hwmKib, so their
// medians cover the same runs. The path and arguments point into main's argv and are not owned.
struct Program {
    const char* path;
    std::vector<char*> arguments; // after the path
    std::vector<double> ms;
    std::vector<double> hwmKib;
};

// Never negative, because poll would take a negative timeout as wait without end. Part
// milliseconds are cut, so 0.9 ms left already counts as 0.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A line of /proc/<pid>/status such as "VmHWM:" in KiB, or -1.
double StatusKib(pid_t pid, const char* key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            // atof skips the blanks after the key and stops at the unit, so "VmHWM:   51200 kB"
            // gives 51200.
            return std::atof(line.c_str() + std::strlen(key));
        }
    }
    return -1;
}

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
    // The 0 lets the server create the atom if no client has used the name yet.
    auto cookie = xcb_intern_atom(x, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The window's _NET_WM_PID, or 0.
pid_t WindowPid(xcb_connection_t* x, xcb_window_t window, xcb_atom_t pidAtom) {
    auto cookie = xcb_get_property(x, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(x, cookie, nullptr), &std::free);
    // A window without the property gives length 0. The 0 returned then equals no child's pid, so
    // such a window is passed over.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) {
        return 0;
    }
    uint32_t pid;
    std::memcpy(&pid, xcb_get_property_value(reply.get()), sizeof pid);
    return static_cast<pid_t>(pid);
}

void Drain(xcb_connection_t* x) {
    // Polling does not block, so this ends once no event is waiting. Each event is malloc'ed by
    // xcb and belongs to the caller.
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
        std::free(event);
    }
}

// Asks the child to quit, looks every 10 ms whether it has, and kills it after kEndWaitMs. It
// returns once the child is reaped, so the next run does not share the machine with it.
void End(pid_t child) {
    ::kill(child, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::milliseconds(kEndWaitMs);
    // 0 means the child is still running; its pid, once reaped, or -1 ends the loop.
    while (::waitpid(child, nullptr, WNOHANG) == 0) {
        if (MsLeft(deadline) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            return;
        }
        ::usleep(10000);
    }
}

// Milliseconds from the fork to the program's first top-level window mapped, or -1.
double TimeToMap(xcb_connection_t* x, xcb_atom_t pidAtom, Program& program) {
    // Maps left over from the previous run go before the clock starts.
    Drain(x);
    const auto start = Clock::now();
    pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        ::close(xcb_get_file_descriptor(x));
        // Set after the fork, so only the measured program gets it and the probe's own environment
        // stays unchanged.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::vector<char*> argv = {const_cast<char*>(program.path)};
        argv.insert(argv.end(), program.arguments.begin(), program.arguments.end());
        argv.push_back(nullptr);
        ::execv(program.path, argv.data());
        // Reached only when execv fails. _Exit leaves out the exit handlers and the flush of stdio
        // buffers copied from the parent, which would print their text twice.
        std::_Exit(127);
    }
    const auto deadline = start + std::chrono::milliseconds(kMapWaitMs);
    double ms = -1;
    while (ms < 0 && MsLeft(deadline) > 0) {
        // The queue is emptied before the wait on the socket: xcb may already have read events
        // while it fetched a reply in WindowPid, and poll would not report those.
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (event == nullptr) {
            if (xcb_connection_has_error(x) != 0) {
                break;
            }
            pollfd watch{xcb_get_file_descriptor(x), POLLIN, 0};
            ::poll(&watch, 1, MsLeft(deadline));
            continue;
        }
        // Taken before WindowPid, whose round trip to the server would otherwise count as start-up
        // time.
        auto stamp = Clock::now();
        // The top bit only marks an event sent by another client, so it is masked off before the
        // type is compared.
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            // Override-redirect windows, such as menus and tooltips, do not count, nor do windows
            // of other processes that map meanwhile.
            if (map->override_redirect == 0 && WindowPid(x, map->window, pidAtom) == child) {
                ms = std::chrono::duration<double, std::milli>(stamp - start).count();
            }
        }
        std::free(event);
    }
    // The child must still be running here, since its /proc entry goes once End reaps it. The peak
    // read therefore includes the settling time.
    if (ms >= 0) {
        ::usleep(kSettleMs * 1000);
        program.ms.push_back(ms);
        program.hwmKib.push_back(StatusKib(child, "VmHWM:"));
    }
    End(child);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    // Three arguments or at least five: a NAME without its RATIO is refused.
    if (argc != 4 && argc < 6) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM REFERENCE [NAME RATIO [ARGUMENTS...]]\n",
                     argv[0]);
        return 2;
    }
    int runs = std::atoi(argv[1]);
    // Held to 1 to kMostRuns; text that is no number reads as 0 and gives one run.
    runs = runs < 1 ? 1 : runs > kMostRuns ? kMostRuns : runs;
    Program programs[] = {{argv[2], {}, {}, {}}, {argv[3], {}, {}, {}}};
    const bool byRatio = argc >= 6;
    const char* referenceName = byRatio ? argv[4] : "minimal QWidget";
    const double ratioTarget = byRatio ? std::atof(argv[5]) : 0;
    // These go to the reference alone; the measured program is started without arguments.
    for (int at = 6; at < argc; ++at) {
        programs[1].arguments.push_back(argv[at]);
    }

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0) {
        std::fprintf(stderr, "no X server at $DISPLAY\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = Atom(x, "_NET_WM_PID"); // the reply also confirms the selection

    for (int run = 0; run < runs; ++run) {
        for (int k = 0; k < 2; ++k) {
            // The order swaps each run, so neither side always starts first: run 0 takes PROGRAM
            // then REFERENCE, run 1 the reverse.
            Program& program = programs[(run + k) % 2];
            // One failed run ends the whole measurement, so the medians below rest on full sets of
            // equal size.
            if (TimeToMap(x, pidAtom, program) < 0) {
                std::fprintf(stderr, "%s: no window within %d ms\n", program.path, kMapWaitMs);
                xcb_disconnect(x);
                return 1;
            }
        }
    }
    xcb_disconnect(x);

    std::printf("Start-up to the window mapped, %d runs each (median, min - max):\n", runs);
    for (const Program& program : programs) {
        const char* slash = std::strrchr(program.path, '/');
        // Percentiles 0 and 1 are the least and greatest run; the division by 1024 turns KiB into
        // MiB.
        std::printf("  %-16s %7.1f ms  %7.1f - %-7.1f ms   VmHWM idle %.1f MiB\n    runs:",
                    slash != nullptr ? slash + 1 : program.path, BenchReport::Median(program.ms),
                    BenchReport::Percentile(program.ms, 0), BenchReport::Percentile(program.ms, 1),
                    BenchReport::Median(program.hwmKib) / 1024);
        for (double ms : program.ms) {
            std::printf(" %.0f", ms);
        }
        std::printf(" ms\n");
    }
    const double ours = BenchReport::Median(programs[0].ms);
    const double theirs = BenchReport::Median(programs[1].ms);
    const std::string target =
        byRatio ? "<= " + BenchReport::Fixed(ratioTarget, 2) + "x" : std::string("<= 300 ms");
    // With RATIO 1.10 and a reference median of 200 ms, PROGRAM may take up to 220 ms.
    const bool met = byRatio ? ours <= ratioTarget * theirs : ours <= kStartTargetMs;
    BenchReport::Row("Start-up to window mapped", BenchReport::Fixed(ours, 1) + " ms",
                     referenceName, BenchReport::Fixed(theirs, 1) + " ms", ours / theirs, target,
                     met);
    std::printf("reference_hwm_kib\t%.0f\n", BenchReport::Median(programs[1].hwmKib));
    return 0;
}
