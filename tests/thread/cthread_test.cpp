/*
 * Checks the thread class from outside: the order of its events, its flags, waiting, sleeping,
 * callbacks and names. Test and worker share a state object that logs events under a lock and
 * meets the test at one-shot signals, so a test knows where the worker stands before it acts. That
 * state is declared ahead of the thread that uses it in the common fixture, so the thread ends
 * first. The event orders run twice, through overridden hooks and through a callback, against the
 * same script. Failed waits show up as trace lines, which the base fixture collects.
 */
#include "casename.h"
#include "cthread.h"
#include "trace.h"
#include "tracecapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <pthread.h>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every wait in these tests is bounded, so a fault fails a test instead of hanging it.
constexpr auto kWaitLimit = 10s;
// Passed to WaitForEnd, which takes whole seconds.
constexpr int kEndSeconds = 10;
// Longer than kEndSeconds on purpose: a sleeping worker can end within the wait only if the stop
// really wakes it.
constexpr int kLongSleepSeconds = 20;
// Ends a scripted loop whose stop request goes unnoticed, so that the case fails on its event
// list.
constexpr int kMaxPasses = 1000;

// A one-shot signal between threads.
class Event {
public:
    // The flag stays set, so a Wait() that starts later returns at once and no signal is lost.
    void Set() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_set = true;
        }
        m_changed.notify_all();
    }
    // False when the limit passes without a Set(). The predicate also covers spurious wake-ups.
    bool Wait() {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, kWaitLimit, [this] { return m_set; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_set = false;
};

// The events a thread reported, in order, from whichever thread reported them.
class EventLog {
public:
    void Add(int event) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.push_back(event);
    }
    // Returns a copy, as the thread may still be adding events.
    std::vector<int> Events() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_events;
    }
    int Count(int event) const {
        std::lock_guard<std::mutex> hold(m_lock);
        int count = 0;
        for (int seen : m_events) {
            count += seen == event ? 1 : 0;
        }
        return count;
    }

private:
    mutable std::mutex m_lock;
    std::vector<int> m_events;
};

