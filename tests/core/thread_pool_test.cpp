#include <gtest/gtest.h>

#include "core/containers/thread_pool.h"
#include "platform/message_loop.h"
#include "tests/support/event_loop_passes.h"
#include "tests/support/gate.h"
#include "tests/support/thread_use.h"

#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace {

using Pool = rg_TovrinXianChengChiLei;

// Polls cond while the test thread's events keep flowing, with time for a
// loaded machine.
bool WaitUntil(const std::function<bool()>& cond, int64_t limitMs = 60000)
{
    const int64_t start = GetTickCount64Ms();
    while (!cond()) {
        if (GetTickCount64Ms() - start > limitMs)
            return false;
        ProcessPendingMessages();
        SleepMs(1);
    }
    return true;
}

// What the handlers saw, in order.
struct Record {
    std::mutex mutex;
    QList<int64_t> values;
    QList<int64_t> ticks;
    void Add(int64_t value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        values.append(value);
        ticks.append(GetTickCount64Ms());
    }
    // A deep copy: Qt's lists check for sharing with a relaxed load, which
    // the thread sanitizer cannot pair with a release on another thread.
    QList<int64_t> Values()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return QList<int64_t>(values.cbegin(), values.cend());
    }
    qsizetype Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return values.size();
    }
};

void RecordTasks(Pool& pool, Record& record)
{
    pool.RunTask.Bind(
        [&record](Pool*, int64_t value, int64_t, int64_t, const Text&, const Text&, const Text&) {
            record.Add(value);
            return 0;
        });
}

qsizetype WaitingTasks(Pool& pool)
{
    MutexLocker locker(pool.TaskLock);
    return pool.TaskValues.size();
}

void StopAndWait(Pool& pool)
{
    pool.WaitForThreadCount = 1;
    pool.Start(0);
}

} // namespace

TEST(ThreadPool, StartIsCappedAndAddsOnlyMissingWorkers)
{
    Pool pool;
    std::atomic<int> started { 0 }, ended { 0 };
    pool.RaiseThreadStarted = 1;
    pool.RaiseThreadEnded = 1;
    pool.ThreadStarted.Bind([&](Pool*, int32_t) { return started.fetch_add(1), 0; });
    pool.ThreadEnded.Bind([&](Pool*, int32_t) { return ended.fetch_add(1), 0; });
    pool.MaxThreads = 4;

    pool.Start(8);
    EXPECT_EQ(pool.TargetThreadCount, 4);
    EXPECT_EQ(pool.StartedThreadCount, 4);
    ASSERT_TRUE(WaitUntil([&] { return started == 4; }));
    pool.Start(4);
    EXPECT_EQ(pool.StartedThreadCount, 4);
    SleepMs(20);
    EXPECT_EQ(started, 4);

    pool.Start(2); // two surplus workers end by themselves
    ASSERT_TRUE(WaitUntil([&] { return ended == 2; }));
    EXPECT_EQ(pool.StartedThreadCount, 2);
    StopAndWait(pool);
    EXPECT_EQ(pool.StartedThreadCount, 0);
    ASSERT_TRUE(WaitUntil([&] { return ended == 4; }));
}

