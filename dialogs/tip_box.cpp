/*
 * Shows a small tip inside the anchor's top-level window, one at a time. ShowDrawnTipBox closes
 * the previous tip, fills the new one's fields, creates its window hidden and calls Appear, which
 * wraps and draws the text and then shows the tip at once or starts the delay timer. From then on
 * OnTimer drives it: the poll timer watches cursor, mouse and dialogs, and each way out ends in
 * Close. CurrentTip and TipBoxState are shared by all tips, so a tip resets them only while it is
 * still the current one.
 */
#include "dialogs/tip_box.h"

#include "core/globals/program_globals.h"
#include "dialogs/dialog_form.h"
#include "dialogs/message_beep.h"
#include "dialogs/text_wrapping.h"
#include "platform/colours.h"
#include "platform/cursors.h"
#include "platform/dpi_scale.h"
#include "platform/key_state.h"
#include "platform/svg_kit.h"
#include "platform/window_helpers.h"
#include "widgets/drawing/text_measure.h"
#include "widgets/icons/icon_cache.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

int32_t TipBoxState = 0;

namespace {

// Not an owner: the tip belongs to its top-level window, and the pointer becomes null by itself
// when that window deletes the tip.
QPointer<rg_TovrinDiShiKuangLei> CurrentTip;

// Scales and cuts the fraction: at a factor of 1.25, 5 gives 6 and 23 gives 28.
int32_t Truncated(double designValue)
{
    return int32_t(designValue * DpiFactor());
}

int32_t IconOfBits(int32_t bits)
{
    switch (bits) {
    case 0x10:
        return 531;
    case 0x20:
        return 530;
    case 0x30:
        return 529;
    default:
        return 528;
    }
}

// Windows rectangles hold their right and bottom edges.
bool ContainsWithEdges(const Rect& r, const Point& p)
{
    // Both far edges count as inside: x 10 with width 20 accepts 10 through 30.
    return p.x() >= r.x() && p.x() <= r.x() + r.width() && p.y() >= r.y() && p.y() <= r.y() + r.height();
}

} // namespace

rg_TovrinDiShiKuangLei::rg_TovrinDiShiKuangLei()
{
    setAutoFillBackground(false);
    // One handler serves the three timers; OnTimer tells them apart by address.
    for (PlatformTimer* timer : { &DelayedShowTimer, &AutoCloseTimer, &PollTimer }) {
        timer->Tick.Bind(eventTarget_, [this](PlatformTimer* source, int32_t) {
            OnTimer(source);
            return 0;
        });
    }
}

// CurrentTip still points here at this stage, because a QPointer is cleared later, in the base
// class destructors. After Close the state may already belong to a newer tip, hence the test of
// closed_.
rg_TovrinDiShiKuangLei::~rg_TovrinDiShiKuangLei()
{
    eventTarget_.reset();
    // Deleted with its window (the top-level window went away).
    if (!closed_ && CurrentTip.data() == this)
        TipBoxState = 0;
}

rg_TovrinDiShiKuangLei* rg_TovrinDiShiKuangLei::Current()
{
    return CurrentTip.data();
}

void rg_TovrinDiShiKuangLei::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("DelayedShowTimer", DelayedShowTimer)
        .Add("AutoCloseTimer", AutoCloseTimer)
        .Add("PollTimer", PollTimer);
    f.Add("IconSurface", IconSurface).Add("TextSurface", TextSurface).Add("MeasureSurface", MeasureSurface);
    f.Add("TipText", TipText).Add("Kind", Kind).Add("Beep", Beep).Add("IconBits", IconBits);
    f.Add("ContentHeight", ContentHeight).Add("ContentWidth", ContentWidth).Add("Placement", Placement);
    f.Add("Delayed", Delayed).Add("FontSize", FontSize);
}

int32_t rg_TovrinDiShiKuangLei::GetDesignWidth()
{
    return RoundByDpi(582);
}

