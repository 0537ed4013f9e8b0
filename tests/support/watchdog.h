// A safety net for tests of searches that must end by themselves: it feeds a
// line into the input queue from another thread after some real time, unless
// it is destroyed first. A search that the code under test should never have
// started (or never have let run on) is ended by that line, so such a fault
// fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/console.h"

namespace qmtest {

class Watchdog {
public:
    Watchdog(std::string line, int ms)
        : line_(std::move(line)), thread_([this, ms] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!cancelled_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; }))
                  feedInput(line_.c_str());
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cancelled_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string line_;
    std::mutex mutex_;
    std::condition_variable cancelled_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace qmtest
