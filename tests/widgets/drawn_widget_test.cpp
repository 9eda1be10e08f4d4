/*
 * Checks the behaviour that drawn controls get from their widget base, with a button as the
 * example. Keys go to the inner handler and then to the owner's, a resize is handled later from
 * the message loop, and the hover picture is derived from the icon during a redraw and then kept.
 * Each test builds its own window and needs no shared fixture.
 */
#include "widgets/controls/drawn_button.h"

#include "platform/message_loop.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DrawnWidget, KeysReachTheSubclassThenTheOwner)
{
    QWidget window;
    window.show();
    rg_TovrinAnNiu1 button;
    button.CreateWindow(&window, 0, 0, 80, 30);
    TextArray log;
    button.InnerKey.Bind(&window, [&](rg_TovrinBuJuQi*, int32_t vk, int32_t flags, int32_t up) {
        log.append(QStringLiteral("inner %1 %2 %3").arg(vk).arg(flags).arg(up));
        return 0;
    });
    button.KeyEvent.Bind(&window, [&](rg_TovrinBuJuQi*, int32_t vk, int32_t flags, int32_t up) {
        log.append(QStringLiteral("owner %1 %2 %3").arg(vk).arg(flags).arg(up));
        return 0;
    });
    // The keypad modifier alone gives flags 0 on the release, so the 32768 seen on the press
    // stands for Shift.
    QTest::keyPress(&button, Qt::Key_5, Qt::KeypadModifier | Qt::ShiftModifier);
    QTest::keyRelease(&button, Qt::Key_5, Qt::KeypadModifier);
    // Qt's test presses the Shift key itself first.
    ASSERT_GE(log.size(), 4);
    // Only the last four entries are compared, which skips whatever the extra Shift press logged
    // before them.
    EXPECT_EQ(log.mid(log.size() - 4),
        (TextArray { QStringLiteral("inner 53 32768 0"), QStringLiteral("owner 53 32768 0"),
            QStringLiteral("inner 53 0 1"), QStringLiteral("owner 53 0 1") }));
}

TEST(DrawnWidget, SizeChangesAreReportedOnceTheBurstIsOver)
{
    QWidget window;
    window.resize(300, 100);
    window.show();
    rg_TovrinAnNiu1 button;
    QList<QSize> sizes;
    int resized = 0;
    button.CreateWindow(&window, 0, 0, 80, 30);
    button.SizeChanged.Bind(&window, [&](rg_TovrinBuJuQi*, int32_t w, int32_t h) {
        sizes.append(QSize(w, h));
        return 0;
    });
    button.Resized.Bind(&window, [&](rg_TovrinBuJuQi*, int32_t, int32_t) { return ++resized; });
    button.resize(120, 40);
    EXPECT_TRUE(sizes.isEmpty()); // handled after the burst, not inside it
    // The resize only leaves work pending; the handlers run once messages are pumped. Buffer and
    // canvas sizes are therefore valid only after this wait.
    WaitPumpingMessages(20, nullptr);
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(sizes.last(), QSize(120, 40));
    EXPECT_GE(resized, 1);
    EXPECT_EQ(button.BoundsWidth, 120);
    EXPECT_EQ(button.BufferPainter.size(), QSize(120, 40));
    EXPECT_EQ(button.Canvas().size(), QSize(120, 40));
}

TEST(DrawnWidget, HoverPictureIsDerivedOnceFromTheIcon)
{
    QWidget window;
    window.show();
    rg_TovrinAnNiu1 button;
    // The sides differ so that a quarter turn is visible in the size alone: 4 by 2 becomes 2 by 4.
    QImage icon(4, 2, QImage::Format_ARGB32);
    icon.fill(qRgb(100, 100, 100));
    button.Pictures.SetPicture(0, icon);
    button.HoverEffect = 1;
    button.CreateWindow(&window, 0, 0, 80, 30);
    // Setting the state directly avoids moving the cursor; the redraw that follows is what derives
    // picture 1.
    button.VisualState = ButtonVisualState::Hover;
    button.Redraw();
    EXPECT_EQ(button.Pictures.GetPicture(1).size(), QSize(2, 4)); // turned by 90 degrees
    button.HoverBrightness = 50;
    button.Redraw(); // kept from the first time
    EXPECT_EQ(button.Pictures.GetPicture(1).size(), QSize(2, 4));

    rg_TovrinAnNiu1 bright;
    bright.Pictures.SetPicture(0, icon);
    bright.HoverEffect = 2;
    bright.HoverBrightness = 300; // clamped; takes precedence over the turn
    bright.CreateWindow(&window, 0, 40, 80, 30);
    bright.VisualState = ButtonVisualState::Hover;
    bright.Redraw();
    // The grey of 100 ends at full white, so the excessive brightness saturates instead of
    // wrapping round.
    EXPECT_EQ(bright.Pictures.GetPicture(1).pixel(0, 0), qRgb(255, 255, 255));
    // Target points into the button's own picture set instead of holding a copy, so it is valid
    // only as long as Pictures is.
    EXPECT_EQ(bright.CurrentPicture.Target, &bright.Pictures.Bitmaps[1]);
}

} // namespace
