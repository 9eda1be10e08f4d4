/*
 * Checks a scroll bar through simulated Qt mouse events, direct calls of its tick and wheel
 * handlers and the pixels it painted. Positions run from 1 to Maximum; a redraw clamps the
 * position, derives the thumb's length and place from the track, paints, and reports the position
 * through PositionChanged. Clicks and drags go the other way and turn pixels into positions with
 * PixelsPerPosition. While a button is held, a timer tick follows the button and the cursor, so
 * the tests call HandleTrackTick after moving or releasing the pointer.
 */
#include "widgets/controls/scroll_bar.h"

#include "platform/colours.h"
#include "platform/dpi_scale.h"
#include "platform/key_state.h"
#include "platform/message_loop.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

QRgb Rgb(int32_t bgr)
{
    return ColourFromBgr(bgr).rgb();
}

class ScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearPointerState();
        window.resize(600, 100);
        window.show();
        // Bound before the window is made, so that the report of the first draw is caught too.
        bar.PositionChanged.Bind(&window, [this](rg_TovrinGunDongTiao1*, int32_t p) {
            reported.append(p);
            return 0;
        });
        bar.CreateWindow(&window, 10, 10, 500, 17);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    }
    void TearDown() override { SetDpiScale(1.0); }

    // The expected start of the thumb for a position.
    int32_t ThumbStartFor(int32_t position) const
    {
        return int32_t(std::round((position - 1) * bar.PixelsPerPosition)) + bar.BoxSize + 1;
    }

    QWidget window;
    rg_TovrinGunDongTiao1 bar;
    QList<int32_t> reported;
};

TEST_F(ScrollBarTest, FirstDrawReportsPositionOneAndSizesTheThumb)
{
    EXPECT_EQ(bar.BarLength, 500);
    EXPECT_EQ(bar.BoxSize, 17);
    // Track 500 - 34 - 2 = 464; 464 - 100 x 5 is below the box: 17.
    EXPECT_EQ(bar.ThumbLength, 17);
    // A 17 pixel thumb leaves 447 free pixels for the 99 steps between 100 positions, about 4.5
    // each.
    EXPECT_DOUBLE_EQ(bar.PixelsPerPosition, (464.0 - 17.0) / 99.0);
    EXPECT_EQ(bar.ThumbStart, 18);
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.first(), 1);
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(ScrollBarTest, ThumbFollowsTotalAndShrinkPerPosition)
{
    bar.SetTotal(400); // total above maximum: trunc(464 / 400 x 300)
    EXPECT_EQ(bar.ThumbLength, 348);
    bar.SetTotal(0);
    bar.SetMaximum(20); // 464 - 20 x 5
    EXPECT_EQ(bar.ThumbLength, 364);
    SetDpiScale(1.5); // shrink trunc(5 x 1.5) = 7 per position
    // The thumb takes the new scale at the next draw: 464 - 140 = 324.
    bar.Redraw(0, 0, 1);
    EXPECT_EQ(bar.ThumbLength, 464 - 20 * 7);
}

TEST_F(ScrollBarTest, PaintsBoxesThumbAndBackgroundInTheirColours)
{
    bar.SetPosition(50);
    const QImage& shown = bar.ViewPainter.Canvas();
    ASSERT_EQ(shown.size(), QSize(500, 17));
    EXPECT_EQ(shown.pixel(0, 0), Rgb(0xB99D7F)); // start box outline
    EXPECT_EQ(shown.pixel(499, 16), Rgb(0xB99D7F)); // end box outline
    EXPECT_EQ(shown.pixel(8, 8), Rgb(0xEEF5FF)); // box fill inside the inner square
    EXPECT_EQ(shown.pixel(100, 8), Rgb(0xECECEC)); // empty track
    const int32_t mid = bar.ThumbStart + bar.ThumbLength / 2;
    EXPECT_EQ(shown.pixel(mid, 8), Rgb(0xB99D7F)); // a grip line
    EXPECT_EQ(shown.pixel(mid + 1, 8), Rgb(0xEEF5FF));
    bar.Redraw(ScrollBarPart::EndBox, 1, 1);
    EXPECT_EQ(bar.ViewPainter.Canvas().pixel(499, 0), Rgb(0x8050FF));
}