int32_t rg_TovrinDiShiKuangLei::GetDesignHeight()
{
    return RoundByDpi(230);
}

// Most sizes here are provisional, since Appear fits them to the text. The icon's left and top and
// the text's top stay, and serve as the margins of the layout.
void rg_TovrinDiShiKuangLei::CreateControls()
{
    IconSurface.SetBackColour(0xFFFFFF);
    IconSurface.CreateWindow(this, RoundByDpi(8), RoundByDpi(8), RoundByDpi(27), RoundByDpi(27));
    IconSurface.setCursor(CursorFromSystemId(32651));
    IconSurface.setToolTip(QStringLiteral("点击复制信息"));
    TextSurface.SetBackColour(0xFFFFFF);
    TextSurface.CreateWindow(this, RoundByDpi(355), RoundByDpi(98), RoundByDpi(177), RoundByDpi(113));
    MeasureSurface.SetBackColour(0xFFFFFF);
    MeasureSurface.SetTextColour(0x008000);
    MeasureSurface.CreateWindow(this, RoundByDpi(51), RoundByDpi(8), RoundByDpi(459), RoundByDpi(197), false);
}

void rg_TovrinDiShiKuangLei::paintEvent(QPaintEvent*)
{
    // A white body inside a thin border.
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(100, 100, 100));
    // A one-pixel outline covers one column and row more than its rectangle, so the rectangle is
    // reduced by one to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Needs the text, kind, font size and both screen rectangles set, and the window created. The
// lines are drawn on the hidden MeasureSurface and then copied to TextSurface.
void rg_TovrinDiShiKuangLei::Appear()
{
    const Text fontSpec = QStringLiteral("微软雅黑, %1, 0, 0, 0, 0, 0").arg(FontSize);
    SetControlFontSpec(MeasureSurface, fontSpec);
    const int32_t lineHeight = MeasureTextHeight(&MeasureSurface, MeasureSampleText, fontSpec) + Truncated(2);
    IconSurface.resize(lineHeight, lineHeight);
    const int32_t iconLeft = IconSurface.x();
    const int32_t iconTop = IconSurface.y();
    // The gap after the icon equals the left margin: with a margin of 8 and a line height of 20
    // the text starts at 36, and sideSpace below becomes 44.
    MeasureSurface.move(iconLeft + IconSurface.width() + iconLeft, MeasureSurface.y());

    IconBits = Kind & 0xF0;
    IconSurface.ClearCanvas();
    IconSurface.DrawPicture(
        0, 0, DecodePicture(LoadPackIcon(IconOfBits(IconBits), lineHeight, lineHeight, true)));
    IconSurface.ShowCanvas();

    const int32_t sideSpace = iconLeft + MeasureSurface.x();
    const int32_t clientWidth = TopClientRect.width();
    const int32_t clientHeight = TopClientRect.height();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int32_t screenWidth = screen != nullptr ? screen->geometry().width() : clientWidth;
    int32_t widthLimit = clientWidth - sideSpace;
    int32_t secondLimit = -1;
    // A wide window first tries a narrower tip. On a screen of 1920 a client width of 1600 passes
    // the test, so with a sideSpace of 44 the limits are 1236 and then 1556. The second is used
    // only if the first overflows the height.
    if (clientWidth > int32_t(screenWidth * 0.7)) {
        widthLimit = int32_t(clientWidth * 0.8) - sideSpace;
        secondLimit = clientWidth - sideSpace;
    }
    const int32_t heightLimit = clientHeight - 2 * iconTop;
    WrappedText wrapped
        = WrapTextLines(&MeasureSurface, fontSpec, TipText, widthLimit, lineHeight, heightLimit);
    if (wrapped.Overflowed && secondLimit >= 0)
        wrapped = WrapTextLines(&MeasureSurface, fontSpec, TipText, secondLimit, lineHeight, heightLimit);
    lines_ = wrapped.Lines;

    // A text of line breaks alone gives lines of width 0 and also ends here.
    if (lines_.isEmpty() || wrapped.Widest == 0) {
        // Nothing to show: the next poll closes the tip.
        TipBoxState = 2;
        PollTimer.SetInterval(50);
        return;
    }
    MeasureSurface.resize(wrapped.Widest, int32_t(lines_.size()) * lineHeight);
    TextSurface.setGeometry(MeasureSurface.geometry());
    MeasureSurface.ClearCanvas();
    for (qsizetype i = 0; i < lines_.size(); ++i)
        MeasureSurface.DrawTextAt(0, int32_t(i) * lineHeight, lines_[i]);
    MeasureSurface.CopyCanvasTo(TextSurface);
    ContentWidth = wrapped.Widest + sideSpace;
    ContentHeight = MeasureSurface.height() + MeasureSurface.y() + iconTop;

    // Place works in the window's coordinates, so this must precede ShowNow.
    AnchorRectInWindow = AnchorRect.translated(-TopClientRect.topLeft());
    if (TipBoxState != 2) {
        if (Delayed == 1)
            DelayedShowTimer.SetInterval(300);
        else
            ShowNow();
    }
    // Polling also runs during the delay, so leaving the anchor or clicking cancels a tip that has
    // not yet appeared.
    PollTimer.SetInterval(50);
}