TEST(ThreadPool, IdleWorkersUseNoProcessorTimeAndATaskAddedLaterRunsAtOnce)
{
    Pool pool;
    std::mutex mutex;
    std::vector<pid_t> workers;
    std::vector<clockid_t> clocks; // each worker's processor clock
    pool.RaiseThreadStarted = 1;
    pool.ThreadStarted.Bind([&](Pool*, int32_t) {
        std::lock_guard<std::mutex> lock(mutex);
        workers.push_back(gettid());
        clocks.push_back(CurrentThreadCpuClock());
        return 0;
    });
    std::atomic<int64_t> ranAt { 0 };
    pool.RunTask.Bind([&](Pool*, int64_t, int64_t, int64_t, const Text&, const Text&, const Text&) {
        ranAt = GetTickCount64Ms();
        return 0;
    });
    pool.Start(4);
    // Every worker has found the table empty and gone to sleep, however
    // long a loaded machine takes to let them get there.
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return workers.size() == 4 && std::all_of(workers.begin(), workers.end(), ThreadSleeps);
        },
        60000));
    const auto workersUse = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        std::pair<double, int64_t> use { 0, 0 };
        for (size_t i = 0; i < workers.size(); ++i) {
            use.first += ThreadCpuMs(clocks[i]);
            use.second += ThreadWakeUps(workers[i]);
        }
        return use;
    };

    // Four workers and an empty table for a second: they sleep until woken,
    // so nothing wakes them (a worker that polled would wake at every look)
    // and they use no processor time (one that spun would use a good share
    // of a processor even on a loaded machine).
    const auto before = workersUse();
    SleepMs(1000);
    const auto idle = workersUse();
    EXPECT_LT(idle.second - before.second, 4)
        << "four idle workers woke up " << idle.second - before.second << " times in a second";
    EXPECT_LT(idle.first - before.first, 10.0)
        << "four idle workers used " << idle.first - before.first << " ms of processor time in a second";

    // A task added to the idle pool is taken at once: the workers do not
    // wake by themselves, so the adding woke one. The limit is far above
    // the time a woken thread waits for a processor on a loaded machine,
    // far below the second in which none woke by itself (the middle of a
    // few tries).
    std::vector<int64_t> delays;
    for (int i = 0; i < 5; ++i) {
        ranAt = 0;
        const int64_t added = GetTickCount64Ms();
        pool.AddTask(i, Text(), Text(), Text());
        ASSERT_TRUE(WaitUntil([&] { return ranAt != 0; }));
        delays.push_back(ranAt - added);
        SleepMs(20);
    }
    std::sort(delays.begin(), delays.end());
    EXPECT_LE(delays[2], 250) << "a task waited " << delays[2] << " ms for an idle worker";
    StopAndWait(pool);
}

// A burst of tasks added to sleeping workers wakes one of them, which wakes
// the next while tasks remain: every task still gets a worker of its own at
// once. Each handler waits (up to ten seconds, for a loaded machine) until
// all four run together, which they do only when each sleeping worker was
// woken for its task.
TEST(ThreadPool, ABurstOfTasksWakesEverySleepingWorkerItNeeds)
{
    constexpr int kWorkers = 4;
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int apart = 0; // handlers that gave up waiting for the others
    std::mutex workersMutex;
    std::vector<pid_t> workers;
    Pool pool; // after what its handler uses, so that it stops first
    pool.RaiseThreadStarted = 1;
    pool.ThreadStarted.Bind([&](Pool*, int32_t) {
        std::lock_guard<std::mutex> lock(workersMutex);
        workers.push_back(gettid());
        return 0;
    });
    pool.RunTask.Bind([&](Pool*, int64_t, int64_t, int64_t, const Text&, const Text&, const Text&) {
        std::unique_lock<std::mutex> lock(mutex);
        ++running;
        changed.notify_all();
        if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return running % kWorkers == 0; }))
            ++apart;
        return 0;
    });
    pool.Start(kWorkers);
    for (int round = 1; round <= 20; ++round) {
        // The workers are asleep again, however long a loaded machine takes
        // to let them get there.
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> lock(workersMutex);
            return workers.size() == size_t(kWorkers)
                && std::all_of(workers.begin(), workers.end(), ThreadSleeps);
        }));
        for (int i = 0; i < kWorkers; ++i)
            pool.AddTask(i, Text(), Text(), Text());
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return running == round * kWorkers;
            },
            30000));
        ASSERT_TRUE(WaitUntil([&] { return pool.BusyCount == 0; }));
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(apart, 0) << "in burst " << round << ", tasks waited for a worker that was asleep";
    }
    StopAndWait(pool);
}