std::string OwnKernelName() {
    // 15 bytes and the terminator, the least that pthread_getname_np accepts on Linux.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

std::string KernelNameOf(pid_t tid) {
    // The kernel's own record, readable from another thread while that thread lives. Afterwards
    // the name comes back empty.
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The trace without the file and line prefix; m_traced is set at each line.
class TracedThreadTest : public TraceCapture {
protected:
    // Runs on the tracing thread once the line is stored, so whoever wakes on m_traced finds it in
    // Lines().
    void OnTraced() override { m_traced.Set(); }
    Event m_traced;
};

// What a callback-driven thread does in its one pass.
enum class Pass { Decline, Sleep, WaitForRelease };

struct Worker {
    // This and the next two fields have no lock: set them before Start(), which the thread's reads
    // then follow.
    Pass pass = Pass::Decline;
    int sleepSeconds = kLongSleepSeconds;
    const char* renameInBegin = nullptr;

    EventLog log;
    // Set when the pass begins. It stays set, so a second run of the same worker can't be awaited
    // with it.
    Event inLoop;
    Event release;
    // -1 until the sleep has returned, since 0 and 1 are both real answers.
    std::atomic<int> sleepResult{-1};
    // The kernel's thread id, stored at BEGIN and therefore valid once inLoop is set.
    std::atomic<pid_t> tid{0};
    std::mutex nameLock;
    std::vector<std::string> namesAtBegin;

    std::vector<std::string> NamesAtBegin() {
        std::lock_guard<std::mutex> hold(nameLock);
        return namesAtBegin;
    }
};

// Logs each event, then at BEGIN records how the kernel sees the thread, and at LOOP does the one
// thing the worker's pass asks for.
int WorkerCallback(CThread* thread, int event, std::intptr_t userValue) {
    Worker& worker = *reinterpret_cast<Worker*>(userValue);
    worker.log.Add(event);
    if (event == THREAD_EVENT_BEGIN) {
        if (worker.renameInBegin != nullptr) {
            // Done before the name is recorded below, so namesAtBegin shows the new one.
            thread->SetName(worker.renameInBegin);
        }
        worker.tid.store(gettid());
        std::lock_guard<std::mutex> hold(worker.nameLock);
        worker.namesAtBegin.push_back(OwnKernelName());
    }
    // Answering 1 lets the start and the run proceed.
    if (event != THREAD_EVENT_LOOP) {
        return 1;
    }
    // Signalled before the sleep or wait, so the test can act while the pass is under way.
    worker.inLoop.Set();
    if (worker.pass == Pass::Sleep) {
        worker.sleepResult.store(thread->SleepUnlessStopped(worker.sleepSeconds));
    } else if (worker.pass == Pass::WaitForRelease) {
        worker.release.Wait();
    }
    // One pass is enough: 0 declines any further ones, and the run ends as done.
    return 0;
}

void UseWorker(CThread& thread, Worker& worker) {
    // The pointer travels as the integer user value, so the worker must outlive the thread's run.
    thread.SetCallback(&WorkerCallback, reinterpret_cast<std::intptr_t>(&worker));
}

// ---- Event orders, for a derived class and for the callback form ----

struct OrderCase {
    const char* name;
    // Also what Start() is expected to return: 0 cancels the start.
    int beforeStartResult = 1;
    // 0 makes the thread skip its loop.
    int beginResult = 1;
    bool stopInBegin = false;       // the BEGIN hook requests the stop itself
    bool ownerStopsInBegin = false; // BEGIN waits while the owner requests the stop
    int stopInPass = 0;             // the pass (from 1) that requests a stop; 0 for none
    int lastPass = 0;               // the pass that answers 0; 0 for none
    std::vector<int> expected;
};

void PrintTo(const OrderCase& orderCase, std::ostream* out) {
    *out << orderCase.name;
}

// Short forms that let the expected sequences below be read at a glance.
constexpr int BEFORE_START = THREAD_EVENT_BEFORE_START;
constexpr int BEGIN = THREAD_EVENT_BEGIN;
constexpr int LOOP = THREAD_EVENT_LOOP;
constexpr int EXIT = THREAD_EVENT_EXIT;
constexpr int STOPPED = THREAD_EVENT_STOPPED;
constexpr int DONE = THREAD_EVENT_DONE;

// Together the rows state the rules. DONE follows a hook that answered 0, STOPPED a stop noticed
// between hooks, and a run has one of them, with EXIT last. An answer of 0 outweighs a stop made
// in the same hook. A pass under way is finished before the stop counts: with stopInPass 2 there
// are two LOOPs, then STOPPED. A cancelled start has neither BEGIN nor EXIT.
const OrderCase kOrderCases[] = {
    {.name = "OwnerStopsBeforeFirstPass",
     .ownerStopsInBegin = true,
     .expected = {BEFORE_START, BEGIN, STOPPED, EXIT}},
    {.name = "BeginStopsBeforeFirstPass",
     .stopInBegin = true,
     .expected = {BEFORE_START, BEGIN, STOPPED, EXIT}},
    {.name = "LoopDeclinesFirstPass",
     .lastPass = 1,
     .expected = {BEFORE_START, BEGIN, LOOP, DONE, EXIT}},
    {.name = "LoopDeclinesThirdPass",
     .lastPass = 3,
     .expected = {BEFORE_START, BEGIN, LOOP, LOOP, LOOP, DONE, EXIT}},
    {.name = "BeginDeclines", .beginResult = 0, .expected = {BEFORE_START, BEGIN, DONE, EXIT}},
    {.name = "BeginDeclinesAfterAskingToStop",
     .beginResult = 0,
     .stopInBegin = true,
     .expected = {BEFORE_START, BEGIN, DONE, EXIT}},
    {.name = "StopDuringSecondPassEndsAfterIt",
     .stopInPass = 2,
     .expected = {BEFORE_START, BEGIN, LOOP, LOOP, STOPPED, EXIT}},
    {.name = "PassThatStopsAndDeclinesIsDone",
     .stopInPass = 1,
     .lastPass = 1,
     .expected = {BEFORE_START, BEGIN, LOOP, DONE, EXIT}},
    {.name = "BeforeStartCancels", .beforeStartResult = 0, .expected = {BEFORE_START}},
};

// Plays one case, whichever form of thread delivers the events, so both forms are held to the same
// expectations.
class Script {
public:
    explicit Script(const OrderCase& orderCase) : m_case(orderCase) {}

    int Handle(CThread* thread, int event) {
        // Logged before the switch, so the event is on record even while BEGIN is still waiting.
        log.Add(event);
        switch (event) {
        case THREAD_EVENT_BEFORE_START:
            return m_case.beforeStartResult;
        case THREAD_EVENT_BEGIN:
            if (m_case.stopInBegin) {
                thread->RequestStop();
            }
            if (m_case.ownerStopsInBegin) {
                // Tells the owner that BEGIN is running, then holds it there until the stop has
                // been requested. Otherwise the first pass could start before the stop.
                begun.Set();
                stopRequested.Wait();
            }
            return m_case.beginResult;
        case THREAD_EVENT_LOOP:
            ++m_passes;
            // Passes count from 1, so a stopInPass of 0 never matches.
            if (m_passes == m_case.stopInPass) {
                thread->RequestStop();
            }
            // With lastPass 3 the answers are 1, 1 and 0. A lastPass of 0 leaves the end to the
            // stop request or to the safety bound.
            return m_passes == m_case.lastPass || m_passes >= kMaxPasses ? 0 : 1;
        // EXIT, STOPPED and DONE: logged, with nothing to decide.
        default:
            return 1;
        }
    }

    EventLog log;
    Event begun;
    Event stopRequested;

private:
    // A reference, so the case must outlive the script. Test parameters do.
    const OrderCase& m_case;
    int m_passes = 0; // worker thread only
};

class ScriptedThread : public CThread {
public:
    explicit ScriptedThread(Script& script) : m_script(script) {}
    // The hooks use m_script: stop here, before it is gone.
    ~ScriptedThread() override {
        // Needed in this class too: once the base destructor runs, virtual calls no longer reach
        // the hooks below.
        RequestStop();
        WaitForEnd(kEndSeconds);
    }

protected:
    // Each hook passes its own event code on, so the log looks the same as in the callback form.
    int OnBeforeStart() override { return m_script.Handle(this, THREAD_EVENT_BEFORE_START); }
    int OnThreadBegin() override { return m_script.Handle(this, THREAD_EVENT_BEGIN); }
    int OnThreadLoop() override { return m_script.Handle(this, THREAD_EVENT_LOOP); }
    int OnThreadExit() override { return m_script.Handle(this, THREAD_EVENT_EXIT); }
    int OnThreadStopped() override { return m_script.Handle(this, THREAD_EVENT_STOPPED); }
    int OnThreadDone() override { return m_script.Handle(this, THREAD_EVENT_DONE); }

private:
    Script& m_script;
};

int ScriptCallback(CThread* thread, int event, std::intptr_t userValue) {
    // The user value is the Script's address, put there by MakeThread.
    return reinterpret_cast<Script*>(userValue)->Handle(thread, event);
}

enum class Form { Derived, Callback };

const char* FormName(Form form) {
    return form == Form::Derived ? "Derived" : "Callback";
}
void PrintTo(Form form, std::ostream* out) {
    *out << FormName(form);
}

// The caller keeps the script, which must stay alive until the returned thread is destroyed.
std::unique_ptr<CThread> MakeThread(Form form, Script& script) {
    if (form == Form::Derived) {
        return std::make_unique<ScriptedThread>(script);
    }
    auto thread = std::make_unique<CThread>();
    thread->SetCallback(&ScriptCallback, reinterpret_cast<std::intptr_t>(&script));
    return thread;
}

class CThreadEventOrder : public ::testing::TestWithParam<std::tuple<OrderCase, Form>> {};

TEST_P(CThreadEventOrder, FollowsTheCase) {
    const OrderCase& orderCase = std::get<0>(GetParam());
    // Declared before the thread, so it is still there when the thread's destructor waits for the
    // last hooks.
    Script script(orderCase);
    std::unique_ptr<CThread> thread = MakeThread(std::get<1>(GetParam()), script);

    ASSERT_EQ(thread->Start("order"), orderCase.beforeStartResult);
    // The order matters: wait until BEGIN runs, request the stop, and only then let BEGIN return,
    // so the stop is in place before the first pass.
    if (orderCase.ownerStopsInBegin) {
        ASSERT_TRUE(script.begun.Wait());
        thread->RequestStop();
        script.stopRequested.Set();
    }
    // Holds for the cancelled start as well: with no thread to wait for, the answer is 1.
    ASSERT_EQ(thread->WaitForEnd(kEndSeconds), 1);
    EXPECT_EQ(thread->IsRunning(), 0);
    EXPECT_EQ(script.log.Events(), orderCase.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CThreadEventOrder,
                         ::testing::Combine(::testing::ValuesIn(kOrderCases),
                                            ::testing::Values(Form::Derived, Form::Callback)),
                         [](const ::testing::TestParamInfo<CThreadEventOrder::ParamType>& test) {
                             // Gives names such as "BeginDeclines_Callback". Combining 9 cases
                             // with 2 forms makes 18 tests.
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    FormName(std::get<1>(test.param));
                         });

// ---- The worker fixture of the sections below ----

// A plain CThread driven through the callback by m_worker.
class WorkerTest : public TracedThreadTest {
protected:
    WorkerTest() { UseWorker(m_thread, m_worker); }
    // A failed test must not leave the thread waiting for its release.
    ~WorkerTest() override { m_worker.release.Set(); }

    // Starts the thread and waits until it is in its pass.
    bool StartInPass(Pass pass, const char* name) {
        // Must be set before Start(), as the callback reads it without a lock.
        m_worker.pass = pass;
        // A true result means that BEGIN is over and the pass has begun, so the recorded names and
        // tid are ready.
        return m_thread.Start(name) == 1 && m_worker.inLoop.Wait();
    }

    Worker m_worker;
    CThread m_thread; // after m_worker, so that it ends first
};

// ---- Starting, running and restarting ----

class CThreadStart : public WorkerTest {};

TEST_F(CThreadStart, SecondStartWhileRunningFailsWithoutBeforeStart) {
    ASSERT_TRUE(StartInPass(Pass::Sleep, "twice"));
    // Refused, because the worker sleeps in its pass and can't have ended yet.
    EXPECT_EQ(m_thread.Start("again"), 0);

    m_thread.RequestStop();
    ASSERT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
    // A count of 1 shows that the refused Start() didn't raise BEFORE_START a second time.
    EXPECT_EQ(m_worker.log.Count(THREAD_EVENT_BEFORE_START), 1);
    EXPECT_EQ(m_worker.log.Count(THREAD_EVENT_BEGIN), 1);
}

TEST_F(CThreadStart, SecondStartRightAfterTheFirstFails) {
    // Unlike the test before, this one doesn't wait for the pass, so the second Start() may come
    // before the new thread has run at all.
    m_worker.pass = Pass::Sleep;
    ASSERT_EQ(m_thread.Start("twice"), 1);
    EXPECT_EQ(m_thread.Start("twice"), 0);
    m_thread.RequestStop();
    ASSERT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
    EXPECT_EQ(m_worker.log.Count(THREAD_EVENT_BEFORE_START), 1);
}

// Counts the passes of the default hooks, which answer 1 without a callback.
class PassCountingThread : public CThread {
public:
    ~PassCountingThread() override {
        RequestStop();
        WaitForEnd(kEndSeconds);
    }
    EventLog log;
    Event enoughPasses;

protected:
    int OnThreadLoop() override {
        ++m_passes;
        // Signals once, at the third pass, which proves that the default answer keeps the loop
        // going.
        if (m_passes == 3) {
            enoughPasses.Set();
        }
        // Only a safety bound; the owner stops it long before.
        return m_passes < kMaxPlainPasses ? CThread::OnThreadLoop() : 0;
    }
    int OnThreadExit() override {
        // Only the closing events are logged. Logging millions of passes would fill memory.
        log.Add(THREAD_EVENT_EXIT);
        return CThread::OnThreadExit();
    }
    int OnThreadStopped() override {
        log.Add(THREAD_EVENT_STOPPED);
        return CThread::OnThreadStopped();
    }
    int OnThreadDone() override {
        log.Add(THREAD_EVENT_DONE);
        return CThread::OnThreadDone();
    }

private:
    // Far above kMaxPasses, since empty passes are quick and the bound must not be reached before
    // the owner's stop.
    static constexpr long kMaxPlainPasses = 100'000'000;
    long m_passes = 0; // worker thread only
};

TEST_F(CThreadStart, PlainThreadLoopsUntilStopped) {
    PassCountingThread thread;
    ASSERT_EQ(thread.Start("plain"), 1);
    ASSERT_TRUE(thread.enoughPasses.Wait());
    EXPECT_EQ(thread.IsRunning(), 1);
    thread.RequestStop();
    ASSERT_EQ(thread.WaitForEnd(kEndSeconds), 1);
    // STOPPED and no DONE: the default hooks never declined, so the stop alone ended the loop.
    EXPECT_EQ(thread.log.Events(), (std::vector<int>{STOPPED, EXIT}));
}

TEST_F(CThreadStart, FlagsFollowTheLifecycle) {
    EXPECT_EQ(m_thread.IsRunning(), 0);
    // A new object counts as stopped, though nobody asked for it. In each check of this test
    // ShouldRun() is the opposite of IsStopRequested().
    EXPECT_EQ(m_thread.IsStopRequested(), 1);
    EXPECT_EQ(m_thread.ShouldRun(), 0);

    // The pass waits for the release and doesn't look at the stop flag, which keeps the thread
    // running while the flags are compared.
    ASSERT_TRUE(StartInPass(Pass::WaitForRelease, nullptr));
    EXPECT_EQ(m_thread.IsRunning(), 1);
    EXPECT_EQ(m_thread.IsStopRequested(), 0);
    EXPECT_EQ(m_thread.ShouldRun(), 1);

    m_thread.RequestStop();
    // A stop is a request: the thread runs until its pass returns.
    EXPECT_EQ(m_thread.IsRunning(), 1);
    EXPECT_EQ(m_thread.IsStopRequested(), 1);
    EXPECT_EQ(m_thread.ShouldRun(), 0);
    m_worker.release.Set();
    ASSERT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
    EXPECT_EQ(m_thread.IsRunning(), 0);
    // Starting clears the flag, and an end brought about by a stop leaves it set.
    EXPECT_EQ(m_thread.IsStopRequested(), 1);

    // A loop that ends by itself leaves the stop flag clear, and a stop asked of an idle
    // object changes nothing.
    m_worker.pass = Pass::Decline;
    ASSERT_EQ(m_thread.Start(), 1);
    ASSERT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
    EXPECT_EQ(m_thread.IsStopRequested(), 0);
    m_thread.RequestStop();
    EXPECT_EQ(m_thread.IsStopRequested(), 0);
    // ShouldRun() speaks of the stop flag alone, so it can be 1 with no thread running.
    EXPECT_EQ(m_thread.ShouldRun(), 1);
    EXPECT_EQ(m_thread.IsRunning(), 0);
}

TEST_F(CThreadStart, RestartsAfterTheEndAndKeepsItsName) {
    ASSERT_EQ(m_thread.Start("first-run"), 1);
    ASSERT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
    // Started without a name, so the second run has to take the one kept from the first.
    ASSERT_EQ(m_thread.Start(), 1);
    ASSERT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);

    std::vector<int> oneRun = {BEFORE_START, BEGIN, LOOP, DONE, EXIT};
    std::vector<int> twoRuns = oneRun;
    // The second run must repeat the whole sequence, BEFORE_START included.
    twoRuns.insert(twoRuns.end(), oneRun.begin(), oneRun.end());
    EXPECT_EQ(m_worker.log.Events(), twoRuns);
    EXPECT_EQ(m_worker.NamesAtBegin(), (std::vector<std::string>{"first-run", "first-run"}));
}

// Ends the body at BEGIN and counts the EXIT events, which must come even though the loop was
// never entered.
int DeclineBegin(CThread*, int event, std::intptr_t userValue) {
    if (event == THREAD_EVENT_EXIT) {
        reinterpret_cast<std::atomic<int>*>(userValue)->fetch_add(1);
    }
    return event == THREAD_EVENT_BEGIN ? 0 : 1;
}

// A body this short often ends before Start returns; it must still leave the object idle.
TEST_F(CThreadStart, BodyThatEndsAtOnceLeavesTheObjectIdle) {
    // Repeated, because whether the body ends before Start() returns depends on scheduling.
    constexpr int kRuns = 50;
    std::atomic<int> exits{0};
    // Replaces the callback that the fixture set, so m_worker plays no part here.
    m_thread.SetCallback(&DeclineBegin, reinterpret_cast<std::intptr_t>(&exits));
    for (int run = 0; run < kRuns; ++run) {
        // Also checks the round before: a thread still taken for running would make this Start()
        // fail.
        ASSERT_EQ(m_thread.Start(), 1) << "run " << run;
        ASSERT_EQ(m_thread.WaitForEnd(kEndSeconds), 1) << "run " << run;
    }
    EXPECT_EQ(exits.load(), kRuns);
    // A wait that ran out would have left a trace line.
    EXPECT_TRUE(Lines().empty());
}

// ---- Waiting for the end ----

class CThreadWait : public WorkerTest {};

TEST_F(CThreadWait, WithoutThreadReturnsOneSilently) {
    m_thread.SetName("idle");
    auto started = Clock::now();
    EXPECT_EQ(m_thread.WaitForEnd(0), 1);
    EXPECT_EQ(m_thread.WaitForEnd(5), 1);
    // Far below the five seconds allowed, so the second call didn't sit out its time.
    EXPECT_LT(Clock::now() - started, 100ms);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(CThreadWait, ZeroWhileRunningTracesAndReturnsAtOnce) {
    ASSERT_TRUE(StartInPass(Pass::Sleep, "sleeper"));
    auto started = Clock::now();
    // With 0 it only asks: the thread is asleep in its pass, so the answer is 0 without waiting.
    EXPECT_EQ(m_thread.WaitForEnd(0), 0);
    EXPECT_LT(Clock::now() - started, 100ms);
    // The trace line carries the thread's name and tells of the wait that failed.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"sleeper : FALSE\n"}));

    m_thread.RequestStop();
    EXPECT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
}

TEST_F(CThreadWait, RunsOutWhileTheThreadGoesOn) {
    ASSERT_TRUE(StartInPass(Pass::WaitForRelease, "slow"));
    auto started = Clock::now();
    EXPECT_EQ(m_thread.WaitForEnd(1), 0);
    // 900 ms instead of the full second leaves room for rounding of the clock and timers.
    EXPECT_GE(Clock::now() - started, 900ms);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"slow : FALSE\n"}));
    // A wait that ran out neither stops nor ends the thread.
    EXPECT_EQ(m_thread.IsRunning(), 1);

    m_worker.release.Set();
    EXPECT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
}