void rg_TovrinDiShiKuangLei::ShowNow()
{
    Place();
    // The cap keeps the product at 2,000,000,000, within int32_t. A text of 20 characters stays
    // 10,000 ms, or 3,000 when LongestShowMs is 3,000.
    int32_t showMs = int32_t(std::min<qsizetype>(TipText.size(), 4000000)) * 500;
    if (LongestShowMs > 0)
        showMs = std::min(showMs, LongestShowMs);
    AutoCloseTimer.SetInterval(showMs);
    show();
    raise();
    if (Beep == 1)
        MessageBeep(IconBits == 0x10 || IconBits == 0x30 ? 16 : 0);
}

void rg_TovrinDiShiKuangLei::Place()
{
    const int32_t w = ContentWidth;
    const int32_t h = ContentHeight;
    const int32_t clientWidth = TopClientRect.width();
    const int32_t clientHeight = TopClientRect.height();
    int32_t left = 0;
    int32_t top = 0;
    if (Placement == TipBoxPlacement::UnderAnchor) {
        const Rect& a = AnchorRectInWindow;
        left = a.x();
        top = a.y() + a.height() + Truncated(5);
        // In a client area of 800 by 600, a 300 by 100 tip for an anchor at 700, 570 overflows
        // both ways and goes up and left of it, with its right edge at 700. Overflowing only one
        // edge merely slides it back to that edge.
        if (left + w > clientWidth) {
            if (top + h > clientHeight) {
                left = a.x() - w;
                top = a.y() - h - ScaleByDpi(5);
            } else {
                left = clientWidth - w;
            }
        } else if (top + h > clientHeight) {
            top = clientHeight - h;
        }
    } else {
        const Point cursor = CursorScreenPos();
        left = cursor.x() - TopClientRect.x();
        const int32_t cursorY = cursor.y() - TopClientRect.y();
        top = cursorY + Truncated(23);
        if (left + w > clientWidth)
            left = clientWidth - w;
        if (top + h > clientHeight) {
            // Too low, the tip flips above the cursor; if that would pass the window's top, it is
            // aligned with the bottom instead.
            top = cursorY - Truncated(5) - h;
            if (top < 0)
                top = clientHeight - h;
        }
    }
    // A tip larger than the window starts at 0, so its beginning stays visible.
    setGeometry(std::max(0, left), std::max(0, top), w, h);
}

