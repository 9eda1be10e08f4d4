// A page's main thread that sleeps while it waits for another thread (one of
// the engine's in this program, say) is held back as long as that thread is
// kept from a processor: the count of the time a page could work must see
// that thread's waiting, not only the main threads'.
#include <gtest/gtest.h>

#include "platform/browser_box.h"
#include "platform/process_stat.h"

#include <QElapsedTimer>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

// Pins the calling thread to the processor.
void PinTo(int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
}

} // namespace

TEST(PageWorkThreadDelays, AnEngineThreadKeptFromTheProcessorHoldsThePageBack)
{
    // The page: a process whose main thread sleeps all along.
    QProcess page;
    page.start(QStringLiteral("sleep"), { QStringLiteral("600") });
    ASSERT_TRUE(page.waitForStarted());
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = -1;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &allowed))
            cpu = i;
    ASSERT_GE(cpu, 0);

    // A thread of this program that the page would wait for, sharing one
    // processor with six busy loops. A thread of the program's own name
    // works for no page, so it takes another.
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        pthread_setname_np(pthread_self(), "EngineIO");
        PinTo(cpu);
        while (!stop.load(std::memory_order_relaxed)) { }
    });
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] {
            PinTo(cpu);
            while (!stop.load(std::memory_order_relaxed)) { }
        });

    const RunDelays first = PageWorkThreadDelays(page.processId());
    // Until the engine thread has waited a second for the processor: on a
    // core shared with six loops that takes seconds; the limit only guards
    // against a hang.
    QElapsedTimer waited;
    waited.start();
    qint64 held = 0;
    while (held < 1000 && waited.elapsed() < 120000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held = PageWorkThreadDelays(page.processId()).LongestSince(first);
    }
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    page.kill();
    page.waitForFinished();
    EXPECT_GE(held, 1000) << "after " << waited.elapsed() << " ms";
}
