/*
 * Shows tips with ShowDrawnTipBox over a real window and checks when they appear, where they sit
 * and what makes them go. The call returns at once, so the tests read the current tip from
 * Tip::Current() and then wait with qWaitFor, which keeps timers and events running. One tip is
 * current at a time, and TipBoxState follows it as a process-wide value. The real cursor is part
 * of the input: where it rests relative to the anchor decides whether a tip stays, so tests place
 * it before they show one.
 */
#include "dialogs/tip_box.h"

#include "dialogs/register_dialogs.h"
#include "platform/key_state.h"
#include "platform/message_loop.h"
#include "tests/dialogs/dialog_test_support.h"
#include "widgets/dialog_hooks.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMouseEvent>

namespace {

using Tip = rg_TovrinDiShiKuangLei;

// Gives every test a 600 by 400 window with a 120 by 30 anchor at (50, 50) and the cursor resting
// on it. The anchor is a child of the window, which deletes it.
class TipBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearPointerState();
        window.resize(600, 400);
        anchor = new QWidget(&window);
        anchor->setGeometry(50, 50, 120, 30);
        window.show();
        // Until the window is really on screen, mapping to global positions and moving the cursor
        // onto the anchor are not reliable.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        PointAt(anchor, QPoint(10, 10));
    }
    void TearDown() override
    {
        // An empty text asks the current tip to close. The direct Close() below covers a tip that
        // has not gone yet, and the posted deletions are then carried out before the window is
        // destroyed.
        ShowDrawnTipBox(nullptr, nullptr, Text(), 0, 0, 0, 0);
        if (Tip* tip = Tip::Current())
            tip->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ClearPointerState();
    }

    static void PointAt(QWidget* w, QPoint at) { QCursor::setPos(w->mapToGlobal(at)); }
    // Both must hold, since the state does not drop to 0 the moment a close is asked for: it is 1
    // with a tip up and 2 after an empty text.
    static bool TipGone() { return Tip::Current() == nullptr && TipBoxState == 0; }

    QWidget window;
    QWidget* anchor = nullptr;
};

TEST_F(TipBoxTest, ATipClosesAfterHalfASecondPerCharacter)
{
    QElapsedTimer clock;
    clock.start();
    ShowDrawnTipBox(&window, anchor, QStringLiteral("已找到"), 0x40, 0, 0, 1);
    Tip* tip = Tip::Current();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->parentWidget(), &window);
    // Three characters at 500 ms each.
    EXPECT_EQ(tip->AutoCloseTimer.Interval(), 1500);
    EXPECT_EQ(TipBoxState, 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return TipGone(); }, 20000));
    // The clock started before the tip was shown; the 100 ms below 1500 allow for a timer that
    // fires slightly early.
    EXPECT_GE(clock.elapsed(), 1400);
}

TEST_F(TipBoxTest, ALongestTimeCutsTheHalfSecondPerCharacterShort)
{
    const struct {
        const char16_t* text;
        int32_t longestMs;
        int32_t wantMs;
    } cases[] = {
        { u"名称不能为空，也不能含有控制字符。", 0, 17 * 500 },
        { u"名称不能为空，也不能含有控制字符。", 4000, 4000 },
        { u"已找到", 4000, 1500 },
    };
    for (const auto& c : cases) {
        ShowDrawnTipBox(&window, anchor, Text::fromUtf16(c.text), 0x30, 0, 0, 0, c.longestMs);
        ASSERT_NE(Tip::Current(), nullptr);
        EXPECT_EQ(Tip::Current()->AutoCloseTimer.Interval(), c.wantMs) << c.longestMs;
    }
    // A delayed tip is cut short too once it shows.
    ShowDrawnTipBox(
        &window, anchor, QStringLiteral("名称不能为空，也不能含有控制字符。"), 0x30, 0, 1, 0, 4000);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return Tip::Current() != nullptr && Tip::Current()->isVisible(); }, 30000));
    // Read only once the tip is visible, because a delayed tip gets its closing time when it
    // shows.
    EXPECT_EQ(Tip::Current()->AutoCloseTimer.Interval(), 4000);
}

