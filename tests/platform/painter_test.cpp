#include "platform/colours.h"
#include "platform/painter.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

QRgb Rgb(int32_t bgr)
{
    return ColourFromBgr(bgr).rgb();
}

TEST(Painter, RectanglesFollowGdiCoordinates)
{
    Painter surface;
    surface.resize(20, 10);
    surface.SetBackColour(0xECECEC);
    surface.ClearCanvas();
    surface.SetPenColour(0x0000FF);
    surface.SetBrushColour(0x00FF00);
    surface.DrawRectangle(2, 1, 8, 6); // outline at x 2 and 7, y 1 and 5
    const QImage& c = surface.Canvas();
    EXPECT_EQ(c.pixel(2, 1), Rgb(0x0000FF));
    EXPECT_EQ(c.pixel(7, 5), Rgb(0x0000FF));
    EXPECT_EQ(c.pixel(8, 5), Rgb(0xECECEC));
    EXPECT_EQ(c.pixel(7, 6), Rgb(0xECECEC));
    EXPECT_EQ(c.pixel(4, 3), Rgb(0x00FF00));
    surface.SetBrushHollow(true);
    surface.DrawRectangle(10, 1, 16, 6);
    EXPECT_EQ(c.pixel(12, 3), Rgb(0xECECEC));
    surface.SetBrushColour(0xFF0000);
    surface.FillRectangle(10, 7, 12, 9); // x 10..11, y 7..8
    EXPECT_EQ(c.pixel(11, 8), Rgb(0xFF0000));
    EXPECT_EQ(c.pixel(12, 8), Rgb(0xECECEC));
}

TEST(Painter, LinesLeaveOutTheirEndPoint)
{
    Painter surface;
    surface.resize(10, 10);
    surface.SetBackColour(0xFFFFFF);
    surface.ClearCanvas();
    surface.SetPenColour(0);
    surface.DrawLine(3, 0, 3, 5);
    EXPECT_EQ(surface.Canvas().pixel(3, 4), Rgb(0));
    EXPECT_EQ(surface.Canvas().pixel(3, 5), Rgb(0xFFFFFF));
}

// A control is constructed before it has its size: a canvas made then
// would have the size of a bare widget and be thrown away at once.
TEST(Painter, CanvasIsMadeAtTheRealSizeWhenFirstDrawnOn)
{
    QWidget parent;
    parent.resize(300, 100);
    parent.show();
    Painter surface;
    surface.SetBackColour(0x123456);
    EXPECT_FALSE(surface.HasCanvas());
    surface.CreateWindow(&parent, 0, 0, 120, 40);
    EXPECT_FALSE(surface.HasCanvas());
    surface.SetPenColour(0);
    surface.DrawLine(0, 0, 5, 0);
    ASSERT_TRUE(surface.HasCanvas());
    EXPECT_EQ(surface.Canvas().size(), QSize(120, 40));
    EXPECT_EQ(surface.Canvas().pixel(50, 20), Rgb(0x123456));

    // A new size drops the picture; the next drawing makes it at that size.
    surface.resize(200, 50);
    surface.DrawLine(0, 0, 5, 0);
    EXPECT_EQ(surface.Canvas().size(), QSize(200, 50));
    EXPECT_EQ(surface.Canvas().pixel(150, 45), Rgb(0x123456));

    // A control shown with nothing drawn yet shows its background.
    Painter blank;
    blank.SetBackColour(0x00FF00);
    blank.CreateWindow(&parent, 0, 0, 30, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(blank.grab().toImage().pixel(10, 10), Rgb(0x00FF00));
    EXPECT_FALSE(blank.HasCanvas());
}

// The target of a copy shows the source as it was at the copy, whether the
// copy made the target's picture or wrote over one of the same size, and a
// picture taken from the target before keeps what it showed.
TEST(Painter, CopiedCanvasIsTheSourceAtTheCopy)
{
    Painter source;
    source.resize(30, 20);
    source.SetBackColour(0xFFFFFF);
    source.ClearCanvas();
    source.SetBrushColour(0x0000FF);
    source.FillRectangle(0, 0, 10, 10);
    Painter target;
    target.resize(30, 20);
    source.CopyCanvasTo(target);
    EXPECT_EQ(target.Canvas().pixel(5, 5), Rgb(0x0000FF));

    const QImage before = target.Canvas();
    source.SetBrushColour(0x00FF00);
    source.FillRectangle(0, 0, 10, 10);
    EXPECT_EQ(target.Canvas().pixel(5, 5), Rgb(0x0000FF)) << "drawing on the source reached the target";
    source.CopyCanvasTo(target);
    EXPECT_EQ(target.Canvas().pixel(5, 5), Rgb(0x00FF00));
    EXPECT_EQ(before.pixel(5, 5), Rgb(0x0000FF));

    // A source of another size gives the target its size.
    source.resize(40, 25);
    source.ClearCanvas();
    source.CopyCanvasTo(target);
    EXPECT_EQ(target.Canvas().size(), QSize(40, 25));
    EXPECT_EQ(target.Canvas().pixel(5, 5), Rgb(0xFFFFFF));

    // A copy onto itself keeps the picture.
    source.FillRectangle(0, 0, 10, 10);
    source.CopyCanvasTo(source);
    EXPECT_EQ(source.Canvas().pixel(5, 5), Rgb(0x00FF00));
}

TEST(Painter, MouseMessagesBecomeTheProgramsKindsAndFlags)
{
    Painter surface;
    surface.CreateWindow(nullptr, 0, 0, 40, 40);
    QList<QList<int32_t>> seen;
    surface.MouseInput.Bind(&surface, [&](Painter*, int32_t kind, int32_t x, int32_t y, int32_t flags) {
        seen.append({ kind, x, y, flags });
        return 0;
    });
    QTest::mousePress(&surface, Qt::LeftButton, Qt::ShiftModifier, QPoint(3, 4));
    QTest::mouseRelease(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
    QTest::mouseDClick(&surface, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 6));
    QTest::mouseClick(&surface, Qt::RightButton, Qt::NoModifier, QPoint(7, 8));
    ASSERT_GE(seen.size(), 5);
    EXPECT_EQ(seen[0], (QList<int32_t> { 1, 3, 4, 0x8000 }));
    EXPECT_EQ(seen[1], (QList<int32_t> { 2, 3, 4, 0 }));
    EXPECT_TRUE(seen.contains(QList<int32_t> { 5, 5, 6, 0x2000 }));
    EXPECT_EQ(seen[seen.size() - 2], (QList<int32_t> { 3, 7, 8, 0 }));
    EXPECT_EQ(seen.last(), (QList<int32_t> { 4, 7, 8, 0 }));
}

TEST(Painter, ControlWindowExistsOnlyOnceCreated)
{
    QWidget parent;
    PlatformControl control;
    int created = 0;
    control.WindowCreated.Bind(&control, [&](PlatformControl*) { return ++created; });
    EXPECT_FALSE(control.HasWindow());
    control.CreateWindow(&parent, 1, 2, 30, 20);
    control.CreateWindow(&parent, 5, 6, 30, 20);
    EXPECT_TRUE(control.HasWindow());
    EXPECT_EQ(created, 1);
    EXPECT_EQ(control.geometry(), QRect(5, 6, 30, 20));
}

} // namespace
