/*
 * Drives the drawn buttons and the check box preset through simulated mouse input, then compares
 * the logged owner events, the state fields and the painted pixels with exact expectations. The
 * fixture owns a shown parent window, a log that Watch fills from the owner events, and a veto
 * value that the toggle handler returns. A typical test creates a button in that window, binds the
 * log, moves the cursor in, presses and releases, and runs one hover tick by hand to leave. The
 * painting tests read the button's own canvas instead, so a colour written straight into a field
 * shows up only after a redraw.
 */
#include "widgets/controls/check_box.h"
#include "widgets/controls/drawn_button.h"

#include "platform/colours.h"
#include "platform/dpi_scale.h"
#include "platform/key_state.h"
#include "widgets/dialog_hooks.h"
#include "widgets/drawing/text_measure.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The controls hold colours as 0xBBGGRR while QImage::pixel gives alpha, red, green, blue, so an
// expected value must be converted first. For example 0xFBF1E5 means red E5, green F1, blue FB.
// QColor::rgb also sets alpha to 255, so a pixel matches only when it is opaque.
QRgb Rgb(int32_t bgr)
{
    return ColourFromBgr(bgr).rgb();
}

// A button that counts its draws.
class CountingButton : public rg_TovrinAnNiu1 {
public:
    int Draws = 0;
    int32_t Redraw() override
    {
        // Counted before the base runs, so a redraw that the base turns down is counted too: Draws
        // is the number of requests, not of finished paintings.
        ++Draws;
        return rg_TovrinAnNiu1::Redraw();
    }
};

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pointer state is global, so a hover or press left by the previous test must not reach
        // this one.
        ClearPointerState();
        window.resize(400, 200);
        window.show();
    }
    // The DPI factor and the tip box outlive a test. The tip handler in particular captures a list
    // local to its test body, so it has to be unregistered before another button can show a tip.
    void TearDown() override
    {
        SetDpiScale(1.0);
        RegisterTipBox(nullptr);
    }

    // The default width of 102 leaves 100 pixels between two one-pixel borders, which keeps the
    // sums in the painting tests simple. Buttons are locals of a test body and are therefore
    // destroyed before the fixture's window.
    void Create(rg_TovrinBuJuQi& widget, int w = 102, int h = 30)
    {
        widget.CreateWindow(&window, 10, 10, w, h);
    }

    // Binds the owner events of a button to the log.
    void Watch(rg_TovrinAnNiu1& button)
    {
        // The comma expression appends first and then makes 0 the handler's result. Zero matters,
        // because a nonzero result acts as a veto in some events, as CheckedChanged and
        // CaptionChanged show.
        button.MouseEnter.Bind(&window, [this](rg_TovrinBuJuQi*) { return log.append("enter"), 0; });
        button.MouseLeave.Bind(&window, [this](rg_TovrinBuJuQi*) { return log.append("leave"), 0; });
        button.Click.Bind(&window, [this](rg_TovrinBuJuQi*) { return log.append("click"), 0; });
        button.RightClick.Bind(&window, [this](rg_TovrinBuJuQi*) { return log.append("right click"), 0; });
        button.MouseEvent.Bind(
            &window, [this, &button](rg_TovrinBuJuQi*, int32_t, int32_t, int32_t, int32_t kind) {
                // VisualState is read while the handler runs, so the entry proves that the look
                // had already changed when the owner was told.
                log.append(QStringLiteral("mouse %1 state %2").arg(kind).arg(button.VisualState));
                return 0;
            });
        // Zero lets the toggle stand, 1 makes the button keep its old Checked value.
        button.CheckedChanged.Bind(&window, [this](rg_TovrinAnNiu1*, int32_t checked) {
            log.append(QStringLiteral("checked %1").arg(checked));
            return veto;
        });
    }

    // Both steps are needed: the event tells the widget about the move at once, while the hover
    // poll looks at the real cursor and would report a leave if that were still elsewhere.
    static void Move(QWidget& w, QPoint at)
    {
        QCursor::setPos(w.mapToGlobal(at));
        QMouseEvent move(
            QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &move);
    }
    // The cursor leaves and the hover poll finds it outside.
    static void Leave(rg_TovrinBuJuQi& w)
    {
        QCursor::setPos(w.mapToGlobal(QPoint(-50, -50)));
        // Running the tick by hand makes the leave happen now, with no waiting for the timer and
        // no dependence on its timing.
        w.HoverWatcher.OnWatchTick(&w.HoverTimer, 20);
    }

    QWidget window;
    TextArray log;
    // Read each time the toggle handler runs, so a test may set it after Watch.
    int veto = 0;
};