TEST(ThreadPool, AStartThatWaitsForItsWorkersUsesNoProcessorTimeMeanwhile)
{
    Pool pool;
    Gate gate;
    pool.RunTask.Bind([&](Pool*, int64_t, int64_t, int64_t, const Text&, const Text&, const Text&) {
        gate.Pass();
        return 0;
    });
    pool.AddTask(1, Text(), Text(), Text());
    pool.Start(1);
    ASSERT_TRUE(WaitUntil([&] { return pool.BusyCount == 1; }));

    // The worker ends only after its task, which two seconds from now ends;
    // the waiting thread still dispatches its events (the timer) meanwhile.
    // What the wait did is read in that timer, so it covers the wait alone,
    // not the join after it. Sleeping until woken, the wait passes through
    // its event loop only for the timer; one that polled would pass at
    // every look. A spinning one would also use a good share of a processor
    // even on a loaded machine, while what starting the wait costs stays a
    // small part of the limit.
    const EventLoopPasses passes;
    const clockid_t clock = CurrentThreadCpuClock();
    double used = -1;
    int64_t passed = -1;
    double before = 0;
    int64_t passesBefore = 0;
    QTimer::singleShot(2000, [&] {
        used = ThreadCpuMs(clock) - before;
        passed = passes.Count() - passesBefore;
        gate.Open();
    });
    before = ThreadCpuMs(clock);
    passesBefore = passes.Count();
    const int64_t begin = GetTickCount64Ms();
    StopAndWait(pool);
    EXPECT_GE(GetTickCount64Ms() - begin, 1800); // a coarse timer may fire 5% early
    EXPECT_EQ(pool.StartedThreadCount, 0);
    EXPECT_GE(used, 0.0) << "the timer did not run during the wait";
    EXPECT_LE(passed, 10) << "the wait passed " << passed << " times through its event loop";
    EXPECT_LT(used, 200.0) << "the wait used " << used << " ms of processor time";
}

TEST(ThreadPool, TasksGoOutOldestFirstOrNewestFirst)
{
    for (int32_t newestFirst : { 0, 1 }) {
        Pool pool;
        Record record;
        RecordTasks(pool, record);
        pool.TakeNewestFirst = newestFirst;
        for (int64_t value : { 1, 2, 3 })
            pool.AddTask(value, Text(), Text(), Text()); // waits for Start
        SleepMs(5);
        EXPECT_EQ(record.Count(), 0);
        pool.Start(1);
        ASSERT_TRUE(WaitUntil([&] { return record.Count() == 3; }));
        EXPECT_EQ(record.Values(), newestFirst ? (QList<int64_t> { 3, 2, 1 }) : (QList<int64_t> { 1, 2, 3 }));
    }
}

TEST(ThreadPool, ColumnCountDecidesTheColumnsAndTheEvent)
{
    struct Case {
        int32_t columns;
        qsizetype sizes[6]; // entries per column after one AddTask
        const char* event;
        QStringList texts; // texts RunTask sees
    };
    const Case cases[] = {
        { 1, { 1, 0, 0, 0, 0, 0 }, "RunTask", { "", "", "" } },
        { 2, { 1, 1, 0, 0, 0, 0 }, "RunTask2", {} },
        { 3, { 1, 1, 1, 0, 0, 0 }, "RunTask3", {} },
        { 4, { 1, 1, 1, 1, 0, 0 }, "RunTask", { "a", "", "" } },
        { 6, { 1, 1, 1, 1, 1, 1 }, "RunTask", { "a", "b", "c" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        Pool pool;
        pool.ColumnCount = c.columns;
        std::mutex mutex;
        QStringList fired;
        QList<int64_t> values;
        QStringList texts;
        pool.RunTask.Bind(
            [&](Pool*, int64_t v, int64_t v2, int64_t v3, const Text& t1, const Text& t2, const Text& t3) {
                std::lock_guard<std::mutex> lock(mutex);
                fired.append("RunTask");
                values = { v, v2, v3 };
                texts = { t1, t2, t3 };
                return 0;
            });
        pool.RunTask2.Bind([&](Pool*, int64_t v, int64_t v2) {
            std::lock_guard<std::mutex> lock(mutex);
            fired.append("RunTask2");
            values = { v, v2 };
            return 0;
        });
        pool.RunTask3.Bind([&](Pool*, int64_t v, int64_t v2, int64_t v3) {
            std::lock_guard<std::mutex> lock(mutex);
            fired.append("RunTask3");
            values = { v, v2, v3 };
            return 0;
        });

        pool.AddTask(7, "a", "b", "c");
        const qsizetype sizes[6] = { pool.TaskValues.size(), pool.TaskValues2.size(), pool.TaskValues3.size(),
            pool.TaskTexts1.size(), pool.TaskTexts2.size(), pool.TaskTexts3.size() };
        EXPECT_TRUE(std::equal(sizes, sizes + 6, c.sizes));
        pool.Start(1);
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !fired.isEmpty();
        }));
        StopAndWait(pool);
        EXPECT_EQ(fired, QStringList { c.event });
        EXPECT_EQ(values.value(0), 7);
        EXPECT_EQ(values.value(1), 0);
        EXPECT_EQ(values.value(2), 0);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(ThreadPool, StartWithZeroOnBusyWorkersReturnsAtOnceAndKeepsWaitingTasks)
{
    Pool pool;
    Gate gate;
    std::atomic<int> handled { 0 };
    pool.RunTask.Bind([&](Pool*, int64_t, int64_t, int64_t, const Text&, const Text&, const Text&) {
        gate.Pass();
        handled.fetch_add(1);
        return 0;
    });
    for (int i = 0; i < 6; ++i)
        pool.AddTask(i, Text(), Text(), Text());
    pool.Start(4);
    ASSERT_TRUE(WaitUntil([&] { return pool.BusyCount == 4; }));

    pool.Start(0); // the gate is shut: returning at all means it did not wait
    EXPECT_EQ(pool.TargetThreadCount, 0);
    EXPECT_EQ(pool.StartedThreadCount, 4);
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return pool.StartedThreadCount == 0; }));
    EXPECT_EQ(handled, 4); // each worker ended after its current task
    EXPECT_EQ(WaitingTasks(pool), 2);
    EXPECT_EQ(pool.BusyCount, 0);

    pool.Start(1); // what waited runs after the next Start
    ASSERT_TRUE(WaitUntil([&] { return handled == 6; }));
}