TEST_F(TipBoxTest, AnEmptyTextLeavingTheAnchorOrALeftPressCloseTheTip)
{
    ShowDrawnTipBox(&window, anchor, QStringLiteral("一个提示"), 0x40, 0, 0, 0);
    ASSERT_NE(Tip::Current(), nullptr);
    ShowDrawnTipBox(&window, anchor, Text(), 0x40, 0, 0, 0);
    // Closing is not immediate: the state first becomes 2, and the tip goes during the wait that
    // follows.
    EXPECT_EQ(TipBoxState, 2);
    EXPECT_TRUE(QTest::qWaitFor([] { return TipGone(); }, 20000));

    ShowDrawnTipBox(&window, anchor, QStringLiteral("一个提示"), 0x40, 0, 0, 0);
    // Long enough for a tip that wrongly closes under a resting cursor to disappear.
    QTest::qWait(120);
    ASSERT_NE(Tip::Current(), nullptr); // the cursor stays on the anchor
    // Relative to the anchor, so this is (350, 250) in the window: off the anchor but still inside
    // the window.
    PointAt(anchor, QPoint(300, 200));
    EXPECT_TRUE(QTest::qWaitFor([] { return TipGone(); }, 20000));

    PointAt(anchor, QPoint(10, 10));
    ShowDrawnTipBox(&window, anchor, QStringLiteral("一个提示"), 0x40, 0, 0, 0);
    // The cursor is back on the anchor and the press lands elsewhere in the window, so the press
    // is what closes this tip, not the cursor leaving.
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    EXPECT_TRUE(QTest::qWaitFor([] { return TipGone(); }, 20000));
    // Balances the press so that no button counts as held afterwards.
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
}

// A click, however short, or a dialog over the tip's window takes the tip
// away while the pointer still rests on the anchor.
TEST_F(TipBoxTest, AClickOrADialogClosesTheTipWhileThePointerStaysOnTheAnchor)
{
    // Left alone it would stay a minute; it goes in well under half of
    // that, however loaded the machine.
    const Text longText = QStringLiteral("一个很长的提示文字，会显示很久很久。").repeated(7);
    ShowDrawnTipBox(&window, anchor, longText, 0x40, 0, 0, 0);
    ASSERT_NE(Tip::Current(), nullptr);
    // 18 characters repeated 7 times are 126, which gives 63000 ms. The check keeps the waits of
    // 25 seconds below from being met by the tip's own timer.
    ASSERT_GE(Tip::Current()->AutoCloseTimer.Interval(), 60000);
    QTest::mouseClick(anchor, Qt::LeftButton); // pressed and released between two looks
    EXPECT_TRUE(QTest::qWaitFor([] { return TipGone(); }, 25000));

    ShowDrawnTipBox(&window, anchor, longText, 0x40, 0, 0, 0);
    ASSERT_NE(Tip::Current(), nullptr);
    QDialog dialog(&window);
    // Modality matters here: the dialog blocks the tip's window without the cursor moving.
    dialog.setModal(true);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitFor([] { return TipGone(); }, 25000));
    dialog.close();
}

// A tip shown while the pointer is elsewhere (after a key) stays its time,
// and goes once the pointer has come onto the anchor and left it.
TEST_F(TipBoxTest, ATipShownWhileThePointerIsElsewhereGoesWhenThePointerLeavesTheAnchor)
{
    PointAt(anchor, QPoint(300, 200));
    // Left alone it would stay a minute.
    ShowDrawnTipBox(
        &window, anchor, QStringLiteral("回车键的提示文字，会显示很久很久。").repeated(8), 0x40, 2, 0, 0);
    // With the cursor away from the start, the tip must not treat that as leaving the anchor.
    QTest::qWait(300);
    ASSERT_NE(Tip::Current(), nullptr);
    EXPECT_TRUE(Tip::Current()->isVisible());
    // 17 characters repeated 8 times are 136, or 68000 ms, so the timer cannot explain the tip
    // going at the end.
    ASSERT_GE(Tip::Current()->AutoCloseTimer.Interval(), 60000);
    PointAt(anchor, QPoint(10, 10));
    // The tip has to notice the cursor on the anchor before it moves off again; without this pause
    // the visit could pass unseen and the leaving would not count.
    QTest::qWait(150);
    EXPECT_NE(Tip::Current(), nullptr);
    PointAt(anchor, QPoint(300, 200));
    EXPECT_TRUE(QTest::qWaitFor([] { return TipGone(); }, 25000));
}

