/*
 * Drives the colour picker through its fields, labels, palette and slider and checks the colour
 * that comes back. Pick arms a callback with AnswerNextDialog and then calls PickColorNear, which
 * blocks; the callback runs inside that call, works the dialog, copies what it shows and ends it.
 * The expectations after Pick compare those copies. Colours passed in and returned keep red in the
 * low byte, while the hex and decimal fields show red in the high byte. The last test takes a
 * picture of the dialog in a child run.
 */
#include "dialogs/colour_picker.h"

#include "core/globals/program_globals.h"
#include "dialogs/register_dialogs.h"
#include "platform/clipboard.h"
#include "platform/colours.h"
#include "platform/key_state.h"
#include "tests/dialogs/dialog_test_support.h"
#include "widgets/controls/drawn_widget.h"
#include "widgets/dialog_hooks.h"
#include "widgets/drawing/colour_helpers.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

using Picker = rg_TovrinYanSeXuanZeChuangKouLei;

// A snapshot of the field texts, kept as strings so that input such as 300 stays as typed. esl
// holds hue, saturation and luminance in that order.
struct Fields {
    QStringList rgb;
    QStringList esl;
    QString hex;
    QString decimal;
};

Fields FieldsOf(Picker* p)
{
    return { { p->RedField.text(), p->GreenField.text(), p->BlueField.text() },
        { p->HueField.text(), p->SaturationField.text(), p->LuminanceField.text() }, p->HexField.text(),
        p->DecimalField.text() };
}

class ColourPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearPointerState();
        window.resize(300, 200);
        window.move(0, 0);
        anchor = new QWidget(&window);
        anchor->setGeometry(10, 10, 60, 24);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    }
    void TearDown() override
    {
        ClearPointerState();
        // Objects released with deleteLater wait for an event loop; sending the DeferredDelete
        // events here destroys them before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens a picker at colour, runs act on it once it shows and returns the
    // pick's result.
    int32_t Pick(int32_t colour, std::function<void(Picker*)> act)
    {
        // The answer is armed first because PickColorNear returns only when the picker has closed.
        // So act must end the picker, and it may write to the caller's locals by reference.
        AnswerNextDialog<Picker>(act);
        return picker.PickColorNear(anchor, colour);
    }

    static void RightClick(QWidget* w, QPoint at = QPoint(3, 3))
    {
        QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, at);
    }
    // Puts the real cursor on the cell's centre and sends the matching move event. sendEvent is
    // synchronous, so the fields can be read straight after. Later clicks find the same cell again
    // through QCursor::pos().
    static void MoveOver(Picker* p, int32_t row, int32_t column, Qt::KeyboardModifiers modifiers = {})
    {
        const QPointF centre = p->CellRect(row, column).center();
        const QPoint at(int(centre.x()), int(centre.y()));
        QCursor::setPos(p->PaletteView.mapToGlobal(at));
        QMouseEvent move(
            QEvent::MouseMove, at, p->PaletteView.mapToGlobal(at), Qt::NoButton, Qt::NoButton, modifiers);
        QCoreApplication::sendEvent(&p->PaletteView, &move);
    }

    // Members are destroyed in reverse order, so the picker goes before the window. The anchor is
    // a child of window, which deletes it.
    QWidget window;
    QWidget* anchor = nullptr;
    Picker picker;
};