TEST(ThreadPool, WaitingStartDispatchesEventsUntilTheWorkersHaveEnded)
{
    Pool pool;
    Gate gate;
    pool.RunTask.Bind([&](Pool*, int64_t, int64_t, int64_t, const Text&, const Text&, const Text&) {
        gate.Pass();
        return 0;
    });
    for (int i = 0; i < 4; ++i)
        pool.AddTask(i, Text(), Text(), Text());
    pool.Start(4);
    ASSERT_TRUE(WaitUntil([&] { return pool.BusyCount == 4; }));

    // Only a timer of this thread opens the gate, so Start must keep
    // dispatching while it waits.
    QTimer::singleShot(30, [&] { gate.Open(); });
    pool.WaitForThreadCount = 1;
    pool.Start(0);
    EXPECT_EQ(pool.StartedThreadCount, 0);
    EXPECT_EQ(pool.BusyCount, 0);
}

TEST(ThreadPool, StartPausesAfterEveryKthThread)
{
    Pool pool;
    pool.PauseEveryThreads = 2;
    pool.PauseSeconds = 0.15;
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    const int64_t begin = GetTickCount64Ms();
    pool.Start(4); // pauses after the second and after the fourth thread
    const int64_t elapsed = GetTickCount64Ms() - begin;
    EXPECT_GE(elapsed, 290);
    EXPECT_TRUE(timerFired); // the pause keeps events flowing
    EXPECT_EQ(pool.StartedThreadCount, 4);

    pool.PauseEveryThreads = 3; // the fifth thread is no multiple of 3: no pause
    pool.PauseSeconds = 10;
    const int64_t again = GetTickCount64Ms();
    pool.Start(5);
    EXPECT_LT(GetTickCount64Ms() - again, 5000);
}

TEST(ThreadPool, MinTaskIntervalSpacesStartsOverAllWorkers)
{
    Pool pool;
    Record record;
    RecordTasks(pool, record);
    pool.MinTaskInterval = 250;
    for (int64_t value : { 1, 2, 3 })
        pool.AddTask(value, Text(), Text(), Text());
    pool.Start(2);
    ASSERT_TRUE(WaitUntil([&] { return record.Count() == 3; }));
    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_GE(record.ticks[1] - record.ticks[0], 200);
    EXPECT_GE(record.ticks[2] - record.ticks[1], 200);
}

