/*
 * Checks the helpers that notice the mouse entering and leaving controls, and the clock that ticks
 * from the message loop. The tests place the real cursor, report a move by hand and call the poll
 * tick directly, so they depend on no timer. Delays are passed by setting the stored start tick
 * back instead of sleeping. The clock tests do pump messages and also watch the global map from
 * timer id to clock.
 */
#include "widgets/controls/mouse_watchers.h"

#include "core/globals/program_globals.h"
#include "platform/message_loop.h"

#include <QCursor>
#include <gtest/gtest.h>

namespace {

class DetectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        a.setParent(&window);
        b.setParent(&window);
        a.setGeometry(10, 10, 50, 30);
        b.setGeometry(100, 10, 50, 30);
        window.show();
        detector.EnterEvent.Bind(
            &window, [this](rg_TovrinYiRuYiChuShiJianLei*, QWidget* c, QWidget* same, int32_t) {
                // For a plain entry both widget arguments are the same control.
                EXPECT_EQ(c, same);
                log.append(QStringLiteral("enter ") + c->objectName());
                return 0;
            });
        detector.LeaveEvent.Bind(
            &window, [this](rg_TovrinYiRuYiChuShiJianLei*, QWidget* c, QWidget*, int32_t) {
                log.append(QStringLiteral("leave ") + c->objectName());
                return 0;
            });
        a.setObjectName(QStringLiteral("A"));
        b.setObjectName(QStringLiteral("B"));
    }
    // Puts the cursor at a client point of w and reports the move.
    int32_t MoveOver(QWidget& w, int x, int y)
    {
        // The cursor is moved as well as reported, because the poll tick decides about leaving
        // from the real cursor position. The result is 1 when the move raised the enter event and
        // 0 when it did not.
        QCursor::setPos(w.mapToGlobal(QPoint(x, y)));
        return detector.OnMouseMove(&w, x, y);
    }

    // Declared before its children on purpose: members are destroyed in reverse order, so a and b
    // detach themselves before the window could delete them.
    QWidget window;
    QWidget a;
    QWidget b;
    rg_TovrinYiRuYiChuShiJianLei detector;
    TextArray log;
};

TEST_F(DetectorTest, FirstEntryPassesAtOnceLaterEntriesWaitForTheDelay)
{
    detector.HoverDelay = 500;
    EXPECT_EQ(MoveOver(a, 5, 5), 1);
    EXPECT_TRUE(detector.PollClock.IsRunning());
    // 20 pixels to the left of the control; the next tick finds the cursor there and raises the
    // leave.
    QCursor::setPos(a.mapToGlobal(QPoint(-20, 5)));
    detector.OnPollTick(&detector.PollClock);
    EXPECT_EQ(log, (TextArray { QStringLiteral("enter A"), QStringLiteral("leave A") }));
    // With nothing entered there is nothing to watch, so the poll stops itself.
    EXPECT_FALSE(detector.PollClock.IsRunning());
    EXPECT_EQ(MoveOver(a, 5, 5), 0); // timing starts
    EXPECT_EQ(MoveOver(a, 6, 5), 0);
    // 501 is just over the delay of 500, so the next move is the one that enters.
    detector.HoverStartTick -= 501; // as if half a second went by over the control
    EXPECT_EQ(MoveOver(a, 7, 5), 1);
    EXPECT_EQ(log.last(), QStringLiteral("enter A"));
}

TEST_F(DetectorTest, MovingStraightToAnotherControlLeavesBeforeItEnters)
{
    MoveOver(a, 5, 5);
    int32_t ignored = -1;
    // This replaces the handler bound in SetUp, which is why "leave A" appears only once in the
    // log.
    detector.LeaveEvent.Bind(&window, [&](rg_TovrinYiRuYiChuShiJianLei*, QWidget* c, QWidget*, int32_t) {
        log.append(QStringLiteral("leave ") + c->objectName());
        ignored = detector.OnMouseMove(&a, 1, 1); // a move during the leave is dropped
        return 0;
    });
    EXPECT_EQ(MoveOver(b, 5, 5), 1);
    EXPECT_EQ(
        log, (TextArray { QStringLiteral("enter A"), QStringLiteral("leave A"), QStringLiteral("enter B") }));
    // Changed from -1 to 0, which shows that the nested call did run and was turned down.
    EXPECT_EQ(ignored, 0);
    EXPECT_EQ(detector.Current.data(), &b);
}

TEST_F(DetectorTest, MarginsWidenTheControlAndMovedControlsTakeANewReference)
{
    detector.WidthMargin = 4;
    MoveOver(a, 45, 5);
    // The control is 50 wide, so its points end at x 49. A margin of 4 extends that to 53, and 54
    // is the first point outside.
    QCursor::setPos(a.mapToGlobal(QPoint(50 + 3, 5))); // 3 pixels right of it
    detector.OnPollTick(&detector.PollClock);
    EXPECT_EQ(log.size(), 1);
    QCursor::setPos(a.mapToGlobal(QPoint(50 + 4, 5)));
    detector.OnPollTick(&detector.PollClock);
    EXPECT_EQ(log.last(), QStringLiteral("leave A"));

    log.clear();
    detector.WidthMargin = 0;
    MoveOver(a, 45, 5);
    a.move(40, 10); // the control moves 30 pixels right under the resting cursor
    // The cursor rests at window x 55, which is client x 15 now that the control starts at 40. The
    // move raises nothing new but stores the control's new place.
    EXPECT_EQ(detector.OnMouseMove(&a, 15, 5), 0);
    // Window x 60 is client x 20 and inside. Measured from the old place at 10 it would be 50,
    // just outside, and a false leave would be logged.
    QCursor::setPos(a.mapToGlobal(QPoint(20, 5)));
    detector.OnPollTick(&detector.PollClock);
    EXPECT_EQ(log, TextArray { QStringLiteral("enter A") });
}