// The object must outlive its thread even past the destructor's own two-second wait.
TEST_F(CThreadWait, DestructorWaitsForAThreadThatIgnoresTheStop) {
    auto thread = std::make_unique<CThread>();
    UseWorker(*thread, m_worker);
    m_worker.pass = Pass::WaitForRelease;
    ASSERT_EQ(thread->Start("stubborn"), 1);
    ASSERT_TRUE(m_worker.inLoop.Wait());

    std::atomic<bool> destroyed{false};
    // The destruction blocks until the pass is released, so it needs a thread of its own while the
    // test watches.
    std::thread owner([&thread, &destroyed] {
        thread.reset();
        destroyed.store(true);
    });
    // The line appears when the destructor's first wait has run out, so from here the destructor
    // is in its further wait.
    bool traced = m_traced.Wait();
    // EXPECT and not ASSERT: returning here would destroy a joinable std::thread, which terminates
    // the program.
    EXPECT_TRUE(traced);
    // The worker is still held, so the destructor must not have returned.
    EXPECT_FALSE(destroyed.load());
    // Must precede the join, as the destructor can't finish before the pass does.
    m_worker.release.Set();
    owner.join();

    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"stubborn : FALSE\n"}));
    std::vector<int> events = m_worker.log.Events();
    ASSERT_GE(events.size(), 2u);
    // The pass answered 0 after its release, so the run ends as done although a stop had been
    // requested.
    EXPECT_EQ(events[events.size() - 2], THREAD_EVENT_DONE);
    EXPECT_EQ(events.back(), THREAD_EVENT_EXIT);
}