TEST(ThreadPool, TargetZeroEndsAnIntervalWaitAndTheTaskStillRuns)
{
    Pool pool;
    Record record;
    RecordTasks(pool, record);
    pool.MinTaskInterval = 60000;
    pool.AddTask(1, Text(), Text(), Text());
    pool.AddTask(2, Text(), Text(), Text());
    pool.Start(2);
    ASSERT_TRUE(WaitUntil([&] { return record.Count() == 1 && pool.BusyCount == 1; }));
    SleepMs(20); // the second task is in its interval wait
    EXPECT_EQ(record.Count(), 1);
    const int64_t begin = GetTickCount64Ms();
    pool.Start(0);
    ASSERT_TRUE(WaitUntil([&] { return record.Count() == 2; }, 60000));
    // Far below the interval, which the wait would otherwise have run out.
    EXPECT_LT(GetTickCount64Ms() - begin, 30000);
    EXPECT_EQ(record.Values(), (QList<int64_t> { 1, 2 }));
}

TEST(ThreadPool, TasksTakenWhileTheStopFlagIsSetAreDropped)
{
    Pool pool;
    Record record;
    RecordTasks(pool, record);
    std::atomic<int32_t> stop { 1 };
    pool.StopFlagAddress = int64_t(intptr_t(&stop));
    for (int64_t value : { 1, 2, 3 })
        pool.AddTask(value, Text(), Text(), Text());
    pool.Start(2);
    ASSERT_TRUE(WaitUntil([&] { return WaitingTasks(pool) == 0 && pool.BusyCount == 0; }));
    EXPECT_EQ(record.Count(), 0);

    stop = 0;
    pool.AddTask(4, Text(), Text(), Text());
    ASSERT_TRUE(WaitUntil([&] { return record.Count() == 1; }));
    EXPECT_EQ(record.Values(), QList<int64_t> { 4 });
}

TEST(ThreadPool, HandsTasksToTheOwnersHandlerOnAWorkerThread)
{
    Pool pool;
    auto owner = std::make_unique<QObject>();
    std::atomic<Pool*> sender { nullptr };
    std::atomic<int32_t> handlerThread { 0 };
    std::atomic<int> calls { 0 };
    pool.RunTask.Bind(
        owner.get(), [&](Pool* from, int64_t, int64_t, int64_t, const Text&, const Text&, const Text& text3) {
            sender = from;
            handlerThread = int32_t(gettid());
            EXPECT_EQ(text3, QStringLiteral("三"));
            calls.fetch_add(1);
            return 0;
        });
    pool.AddTask(1, Text(), Text(), QStringLiteral("三"));
    pool.Start(1);
    ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
    EXPECT_EQ(sender, &pool);
    EXPECT_NE(handlerThread, int32_t(gettid()));

    owner.reset(); // a task whose handler's target is gone is dropped silently
    pool.AddTask(2, Text(), Text(), Text());
    ASSERT_TRUE(WaitUntil([&] { return WaitingTasks(pool) == 0 && pool.BusyCount == 0; }));
    EXPECT_EQ(calls, 1);
}

TEST(ThreadPool, NumbersItsWorkers)
{
    Pool pool;
    pool.NumberThreads = 1;
    std::mutex mutex;
    QList<int32_t> locked, numbered;
    pool.ThreadNumberedLocked.Bind([&](Pool* p, int32_t, int32_t serial) {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(p->LastThreadSerial, serial); // still under the numbering lock
        locked.append(serial);
        return 0;
    });
    pool.ThreadNumbered.Bind([&](Pool*, int32_t, int32_t serial) {
        std::lock_guard<std::mutex> lock(mutex);
        numbered.append(serial);
        return 0;
    });
    pool.Start(3);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return numbered.size() == 3;
    }));
    {
        MutexLocker locker(pool.NumberingLock);
        EXPECT_EQ(pool.ThreadSerials.size(), 3u);
    }
    std::sort(locked.begin(), locked.end());
    EXPECT_EQ(locked, (QList<int32_t> { 1, 2, 3 }));
    StopAndWait(pool);
    pool.StopWorkers();
    EXPECT_TRUE(pool.ThreadSerials.empty());
}

