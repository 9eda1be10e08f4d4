/*
 * Prints where the main thread waits when a test runs too long. A gtest listener reports each
 * start and end, and a watcher thread sleeps until the state changes or the limit passes, then
 * signals the main thread, whose handler prints its own stack. The shared state is guarded by
 * lock_. The report has to be built on the main thread, as the constructor keeps the calling
 * thread as the one to signal.
 */
#include "tests/support/hang_report.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define NOTES_SANITIZER_STACKS 1
#endif

namespace {

pthread_t mainThread;

// A signal of its own, one the web engine and the sanitizers leave alone.
int StackSignal()
{
    return SIGRTMIN + 7;
}

// Runs on the main thread, wherever it waits. Printing from a signal
// handler is not safe in general; this runs once, on a test that is about to
// be cut anyway.
void PrintStack(int)
{
#ifdef NOTES_SANITIZER_STACKS
    __sanitizer_print_stack_trace();
#else
    void* frames[128];
    const int count = backtrace(frames, 128);
    // Writes straight to the descriptor without allocating, which matters when the signal
    // interrupted an allocation.
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
#endif
}

class Listener : public ::testing::EmptyTestEventListener {
public:
    explicit Listener(HangReport& report)
        : report_(report)
    {
    }
    void OnTestStart(const ::testing::TestInfo&) override { report_.TestStarted(); }
    void OnTestEnd(const ::testing::TestInfo&) override { report_.TestEnded(); }

private:
    HangReport& report_;
};

} // namespace

HangReport::HangReport(std::chrono::seconds limit)
    : limit_(limit)
{
    mainThread = pthread_self();
    struct sigaction action = {};
    action.sa_handler = PrintStack;
    sigemptyset(&action.sa_mask);
    // Installed before the watcher starts, because a real-time signal without a handler ends the
    // process.
    sigaction(StackSignal(), &action, nullptr);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Listener(*this));
    watcher_ = std::thread([this] { Watch(); });
}

HangReport::~HangReport()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock, so the watcher can't miss it between its check and its wait. The
        // join comes after the lock is released, since the watcher needs it to leave.
        stop_ = true;
    }
    changed_.notify_all();
    watcher_.join();
}

void HangReport::TestStarted()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        started_ = std::chrono::steady_clock::now();
        running_ = true;
    }
    changed_.notify_all();
}

void HangReport::TestEnded()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        running_ = false;
    }
    changed_.notify_all();
}

void HangReport::Watch()
{
    std::unique_lock<std::mutex> guard(lock_);
    while (!stop_) {
        if (!running_) {
            changed_.wait(guard);
            continue;
        }
        // The start time also identifies the test. With a limit of 60 s, a test begun at 100 is
        // due at 160; if another begins at 131 before the watcher wakes, the changed time sends it
        // round again with 191 as the new limit.
        const auto started = started_;
        // True means the state changed in time; false means that the limit passed with the same
        // test still running.
        if (changed_.wait_until(guard, started + limit_, [&] { return stop_ || started_ != started || !running_; }))
            continue;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "\n%s.%s has run for %lld s; where its main thread is:\n",
            test ? test->test_suite_name() : "?", test ? test->name() : "?", static_cast<long long>(limit_.count()));
        std::fflush(stderr);
        pthread_kill(mainThread, StackSignal());
        // Once a test.
        changed_.wait(guard, [&] { return stop_ || started_ != started || !running_; });
    }
}
