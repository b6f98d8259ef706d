// CThread: one worker thread that runs a loop of passes until the loop declines another pass
// or its owner asks it to stop.
//
// The work comes either from a derived class that overrides the On... hooks, or from a callback
// that every default hook forwards to with its event number. One owner thread calls Start,
// RequestStop, WaitForEnd and SetName and destroys the object; OnBeforeStart runs there too,
// inside Start. OnThreadBegin, OnThreadLoop, OnThreadStopped, OnThreadDone and OnThreadExit run
// on the worker thread, which may also call RequestStop, SetName, SleepUnlessStopped, the
// callback setters and the Is.../ShouldRun queries. The callback setters and the queries are
// safe from any thread.
//
// The destructor asks for a stop and does not return before the thread has ended (after two
// seconds it traces "<name> : FALSE" and goes on waiting). It runs only after a derived class's
// members are destroyed, while the thread may still be in one of its hooks: a derived class that
// overrides hooks, above all hooks that use its own members, must call RequestStop() and
// WaitForEnd() in its own destructor. Never destroy the object from one of its own hooks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <string>

// Event numbers as the callback receives them.
enum ThreadEvent : int {
    THREAD_EVENT_BEFORE_START = 0, // in Start, on the owner's thread; 0 cancels the start
    THREAD_EVENT_BEGIN = 1,        // first on the worker; 0 skips the loop
    THREAD_EVENT_LOOP = 2,         // once per pass; non-zero asks for another pass
    THREAD_EVENT_EXIT = 3,         // last on the worker, on every way out
    THREAD_EVENT_STOPPED = 4,      // the loop ended because a stop was requested
    THREAD_EVENT_DONE = 5,         // the loop ended by itself
};

class CThread {
public:
    // Receives the events of the default hooks; its result is the hook's result.
    using Callback = int (*)(CThread* thread, int event, std::intptr_t userValue);

    CThread();
    virtual ~CThread();

    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // 1 when the thread was started; 0 when one runs already, OnBeforeStart declined or the
    // system could not create it. name may be null; a name is kept for later starts.
    int Start(const char* name = nullptr);

    // Stores the name and names the running thread for the kernel (15 bytes at most there).
    // A null name changes nothing.
    void SetName(const char* name);

    // Sets the stop flag if a thread runs; the loop sees it before its next pass.
    void RequestStop();

    // 1 when the thread has ended or none ran; 0, with the trace "<name> : FALSE", when it
    // still runs after the given number of seconds (at once for 0).
    virtual int WaitForEnd(int seconds);

    int IsRunning() const { return m_finished.load() ? 0 : 1; }
    int ShouldRun() const { return m_stop.load() ? 0 : 1; }
    int IsStopRequested() const { return m_stop.load() ? 1 : 0; }

    // 1 when the whole time passed, 0 as soon as a stop is requested.
    int SleepUnlessStopped(int seconds);

    // Set or clear the callback and its user value together.
    void SetCallback(Callback callback, std::intptr_t userValue);
    void ClearCallback();

protected:
    // The callback's result for the event, or 1 without a callback. The callback runs outside
    // the lock, so it may set or clear the callback itself.
    int Notify(int event);

    virtual int OnBeforeStart() { return Notify(THREAD_EVENT_BEFORE_START); }
    virtual int OnThreadBegin() { return Notify(THREAD_EVENT_BEGIN); }
    virtual int OnThreadLoop() { return Notify(THREAD_EVENT_LOOP); }
    virtual int OnThreadExit() { return Notify(THREAD_EVENT_EXIT); }
    virtual int OnThreadStopped() { return Notify(THREAD_EVENT_STOPPED); }
    virtual int OnThreadDone() { return Notify(THREAD_EVENT_DONE); }

private:
    static void* ThreadProc(void* self);
    void RunBody();
    void EndBody();
    void ApplyKernelName(pthread_t thread) const;
    void Reap();

    std::mutex m_nameLock; // the name and the kernel's copy of it
    std::string m_name;

    std::mutex m_callbackLock; // the callback pair, nothing else
    Callback m_callback = nullptr;
    std::intptr_t m_userValue = 0;

    // Owner's thread only: the thread to join, set once it was created and until it is joined.
    pthread_t m_thread{};
    bool m_joinable = false;

    // A thread was started and has not wholly ended: set by Start before the thread is created,
    // cleared last by the thread itself, so a body that ends at once can never leave it set.
    std::atomic<bool> m_threadAlive{false};
    std::atomic<bool> m_finished{true};
    std::atomic<bool> m_stop{true};

    // Wakes WaitForEnd at the thread's end and SleepUnlessStopped at a stop request.
    std::mutex m_waitLock;
    std::condition_variable m_wake;
};