TEST(ThreadPool, DestroyingABusyPoolWaitsForItsWorkers)
{
    auto pool = std::make_unique<Pool>();
    std::atomic<int> inHandler { 0 }, handled { 0 };
    pool->RunTask.Bind([&](Pool*, int64_t, int64_t, int64_t, const Text&, const Text&, const Text&) {
        inHandler.fetch_add(1);
        SleepMs(30);
        handled.fetch_add(1);
        inHandler.fetch_sub(1);
        return 0;
    });
    // So many tasks that a test thread held up by a loaded machine never
    // sees them all run before it destroys the pool (they take 7.5 s).
    constexpr int tasks = 1000;
    for (int i = 0; i < tasks; ++i)
        pool->AddTask(i, Text(), Text(), Text());
    pool->Start(4);
    ASSERT_TRUE(WaitUntil([&] { return inHandler == 4; }));
    pool.reset();
    EXPECT_EQ(inHandler, 0); // running handlers finished before the pool went
    const int after = handled;
    EXPECT_LT(after, tasks); // waiting tasks were not run to the end
    SleepMs(20);
    EXPECT_EQ(handled, after);
}

TEST(ThreadPool, AnOwnerStopsItsPoolBeforeItsMembersGo)
{
    // The pattern for owners whose handlers use their own members.
    struct Owner {
        std::vector<int> cache = std::vector<int>(1000, 1);
        Pool pool;
        std::atomic<int> sums { 0 };
        Owner()
        {
            pool.RunTask.Bind(
                [this](Pool*, int64_t, int64_t, int64_t, const Text&, const Text&, const Text&) {
                    int sum = 0;
                    for (int v : cache)
                        sum += v;
                    sums.fetch_add(sum > 0 ? 1 : 0);
                    return 0;
                });
        }
        ~Owner() { pool.StopWorkers(); }
    };
    for (int round = 0; round < 5; ++round) {
        auto owner = std::make_unique<Owner>();
        for (int i = 0; i < 50; ++i)
            owner->pool.AddTask(i, Text(), Text(), Text());
        owner->pool.Start(4);
        ASSERT_TRUE(WaitUntil([&] { return owner->sums > 0; }));
        owner.reset();
    }
}

TEST(ThreadPool, AddingFromManyThreadsLosesNothing)
{
    // Workers that yield while idle, and workers that sleep until woken.
    for (const int32_t noIdleSleep : { 1, 0 }) {
        SCOPED_TRACE(noIdleSleep);
        Pool pool;
        std::atomic<int64_t> sum { 0 };
        std::atomic<int> count { 0 };
        pool.RunTask.Bind([&](Pool*, int64_t v, int64_t, int64_t, const Text& t1, const Text&, const Text&) {
            EXPECT_EQ(t1, Text::number(v)); // columns stay in step
            sum.fetch_add(v);
            count.fetch_add(1);
            return 0;
        });
        pool.NoIdleSleep = noIdleSleep;
        pool.Start(3);
        std::vector<std::thread> adders;
        for (int t = 0; t < 3; ++t) {
            adders.emplace_back([&pool, t] {
                for (int i = 1; i <= 100; ++i)
                    pool.AddTask(t * 1000 + i, Text::number(t * 1000 + i), Text(), Text());
            });
        }
        for (auto& adder : adders)
            adder.join();
        ASSERT_TRUE(WaitUntil([&] { return count == 300; }));
        EXPECT_EQ(sum, 3 * 5050 + 100 * (1000 + 2000));
    }
}

