/*
 * Checks the clock, the waits that keep dispatching events while they block, and calls handed to
 * the UI thread. The tests run on the application's own thread, so timers and posted calls make
 * progress only while one of these waits dispatches them. WaitPumpingMessages returns the
 * milliseconds passed, while PumpingWait tells whether Finish came before the limit. A worker's
 * synchronous call needs the UI thread to be dispatching at that time.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#include "platform/message_loop.h"

TEST(MessageLoop, TickCountAdvancesWithSleep)
{
    const int64_t start = GetTickCount64Ms();
    SleepMs(20);
    EXPECT_GE(GetTickCount64Ms() - start, 20);
    SleepMs(-5); // returns at once
}

TEST(MessageLoop, ProcessPendingMessagesRunsPostedCalls)
{
    int calls = 0;
    QObject context;
    // Queued, so the call is posted as an event; a direct connection would run it here and the
    // count would already be 1.
    QMetaObject::invokeMethod(
        &context, [&] { ++calls; }, Qt::QueuedConnection);
    EXPECT_EQ(calls, 0);
    ProcessPendingMessages();
    EXPECT_EQ(calls, 1);
}

TEST(WaitPumpingMessagesTest, TimersKeepFiringDuringTheWait)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    // The wait lasts its time and dispatches the timer's ticks meanwhile.
    EXPECT_GE(WaitPumpingMessages(120, nullptr), 120);
    EXPECT_GE(ticks, 1);
    // It keeps dispatching them: a wait that only the third tick after this
    // one ends, however few passes a loaded machine lets it make in a given
    // time, ends.
    const int before = ticks;
    BoxedBool stop;
    // Slots run in the order they were connected, so ticks has been raised before this one
    // compares it.
    QObject::connect(&timer, &QTimer::timeout, [&] { stop.Value = ticks >= before + 3; });
    // 60000 is only a cap; a smaller result shows that the flag ended the wait.
    EXPECT_LT(WaitPumpingMessages(60000, &stop), 60000);
    timer.stop();
    EXPECT_GE(ticks, before + 3);
}

TEST(WaitPumpingMessagesTest, ZeroOrLessReturnsAtOnce)
{
    EXPECT_EQ(WaitPumpingMessages(0, nullptr), 0);
    EXPECT_EQ(WaitPumpingMessages(-100, nullptr), 0);
    BoxedBool stop { true };
    EXPECT_EQ(WaitPumpingMessages(10000, &stop), 0); // already stopped: no pass runs
}

TEST(WaitPumpingMessagesTest, StopFlagSetByAHandlerEndsTheWait)
{
    BoxedBool stop;
    QTimer::singleShot(20, [&] { stop.Value = true; });
    const int64_t passed = WaitPumpingMessages(10000, &stop);
    EXPECT_TRUE(stop.Value);
    EXPECT_LT(passed, 5000);
}

TEST(WaitPumpingMessagesTest, ShortWaitLastsAtLeastItsTime)
{
    EXPECT_GE(WaitPumpingMessages(5, nullptr), 5);
}

TEST(PumpingWaitTest, FinishFromACallbackEndsTheWait)
{
    PumpingWait wait;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            wait.Finish();
    });
    timer.start(5);
    EXPECT_TRUE(wait.Wait(10000));
    // Exactly three: after Finish the wait returns without dispatching a further tick.
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(wait.IsFinished());
}

TEST(PumpingWaitTest, TimeLimitEndsTheWaitUnfinished)
{
    PumpingWait wait;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    const int64_t start = GetTickCount64Ms();
    EXPECT_FALSE(wait.Wait(60));
    const int64_t passed = GetTickCount64Ms() - start;
    // Leaves 5 ms below the limit of 60 for differences between the wait's timing and this clock.
    EXPECT_GE(passed, 55);
    EXPECT_LT(passed, 5000);
    EXPECT_GE(ticks, 1);
}

TEST(PumpingWaitTest, FinishedBeforeWaitReturnsAtOnce)
{
    PumpingWait wait;
    wait.Finish();
    // -1 sets no limit, so a wait that forgot an earlier Finish would hang here.
    EXPECT_TRUE(wait.Wait(-1));
}

TEST(PumpingWaitTest, FinishFromAWorkerThread)
{
    for (int round = 0; round < 20; ++round) {
        PumpingWait wait;
        std::thread worker([&] {
            // Delays of 0, 1 and 2 ms in turn vary whether Finish comes before or after Wait has
            // begun.
            SleepMs(round % 3);
            wait.Finish();
        });
        EXPECT_TRUE(wait.Wait(-1));
        // The worker uses wait by reference, so it must end before wait goes out of scope.
        worker.join();
    }
}

TEST(RunOnUiThreadSyncTest, WorkerCallRunsOnTheUiThreadAndBlocksUntilDone)
{
    QThread* uiThread = QCoreApplication::instance()->thread();
    ASSERT_EQ(QThread::currentThread(), uiThread);
    std::atomic<QThread*> ranOn { nullptr };
    std::atomic<bool> returnedAfterRun { false };
    PumpingWait wait;
    std::thread worker([&] {
        RunOnUiThreadSync([&] {
            // Gives a call that returned too early time to show: the worker would then still read
            // a null ranOn.
            SleepMs(10);
            ranOn = QThread::currentThread();
        });
        returnedAfterRun = ranOn.load() != nullptr;
        wait.Finish();
    });
    // Must come before the join. Joining first would block the UI thread while the worker waits
    // for that same thread to run its call.
    EXPECT_TRUE(wait.Wait(10000));
    worker.join();
    EXPECT_EQ(ranOn.load(), uiThread);
    EXPECT_TRUE(returnedAfterRun.load());
}

TEST(RunOnUiThreadSyncTest, CallOnTheUiThreadRunsDirectly)
{
    bool ran = false;
    // Posting the call and waiting for it would lock up here, as the thread would be waiting for
    // itself.
    RunOnUiThreadSync([&] { ran = true; });
    EXPECT_TRUE(ran);
}