TEST_F(ColourPickerTest, TheInitialColourFillsEveryField)
{
    struct Case {
        int32_t colour;
        QStringList rgb;
        QStringList esl;
        QString hex;
        QString decimal;
    };
    const int32_t face = SystemButtonFaceColour();
    const IntArray faceEsl = ColourToHsl(face);
    // 0x804020 has red 0x20 = 32, green 0x40 = 64 and blue 0x80 = 128, so the hex field reads
    // #204080 and the decimal field shows 0x204080. The special inputs come back as real colours:
    // -1 as white and DefaultColour as the button face.
    const Case cases[] = {
        { 0x0000FF, { "255", "0", "0" }, { "0", "240", "120" }, "#FF0000", "16711680" },
        { -1, { "255", "255", "255" }, { "0", "0", "240" }, "#FFFFFF", "16777215" },
        { 0x804020, { "32", "64", "128" },
            ColourToHsl(0x804020).size() == 3 ? QStringList { QString::number(ColourToHsl(0x804020)[0]),
                QString::number(ColourToHsl(0x804020)[1]), QString::number(ColourToHsl(0x804020)[2]) }
                                              : QStringList(),
            "#204080", QString::number(0x204080) },
        { DefaultColour,
            { QString::number(face & 0xFF), QString::number((face >> 8) & 0xFF),
                QString::number((face >> 16) & 0xFF) },
            { QString::number(faceEsl[0]), QString::number(faceEsl[1]), QString::number(faceEsl[2]) },
            ColourToHexText(face), QString::number(SwapRedAndBlue(face)) },
    };
    for (const Case& c : cases) {
        Fields seen;
        const int32_t result = Pick(c.colour, [&seen](Picker* p) {
            seen = FieldsOf(p);
            p->Confirm();
        });
        EXPECT_EQ(seen.rgb, c.rgb) << c.colour;
        EXPECT_EQ(seen.esl, c.esl) << c.colour;
        EXPECT_EQ(seen.hex, c.hex) << c.colour;
        EXPECT_EQ(seen.decimal, c.decimal) << c.colour;
        EXPECT_EQ(result, c.colour == -1 ? 0xFFFFFF : (c.colour == DefaultColour ? face : c.colour));
    }
}

TEST_F(ColourPickerTest, FieldEditsSynchroniseTheOtherFields)
{
    Fields afterRed;
    Fields afterEsl;
    Fields afterHex;
    Fields afterDecimal;
    const int32_t result = Pick(0x0000FF, [&](Picker* p) {
        p->RedField.setText(QStringLiteral("300")); // only the low byte counts: 44
        afterRed = FieldsOf(p);
        // This edit starts from red 44, whose saturation is 240; only the hue is replaced, and the
        // hex field follows.
        p->HueField.setText(QStringLiteral("80"));
        afterEsl = FieldsOf(p);
        p->HexField.setText(QStringLiteral("#102030"));
        afterHex = FieldsOf(p);
        // The text is read as red, green, blue: 0x0A0B0C gives 10, 11, 12, which is the colour
        // value 0x0C0B0A.
        p->DecimalField.setText(QStringLiteral("0x0A0B0C"));
        afterDecimal = FieldsOf(p);
        p->HueField.setText(QStringLiteral("160"));
        QTest::keyClick(&p->HueField, Qt::Key_Return);
    });
    // The red field keeps the typed 300, while the others use 300 & 0xFF = 44 = 0x2C, hence
    // #2C0000.
    EXPECT_EQ(afterRed.rgb, QStringList({ "300", "0", "0" }));
    EXPECT_EQ(afterRed.hex, QStringLiteral("#2C0000"));
    EXPECT_EQ(afterRed.decimal, QString::number(0x2C0000));
    const IntArray red44 = ColourToHsl(0x2C);
    EXPECT_EQ(afterRed.esl, QStringList({ "0", "240", QString::number(red44[2]) }));
    EXPECT_EQ(afterEsl.esl.at(0), QStringLiteral("80"));
    EXPECT_EQ(afterEsl.hex, ColourToHexText(HslToColour(80, 240, red44[2])));
    EXPECT_EQ(afterHex.rgb, QStringList({ "16", "32", "48" }));
    EXPECT_EQ(afterHex.hex, QStringLiteral("#102030"));
    EXPECT_EQ(afterDecimal.rgb, QStringList({ "10", "11", "12" }));
    EXPECT_EQ(afterDecimal.hex, QStringLiteral("#0A0B0C"));
    // Enter returns the colour that the decimal field shows.
    const IntArray last = ColourToHsl(0x0C0B0A);
    EXPECT_EQ(result, HslToColour(160, last[1], last[2]));
}