// ---- Sleeping unless stopped ----

class CThreadSleep : public WorkerTest {};

TEST_F(CThreadSleep, ZeroReturnsOneAtOnceEvenWhenStopped) {
    // An idle object counts as stopped.
    auto started = Clock::now();
    EXPECT_EQ(m_thread.SleepUnlessStopped(0), 1);
    // The stop state is looked at before sleeping, so this returns 0 without using its five
    // seconds.
    EXPECT_EQ(m_thread.SleepUnlessStopped(5), 0);
    EXPECT_LT(Clock::now() - started, 100ms);
}

TEST_F(CThreadSleep, StopWakesItEarly) {
    ASSERT_TRUE(StartInPass(Pass::Sleep, "napper"));
    // Taken after the sleep's start was signalled, so the measured time covers just the wake-up
    // and the end.
    auto stopped = Clock::now();
    m_thread.RequestStop();
    ASSERT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
    // A quarter of the 20 seconds the worker would sleep, which is ample on a busy machine.
    EXPECT_LT(Clock::now() - stopped, 5s);
    // 0 tells the caller that the sleep was cut short.
    EXPECT_EQ(m_worker.sleepResult.load(), 0);
}

TEST_F(CThreadSleep, WholeTimeReturnsOne) {
    m_worker.pass = Pass::Sleep;
    // Short enough to run to its end here, with no stop requested.
    m_worker.sleepSeconds = 1;
    auto started = Clock::now();
    ASSERT_EQ(m_thread.Start("napper"), 1);
    ASSERT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
    EXPECT_GE(Clock::now() - started, 900ms);
    EXPECT_EQ(m_worker.sleepResult.load(), 1);
}