TEST(ThreadPool, StreamFormAndCopies)
{
    Pool pool;
    pool.ColumnCount = 4;
    pool.AddTask(5, "t", "x", "y");
    ByteStream stream;
    pool.SaveToStream(stream);
    const QByteArray expected = QByteArray::fromHex("00000000" // TargetThreadCount
                                                    "00000000" // StartedThreadCount
                                                    "08000000" // TaskValues: byte count
                                                    "0500000000000000" //   5
                                                    "080000000000000000000000" // TaskValues2
                                                    "080000000000000000000000" // TaskValues3
                                                    "01000000"
                                                    "02000000"
                                                    "74000000" // TaskTexts1: "t"
                                                    "00000000"
                                                    "00000000" // TaskTexts2, 3
                                                    "00000000" // BusyCount
                                                    "01000000" // SeedRandomPerThread
                                                    "0000000000000000" // MinTaskInterval
                                                    "0000000000000000" // LastTaskStartTick
                                                    "00000000" // MaxThreads
                                                    "00000000" // TakeNewestFirst
                                                    "04000000" // ColumnCount
                                                    "00000000" // NoIdleSleep
                                                    "00000000" // PauseEveryThreads
                                                    "000000000000e03f" // PauseSeconds 0.5
                                                    "00000000" // WaitForThreadCount
                                                    "0000000000000000" // StopFlagAddress
                                                    "00000000"
                                                    "00000000"
                                                    "00000000" // Raise..., NumberThreads
                                                    "00000000"); // LastThreadSerial
    EXPECT_EQ(stream.Bytes().toHex(), expected.toHex());

    Pool back;
    ByteStream reader(stream.Bytes());
    back.LoadFromStream(reader);
    EXPECT_EQ(reader.Status(), ByteStream::StatusOk);
    EXPECT_EQ(back.ColumnCount, 4);
    EXPECT_EQ(back.TaskValues, pool.TaskValues);
    EXPECT_EQ(back.TaskTexts1, pool.TaskTexts1);

    ByteStream shortStream(stream.Bytes().left(10));
    Pool partial;
    partial.LoadFromStream(shortStream);
    EXPECT_EQ(shortStream.Status(), ByteStream::StatusShortRead);
}

TEST(ThreadPool, ACopyTakesSettingsAndTableButNotTheWorkers)
{
    Pool source;
    source.MaxThreads = 3;
    source.PauseSeconds = 0.25;
    source.ColumnCount = 2;
    source.AddTask(9, Text(), Text(), Text());
    source.Start(1); // runs, but has no handler: its task is dropped
    ASSERT_TRUE(WaitUntil([&] { return WaitingTasks(source) == 0; }));
    source.StopWorkers();
    source.AddTask(8, Text(), Text(), Text());

    Record record;
    auto copy = std::static_pointer_cast<Pool>(source.Clone());
    EXPECT_STREQ(copy->ClassName(), "rg_TovrinXianChengChiLei");
    EXPECT_EQ(copy->MaxThreads, 3);
    EXPECT_EQ(copy->PauseSeconds, 0.25);
    EXPECT_EQ(copy->TaskValues, PackedPtrIntArray { 8 });
    EXPECT_EQ(copy->TaskValues2, PackedPtrIntArray { 0 });
    EXPECT_TRUE(copy->TaskLock.SharesWith(source.TaskLock));
    EXPECT_TRUE(copy->NumberingLock.SharesWith(source.NumberingLock));
    EXPECT_TRUE(copy->IntervalLock.SharesWith(source.IntervalLock));
    EXPECT_FALSE(copy->IsEqual(source));
    EXPECT_EQ(copy->StartedThreadCount, 0);

    copy->RunTask2.Bind([&](Pool*, int64_t v, int64_t) { return record.Add(v), 0; });
    copy->Start(2);
    ASSERT_TRUE(WaitUntil([&] { return record.Count() == 1; }));
    EXPECT_EQ(record.Values(), QList<int64_t> { 8 });

    // Copying into a running pool stops its workers first; its counts stay its own.
    Pool fresh;
    EXPECT_TRUE(copy->AssignFrom(fresh));
    EXPECT_EQ(copy->StartedThreadCount, 0);
    EXPECT_EQ(copy->TargetThreadCount, 0);
    EXPECT_EQ(copy->ColumnCount, 6);

    rg_TovrinXianChengChiLei target;
    PlatformObject plain;
    EXPECT_FALSE(target.AssignFrom(plain));

    copy->Reset();
    EXPECT_FALSE(copy->TaskLock.SharesWith(source.TaskLock));
    EXPECT_EQ(copy->MaxThreads, 0);
}
