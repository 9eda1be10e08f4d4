/*
 * Shows a popup with a 30 by 30 colour grid, a saturation slider and linked number fields, and
 * returns one colour to a caller that waits. PickColorNear creates and places the window, waits
 * until it is gone and returns ResultColour, which a click on a cell or a confirmation sets before
 * closing the window. Mouse, slider and typed changes meet in SyncFields, which rewrites the other
 * fields. The grid is drawn on a hidden canvas, copied to the visible view, and kept in a cache
 * shared by window size.
 */
#include "dialogs/colour_picker.h"

#include "core/globals/program_globals.h"
#include "core/texts/font_spec.h"
#include "core/texts/text_utils.h"
#include "dialogs/dialog_wait.h"
#include "platform/clipboard.h"
#include "platform/colours.h"
#include "platform/cursors.h"
#include "platform/dpi_scale.h"
#include "platform/key_state.h"
#include "platform/message_loop.h"
#include "platform/window_helpers.h"
#include "widgets/controls/drawn_widget.h"
#include "widgets/drawing/colour_helpers.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Passed to SyncFields as the colour to say that the esl array holds the value; no three-byte
// colour equals it.
constexpr int32_t FromEsl = int32_t(0x80000000);
// Cells per row and column. The 29 in CellColour and HoverAt is the last index and must change
// with it.
constexpr int32_t PaletteSide = 30;

// The two arrows of a number field, stacked: the upper one steps up.
class UpDownArrows : public QWidget {
public:
    UpDownArrows(NumericEdit* buddy, QWidget* parent)
        : QWidget(parent)
        , buddy_(buddy)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().mid().color());
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.drawLine(0, height() / 2, width(), height() / 2);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().buttonText());
        const double cx = width() / 2.0;
        const double half = std::max(2.0, width() / 5.0);
        const double upY = height() / 4.0;
        const double downY = height() * 3 / 4.0;
        // Each triangle is centred in its half of the widget, at a quarter and at three quarters
        // of the height.
        const QPointF up[]
            = { { cx - half, upY + half / 2 }, { cx + half, upY + half / 2 }, { cx, upY - half / 2 } };
        const QPointF down[]
            = { { cx - half, downY - half / 2 }, { cx + half, downY - half / 2 }, { cx, downY + half / 2 } };
        p.drawPolygon(up, 3);
        p.drawPolygon(down, 3);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && buddy_ != nullptr)
            buddy_->Step(event->position().y() < height() / 2.0 ? 1 : -1);
    }

private:
    // The arrows are a child of the field's parent, not of the field, so they may outlast it;
    // QPointer then turns null and a press does nothing.
    QPointer<NumericEdit> buddy_;
};

int32_t ChannelOf(int32_t colour, int shift)
{
    // The shift is unsigned so that a set top bit is not dragged down. Red is in the low byte
    // here: shift 0 gives red, 8 green and 16 blue.
    return int32_t((uint32_t(colour) >> shift) & 0xFF);
}

} // namespace

NumericEdit::NumericEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void NumericEdit::Place(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The arrows are made on the first call as a sibling of the field, so the field must have its
    // parent by then. They stand to the right of the given width, not inside it.
    if (arrows_ == nullptr)
        arrows_ = new UpDownArrows(this, parentWidget());
    setGeometry(x, y, width, height);
    arrows_->setGeometry(x + width, y, std::max(12, ScaleByDpi(15)), height);
    arrows_->show();
}

void NumericEdit::Step(int32_t delta)
{
    // setText raises textChanged, so a step updates the window by the same way as typing.
    setText(Text::number(std::clamp(ReadFieldInteger(text()) + delta, 0, 255)));
}

void NumericEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        Step(event->key() == Qt::Key_Up ? 1 : -1);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

