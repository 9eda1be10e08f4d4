#pragma once
// A test that hangs is cut by the test runner with nothing said of where it
// waited. While a HangReport lives, a test that runs past the limit has the
// stack of the program's main thread (the window's thread) printed to the
// error output, once, and runs on.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class HangReport {
public:
    explicit HangReport(std::chrono::seconds limit);
    ~HangReport();
    HangReport(const HangReport&) = delete;
    HangReport& operator=(const HangReport&) = delete;

    // Called as each test starts and ends.
    void TestStarted();
    void TestEnded();

private:
    void Watch();

    const std::chrono::seconds limit_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::chrono::steady_clock::time_point started_; // under lock_
    bool running_ = false; // a test runs (under lock_)
    bool stop_ = false; // under lock_
    std::thread watcher_;
};