// ---- The callback ----

struct Handover {
    // Set before Start(). Both callbacks compare the thread they are given with it.
    CThread* expectedThread = nullptr;
    EventLog first;
    EventLog second;
    std::atomic<bool> wrongThread{false};
    std::atomic<std::intptr_t> secondValue{0};
};

// Added to the first user value to make the second, so the two differ and the address can still be
// recovered.
constexpr std::intptr_t kSecondValue = 0x5EC0;

int SecondCallback(CThread* thread, int event, std::intptr_t userValue) {
    // Undoes the addition made in FirstCallback. It would give a wrong address if the new function
    // were called with the old value.
    Handover* handover = reinterpret_cast<Handover*>(userValue - kSecondValue);
    if (thread != handover->expectedThread) {
        handover->wrongThread.store(true);
    }
    handover->secondValue.store(userValue);
    handover->second.Add(event);
    // Ends the run at its first pass.
    return event == THREAD_EVENT_LOOP ? 0 : 1;
}

// Hands the events over to SecondCallback at BEGIN, with a user value of its own.
int FirstCallback(CThread* thread, int event, std::intptr_t userValue) {
    Handover& handover = *reinterpret_cast<Handover*>(userValue);
    if (thread != handover.expectedThread) {
        handover.wrongThread.store(true);
    }
    handover.first.Add(event);
    if (event == THREAD_EVENT_BEGIN) {
        // Takes effect from the next event: this call still returns to the thread, and LOOP
        // already goes to SecondCallback.
        thread->SetCallback(&SecondCallback, userValue + kSecondValue);
    }
    return 1;
}