int32_t ReadFieldInteger(const Text& text)
{
    // strtoll stops at the first character that is no digit, so "12ab" reads as 12 and an empty
    // text as 0. The low 32 bits are kept: "4294967295" gives -1.
    const QByteArray bytes = text.toUtf8();
    long long value = 0;
    if (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X")))
        value = std::strtoll(bytes.constData() + 2, nullptr, 16);
    else
        value = std::strtoll(bytes.constData(), nullptr, 10);
    return int32_t(uint32_t(uint64_t(value)));
}

int32_t SwapRedAndBlue(int32_t colour)
{
    // 0x112233 becomes 0x332211; green and the top byte stay. A second call restores the value, so
    // the same function converts both ways between the decimal field and the inner colour.
    const auto c = uint32_t(colour);
    return int32_t((c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF));
}

rg_TovrinYanSeXuanZeChuangKouLei::rg_TovrinYanSeXuanZeChuangKouLei()
{
    // The caller owns the object and releases it after the pick.
    ReleasesItself = false;
    PaletteCanvas.setVisible(false);
    // A notice lasts for one tick: the interval goes back to 0 and the label gets the text that
    // ShowNotice or UpdateCurrentLabel kept for it.
    NoticeTimer.Tick.Bind(eventTarget_, [this](PlatformTimer*, int32_t) {
        NoticeTimer.SetInterval(0);
        CurrentColourLabel.setText(keptLabelText_);
        return 0;
    });
}

rg_TovrinYanSeXuanZeChuangKouLei::~rg_TovrinYanSeXuanZeChuangKouLei()
{
    // The bound handlers use this object, so their target goes before the members they reach are
    // destroyed.
    eventTarget_.reset();
    NoticeTimer.SetInterval(0);
}

void rg_TovrinYanSeXuanZeChuangKouLei::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("ResultColour", ResultColour).Add("PaletteCanvas", PaletteCanvas).Add("PaletteView", PaletteView);
    f.Add("SaturationSlider", SaturationSlider).Add("NoticeTimer", NoticeTimer);
    f.Add("HoverRow", HoverRow).Add("HoverColumn", HoverColumn).Add("ShownHoverRow", ShownHoverRow);
    f.Add("ShownHoverColumn", ShownHoverColumn).Add("CurrentEsl", CurrentEsl).Add("HoverEsl", HoverEsl);
    f.Add("CellGap", CellGap).Add("Updating", Updating).Add("Pinned", Pinned).Add("Saturation", Saturation);
}

int32_t rg_TovrinYanSeXuanZeChuangKouLei::GetDesignWidth()
{
    return RoundByDpi(797);
}

int32_t rg_TovrinYanSeXuanZeChuangKouLei::GetDesignHeight()
{
    return RoundByDpi(490);
}