TEST_F(TipBoxTest, TheNextTipReplacesTheShownOne)
{
    ShowDrawnTipBox(&window, anchor, QStringLiteral("第一个"), 0x40, 0, 0, 0);
    // A QPointer turns null when its object is deleted, so the replaced tip can be followed
    // without touching freed memory.
    QPointer<Tip> first = Tip::Current();
    ShowDrawnTipBox(&window, anchor, QStringLiteral("第二个"), 0x30, 0, 0, 0);
    Tip* second = Tip::Current();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(second->TipText, QStringLiteral("第二个"));
    EXPECT_EQ(TipBoxState, 1);
    // The replaced tip is deleted through a posted event, so it is carried out here before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    int visible = 0;
    // Tips are children of the window, so counting the visible ones shows that the old tip does
    // not linger beside the new one.
    for (QObject* child : window.children())
        visible += dynamic_cast<Tip*>(child) != nullptr && static_cast<Tip*>(child)->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 1);
}

TEST_F(TipBoxTest, ATextOfOnlyALineBreakShowsNothing)
{
    ShowDrawnTipBox(&window, anchor, QStringLiteral("\r\n"), 0x40, 0, 0, 0);
    // The text is not empty, so a tip object does exist for a while; it has nothing to draw, stays
    // hidden and then goes.
    ASSERT_NE(Tip::Current(), nullptr);
    EXPECT_FALSE(Tip::Current()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([] { return TipGone(); }, 20000));
}

TEST_F(TipBoxTest, ADelayedTipShowsAfterItsDelayUnlessItIsClosedFirst)
{
    ShowDrawnTipBox(&window, anchor, QStringLiteral("稍后显示"), 0x40, 0, 1, 0);
    Tip* tip = Tip::Current();
    ASSERT_NE(tip, nullptr);
    // A delayed tip is current from the start and only hidden, which is why an empty text can
    // still cancel it.
    EXPECT_FALSE(tip->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([tip] { return tip->isVisible(); }, 20000));

    ShowDrawnTipBox(&window, anchor, QStringLiteral("不会显示"), 0x40, 0, 1, 0);
    QPointer<Tip> hidden = Tip::Current();
    ShowDrawnTipBox(&window, anchor, Text(), 0x40, 0, 1, 0);
    bool everShown = false;
    const bool gone = QTest::qWaitFor(
        [&] {
            // Evaluated again on each pass of the wait, so a brief appearance is remembered even
            // if the tip is gone by the end. The null test comes first because the tip can be
            // deleted during the wait.
            everShown = everShown || (!hidden.isNull() && hidden->isVisible());
            return TipGone();
        },
        20000);
    EXPECT_FALSE(everShown);
    EXPECT_TRUE(gone);
}

TEST_F(TipBoxTest, PlacementsKeepTheTipInsideTheWindow)
{
    // Under the anchor.
    ShowDrawnTipBox(&window, anchor, QStringLiteral("下面"), 0x40, 2, 0, 0);
    Tip* tip = Tip::Current();
    ASSERT_NE(tip, nullptr);
    // The anchor's bottom edge is 50 + 30 = 80, and the tip starts 5 pixels below it.
    EXPECT_EQ(tip->pos(), QPoint(50, 80 + 5));

    // Near the right edge: right-aligned with the client area.
    anchor->setGeometry(560, 100, 40, 30);
    PointAt(anchor, QPoint(5, 5));
    ShowDrawnTipBox(&window, anchor, QStringLiteral("靠右边的提示文字"), 0x40, 2, 0, 0);
    tip = Tip::Current();
    // Starting at the anchor's left edge, 560, the tip would run past the window's width of 600,
    // so it is moved left until its right edge is at 600.
    EXPECT_EQ(tip->x() + tip->width(), 600);
    EXPECT_EQ(tip->y(), 130 + 5);

    // Near the bottom-right corner: above the anchor and to its left.
    anchor->setGeometry(560, 380, 40, 20);
    PointAt(anchor, QPoint(5, 5));
    ShowDrawnTipBox(&window, anchor, QStringLiteral("右下角的提示文字"), 0x40, 2, 0, 0);
    tip = Tip::Current();
    // The anchor ends at 380 + 20 = 400, the window's bottom, so there is no room below. The tip's
    // right edge then meets the anchor's left edge instead of the window's right edge.
    EXPECT_EQ(tip->x() + tip->width(), 560);
    EXPECT_EQ(tip->y() + tip->height(), 380 - 5);

    // At the cursor near the bottom: above the cursor.
    anchor->setGeometry(100, 370, 200, 30);
    PointAt(anchor, QPoint(20, 20));
    ShowDrawnTipBox(&window, anchor, QStringLiteral("光标上方"), 0x40, 0, 0, 0);
    tip = Tip::Current();
    // The cursor is at (100 + 20, 370 + 20) = (120, 390). The tip keeps the cursor's x and ends 5
    // pixels above it.
    EXPECT_EQ(tip->x(), 120);
    EXPECT_EQ(tip->y() + tip->height(), 390 - 5);

    // At the cursor with room below: 23 pixels under it.
    anchor->setGeometry(100, 50, 200, 30);
    PointAt(anchor, QPoint(20, 10));
    ShowDrawnTipBox(&window, anchor, QStringLiteral("光标下方"), 0x40, 1, 0, 0);
    tip = Tip::Current();
    EXPECT_EQ(tip->pos(), QPoint(120, 60 + 23));
    // A following tip moves with the cursor.
    PointAt(anchor, QPoint(60, 12));
    // The cursor is now at (100 + 60, 50 + 12) = (160, 62), and the same offset of 23 applies. The
    // move happens a little later, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([tip] { return tip->pos() == QPoint(160, 62 + 23); }, 20000));
}