class CThreadCallback : public TracedThreadTest {};

TEST_F(CThreadCallback, ReplacesItselfFromInside) {
    CThread thread;
    Handover handover;
    handover.expectedThread = &thread;
    thread.SetCallback(&FirstCallback, reinterpret_cast<std::intptr_t>(&handover));

    ASSERT_EQ(thread.Start("handover"), 1);
    ASSERT_EQ(thread.WaitForEnd(kEndSeconds), 1);
    // BEGIN, during which the change was made, is still the first callback's. The lists share no
    // event, so none was delivered twice.
    EXPECT_EQ(handover.first.Events(), (std::vector<int>{BEFORE_START, BEGIN}));
    EXPECT_EQ(handover.second.Events(), (std::vector<int>{LOOP, DONE, EXIT}));
    EXPECT_EQ(handover.secondValue.load(),
              reinterpret_cast<std::intptr_t>(&handover) + kSecondValue);
    EXPECT_FALSE(handover.wrongThread.load());
}

struct SelfClearing {
    EventLog log;
    Event cleared;
};

int ClearOnFirstPass(CThread* thread, int event, std::intptr_t userValue) {
    SelfClearing& state = *reinterpret_cast<SelfClearing*>(userValue);
    state.log.Add(event);
    if (event == THREAD_EVENT_LOOP) {
        // Removes the callback while it is running. The answer below still counts for this pass.
        thread->ClearCallback();
        // Set after the clearing, so the test knows that it has taken place.
        state.cleared.Set();
    }
    return 1;
}