void rg_TovrinYanSeXuanZeChuangKouLei::CreateControls()
{
    SetControlFontSpec(*this, DefaultFontSpecText);
    auto r = [](int32_t v) { return RoundByDpi(v); };
    toolTips_.SetTextColour(0x008000);
    toolTips_.SetMargin(ScaleByDpi(3));

    auto number = [&](NumericEdit& field, int32_t x, int32_t y, const Text& tip) {
        // The parent must come first, because Place creates the arrows under parentWidget().
        field.setParent(this);
        field.Place(r(x), r(y), r(32), r(26));
        toolTips_.SetTip(&field, tip);
        QObject::connect(&field, &QLineEdit::textChanged, this, [this, &field] { OnFieldEdited(&field); });
        QObject::connect(&field, &QLineEdit::returnPressed, this, [this] { Confirm(); });
    };
    auto label = [&](QLabel& l, int32_t x, int32_t y, int32_t w, const Text& caption, const Text& tip) {
        l.setParent(this);
        l.setGeometry(r(x), r(y), r(w), r(26));
        l.setText(caption);
        l.setCursor(CursorFromSystemId(32649));
        toolTips_.SetTip(&l, tip);
        // A QLabel has no click signal of its own, so pasting and copying are handled in
        // eventFilter.
        l.installEventFilter(this);
    };
    auto text = [&](QLineEdit& field, int32_t x, int32_t y, const Text& tip) {
        field.setParent(this);
        field.setGeometry(r(x), r(y), r(90), r(26));
        toolTips_.SetTip(&field, tip);
        field.installEventFilter(this);
        QObject::connect(&field, &QLineEdit::textChanged, this, [this, &field] { OnFieldEdited(&field); });
        QObject::connect(&field, &QLineEdit::returnPressed, this, [this] { Confirm(); });
    };

    number(RedField, 234, 5, QStringLiteral("R，红色分量，值范围 0-255。手动输入后回车即可完成设置"));
    PaletteCanvas.SetBackColour(SystemButtonFaceColour());
    PaletteCanvas.CreateWindow(this, r(205), r(147), r(557), r(358), false);
    text(HexField, 73, 5, QStringLiteral("颜色的十六进制。手动输入后回车即可完成设置"));
    text(DecimalField, 73, 37, QStringLiteral("颜色的十进制。手动输入后回车即可完成设置"));
    label(DecimalLabel, 6, 37, 70, QStringLiteral("10进制："),
        QStringLiteral("点击粘贴10进制颜色值，右击则复制。"));
    label(RgbLabel, 186, 5, 51, QStringLiteral("RGB："),
        QStringLiteral("点击粘贴 RGB(128,128,128)，右击则复制。"));
    number(BlueField, 337, 5, QStringLiteral("B，蓝色分量，值范围 0-255。手动输入后回车即可完成设置"));
    number(GreenField, 286, 5, QStringLiteral("G，绿色分量，值范围 0-255。手动输入后回车即可完成设置"));
    PaletteView.SetBackColour(SystemButtonFaceColour());
    PaletteView.CreateWindow(this, r(6), r(68), r(570), r(358));
    number(HueField, 234, 37, QStringLiteral("E，色调，值范围 0-240。手动输入后回车即可完成设置"));
    number(LuminanceField, 337, 37, QStringLiteral("L，亮度，值范围 0-240。手动输入后回车即可完成设置"));
    number(SaturationField, 286, 37, QStringLiteral("S，饱和度，值范围 0-240。手动输入后回车即可完成设置"));
    CurrentColourLabel.setParent(this);
    CurrentColourLabel.setGeometry(r(407), r(37), r(382), r(26));
    CurrentColourLabel.setFrameShape(QFrame::Box);
    CurrentColourLabel.setAutoFillBackground(true);
    SetControlFontSpec(CurrentColourLabel, QStringLiteral("微软雅黑, 9, 0, 0, 0, 0, 0"));
    CurrentColourLabel.setText(QStringLiteral("当前颜色"));
    toolTips_.SetTip(&CurrentColourLabel, QStringLiteral("点击完成设置"));
    CurrentColourLabel.installEventFilter(this);
    label(EslLabel, 186, 37, 51, QStringLiteral("ESL："),
        QStringLiteral("点击粘贴ESL (128,240,120)，右击则复制。"));
    label(
        HexLabel, 6, 5, 70, QStringLiteral("16进制："), QStringLiteral("点击粘贴16进制颜色值，右击则复制。"));
    SaturationSlider.ArrowStep = 10;
    SaturationSlider.CreateWindow(this, r(407), r(8), r(382), r(19));
    SaturationSlider.SetMaximum(241);
    // Set before the handler below is bound, so the starting position causes no redraw. Position 1
    // means saturation 240 and 241 means 0.
    SaturationSlider.SetPosition(1);

    SaturationSlider.PositionChanged.Bind(eventTarget_, [this](rg_TovrinGunDongTiao1*, int32_t position) {
        const int32_t saturation = 241 - position;
        if (saturation == Saturation)
            return 0;
        Saturation = saturation;
        CurrentEsl[1] = Saturation;
        SyncFields(CurrentEsl, FromEsl, 0);
        UpdateCurrentLabel();
        // The cache key holds the window size but not the saturation. Without this erase
        // RedrawPalette would find the picture in the old saturation and show it again.
        ColourFieldCache.erase(PaletteKey());
        RedrawPalette();
        return 0;
    });
    PaletteView.MouseInput.Bind(eventTarget_, [this](Painter*, int32_t kind, int32_t x, int32_t y, int32_t) {
        if (kind == MouseEventKind::Move) {
            HoverAt(x, y);
        } else if (kind == MouseEventKind::LeftUp) {
            // HoverRow is -1 over a gap or after a move with Control held, and then the click
            // picks nothing. The result comes from HoverEsl, so a pinned colour in the fields does
            // not hinder picking another cell.
            if (HoverRow >= 0 && HoverColumn >= 0) {
                ResultColour = HslToColour(HoverEsl[0], HoverEsl[1], HoverEsl[2]);
                DestroyWindow();
            }
        } else if (kind == MouseEventKind::RightUp) {
            Pin();
        }
        return 0;
    });
}

void rg_TovrinYanSeXuanZeChuangKouLei::OnCreated()
{
    // Three entries must exist, since the slider handler writes CurrentEsl[1] and a click reads
    // HoverEsl[0] to [2] without testing the size.
    CurrentEsl = { 0, 0, 0 };
    HoverEsl = { 0, 0, 0 };
}

void rg_TovrinYanSeXuanZeChuangKouLei::OnDestroyed()
{
    // A picture in another saturation must not stay under this size, or the next picker, which
    // starts at 240, would show it. A picture at 240 stays for reuse.
    if (Saturation != 240)
        ColourFieldCache.erase(PaletteKey());
    NoticeTimer.SetInterval(0);
}

