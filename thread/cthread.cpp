#include "cthread.h"

#include "trace.h"

#include <chrono>
#include <cstddef>

namespace {

constexpr int kDestructorWaitSeconds = 2;

// pthread_setname_np takes 15 bytes and the terminating zero.
constexpr std::size_t kKernelNameMax = 15;

// The object whose body this thread runs, so that SetName from a hook names this very thread.
thread_local const CThread* t_running = nullptr;

std::string KernelName(const std::string& name) {
    if (name.size() <= kKernelNameMax) {
        return name;
    }
    // Cut before a UTF-8 sequence rather than through it.
    std::size_t cut = kKernelNameMax;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return name.substr(0, cut);
}

} // namespace

CThread::CThread() = default;

CThread::~CThread() {
    RequestStop();
    CThread::WaitForEnd(kDestructorWaitSeconds);
    // The thread may outlast that wait and it still uses this object: join it however long that
    // takes.
    Reap();
}

int CThread::Start(const char* name) {
    if (m_threadAlive.load()) {
        return 0;
    }
    Reap();
    if (OnBeforeStart() == 0) {
        return 0;
    }

    // The thread names itself from the stored name before its first hook.
    std::string previousName;
    if (name != nullptr) {
        std::lock_guard<std::mutex> hold(m_nameLock);
        previousName = m_name;
        m_name = name;
    }

    m_stop.store(false);
    m_finished.store(false);
    m_threadAlive.store(true);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &CThread::ThreadProc, this) != 0) {
        m_stop.store(true);
        m_finished.store(true);
        m_threadAlive.store(false);
        if (name != nullptr) {
            std::lock_guard<std::mutex> hold(m_nameLock);
            m_name = previousName;
        }
        return 0;
    }
    m_thread = thread;
    m_joinable = true;
    return 1;
}

void CThread::SetName(const char* name) {
    if (name == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> hold(m_nameLock);
    m_name = name;
    if (t_running == this) {
        ApplyKernelName(pthread_self());
    } else if (m_joinable && m_threadAlive.load()) {
        ApplyKernelName(m_thread);
    }
}

void CThread::RequestStop() {
    std::lock_guard<std::mutex> hold(m_waitLock);
    if (m_threadAlive.load()) {
        m_stop.store(true);
        m_wake.notify_all();
    }
}

int CThread::WaitForEnd(int seconds) {
    if (!m_threadAlive.load()) {
        Reap();
        return 1;
    }
    if (seconds > 0) {
        std::unique_lock<std::mutex> hold(m_waitLock);
        bool ended = m_wake.wait_for(hold, std::chrono::seconds(seconds),
                                     [this] { return m_finished.load() && !m_threadAlive.load(); });
        hold.unlock();
        if (ended) {
            Reap();
            return 1;
        }
    }
    std::string name;
    {
        std::lock_guard<std::mutex> hold(m_nameLock);
        name = m_name;
    }
    QUORVIN_TRACE("%s : FALSE\n", name.c_str());
    return 0;
}

int CThread::SleepUnlessStopped(int seconds) {
    if (seconds <= 0) {
        return 1;
    }
    std::unique_lock<std::mutex> hold(m_waitLock);
    bool stopped =
        m_wake.wait_for(hold, std::chrono::seconds(seconds), [this] { return m_stop.load(); });
    return stopped ? 0 : 1;
}

void CThread::SetCallback(Callback callback, std::intptr_t userValue) {
    std::lock_guard<std::mutex> hold(m_callbackLock);
    m_callback = callback;
    m_userValue = userValue;
}

void CThread::ClearCallback() {
    SetCallback(nullptr, 0);
}

int CThread::Notify(int event) {
    Callback callback;
    std::intptr_t userValue;
    {
        std::lock_guard<std::mutex> hold(m_callbackLock);
        callback = m_callback;
        userValue = m_userValue;
    }
    return callback == nullptr ? 1 : callback(this, event, userValue);
}

void* CThread::ThreadProc(void* self) {
    static_cast<CThread*>(self)->RunBody();
    return nullptr;
}

void CThread::RunBody() {
    t_running = this;
    {
        std::lock_guard<std::mutex> hold(m_nameLock);
        if (!m_name.empty()) {
            ApplyKernelName(pthread_self());
        }
    }

    bool stopped = false;
    if (OnThreadBegin() != 0) {
        // The stop flag is tested before every pass, the first included; a pass is never cut.
        for (;;) {
            if (m_stop.load()) {
                stopped = true;
                break;
            }
            if (OnThreadLoop() == 0) {
                break;
            }
        }
    }
    if (stopped) {
        OnThreadStopped();
    } else {
        OnThreadDone();
    }
    OnThreadExit();
    t_running = nullptr;
    EndBody();
}

void CThread::EndBody() {
    // The name lock too: SetName must not name a thread that is gone.
    std::scoped_lock hold(m_nameLock, m_waitLock);
    m_finished.store(true);
    // Cleared last: from here on the owner may start this object again.
    m_threadAlive.store(false);
    m_wake.notify_all();
}

void CThread::ApplyKernelName(pthread_t thread) const {
    // The kernel's copy only helps debuggers and tools; a failure to set it changes nothing here.
    pthread_setname_np(thread, KernelName(m_name).c_str());
}

void CThread::Reap() {
    if (m_joinable) {
        pthread_join(m_thread, nullptr);
        m_joinable = false;
    }
}