TEST_F(CThreadCallback, ClearsItselfFromInside) {
    SelfClearing state;
    CThread thread;
    thread.SetCallback(&ClearOnFirstPass, reinterpret_cast<std::intptr_t>(&state));

    ASSERT_EQ(thread.Start("clearer"), 1);
    // Without this wait the stop could arrive before the first pass, and the callback would see
    // the end events.
    ASSERT_TRUE(state.cleared.Wait());
    // Without the callback it loops on until stopped.
    EXPECT_EQ(thread.IsRunning(), 1);
    thread.RequestStop();
    ASSERT_EQ(thread.WaitForEnd(kEndSeconds), 1);
    // STOPPED and EXIT are missing because they came after the callback was cleared.
    EXPECT_EQ(state.log.Events(), (std::vector<int>{BEFORE_START, BEGIN, LOOP}));
}

// ---- Names ----

struct NameCase {
    const char* name;
    const char* given;
    // What the kernel should hold: at most 15 bytes, never ending inside a character.
    const char* kernel;
};

void PrintTo(const NameCase& nameCase, std::ostream* out) {
    *out << nameCase.name;
}

// The last two rows hold a two-byte character. After 13 letters it fills bytes 14 and 15, so only
// the z is cut. After 14 bytes it would need byte 16, so it is dropped whole and 14 bytes remain.
const NameCase kNameCases[] = {
    {"Short", "worker", "worker"},
    {"FifteenBytes", "exactly-15-byte", "exactly-15-byte"},
    {"SixteenBytesCut", "sixteen-bytes-xx", "sixteen-bytes-x"},
    {"LongCut", "a-rather-long-worker-name", "a-rather-long-w"},
    {"MultibyteKeptWhole", "abcdefghijklm\xC3\xA9z", "abcdefghijklm\xC3\xA9"},
    {"MultibyteNotSplit", "fourteen-bytes\xC3\xA9", "fourteen-bytes"},
};