// VisualState is 0 normal, 1 hover, 2 pressed. The mouse kinds in the log are 0 move, 1 left press
// and 2 left release. The expected list fixes the nesting: the toggle is reported before the press
// that caused it, and the click before its release.
TEST_F(ButtonTest, LeftClickRaisesEnterPressToggleReleaseClickLeaveInOrder)
{
    rg_TovrinAnNiu1 button;
    Create(button);
    Watch(button);
    Move(button, QPoint(5, 5));
    EXPECT_EQ(button.VisualState, 1);
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(button.VisualState, 2);
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(button.VisualState, 1);
    Leave(button);
    EXPECT_EQ(button.VisualState, 0);
    EXPECT_EQ(log,
        (TextArray { "enter", "mouse 0 state 1", "checked 1", "mouse 1 state 2", "click", "mouse 2 state 1",
            "leave" }));
    EXPECT_EQ(button.Checked, 1); // toggled on every button, shown only when checkable
}

TEST_F(ButtonTest, ComingBackToTheSamePointHoversAndLeavesAgain)
{
    rg_TovrinAnNiu1 button;
    Create(button);
    Watch(button);
    Move(button, QPoint(5, 5));
    Leave(button);
    ASSERT_EQ(button.VisualState, 0);
    // Back at the very point it left from: an entry, not a repeated move, so
    // that the leave after the click is seen and the hover look goes.
    log.clear();
    Move(button, QPoint(5, 5));
    EXPECT_EQ(button.VisualState, 1);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(button.VisualState, 1);
    Leave(button);
    EXPECT_EQ(button.VisualState, 0);
    // Only the ends of the log matter here; the order between them is covered by the test above.
    EXPECT_EQ(log.first(), QStringLiteral("enter"));
    EXPECT_EQ(log.last(), QStringLiteral("leave"));
}

TEST_F(ButtonTest, AVetoedToggleKeepsTheStateAndStillClicks)
{
    rg_TovrinAnNiu1 button;
    button.SetCheckable(1);
    Create(button);
    Watch(button);
    veto = 1;
    Move(button, QPoint(5, 5));
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(button.Checked, 0);
    // The refused toggle drops the look from hover to normal although the cursor is still over the
    // button.
    EXPECT_EQ(button.VisualState, 0); // the normal look at once
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The click depends on the press and release at one point, not on whether the toggle was
    // accepted.
    EXPECT_TRUE(log.contains("click"));
    EXPECT_EQ(button.Checked, 0);
}