TEST_F(ScrollBarTest, ClicksInTheTrackPlaceTheThumbAtTheClick)
{
    bar.SetPosition(50);
    const int32_t start = bar.ThumbStart;
    QTest::mouseClick(&bar.ViewPainter, Qt::LeftButton, Qt::NoModifier, QPoint(100, 8));
    // 82 pixels into the track at about 4.5 each is 18.2, rounded up to position 19; its thumb
    // starts at 99, within one position's width of the click.
    EXPECT_EQ(bar.Position, int32_t(std::ceil((100 - 17 - 1) / bar.PixelsPerPosition)));
    EXPECT_LE(std::abs(bar.ThumbStart - 100), 5);
    EXPECT_LT(bar.ThumbStart, start);
    // After the thumb: the thumb ends at the click.
    QTest::mouseClick(&bar.ViewPainter, Qt::LeftButton, Qt::NoModifier, QPoint(400, 8));
    EXPECT_LE(std::abs(bar.ThumbStart + bar.ThumbLength - 400), 5);
    EXPECT_EQ(bar.HotPart, ScrollBarPart::None);
    EXPECT_EQ(bar.ButtonHeld, 0);
}

TEST_F(ScrollBarTest, EndBoxesStepOnceAndRightClicksJumpToTheEnds)
{
    bar.ArrowStep = 3;
    bar.SetPosition(10);
    QTest::mousePress(&bar.ViewPainter, Qt::LeftButton, Qt::NoModifier, QPoint(495, 8));
    // x = 495 lies in the end box, the last 17 of 500 pixels, so the press adds one ArrowStep of
    // 3.
    EXPECT_EQ(bar.Position, 13);
    EXPECT_EQ(bar.ButtonHeld, 1);
    bar.HandleTrackTick(); // still held: no repeat
    bar.HandleTrackTick();
    EXPECT_EQ(bar.Position, 13);
    QTest::mouseRelease(&bar.ViewPainter, Qt::LeftButton, Qt::NoModifier, QPoint(495, 8));
    bar.HandleTrackTick();
    // By the tick after the release the hold is cleared and the timer has stopped.
    EXPECT_EQ(bar.ButtonHeld, 0);
    EXPECT_FALSE(bar.TrackTimer.IsRunning());

    QTest::mouseClick(&bar.ViewPainter, Qt::RightButton, Qt::NoModifier, QPoint(495, 8));
    EXPECT_EQ(bar.Position, 100);
    QTest::mouseClick(&bar.ViewPainter, Qt::RightButton, Qt::NoModifier, QPoint(3, 8));
    EXPECT_EQ(bar.Position, 1);
    QTest::mouseClick(&bar.ViewPainter, Qt::RightButton, Qt::NoModifier, QPoint(250, 8));
    EXPECT_EQ(bar.Position, 1);
    EXPECT_EQ(reported.last(), 1);
}

