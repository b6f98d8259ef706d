#include "threadcount.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A thread that runs, named as given, until the case lets it go.
class ParkedThread {
public:
    explicit ParkedThread(std::string name) {
        thread_ = std::thread([this, name] {
            pthread_setname_np(pthread_self(), name.c_str());
            std::unique_lock<std::mutex> lock(mutex_);
            named_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        });
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return named_; });
    }
    ~ParkedThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool named_ = false;
    bool released_ = false;
    std::thread thread_;
};

TEST(RunningThreadCountTest, CountsOurThreadsButNotQtsPooledOnes) {
    // ThreadSanitizer starts a helper thread of its own with the first thread a program makes.
    std::thread([] {}).join();
    const int before = RunningThreadCount();
    ASSERT_GE(before, 1);
    {
        ParkedThread worker("quorvin-worker");
        EXPECT_EQ(RunningThreadCount(), before + 1);
        ParkedThread pooled("Thread (pooled)");
        EXPECT_EQ(RunningThreadCount(), before + 1);
    }
    EXPECT_EQ(RunningThreadCountSettled(before), before);
}

} // namespace