TEST_F(TipBoxTest, ALongTipWrapsInsideTheWindow)
{
    ShowDrawnTipBox(&window, anchor, Text(200, QChar(0x5B57)), 0x10, 2, 0, 0);
    Tip* tip = Tip::Current();
    ASSERT_NE(tip, nullptr);
    EXPECT_GT(tip->Lines().size(), 1);
    // Wrapping may only split the text: the lines joined again must equal all 200 characters.
    EXPECT_EQ(tip->Lines().join(QString()), Text(200, QChar(0x5B57)));
    EXPECT_LE(tip->x() + tip->width(), 600);
}

TEST_F(TipBoxTest, TheWidgetsHookShowsTheDrawnTip)
{
    RegisterDialogs();
    ShowTipBox(&window, anchor, QStringLiteral("经由钩子"), 64, 0, 0, 0, 0);
    ASSERT_NE(Tip::Current(), nullptr);
    EXPECT_EQ(Tip::Current()->TipText, QStringLiteral("经由钩子"));
    // Removes the process-wide hook so that later tests do not show drawn tips through it.
    RegisterTipBox(nullptr);
}

const char* const TipBoxShotMark = "NOTES_TIP_BOX_SHOT";

// Runs in two roles, told apart by the environment variable: with it set, the tip is shown and the
// window's picture saved to the path it holds; otherwise a child run is asked for the picture and
// the file is checked.
TEST(TipBoxPicture, ScreenshotOnTheXServer)
{
    if (qEnvironmentVariableIsSet(TipBoxShotMark)) {
        QWidget window;
        window.resize(420, 160);
        window.setAutoFillBackground(true);
        QWidget anchor(&window);
        anchor.setGeometry(20, 20, 200, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        QCursor::setPos(anchor.mapToGlobal(QPoint(30, 10)));
        ShowDrawnTipBox(
            &window, &anchor, QStringLiteral("已找到 3 处，按回车键继续查找下一处"), 0x40, 2, 0, 0);
        // Other tests on the same X server move the pointer: the tip stays
        // for its picture.
        ASSERT_NE(Tip::Current(), nullptr);
        Tip::Current()->PollTimer.SetInterval(0);
        // A loaded machine shows and paints it late: the picture is taken
        // once it is shown, and its painting has had time to reach the X
        // server.
        ASSERT_TRUE(QTest::qWaitFor([] { return Tip::Current() && Tip::Current()->isVisible(); }, 30000));
        // The text has 19 characters, so the tip stays 9.5 seconds, well beyond these two pauses.
        QTest::qWait(300);
        window.repaint();
        QTest::qWait(300);
        const QPixmap shot = window.screen()->grabWindow(window.winId());
        // The tip may already have closed by its timer, so it is looked up again. Closing it here
        // comes before the local window, its parent, is destroyed.
        if (Tip* tip = Tip::Current())
            tip->Close();
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(qEnvironmentVariable(TipBoxShotMark)));
        return;
    }
    const QString path = RunScreenshotChild(
        TipBoxShotMark, QStringLiteral("TipBoxPicture.*"), QStringLiteral("tip_box.png"));
    if (path.isEmpty())
        GTEST_SKIP() << "no X server of the test's own (Xvfb)";
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull());
    // The tip's white body lies under the anchor.
    EXPECT_EQ(shot.pixel(30, 64), QColor(Qt::white).rgb());
}

} // namespace