TEST_F(ScrollBarTest, ThumbDragFollowsTheCursorAndReturnsToItsStart)
{
    bar.SetPosition(40);
    int released = 0;
    bar.ThumbReleased.Bind(&window, [&](rg_TovrinGunDongTiao1*) { return ++released; });
    const QPoint press(bar.ThumbStart + 3, 8);
    // The drag reads the global cursor rather than event positions, so the cursor is set before
    // the press and again before each tick that moves the thumb.
    QCursor::setPos(bar.ViewPainter.mapToGlobal(press));
    QTest::mousePress(&bar.ViewPainter, Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_EQ(bar.ThumbDragging, 1);
    EXPECT_EQ(bar.HotPart, ScrollBarPart::Thumb);
    QCursor::setPos(bar.ViewPainter.mapToGlobal(press + QPoint(45, 0)));
    bar.HandleTrackTick();
    // 45 pixels are 9.97 positions, rounded up to 10, which gives 50.
    EXPECT_EQ(bar.Position, 40 + int32_t(std::ceil(45 / bar.PixelsPerPosition)));
    EXPECT_EQ(bar.ViewPainter.Canvas().pixel(bar.ThumbStart + 1, 0), Rgb(0x8050FF)); // hot thumb
    QCursor::setPos(bar.ViewPainter.mapToGlobal(press + QPoint(-2000, 0)));
    bar.HandleTrackTick();
    EXPECT_EQ(bar.Position, 1);
    QCursor::setPos(bar.ViewPainter.mapToGlobal(press));
    bar.HandleTrackTick();
    // The position is worked out from where the press began, not added up tick by tick, so the
    // overshoot of 2000 pixels leaves no error behind.
    EXPECT_EQ(bar.Position, 40);
    QTest::mouseRelease(&bar.ViewPainter, Qt::LeftButton, Qt::NoModifier, press);
    bar.HandleTrackTick();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(bar.ThumbDragging, 0);
    EXPECT_EQ(bar.HotPart, ScrollBarPart::None);
}

TEST_F(ScrollBarTest, PositionsAreClampedAndTheWheelMovesTowardTheStart)
{
    bar.SetPosition(0);
    EXPECT_EQ(bar.Position, 1);
    bar.SetPosition(105);
    EXPECT_EQ(bar.Position, 100);
    EXPECT_EQ(reported.last(), 100);
    bar.HandleWheel(3);
    // A positive wheel value moves toward the start: 100 - 3 = 97; then -10 would give 107 and is
    // clamped.
    EXPECT_EQ(bar.Position, 97);
    bar.HandleWheel(-10);
    EXPECT_EQ(bar.Position, 100);
}

TEST_F(ScrollBarTest, SameTotalOrMaximumFilesNoRedraw)
{
    bar.SetTotal(50);
    bar.Position = 0; // a redraw would clamp this to 1
    bar.SetTotal(50);
    bar.SetMaximum(100);
    // The 0 survives because setting equal values draws nothing; the change to 99 draws and clamps
    // it.
    EXPECT_EQ(bar.Position, 0);
    bar.SetMaximum(99);
    EXPECT_EQ(bar.Position, 1);
}

TEST_F(ScrollBarTest, SinglePositionAndFullLengthThumbDoNotDivideByZero)
{
    bar.SetMaximum(1);
    // One position has no steps to spread over the track, so the distance is set to 0 and the
    // click below must not divide by it.
    EXPECT_EQ(bar.PixelsPerPosition, 0.0);
    EXPECT_EQ(bar.ThumbStart, 18);
    QTest::mouseClick(&bar.ViewPainter, Qt::LeftButton, Qt::NoModifier, QPoint(300, 8));
    EXPECT_EQ(bar.Position, 1);
    bar.SetMaximum(0);
    EXPECT_EQ(bar.Position, 1);
    bar.SetMaximum(3);
    bar.SetTotal(3); // total not above maximum, 464 - 15 = 449: fine
    bar.ShrinkPerPosition = 0; // thumb as long as the track
    bar.Redraw(0, 0, 1);
    EXPECT_EQ(bar.ThumbLength, 464);
    // With nothing taken off, the thumb fills all 464 pixels and has no room to move, so the drag
    // below leaves the position at 1.
    EXPECT_EQ(bar.PixelsPerPosition, 0.0);
    QTest::mousePress(&bar.ViewPainter, Qt::LeftButton, Qt::NoModifier, QPoint(100, 8));
    QCursor::setPos(bar.ViewPainter.mapToGlobal(QPoint(300, 8)));
    bar.HandleTrackTick();
    EXPECT_EQ(bar.Position, 1);
    QTest::mouseRelease(&bar.ViewPainter, Qt::LeftButton, Qt::NoModifier, QPoint(300, 8));
}

TEST_F(ScrollBarTest, VerticalBarRunsAlongY)
{
    rg_TovrinGunDongTiao1 vertical;
    vertical.Vertical = 1;
    vertical.CreateWindow(&window, 520, 0, 17, 90);
    // A vertical bar takes its length from the height and its box from the width; the click at y =
    // 85 falls in the end box and steps from 1 to 2.
    EXPECT_EQ(vertical.BarLength, 90);
    EXPECT_EQ(vertical.BoxSize, 17);
    vertical.SetMaximum(5);
    QTest::mouseClick(&vertical.ViewPainter, Qt::LeftButton, Qt::NoModifier, QPoint(8, 85));
    EXPECT_EQ(vertical.Position, 2);
}

TEST_F(ScrollBarTest, PositionSetOnAnotherThreadIsDrawnOnTheUserInterfaceThread)
{
    std::atomic<bool> done { false };
    Qt::HANDLE drawnOn = nullptr;
    bar.PositionChanged.Bind(&window, [&](rg_TovrinGunDongTiao1*, int32_t) {
        drawnOn = QThread::currentThreadId();
        return 0;
    });
    std::thread worker([&] {
        for (int i = 2; i <= 30; ++i)
            bar.SetPosition(i);
        done = true;
    });
    // The worker only asks for positions; the drawing is done while this thread pumps its
    // messages, and the pump after the join lets the last request through.
    while (!done)
        WaitPumpingMessages(5, nullptr);
    worker.join();
    WaitPumpingMessages(20, nullptr);
    EXPECT_EQ(bar.Position, 30);
    EXPECT_EQ(bar.LastReportedPosition, 30);
    EXPECT_EQ(drawnOn, QThread::currentThreadId());
}

TEST_F(ScrollBarTest, DistinctBarsNeverCompareEqual)
{
    rg_TovrinGunDongTiao1 other;
    EXPECT_TRUE(bar.IsEqual(bar));
    EXPECT_FALSE(bar.IsEqual(other));
    other.CopyFrom(bar);
    EXPECT_EQ(other.Maximum, 100);
    // A copy shares the lock of its source instead of getting one of its own.
    EXPECT_TRUE(other.PositionLock.SharesWith(bar.PositionLock));
}

} // namespace