TEST_F(ButtonTest, RightClickShowsThePressedLookButNeverToggles)
{
    rg_TovrinAnNiu1 button;
    Create(button);
    Watch(button);
    Move(button, QPoint(5, 5));
    QTest::mousePress(&button, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(button.VisualState, 2);
    QTest::mouseRelease(&button, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(button.VisualState, 1);
    EXPECT_EQ(button.Checked, 0);
    // Kinds 3 and 4 are the right press and release. Comparing the whole log also proves that no
    // toggle was offered to the owner, which a check of Checked alone would not show.
    EXPECT_EQ(
        log, (TextArray { "enter", "mouse 0 state 1", "mouse 3 state 2", "right click", "mouse 4 state 1" }));
}

TEST_F(ButtonTest, ADisabledButtonStaysDisabledAndRaisesNothing)
{
    rg_TovrinAnNiu1 button;
    Create(button);
    Watch(button);
    button.SetDisabled(1);
    EXPECT_EQ(button.VisualState, 3);
    // Moves, clicks, keys and the hover tick must all leave state 3 alone; only SetDisabled(0)
    // brings the button back to normal.
    Move(button, QPoint(5, 5));
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::keyClick(&button, Qt::Key_A);
    Leave(button);
    EXPECT_EQ(button.VisualState, 3);
    EXPECT_TRUE(log.isEmpty());
    button.SetDisabled(0);
    EXPECT_EQ(button.VisualState, 0);
}

TEST_F(ButtonTest, PressLeaveAndReleaseElsewhereMakeNoClick)
{
    rg_TovrinAnNiu1 button;
    Create(button);
    Watch(button);
    QList<int32_t> inner;
    // The handler passes the values on to HandlePress itself so that the press is still tracked,
    // and inner keeps just the latest call.
    button.InnerMouse.Bind(&window, [&](rg_TovrinBuJuQi*, int32_t x, int32_t y, int32_t flags, int32_t kind) {
        inner = { x, y, flags, kind };
        button.HandlePress(x, y, flags, kind);
        return 0;
    });
    Move(button, QPoint(5, 5));
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    Leave(button);
    // Leaving while pressed is delivered as a left release (kind 2) at -1, -1 with no flags. That
    // point cannot equal the press point, so the press ends without a click.
    EXPECT_EQ(inner, (QList<int32_t> { -1, -1, 0, 2 }));
    EXPECT_EQ(button.Pressed, 0);
    // The real release comes after Pressed is already 0, and at 300, 150 it also lies outside the
    // 102 by 30 button.
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
    EXPECT_FALSE(log.contains("click"));
}

TEST_F(ButtonTest, DoubleClickClicksTwiceWhenTheSecondReleaseLandsOnThePressPoint)
{
    rg_TovrinAnNiu1 button;
    Create(button);
    Watch(button);
    // The sequence has no second kind 1: the double click (kind 5) stands in its place. The first
    // press toggles to 1 and its release clicks. Kind 5 only reports itself, so the last release
    // first acts as a press, toggling back to 0, and then clicks.
    button.DispatchMouse(5, 5, 0, 1);
    button.DispatchMouse(5, 5, 0, 2);
    button.DispatchMouse(5, 5, 0, 5);
    button.DispatchMouse(5, 5, 0, 2);
    EXPECT_EQ(log.count("click"), 2);
    const qsizetype dbl = log.indexOf(QStringLiteral("mouse 5 state 1"));
    ASSERT_GE(dbl, 0);
    EXPECT_EQ(log[dbl + 1], QStringLiteral("checked 0")); // the second release is a press first
}

TEST_F(ButtonTest, SettersStoreRaiseAndRedrawUnlessVetoed)
{
    CountingButton button;
    Create(button);
    // Creating the window may already draw, so the counts below are relative to this value.
    int draws = button.Draws;
    // The value is unchanged, so the setter returns without drawing. SetCaption differs: an equal
    // caption draws again unless IgnoreSameCaption is set.
    button.SetChecked(0);
    EXPECT_EQ(button.Draws, draws);
    button.SetCaption(QStringLiteral("甲"));
    EXPECT_EQ(button.MultiLine, 0);
    EXPECT_EQ(button.Draws, ++draws);
    button.SetCaption(QStringLiteral("甲"));
    EXPECT_EQ(button.Draws, ++draws);
    button.IgnoreSameCaption = 1;
    button.SetCaption(QStringLiteral("甲"));
    EXPECT_EQ(button.Draws, draws);
    // The line break in the text is what turns MultiLine on; the single-line caption above left it
    // at 0.
    button.SetCaption(QStringLiteral("一\r\n二"));
    EXPECT_EQ(button.MultiLine, 1);
    // A nonzero result suppresses the redraw only. The new caption is stored all the same, as the
    // check of Caption below shows.
    button.CaptionChanged.Bind(&window, [](rg_TovrinBuJuQi*, const Text&) { return 1; });
    draws = button.Draws;
    button.SetCaption(QStringLiteral("丙"));
    EXPECT_EQ(button.Draws, draws);
    EXPECT_EQ(button.Caption, QStringLiteral("丙"));
    button.RedrawEnabled = 0;
    // The qualified call skips the counting override and asks the base directly, which answers 0
    // while redrawing is switched off.
    EXPECT_EQ(button.rg_TovrinAnNiu1::Redraw(), 0);
}

TEST_F(ButtonTest, ColourPropertiesFillTheSets)
{
    rg_TovrinAnNiu1 button;
    button.SetBackColour(0x123456);
    // One colour is spread over all four entries; entry 1 is used for hover and entry 2 for
    // pressed. No window is needed for the colour setters.
    EXPECT_EQ(button.BackColours, (std::array<int32_t, 4> { 0x123456, 0x123456, 0x123456, 0x123456 }));
    button.SetBoxColour(0x654321);
    EXPECT_EQ(button.BorderColours[3], 0x654321);
    button.SetThemeColour(0x004488);
    EXPECT_EQ(button.BackColours[1], 0xFFFFFF); // empty caption: white hover
    EXPECT_EQ(button.TextColours[0], 0x004488);
    // The pressed background takes the box colour set just before, not the theme colour.
    EXPECT_EQ(button.BackColours[2], 0x654321);
    rg_TovrinAnNiu1 checkable;
    checkable.SetCaption(QStringLiteral("甲"));
    checkable.SetCheckable(1);
    checkable.SetThemeColour(0x004488);
    // With a caption and Checkable set the roles swap: the hover background is tinted and the
    // pressed one is white.
    EXPECT_NE(checkable.BackColours[1], 0xFFFFFF);
    EXPECT_EQ(checkable.BackColours[2], 0xFFFFFF);
}

TEST_F(ButtonTest, IconSizesFollowEachOtherAndTheDpiFactor)
{
    rg_TovrinAnNiu1 button;
    button.SetIcon(528); // before the window: only the drawing is kept
    EXPECT_TRUE(button.Pictures.GetPicture(0).isNull());
    // With no height set yet, the width is used for both sides. Once both are set they are
    // independent, so the height of 24 below leaves the width at 16.
    button.SetIconWidth(16);
    EXPECT_EQ(button.IconHeight, 16);
    button.SetIconHeight(24);
    EXPECT_EQ(button.IconWidth, 16);
    SetDpiScale(1.5);
    Create(button);
    // The kept drawing is rendered when the window is created, at the factor valid then: 16 * 1.5
    // = 24 and 24 * 1.5 = 36.
    EXPECT_EQ(button.Pictures.GetPicture(0).size(), QSize(24, 36));
}

TEST_F(ButtonTest, TheTipIsShownOnlyOnTheEnteringMove)
{
    TextArray tips;
    RegisterTipBox([&](QWidget* owner, QWidget*, const Text& text, int32_t icon, int32_t, int32_t,
                       int32_t beep, int32_t) {
        EXPECT_EQ(owner, &window);
        EXPECT_EQ(icon, 64);
        EXPECT_EQ(beep, 1);
        tips.append(text);
    });
    rg_TovrinAnNiu1 button;
    Create(button);
    Move(button, QPoint(5, 5));
    EXPECT_TRUE(tips.isEmpty()); // no tip text yet
    // The button has to be left first, otherwise the next move would not count as an entry and the
    // new tip would not appear.
    Leave(button);
    button.SetTip(QStringLiteral("提示"));
    Move(button, QPoint(6, 5));
    Move(button, QPoint(7, 5));
    EXPECT_EQ(tips, TextArray { QStringLiteral("提示") });
}

// ---- painting

class ButtonPaintingTest : public ButtonTest {
protected:
    // Reads the button's own drawing, so no paint event has to reach the screen before a check.
    static QRgb At(const rg_TovrinBuJuQi& w, int x, int y) { return w.Canvas().pixel(x, y); }
};

TEST_F(ButtonPaintingTest, BodyBorderAndStateColours)
{
    rg_TovrinAnNiu1 button;
    Create(button);
    EXPECT_EQ(At(button, 50, 15), Rgb(0xECECEC));
    EXPECT_EQ(At(button, 0, 0), Rgb(0xC0C0C0));
    EXPECT_EQ(At(button, 101, 29), Rgb(0xC0C0C0));
    button.SetCheckable(1);
    button.SetChecked(1);
    EXPECT_EQ(At(button, 50, 15), Rgb(0xFBF1E5)); // checked and not hovered: the pressed colours
    EXPECT_EQ(At(button, 0, 0), Rgb(0xC0C0C0)); // pressed border -2: entry 0
    // Entry 0 now refers to itself, so there is no normal colour to fall back on. The border then
    // takes the text colour, and the body takes its built-in 0xECECEC.
    button.BorderColours.fill(SameAsNormal);
    button.TextColours[0] = 0x00AA00;
    button.BackColours.fill(SameAsNormal);
    button.Redraw();
    EXPECT_EQ(At(button, 0, 0), Rgb(0x00AA00)); // the text colour
    EXPECT_EQ(At(button, 50, 15), Rgb(0xECECEC));
    button.ParentBackColour = 0x112233;
    // DefaultColour, unlike SameAsNormal, lets the parent's background through.
    button.BackColours.fill(DefaultColour);
    button.Redraw();
    EXPECT_EQ(At(button, 50, 15), Rgb(0x112233));
}

TEST_F(ButtonPaintingTest, ProgressFillsItsShareOfTheBody)
{
    rg_TovrinAnNiu1 button;
    Create(button, 102, 20);
    button.ProgressColour = 0x00FF00;
    button.Progress = 50;
    button.Redraw();
    // Half of the 100 pixels inside the border is 50, so the bar covers x 1 to 50 and x 51 is the
    // first pixel of plain body.
    EXPECT_EQ(At(button, 1, 5), Rgb(0x00FF00));
    EXPECT_EQ(At(button, 50, 5), Rgb(0x00FF00));
    EXPECT_EQ(At(button, 51, 5), Rgb(0xECECEC));
    button.Progress = 0;
    button.Redraw();
    EXPECT_EQ(At(button, 10, 5), Rgb(0xECECEC));
}

TEST_F(ButtonPaintingTest, AnIconWithoutCaptionIsCentredOrAtTheMargin)
{
    rg_TovrinAnNiu1 button;
    button.SetIconWidth(16);
    button.SetIcon(513); // a filled triangle, opaque along its top edge
    Create(button, 102, 30);
    ASSERT_EQ(button.Pictures.GetPicture(0).width(), 16);
    // (102 - 16) / 2 = 43, and the 16-pixel-high icon starts at y 7 in a height of 30. Row 8 is
    // therefore just below its top, and x + 8 is its middle.
    const int x = (102 - 16) / 2;
    EXPECT_NE(At(button, x + 8, 8), Rgb(0xECECEC));
    EXPECT_EQ(At(button, x - 2, 8), Rgb(0xECECEC));
    button.SetCentred(0);
    // Without centring the icon starts at the margin of 5 pixels.
    EXPECT_NE(At(button, 5 + 8, 8), Rgb(0xECECEC));
}

TEST_F(ButtonPaintingTest, MarginAndGapScaleWithTheDpiFactor)
{
    for (const double factor : { 1.0, 1.25, 1.5, 2.0 }) {
        SetDpiScale(factor);
        rg_TovrinAnNiu1 button;
        button.SetCheckable(1);
        button.CheckStyle = 1;
        button.Centred = 0;
        Create(button, 120, 30);
        const int32_t margin = ScaleByDpi(5);
        // The mark is the button height less a scaled 5; the height itself is not scaled. At
        // factor 1 this gives margin 5, mark 25, y 2 and a frame from x 5 to 29. At factor 2 it
        // gives margin 10, mark 20, y 5 and x 10 to 29.
        const int32_t mark = 30 - ScaleByDpi(5);
        const int32_t y = (30 - mark) / 2;
        EXPECT_EQ(At(button, margin, y + 1), Rgb(0xAD9EB1)) << factor;
        EXPECT_EQ(At(button, margin + mark - 1, y + 1), Rgb(0xAD9EB1)) << factor;
        EXPECT_NE(At(button, margin + mark, y + 1), Rgb(0xAD9EB1)) << factor;
        EXPECT_NE(At(button, margin - 1, y + 1), Rgb(0xAD9EB1)) << factor;
    }
}

TEST_F(ButtonPaintingTest, CentredLinesUnderTheLongerOne)
{
    rg_TovrinAnNiu1 button;
    button.CentreLines = 1;
    button.SetCaption(QStringLiteral("一二三四五六\r\n七"));
    Create(button, 200, 60);
    EXPECT_EQ(button.MultiLine, 1);
    // The lone short line sits around the middle, not at the left of the block.
    int leftmostInk = -1;
    const int32_t lineHeight
        = MeasureTextHeight(&button.BufferPainter, QStringLiteral("七"), button.FontSpec);
    // The block is two lines with one pixel between them and is centred in the height of 60; this
    // is the top of its second line.
    const int y0 = (60 - (2 * lineHeight + 1)) / 2 + lineHeight + 1;
    // Columns are scanned from the left, and the loop ends at the first one with ink. The border
    // columns 0 and 199 are left out. If nothing is found the value stays -1 and the last check
    // fails.
    for (int x = 0; x < 200 && leftmostInk < 0; ++x)
        for (int y = y0; y < y0 + lineHeight; ++y)
            if (At(button, x, y) != Rgb(0xECECEC) && x > 0 && x < 199) {
                leftmostInk = x;
                break;
            }
    const int32_t wide
        = MeasureTextWidth(&button.BufferPainter, QStringLiteral("一二三四五六"), button.FontSpec);
    // Left-aligned in the block, the short line would start near (200 - wide) / 2. With wide = 72
    // that is 64 and the limit is 82, while a centred 12-pixel character starts at about 94.
    EXPECT_GT(leftmostInk, (200 - wide) / 2 + wide / 4);
}

TEST_F(ButtonPaintingTest, CheckBoxPresetAndMark)
{
    rg_TovrinXuanZhongKuang1 box;
    EXPECT_EQ(box.Checkable, 1);
    EXPECT_EQ(box.CheckStyle, 2);
    EXPECT_EQ(box.Centred, 0);
    EXPECT_EQ(box.Margin, 0);
    EXPECT_EQ(box.BackColours,
        (std::array<int32_t, 4> { DefaultColour, DefaultColour, DefaultColour, DefaultColour }));
    EXPECT_EQ(box.BorderColours[3], DefaultColour);
    box.ParentBackColour = 0xFFFFFF;
    box.SetCaption(QStringLiteral("粗体"));
    Create(box, 80, 20);
    const int32_t textH = MeasureTextHeight(&box.BufferPainter, QStringLiteral("粗体"), box.FontSpec);
    // In this style the mark is as high as the text and centred like it, starting at x 0 because
    // Margin is 0.
    const int32_t y = (20 - textH) / 2;
    EXPECT_EQ(At(box, 0, y + 2), Rgb(0xAD9EB1)); // mark frame at x 0
    EXPECT_EQ(At(box, 0, 10), Rgb(0xAD9EB1));
    EXPECT_EQ(At(box, 40, 1), Rgb(0xFFFFFF)); // the parent's background

    Watch(box);
    Move(box, QPoint(5, 5));
    EXPECT_EQ(At(box, 0, y + 2), Rgb(0xAA11A6)); // hover frame
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(box.Checked, 1);
    EXPECT_EQ(At(box, textH / 2, y + textH / 2), Rgb(0xAA11A6)); // the checked fill
    QTest::mouseClick(&box, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(box.Checked, 1);

    box.BackColours.fill(0x0000FF);
    box.Reset();
    EXPECT_EQ(box.BackColours[0], DefaultColour);
    EXPECT_EQ(box.CheckStyle, 2);
}

} // namespace