int32_t rg_TovrinYanSeXuanZeChuangKouLei::PaletteKey() const
{
    const QRect outer = frameGeometry();
    return SetHighWord(outer.width(), outer.height());
}

void rg_TovrinYanSeXuanZeChuangKouLei::ResetValues()
{
    // -1 means that nothing was picked. It also opens the gate in RedrawPalette and HoverAt, which
    // do nothing once a result is set.
    ResultColour = -1;
    HoverRow = HoverColumn = ShownHoverRow = ShownHoverColumn = -1;
    CurrentEsl = { 0, 0, 0 };
    HoverEsl = { 0, 0, 0 };
    Updating = 0;
    Pinned = 0;
    // Must be set before the slider moves: position 1 then yields the saturation already held, and
    // the handler returns without touching fields or cache.
    Saturation = 240;
    if (SaturationSlider.HasWindow())
        SaturationSlider.SetPosition(1);
    NoticeTimer.SetInterval(0);
}

int32_t rg_TovrinYanSeXuanZeChuangKouLei::PickColorNear(QWidget* anchor, int32_t colour)
{
    // The object can be used for several picks. A window still on show is closed first, and the
    // values of the earlier pick are cleared so that its result is not returned again.
    if (!IsWindowDestroyed() && isVisible())
        DestroyWindow();
    if (IsWindowDestroyed()) {
        ForgetDestroyedWindow();
        ResetValues();
    }
    if (!DialogsCanShow())
        return -1;
    CreateForm(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    const Rect anchorRect = anchor != nullptr ? GetWindowRectInParent(anchor, true, false)
                                              : Rect(CursorScreenPos(), QSize(1, 1));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
    const int32_t w = width();
    const int32_t h = height();
    const int32_t sw = screenRect.width();
    const int32_t sh = screenRect.height();
    // Positions are taken relative to the screen's corner, which is added back in move.
    const int32_t left = anchorRect.x() - screenRect.x();
    const int32_t top = anchorRect.y() - screenRect.y();
    const int32_t right = left + anchorRect.width();
    const int32_t bottom = top + anchorRect.height();
    // The picker lines up with the anchor's left edge unless there is more room on the other side.
    // On a screen 1920 wide, an anchor from 1800 to 1900 has 1900 to its left against 120, so a
    // picker 797 wide starts at 1103. The vertical choice below works alike, with below as the
    // first choice.
    int32_t x = right > sw - left ? right - w : left;
    x = std::max(x, 0);
    if (x + w > sw)
        x = sw - w;
    int32_t y = top > sh - bottom ? top - h : bottom;
    y = std::max(y, 0);
    if (y + h > sh)
        y = sh - h;

    CurrentEsl = ColourToHsl(colour);
    move(screenRect.x() + x, screenRect.y() + y);
    // The colour goes in as given, because SyncFields replaces -1 and DefaultColour by real
    // colours and then computes CurrentEsl again from them.
    SyncFields(CurrentEsl, colour, 0);
    UpdateCurrentLabel();
    show();
    activateWindow();

    PumpingWait wait;
    Finished = [&wait](int32_t) { wait.Finish(); };
    // If the window is already gone by now, Finished was set too late to be called, and the
    // endless wait must not begin.
    if (!IsWindowDestroyed()) {
        UserInputHold::Pause answerable;
        wait.Wait(-1);
    }
    // The callback refers to the local wait, so it has to go before this function returns.
    Finished = nullptr;
    // The application quit its event loops while the picker was open.
    if (!IsWindowDestroyed())
        DestroyWindow();
    return ResultColour;
}

void rg_TovrinYanSeXuanZeChuangKouLei::resizeEvent(QResizeEvent*)
{
    LayOut();
}

void rg_TovrinYanSeXuanZeChuangKouLei::LayOut()
{
    const int32_t clientWidth = width();
    const int32_t clientHeight = height();
    // A resize can arrive before CreateControls has made the palette; there is nothing to arrange
    // then.
    if (clientWidth == 0 || clientHeight == 0 || !PaletteView.HasWindow())
        return;
    CellGap = std::max(2, clientWidth / 200);
    const int32_t paletteLeft = PaletteView.x();
    const int32_t paletteTop = PaletteView.y();
    const int32_t canvasWidth = std::max(1, clientWidth - 2 * paletteLeft);
    const int32_t canvasHeight = std::max(1, clientHeight - paletteTop - paletteLeft);
    // Canvas and view must have the same size: the canvas is copied from the corner, and HoverAt
    // compares mouse positions in the view with cells computed from the canvas.
    PaletteCanvas.resize(canvasWidth, canvasHeight);
    PaletteView.resize(canvasWidth, canvasHeight);
    // Ends half a gap before the palette's right side, which is where the last column of cells
    // ends.
    const int32_t labelWidth = paletteLeft + canvasWidth - CellGap / 2 - CurrentColourLabel.x();
    CurrentColourLabel.resize(std::max(1, labelWidth), CurrentColourLabel.height());
    SaturationSlider.resize(std::max(1, labelWidth), SaturationSlider.height());
    RedrawPalette();
}

void rg_TovrinYanSeXuanZeChuangKouLei::SyncFields(IntArray& esl, int32_t colour, int32_t sourceKind)
{
    if (Updating != 0)
        return;
    // The setText calls below raise textChanged; while this is set OnFieldEdited returns at once,
    // so the fields do not set off each other.
    Updating = 1;
    // OnFieldEdited passes empty arrays when it has a colour; the array is filled from that colour
    // further down.
    if (esl.size() < 3)
        esl.resize(3);
    if (colour == FromEsl) {
        colour = HslToColour(esl[0], esl[1], esl[2]);
    } else {
        if (colour == -1)
            colour = 0xFFFFFF;
        else if (colour == DefaultColour)
            colour = SystemButtonFaceColour();
        // Only the three colour bytes are a colour.
        colour &= 0xFFFFFF;
        esl = ColourToHsl(colour);
    }
    // sourceKind names the fields being typed in: 1 red, green and blue, 2 decimal, 3 hexadecimal,
    // 4 the hue group, 0 none. Those are left alone, since rewriting them would disturb half-typed
    // text. The decimal form has red in the high byte, so pure red, 255 inside, shows as 16711680.
    if (sourceKind != 2)
        DecimalField.setText(Text::number(SwapRedAndBlue(colour)));
    if (sourceKind != 3)
        HexField.setText(ColourToHexText(colour));
    if (sourceKind != 1) {
        RedField.setText(Text::number(ChannelOf(colour, 0)));
        GreenField.setText(Text::number(ChannelOf(colour, 8)));
        BlueField.setText(Text::number(ChannelOf(colour, 16)));
    }
    if (sourceKind != 4) {
        HueField.setText(Text::number(esl[0]));
        SaturationField.setText(Text::number(esl[1]));
        LuminanceField.setText(Text::number(esl[2]));
    }
    // The label's text stands out from its background in every colour.
    const IntArray own = ColourToHsl(colour);
    // Each part moves by a fixed distance and wraps within 0 to 240: 200, 220, 100 becomes 20, 20,
    // 10.
    const int32_t e = own[0] + 60 > 240 ? own[0] + 60 - 240 : own[0] + 60;
    const int32_t s = own[1] + 40 <= 240 ? own[1] + 40 : own[1] - 200;
    const int32_t l = own[2] >= 90 ? own[2] - 90 : own[2] + 150;
    QPalette p = CurrentColourLabel.palette();
    p.setColor(QPalette::Window, ColourFromBgr(colour));
    p.setColor(QPalette::WindowText, ColourFromBgr(HslToColour(e, s, l)));
    CurrentColourLabel.setPalette(p);
    CurrentColourLabel.update();
    Updating = 0;
}

void rg_TovrinYanSeXuanZeChuangKouLei::UpdateCurrentLabel()
{
    Text text = QStringLiteral("当前颜色 ");
    text += Pinned != 0 ? QStringLiteral("(已钉.同色右击解钉.不同色右击再钉)")
                        : QStringLiteral("(右击下面色格可钉住数值不动)");
    if (Saturation != 240)
        text += QStringLiteral(" 饱和度") + Text::number(Saturation);
    // While a notice is on show the new text waits in keptLabelText_, and the timer's tick puts it
    // up.
    if (NoticeTimer.IsRunning())
        keptLabelText_ = text;
    else
        CurrentColourLabel.setText(text);
}

int32_t rg_TovrinYanSeXuanZeChuangKouLei::CellColour(int32_t row, int32_t column) const
{
    const int32_t e = row * 240 / 29;
    // Lightness climbs along the diagonal to 240 and falls again. Row 10, column 25 gives t = 289
    // and so l = 191; the last cell gives t = 480 and l = 0. HoverAt repeats this formula, and
    // both must agree or the fields would show another colour than the cell.
    const int32_t t = (row + column) * 240 / 29;
    const int32_t l = t <= 240 ? t : 480 - t;
    return HslToColour(e, Saturation, l);
}

QRectF rg_TovrinYanSeXuanZeChuangKouLei::CellRect(int32_t row, int32_t column) const
{
    const int32_t g = CellGap;
    // A cell and its gap share one step, with half a gap before the first cell. At width 570 and
    // gap 3 a cell is 16 wide, and column 2 starts at 32 + 6 + 1 = 39. Drawing and hit testing
    // both use this rectangle.
    const double dw = double(PaletteCanvas.width() - PaletteSide * g) / PaletteSide;
    const double dh = double(PaletteCanvas.height() - PaletteSide * g) / PaletteSide;
    const double left = std::trunc(dw * column) + column * g + g / 2;
    const double top = std::trunc(dh * row) + row * g + g / 2;
    return QRectF(left, top, dw, dh);
}

void rg_TovrinYanSeXuanZeChuangKouLei::DrawCell(int32_t row, int32_t column, bool enlarged)
{
    const QRectF cell = CellRect(row, column);
    // The hovered cell grows by half the gap on each side, into the space between the cells.
    const int32_t grow = enlarged ? CellGap / 2 : 0;
    PaletteCanvas.SetPenColour(0x999999);
    PaletteCanvas.SetBrushColour(CellColour(row, column));
    PaletteCanvas.SetBrushHollow(false);
    PaletteCanvas.DrawRectangle(int32_t(cell.left()) - grow, int32_t(cell.top()) - grow,
        int32_t(cell.left() + cell.width()) + grow, int32_t(cell.top() + cell.height()) + grow);
}

void rg_TovrinYanSeXuanZeChuangKouLei::EraseShownCell()
{
    if (ShownHoverRow < 0 || ShownHoverColumn < 0)
        return;
    const QRectF cell = CellRect(ShownHoverRow, ShownHoverColumn);
    // Must equal the growth in DrawCell, so that the whole enlarged outline is painted over before
    // the cell is drawn again in its normal size.
    const int32_t grow = CellGap / 2;
    const int32_t face = SystemButtonFaceColour();
    PaletteCanvas.SetPenColour(face);
    PaletteCanvas.SetBrushColour(face);
    PaletteCanvas.DrawRectangle(int32_t(cell.left()) - grow, int32_t(cell.top()) - grow,
        int32_t(cell.left() + cell.width()) + grow, int32_t(cell.top() + cell.height()) + grow);
    DrawCell(ShownHoverRow, ShownHoverColumn, false);
}

void rg_TovrinYanSeXuanZeChuangKouLei::RedrawPalette()
{
    // Once a colour is picked the window is about to close, and the palette is not drawn any more.
    if (ResultColour != -1 || !PaletteCanvas.HasWindow())
        return;
    const int32_t key = PaletteKey();
    const auto cached = ColourFieldCache.find(key);
    if (cached != ColourFieldCache.end()) {
        if (auto* bitmap = dynamic_cast<PaletteBitmap*>(cached->second.get())) {
            PaletteCanvas.ClearCanvas();
            PaletteCanvas.DrawPicture(0, 0, bitmap->Picture);
            PaletteCanvas.CopyCanvasTo(PaletteView);
            return;
        }
    }
    PaletteCanvas.ClearCanvas();
    HoverRow = HoverColumn = -1;
    // The cached picture holds no enlarged cell.
    ShownHoverRow = ShownHoverColumn = -1;
    for (int32_t row = 0; row < PaletteSide; ++row) {
        for (int32_t column = 0; column < PaletteSide; ++column)
            DrawCell(row, column, false);
    }
    PaletteCanvas.CopyCanvasTo(PaletteView);
    if (ColourFieldCache.find(key) == ColourFieldCache.end()) {
        auto bitmap = std::make_shared<PaletteBitmap>();
        // A copy of its own is stored, because HoverAt goes on drawing enlarged cells on the
        // canvas.
        bitmap->Picture = PaletteCanvas.Canvas().copy();
        ColourFieldCache[key] = bitmap;
    }
}

void rg_TovrinYanSeXuanZeChuangKouLei::HoverAt(int32_t x, int32_t y)
{
    HoverRow = HoverColumn = -1;
    GetAsyncKeyState(VirtualKey::Control);
    // 0x8000 is the bit for a key that is down. With Control held the enlarged cell and the fields
    // stay as they are, so the mouse can cross the palette without changing the values.
    if ((GetAsyncKeyState(VirtualKey::Control) & 0x8000) != 0)
        return;
    if (ResultColour != -1)
        return;
    // A point in a gap matches no cell and leaves both indexes at -1. The outer loop ends as soon
    // as a row is found.
    for (int32_t row = 0; row < PaletteSide && HoverRow < 0; ++row) {
        for (int32_t column = 0; column < PaletteSide; ++column) {
            const QRectF cell = CellRect(row, column);
            if (cell.left() < x && x <= cell.left() + cell.width() && cell.top() <= y
                && y <= cell.top() + cell.height()) {
                HoverRow = row;
                HoverColumn = column;
                break;
            }
        }
    }
    // Most of the work is skipped while the mouse stays in one cell; moving into a gap counts as a
    // change and shrinks the enlarged cell.
    if (HoverRow == ShownHoverRow && HoverColumn == ShownHoverColumn)
        return;
    EraseShownCell();
    ShownHoverRow = HoverRow;
    ShownHoverColumn = HoverColumn;
    if (HoverRow >= 0) {
        DrawCell(HoverRow, HoverColumn, true);
        const int32_t row = HoverRow;
        const int32_t t = (row + HoverColumn) * 240 / 29;
        HoverEsl = { row * 240 / 29, Saturation, t <= 240 ? t : 480 - t };
        // While pinned, HoverEsl still follows the mouse but CurrentEsl and the fields do not; Pin
        // compares the two.
        if (Pinned == 0) {
            CurrentEsl = HoverEsl;
            SyncFields(CurrentEsl, FromEsl, 0);
        }
    }
    PaletteCanvas.CopyCanvasTo(PaletteView);
}

void rg_TovrinYanSeXuanZeChuangKouLei::Pin()
{
    if (ShownHoverRow < 0 || ShownHoverColumn < 0)
        return;
    // A first right click freezes the fields. On a cell of another colour the next one moves the
    // pin there, and the label needs no change; on the same colour it releases the pin.
    if (Pinned == 0) {
        Pinned = 1;
    } else if (HoverEsl != CurrentEsl) {
        CurrentEsl = HoverEsl;
        SyncFields(CurrentEsl, FromEsl, 0);
        return;
    } else {
        Pinned = 0;
        // Without this reset HoverAt would see the same cell as before and return, and the fields
        // would not take up the hovered colour.
        ShownHoverRow = ShownHoverColumn = -1;
        const QPoint at = PaletteView.mapFromGlobal(CursorScreenPos());
        HoverAt(at.x(), at.y());
    }
    UpdateCurrentLabel();
}

void rg_TovrinYanSeXuanZeChuangKouLei::OnFieldEdited(QLineEdit* field)
{
    if (Updating != 0)
        return;
    if (field == &HueField || field == &SaturationField || field == &LuminanceField) {
        // A local array is used, as in the other branches, so typing leaves CurrentEsl, with which
        // Pin compares, unchanged.
        IntArray esl { ReadFieldInteger(HueField.text()), ReadFieldInteger(SaturationField.text()),
            ReadFieldInteger(LuminanceField.text()) };
        SyncFields(esl, FromEsl, 4);
    } else if (field == &RedField || field == &GreenField || field == &BlueField) {
        // Each part keeps its low 8 bits, so 300 counts as 44 and cannot spill into the next
        // colour byte.
        const int32_t colour = (ReadFieldInteger(RedField.text()) & 0xFF)
            | ((ReadFieldInteger(GreenField.text()) & 0xFF) << 8)
            | ((ReadFieldInteger(BlueField.text()) & 0xFF) << 16);
        IntArray esl;
        SyncFields(esl, colour, 1);
    } else if (field == &DecimalField) {
        IntArray esl;
        SyncFields(esl, SwapRedAndBlue(ReadFieldInteger(DecimalField.text())), 2);
    } else if (field == &HexField) {
        IntArray esl;
        SyncFields(esl, HexTextToColour(HexField.text()), 3);
    }
}

void rg_TovrinYanSeXuanZeChuangKouLei::Paste(QLabel* label)
{
    const Text clip = GetClipboardText();
    if (label == &DecimalLabel) {
        DecimalField.setText(clip);
        return;
    }
    if (label == &HexLabel) {
        HexField.setText(clip);
        return;
    }
    const bool rgb = label == &RgbLabel;
    auto partsOf = [](const Text& text) {
        TextArray parts;
        for (Text part : text.split(QLatin1Char(','))) {
            TrimBlanks(part, 0);
            if (!part.isEmpty())
                parts.append(part);
        }
        return parts;
    };
    BoxedInt position { 0 };
    // "RGB (1,2,3)" is read from inside the brackets; a text without them, such as "1, 2, 3", is
    // split as a whole. Empty parts are dropped before the three are counted.
    TextArray parts = partsOf(TextBetween(clip, QStringLiteral("("), QStringLiteral(")"), position));
    if (parts.isEmpty())
        parts = partsOf(clip);
    if (parts.size() != 3) {
        ShowNotice(rgb ? QStringLiteral("你粘贴的RGB不合规，格式为 RGB (128,128,128)")
                       : QStringLiteral("你粘贴的ESL不合规，格式为 ESL (128,240,120)"));
        return;
    }
    QLineEdit* first = rgb ? static_cast<QLineEdit*>(&RedField) : &HueField;
    QLineEdit* second = rgb ? static_cast<QLineEdit*>(&GreenField) : &SaturationField;
    QLineEdit* third = rgb ? static_cast<QLineEdit*>(&BlueField) : &LuminanceField;
    // Holds back the synchronisation for the first two fields, which would otherwise run with a
    // half-pasted colour and rewrite the fields.
    Updating = 1;
    first->setText(Text::number(ReadFieldInteger(parts[0])));
    second->setText(Text::number(ReadFieldInteger(parts[1])));
    Updating = 0;
    // The third field's edit synchronises the window once.
    third->setText(Text::number(ReadFieldInteger(parts[2])));
}

void rg_TovrinYanSeXuanZeChuangKouLei::Copy(QLabel* label)
{
    Text copied;
    if (label == &RgbLabel) {
        // Copied in a form that Paste can read back.
        copied = QStringLiteral("RGB (%1,%2,%3)").arg(RedField.text(), GreenField.text(), BlueField.text());
    } else if (label == &EslLabel) {
        copied = QStringLiteral("ESL (%1,%2,%3)")
                     .arg(HueField.text(), SaturationField.text(), LuminanceField.text());
    } else if (label == &HexLabel) {
        copied = HexField.text();
    } else if (label == &DecimalLabel) {
        copied = DecimalField.text();
    } else {
        return;
    }
    SetClipboardText(copied);
    ShowNotice(QStringLiteral("已复制"));
}

void rg_TovrinYanSeXuanZeChuangKouLei::CopyPlatformValue(QLineEdit* field)
{
    Text copied;
    if (field == &DecimalField) {
        // The field has red in the high byte; the copied number has it in the low byte, as
        // ResultColour does. 16711680 in the field is copied as 255.
        copied = Text::number(SwapRedAndBlue(ReadFieldInteger(DecimalField.text())));
    } else if (field == &HexField) {
        copied = ColourToHexText(SwapRedAndBlue(HexTextToColour(HexField.text())));
        copied.replace(QLatin1Char('#'), QStringLiteral("0x"));
    } else {
        return;
    }
    SetClipboardText(copied);
    ShowNotice(QStringLiteral("已复制Ferrow颜色:") + copied);
}

void rg_TovrinYanSeXuanZeChuangKouLei::ShowNotice(const Text& notice)
{
    // With a notice already up, the label holds that notice. Saving it here would make it the
    // lasting text after the tick.
    if (!NoticeTimer.IsRunning())
        keptLabelText_ = CurrentColourLabel.text();
    CurrentColourLabel.setText(notice);
    NoticeTimer.SetInterval(1000);
}

void rg_TovrinYanSeXuanZeChuangKouLei::Confirm()
{
    if (IsWindowDestroyed())
        return;
    // The decimal field is the source of the result, since SyncFields updates it for changes made
    // elsewhere. ResultColour must be set before the window goes, because PickColorNear returns it
    // once the wait ends.
    ResultColour = SwapRedAndBlue(ReadFieldInteger(DecimalField.text()));
    DestroyWindow();
}

bool rg_TovrinYanSeXuanZeChuangKouLei::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return DialogForm::eventFilter(watched, event);
    // The cast holds because the test above lets just the three mouse event types through.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (watched == &HexField || watched == &DecimalField) {
        if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton)
            CopyPlatformValue(static_cast<QLineEdit*>(watched));
        // The filter returns false so that the field still gets the click and can place its cursor
        // or select text.
        return false;
    }
    if (watched == &CurrentColourLabel) {
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            Confirm();
        return false;
    }
    auto* label = qobject_cast<QLabel*>(watched);
    if (label == nullptr)
        return false;
    // Qt sends a double click in place of the second press, so both are taken; otherwise a quick
    // second click would paste nothing.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        && mouse->button() == Qt::LeftButton)
        Paste(label);
    else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton)
        Copy(label);
    return false;
}