TEST(MouseMoveWatcher, ReportsTheDelayedEntryAndTheLeaving)
{
    QWidget control;
    control.resize(40, 20);
    control.show();
    PlatformTimer lent;
    rg_TovrinZuJianShuYiLei watcher;
    // The watcher only borrows this timer. It is declared first, so it outlives the watcher.
    watcher.WatchTimer = &lent;
    watcher.HoverDelay = 100;
    TextArray log;
    watcher.EnterEvent.Bind(&control, [&](rg_TovrinZuJianShuYiLei*) {
        log.append("enter");
        return 0;
    });
    watcher.LeaveEvent.Bind(&control, [&](rg_TovrinZuJianShuYiLei*) {
        log.append("leave");
        return 0;
    });
    QCursor::setPos(control.mapToGlobal(QPoint(5, 5)));
    EXPECT_FALSE(watcher.HandleOwnerMove(&control, 5, 5)); // waiting for the delay
    EXPECT_TRUE(lent.IsRunning());
    EXPECT_EQ(lent.Interval(), 20);
    watcher.OnWatchTick(&lent, 20);
    // The cursor is over the control, but the delay of 100 is not over yet.
    EXPECT_TRUE(log.isEmpty());
    // 150 is more than the delay of 100, so the next tick raises the entry.
    watcher.EntryTick -= 150;
    watcher.OnWatchTick(&lent, 20);
    EXPECT_EQ(log, TextArray { "enter" });
    watcher.OnWatchTick(&watcher.OwnTimer, 20); // another timer's tick is not ours
    // The control is 40 wide, so x 45 is outside.
    QCursor::setPos(control.mapToGlobal(QPoint(45, 5)));
    watcher.OnWatchTick(&lent, 20);
    EXPECT_EQ(log, (TextArray { "enter", "leave" }));
    EXPECT_FALSE(lent.IsRunning());
    // After leaving, the watcher is back in its starting state and ready for another entry.
    EXPECT_EQ(watcher.Armed, 0);
    EXPECT_EQ(watcher.Entered, 0);
}

TEST(Clock, TicksUntilStoppedAndKeepsTheRegistryCurrent)
{
    rg_TovrinShiZhongLei clock;
    int ticks = 0;
    clock.Tick.Bind([&](rg_TovrinShiZhongLei* sender) {
        EXPECT_EQ(sender, &clock);
        return ++ticks;
    });
    clock.SetInterval(10);
    const int64_t id = clock.TimerId;
    ASSERT_NE(id, 0);
    EXPECT_EQ(ClockTimerMap.count(intptr_t(id)), 1u);
    clock.SetInterval(10); // the same interval: nothing changes
    EXPECT_EQ(clock.TimerId, id);
    // Waits in short steps, for about three seconds at most, so a clock that never ticks fails the
    // check below instead of hanging the test.
    for (int waited = 0; ticks < 2 && waited < 3000; waited += 10)
        WaitPumpingMessages(10, nullptr);
    EXPECT_GE(ticks, 2);
    clock.SetInterval(0);
    EXPECT_EQ(clock.TimerId, 0);
    EXPECT_EQ(ClockTimerMap.count(intptr_t(id)), 0u);
    const int before = ticks;
    // Four intervals of 10, long enough for a timer still running to show itself.
    WaitPumpingMessages(40, nullptr);
    EXPECT_EQ(ticks, before);
}

// A copy, or a clock loaded from the stream of a running one, carries the
// other clock's timer id; stopping or destroying it must not stop that timer.
TEST(Clock, ACopiedOrLoadedTimerIdDoesNotStopTheOwnersTimer)
{
    rg_TovrinShiZhongLei clock;
    int ticks = 0;
    clock.Tick.Bind([&](rg_TovrinShiZhongLei*) { return ++ticks; });
    clock.SetInterval(10);
    const int64_t id = clock.TimerId;
    ASSERT_NE(id, 0);
    {
        rg_TovrinShiZhongLei copy;
        ASSERT_TRUE(copy.AssignFrom(clock));
        EXPECT_EQ(copy.TimerId, id);
        ByteStream stream;
        clock.SaveToStream(stream);
        rg_TovrinShiZhongLei loaded;
        ByteStream in(stream.Bytes());
        loaded.LoadFromStream(in);
        EXPECT_EQ(loaded.TimerId, id);
        // The value has to differ from the loaded interval of 10, since setting the same interval
        // changes nothing.
        loaded.SetInterval(25); // restarts its own timer only
        EXPECT_NE(loaded.TimerId, id);
    } // both destroyed
    // The original's entry has survived both destructors, and the ticks below show that its timer
    // still runs.
    EXPECT_EQ(ClockTimerMap.count(intptr_t(id)), 1u);
    for (int waited = 0; ticks < 2 && waited < 3000; waited += 10)
        WaitPumpingMessages(10, nullptr);
    EXPECT_GE(ticks, 2);
    clock.SetInterval(0);
    EXPECT_EQ(ClockTimerMap.count(intptr_t(id)), 0u);
}

TEST(Clock, EqualClocksCompareEqualAndStreamInOrder)
{
    rg_TovrinShiZhongLei a;
    rg_TovrinShiZhongLei b;
    a.ClockText = b.ClockText = QStringLiteral("时钟");
    EXPECT_TRUE(a.IsEqual(b));
    ByteStream stream;
    a.SaveToStream(stream);
    // Eight bytes of TimerId and four of Interval, all zero because the clock was never started.
    EXPECT_EQ(stream.Bytes().left(12), ByteBuffer(12, '\0')); // TimerId 0, Interval 0 first
}

} // namespace