TEST_F(ColourPickerTest, LabelsCopyAndPasteEachForm)
{
    QStringList copies;
    Fields afterPaste;
    int hexWrites = 0;
    Text badNotice;
    Text labelAfterNotice;
    const int32_t result = Pick(0x0000FF, [&](Picker* p) {
        // A right click on a label copies that form with red first; a double click in the hex or
        // decimal field copies the picker's own value instead, so red gives 0x0000FF and 255.
        for (QLabel* label : { &p->RgbLabel, &p->EslLabel, &p->HexLabel, &p->DecimalLabel }) {
            RightClick(label);
            copies.append(GetClipboardText());
        }
        QTest::mouseDClick(&p->HexField, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        copies.append(GetClipboardText());
        QTest::mouseDClick(&p->DecimalField, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        copies.append(GetClipboardText());
        EXPECT_EQ(p->CurrentColourLabel.text(), QStringLiteral("已复制Ferrow颜色:255"));

        // Counts the writes to the hex field during the paste: the three components must arrive as
        // one change, not as three refreshes.
        const QMetaObject::Connection counting
            = QObject::connect(&p->HexField, &QLineEdit::textChanged, [&hexWrites] { ++hexWrites; });
        SetClipboardText(QStringLiteral("RGB (10, 20, 30)"));
        QTest::mousePress(&p->RgbLabel, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QTest::mouseRelease(&p->RgbLabel, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QObject::disconnect(counting);
        afterPaste = FieldsOf(p);

        // Two numbers are not enough for RGB. The label shows the notice until NoticeTimer stops,
        // then gets its usual text back.
        SetClipboardText(QStringLiteral("1,2"));
        QTest::mousePress(&p->RgbLabel, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QTest::mouseRelease(&p->RgbLabel, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        badNotice = p->CurrentColourLabel.text();
        EXPECT_TRUE(QTest::qWaitFor([p] { return !p->NoticeTimer.IsRunning(); }, 20000));
        labelAfterNotice = p->CurrentColourLabel.text();

        SetClipboardText(QStringLiteral("120, 240, 60"));
        // The paste happens on the press alone, and the release alone on the current-colour label
        // confirms; neither needs a full click on one widget.
        QTest::mousePress(&p->EslLabel, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QTest::mouseRelease(&p->CurrentColourLabel, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    });
    EXPECT_EQ(copies,
        QStringList({ "RGB (255,0,0)", "ESL (0,240,120)", "#FF0000", "16711680", "0x0000FF", "255" }));
    EXPECT_EQ(afterPaste.rgb, QStringList({ "10", "20", "30" }));
    EXPECT_EQ(afterPaste.hex, QStringLiteral("#0A141E"));
    EXPECT_EQ(hexWrites, 1);
    EXPECT_EQ(badNotice, QStringLiteral("你粘贴的RGB不合规，格式为 RGB (128,128,128)"));
    EXPECT_EQ(labelAfterNotice, QStringLiteral("当前颜色 (右击下面色格可钉住数值不动)"));
    // A click on the current-colour label confirms the pasted ESL colour.
    EXPECT_EQ(result, HslToColour(120, 240, 60));
}

TEST_F(ColourPickerTest, ThePaletteFollowsTheMousePinsAndPicks)
{
    Fields hovered;
    Fields pinnedAfterMove;
    Fields repinned;
    Fields withCtrl;
    Text pinnedLabel;
    const int32_t result = Pick(0x0000FF, [&](Picker* p) {
        MoveOver(p, 10, 5);
        hovered = FieldsOf(p);
        // The click is mapped from the cursor position that MoveOver set, so it hits the hovered
        // cell. It pins the shown values, and the next move leaves them alone.
        RightClick(&p->PaletteView, p->PaletteView.mapFromGlobal(QCursor::pos()));
        pinnedLabel = p->CurrentColourLabel.text();
        MoveOver(p, 20, 3);
        pinnedAfterMove = FieldsOf(p);
        RightClick(&p->PaletteView, p->PaletteView.mapFromGlobal(QCursor::pos())); // re-pin to this colour
        repinned = FieldsOf(p);
        RightClick(&p->PaletteView, p->PaletteView.mapFromGlobal(QCursor::pos())); // same colour: unpin
        EXPECT_EQ(p->Pinned, 0);
        // With Ctrl held the shown values stay and nothing is hovered.
        QTest::keyPress(&p->PaletteView, Qt::Key_Control);
        MoveOver(p, 25, 25, Qt::ControlModifier);
        withCtrl = FieldsOf(p);
        EXPECT_EQ(p->HoverRow, -1);
        QTest::mouseClick(&p->PaletteView, Qt::LeftButton, Qt::ControlModifier,
            p->PaletteView.mapFromGlobal(QCursor::pos()));
        EXPECT_FALSE(p->IsWindowDestroyed());
        QTest::keyRelease(&p->PaletteView, Qt::Key_Control, Qt::ControlModifier);
        MoveOver(p, 3, 7);
        QTest::mouseClick(
            &p->PaletteView, Qt::LeftButton, Qt::NoModifier, p->PaletteView.mapFromGlobal(QCursor::pos()));
    });
    // The expected cell colour: the row sets the hue, and row plus column sets a luminance that
    // rises to 240 and then falls. Row 10, column 5 gives hue 2400 / 29 = 82 and t = 3600 / 29 =
    // 124. Row 25, column 25 would give t = 413, folded to 480 - 413 = 67.
    auto eslOf = [](int row, int column) {
        const int t = (row + column) * 240 / 29;
        return QStringList(
            { QString::number(row * 240 / 29), "240", QString::number(t <= 240 ? t : 480 - t) });
    };
    EXPECT_EQ(hovered.esl, eslOf(10, 5));
    EXPECT_EQ(pinnedLabel, QStringLiteral("当前颜色 (已钉.同色右击解钉.不同色右击再钉)"));
    EXPECT_EQ(pinnedAfterMove.esl, eslOf(10, 5));
    EXPECT_EQ(repinned.esl, eslOf(20, 3));
    EXPECT_EQ(withCtrl.esl, eslOf(20, 3));
    EXPECT_EQ(result, HslToColour(3 * 240 / 29, 240, 10 * 240 / 29));
}

TEST_F(ColourPickerTest, HoveringAGapRedrawsTheEnlargedCellAndKeepsTheFields)
{
    Fields onCell;
    Fields inGap;
    int32_t shownRow = 0;
    QRgb gapPixel = 0;
    Pick(0x0000FF, [&](Picker* p) {
        MoveOver(p, 8, 8);
        onCell = FieldsOf(p);
        const QRectF cell = p->CellRect(8, 8);
        // Just right of the cell's edge, in the gap beside it. HoverAt is called directly, so the
        // real cursor need not move there.
        const int x = int(cell.left() + cell.width()) + 1;
        const int y = int(cell.center().y());
        p->HoverAt(x, y);
        inGap = FieldsOf(p);
        shownRow = p->ShownHoverRow;
        gapPixel = p->PaletteView.Canvas().pixel(x, y);
        p->close();
    });
    EXPECT_EQ(inGap.esl, onCell.esl);
    EXPECT_EQ(inGap.hex, onCell.hex);
    EXPECT_EQ(shownRow, -1);
    // The enlarged border that reached into the gap is gone.
    EXPECT_EQ(gapPixel, ColourFromBgr(SystemButtonFaceColour()).rgb());
}

TEST_F(ColourPickerTest, TheSliderSetsThePalettesSaturation)
{
    Text label;
    QRgb cellPixel = 0;
    int32_t keyAfter = 0;
    Pick(0x0000FF, [&](Picker* p) {
        // Position 241 gives saturation 0, as the label's ending shows. Without saturation a cell
        // is pure grey, so its three channels are equal.
        p->SaturationSlider.SetPosition(241);
        p->SaturationSlider.Redraw(0, 0, 1);
        label = p->CurrentColourLabel.text();
        const QPointF centre = p->CellRect(5, 10).center();
        cellPixel = p->PaletteView.Canvas().pixel(int(centre.x()), int(centre.y()));
        keyAfter = p->PaletteKey();
        p->close();
    });
    EXPECT_TRUE(label.endsWith(QStringLiteral(" 饱和度0")));
    EXPECT_EQ(qRed(cellPixel), qGreen(cellPixel));
    EXPECT_EQ(qGreen(cellPixel), qBlue(cellPixel));
    // A palette drawn at another saturation is not kept for later pickers.
    EXPECT_EQ(ColourFieldCache.count(keyAfter), 0u);
}

TEST_F(ColourPickerTest, APickerAtTheFullSaturationLeavesItsPaletteInTheCache)
{
    int32_t key = 0;
    Pick(0x00FF00, [&key](Picker* p) {
        // The key is read while the picker is open, but the cache is looked at only after the
        // close, since the palette has to outlast the dialog there.
        key = p->PaletteKey();
        p->close();
    });
    ASSERT_EQ(ColourFieldCache.count(key), 1u);
    EXPECT_NE(dynamic_cast<PaletteBitmap*>(ColourFieldCache[key].get()), nullptr);
}

TEST_F(ColourPickerTest, AClickOutsideClosesWithoutAChoice)
{
    // A window that the picker (beside the anchor at the top left) leaves uncovered.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget other;
    other.setGeometry(screen.left(), screen.bottom() - 60, 100, 50);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 30000));
    // Through the window system, as a real click arrives.
    const int32_t result = Pick(0x0000FF, [&other](Picker*) {
        QTest::mouseClick(other.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    });
    // As a result -1 means no choice, whereas as an input it shows white, which comes back as
    // 0xFFFFFF, so the two cannot be mixed up.
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(picker.IsWindowDestroyed());
    // The same object opens again; Escape closes it without a choice too.
    EXPECT_EQ(Pick(0x0000FF, [](Picker* p) { p->Confirm(); }), 0x0000FF);
    EXPECT_EQ(Pick(0x0000FF, [](Picker* p) { QTest::keyClick(p, Qt::Key_Escape); }), -1);
}

TEST_F(ColourPickerTest, ThePickerOpensBesideTheAnchorInsideTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect placed;
    Pick(0x0000FF, [&placed](Picker* p) {
        placed = p->frameGeometry();
        p->close();
    });
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    EXPECT_EQ(placed.top(), a.bottom() + 1);
    // Left edges aligned, pushed back inside a narrow screen.
    EXPECT_EQ(placed.left(), std::min(a.left(), screen.right() + 1 - placed.width()));

    anchor->setGeometry(window.width() - 70, window.height() - 30, 60, 24);
    // With the anchor in the screen's bottom right corner there is no room below it, so the picker
    // goes above and aligns the right edges.
    window.move(screen.right() - window.width(), screen.bottom() - window.height());
    // Lets the move take effect before the anchor's global position is used.
    QTest::qWait(20);
    Pick(0x0000FF, [&placed](Picker* p) {
        placed = p->frameGeometry();
        p->close();
    });
    const QRect b(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    EXPECT_EQ(placed.bottom() + 1, b.top());
    EXPECT_EQ(placed.right(), std::max(b.right(), screen.left() + placed.width() - 1));
    EXPECT_TRUE(screen.contains(placed));
}

TEST_F(ColourPickerTest, TheWidgetsHookOpensTheDrawnPicker)
{
    // RegisterDialogs puts the picker behind PickColourNear; the hook is global, so it is cleared
    // at the end.
    RegisterDialogs();
    AnswerNextDialog<Picker>([](Picker* p) { p->Confirm(); });
    EXPECT_EQ(PickColourNear(anchor, 0x123456), 0x123456);
    RegisterColourPicker(nullptr);
}

// Names the environment variable that tells the child run from the normal one; its value is the
// path for the picture.
const char* const ColourPickerShotMark = "NOTES_COLOUR_PICKER_SHOT";

TEST(ColourPickerPicture, ScreenshotOnTheXServer)
{
    // The child run shows a real picker, hovers a cell and saves what the screen shows. The normal
    // run, further down, only starts the child and checks the file.
    if (qEnvironmentVariableIsSet(ColourPickerShotMark)) {
        QWidget window;
        window.resize(200, 60);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        Picker picker;
        QPixmap shot;
        AnswerNextDialog<Picker>([&shot](Picker* p) {
            // The waits give the window system time to draw, since grabWindow reads what is on the
            // screen.
            QTest::qWait(300);
            const QPointF centre = p->CellRect(12, 6).center();
            QCursor::setPos(p->PaletteView.mapToGlobal(QPoint(int(centre.x()), int(centre.y()))));
            p->HoverAt(int(centre.x()), int(centre.y()));
            QTest::qWait(100);
            shot = p->screen()->grabWindow(p->winId());
            p->Confirm();
        });
        picker.PickColorNear(&window, 0x0000FF);
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(qEnvironmentVariable(ColourPickerShotMark)));
        return;
    }
    const QString path = RunScreenshotChild(
        ColourPickerShotMark, QStringLiteral("ColourPickerPicture.*"), QStringLiteral("colour_picker.png"));
    if (path.isEmpty())
        GTEST_SKIP() << "no X server of the test's own (Xvfb)";
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(797, 490));
}

} // namespace