// WorkerTest is already a test fixture, so only the parameter interface is added.
class CThreadKernelName : public WorkerTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CThreadKernelName, IsCutForTheKernelAndWholeInTheTrace) {
    const NameCase& nameCase = GetParam();
    ASSERT_TRUE(StartInPass(Pass::WaitForRelease, nameCase.given));

    // Read at BEGIN by the thread itself, so the name is in place before the first hook on the new
    // thread runs.
    EXPECT_EQ(m_worker.NamesAtBegin(), std::vector<std::string>{nameCase.kernel});
    EXPECT_EQ(KernelNameOf(m_worker.tid.load()), nameCase.kernel);
    // Here just a means to get a trace line, as the waiting worker makes it fail at once.
    EXPECT_EQ(m_thread.WaitForEnd(0), 0);
    // The trace uses the name as given, without the kernel's limit.
    EXPECT_EQ(Lines(), std::vector<std::string>{std::string(nameCase.given) + " : FALSE\n"});

    m_worker.release.Set();
    EXPECT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
}

INSTANTIATE_TEST_SUITE_P(Names, CThreadKernelName, ::testing::ValuesIn(kNameCases), CaseName());

class CThreadName : public WorkerTest {};

TEST_F(CThreadName, SetNameRenamesTheRunningThread) {
    ASSERT_TRUE(StartInPass(Pass::WaitForRelease, "before"));
    m_thread.SetName("after");
    // A null name changes nothing, so the checks below still find "after".
    m_thread.SetName(nullptr);
    // Looked up by tid, because the renaming was done from the test's thread and must reach the
    // worker's.
    EXPECT_EQ(KernelNameOf(m_worker.tid.load()), "after");
    EXPECT_EQ(m_thread.WaitForEnd(0), 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"after : FALSE\n"});

    m_worker.release.Set();
    EXPECT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
}

TEST_F(CThreadName, SetNameFromAHookRenamesItsOwnThread) {
    // Makes the callback call SetName at BEGIN, on the thread being renamed.
    m_worker.renameInBegin = "from-the-hook";
    ASSERT_TRUE(StartInPass(Pass::WaitForRelease, "given"));
    EXPECT_EQ(m_worker.NamesAtBegin(), std::vector<std::string>{"from-the-hook"});
    EXPECT_EQ(m_thread.WaitForEnd(0), 0);
    // The name set in the hook also replaces the one given to Start() in the trace.
    EXPECT_EQ(Lines(), std::vector<std::string>{"from-the-hook : FALSE\n"});

    m_worker.release.Set();
    EXPECT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
}

TEST_F(CThreadName, UnnamedThreadKeepsTheNameItInherits) {
    // No name was ever set on this object, so the thread is left as the system created it.
    ASSERT_EQ(m_thread.Start(), 1);
    ASSERT_EQ(m_thread.WaitForEnd(kEndSeconds), 1);
    // Linux gives a new thread its creator's name, so it must match that of the thread running
    // this test.
    EXPECT_EQ(m_worker.NamesAtBegin(), std::vector<std::string>{OwnKernelName()});
}

} // namespace