void rg_TovrinDiShiKuangLei::OnTimer(PlatformTimer* timer)
{
    // Close defers the deletion, so a tick may still arrive for a closed tip.
    if (closed_)
        return;
    if (timer == &DelayedShowTimer) {
        DelayedShowTimer.SetInterval(0);
        if (TipBoxState == 2)
            Close();
        else
            ShowNow();
    } else if (timer == &AutoCloseTimer) {
        AutoCloseTimer.SetInterval(0);
        Close();
    } else if (timer == &PollTimer) {
        GetAsyncKeyState(VirtualKey::LeftButton);
        const bool leftDown = (GetAsyncKeyState(VirtualKey::LeftButton) & 0x8000) != 0;
        const bool onAnchor = ContainsWithEdges(AnchorRect, CursorScreenPos());
        // Polls that find the cursor off, on and off the anchor give false, false and true.
        const bool leftAnchor = CursorWasOnAnchor && !onAnchor;
        CursorWasOnAnchor = CursorWasOnAnchor || onAnchor;
        // A click quicker than a poll still counts; a dialog over the tip's
        // window takes the tip with it.
        const bool clicked = leftDown || PointerPressCount() != PressesBefore;
        const QWidget* dialog = QApplication::activeModalWidget();
        // A tip inside a modal dialog has that dialog as TopWindow and must not be closed by it.
        const bool dialogOpen = dialog != nullptr && dialog != TopWindow.data();
        if (TipBoxState != 2 && !leftAnchor && !clicked && !dialogOpen) {
            // While the delay runs there is nothing to move; ShowNow places the tip when it ends.
            if (Placement == TipBoxPlacement::FollowingCursor && !DelayedShowTimer.IsRunning())
                Place();
            return;
        }
        PollTimer.SetInterval(0);
        Close();
    }
}

void rg_TovrinDiShiKuangLei::Close()
{
    if (closed_)
        return;
    closed_ = true;
    for (PlatformTimer* timer : { &DelayedShowTimer, &AutoCloseTimer, &PollTimer })
        timer->SetInterval(0);
    // Detached before the deferred deletion, so Current() gives null at once and a new tip can
    // take over the state.
    if (CurrentTip.data() == this) {
        CurrentTip = nullptr;
        TipBoxState = 0;
    }
    hide();
    // Close is reached from the tick of a timer that is a member of this object, so deleting at
    // once would destroy that timer during its own call.
    deleteLater();
}

void ShowDrawnTipBox(QWidget* owner, QWidget* anchor, const Text& text, int32_t kind, int32_t placement,
    int32_t delayed, int32_t beep, int32_t longestMs)
{
    Q_UNUSED(owner);
    // For an empty text this is all that happens: the shown tip closes itself at its next poll.
    if (TipBoxState == 1)
        TipBoxState = 2;
    if (text.isEmpty())
        return;
    // The shown tip goes at once rather than at its next poll, so that no
    // handler waits here while other events run.
    if (rg_TovrinDiShiKuangLei* old = CurrentTip.data())
        old->Close();
    // A tip needs a window to live in.
    if (anchor == nullptr)
        return;
    TipBoxState = 1;
    auto* tip = new rg_TovrinDiShiKuangLei;
    tip->Placement = placement;
    tip->Delayed = delayed;
    tip->Beep = beep;
    tip->Kind = kind;
    tip->TipText = text;
    tip->FontSize = 11;
    tip->LongestShowMs = longestMs;
    QWidget* top = anchor->window();
    tip->TopWindow = top;
    tip->TopClientRect = Rect(top->mapToGlobal(QPoint(0, 0)), top->size());
    tip->AnchorRect = GetWindowRectInParent(anchor, true, false);
    tip->CursorWasOnAnchor = ContainsWithEdges(tip->AnchorRect, CursorScreenPos());
    // Presses up to now, such as the click that asked for the tip, are not counted against it.
    tip->PressesBefore = PointerPressCount();
    CurrentTip = tip;
    // Hidden and of provisional size; Place sets the real geometry before the tip is shown.
    tip->CreateWindow(top, 0, 0, 100, 100, false);
    tip->Appear();
}
