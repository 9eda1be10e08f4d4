/*
 * Base for widgets drawn on a hidden buffer: it holds caption, font, colours, icons and bounds,
 * and turns window input into ordered events. The caption, font, disabled and colour setters store
 * the value, fire a change event and redraw unless a handler returns non-zero. Mouse input goes
 * through OnMouseInput, which filters moves and outside releases, to DispatchMouse, which fires
 * the events. HoverWatcher, driven by HoverTimer, reports leaves and delayed entries. Pixel sizes
 * depend on a window, so OnWindowCreated settles fonts, pictures and bounds before WindowReady
 * lets geometry changes be handled.
 */
#include "widgets/controls/drawn_widget.h"

#include "core/globals/program_globals.h"
#include "core/texts/font_spec.h"
#include "platform/colours.h"
#include "platform/cursors.h"
#include "platform/key_state.h"
#include "widgets/dialog_hooks.h"
#include "widgets/drawing/text_measure.h"

#include <QApplication>
#include <QCursor>

#include <limits>

rg_TovrinBuJuQi::rg_TovrinBuJuQi(QWidget* parent)
    : Painter(parent)
{
    BufferPainter.setVisible(false);
    // The watcher gets the timer it runs on, and the Tick handler below passes the ticks back to
    // it.
    HoverWatcher.WatchTimer = &HoverTimer;
    HoverWatcher.EnterEvent.Bind(eventTarget_, [this](rg_TovrinZuJianShuYiLei*) {
        HandleDelayedEnter();
        return 0;
    });
    HoverWatcher.LeaveEvent.Bind(eventTarget_, [this](rg_TovrinZuJianShuYiLei*) {
        HandleLeave();
        return 0;
    });
    HoverTimer.Tick.Bind(eventTarget_, [this](PlatformTimer* timer, int32_t value) {
        HoverWatcher.OnWatchTick(timer, value);
        return 0;
    });
    ApplyFontToSurfaces();
}

rg_TovrinBuJuQi::~rg_TovrinBuJuQi()
{
    // No handler of a dying widget runs.
    eventTarget_.reset();
    HoverTimer.SetInterval(0);
}

void rg_TovrinBuJuQi::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("HoverWatcher", HoverWatcher).Add("Pressed", Pressed).Add("PressX", PressX).Add("PressY", PressY);
    f.Add("RedrawEnabled", RedrawEnabled).Add("BufferPainter", BufferPainter).Add("HoverTimer", HoverTimer);
    f.Add("FontSpec", FontSpec).Add("Disabled", Disabled).Add("TabStop", TabStop).Add("CursorId", CursorId);
    f.Add("Tip", Tip)
        .Add("Caption", Caption)
        .Add("MultiLine", MultiLine)
        .Add("IgnoreSameCaption", IgnoreSameCaption);
    f.Add("TabStopApplied", TabStopApplied).Add("Reserved", Reserved).Add("IconHeight", IconHeight);
    f.Add("IconWidth", IconWidth).Add("Pictures", Pictures).Add("TextHeight", TextHeight);
    f.Add("LastMoveX", LastMoveX).Add("LastMoveY", LastMoveY).Add("ReportRepeatedMoves", ReportRepeatedMoves);
    f.Add("WindowReady", WindowReady).Add("BoundsLeft", BoundsLeft).Add("BoundsTop", BoundsTop);
    f.Add("BoundsWidth", BoundsWidth).Add("BoundsHeight", BoundsHeight).Add("CentreLines", CentreLines);
    f.Add("Centred", Centred).Add("ParentBackColour", ParentBackColour).Add("BoxColour", BoxColour);
    f.Add("BackColour", BackColour).Add("BorderColour", BorderColour).Add("TextColour", TextColour);
}

// Draws nothing itself; the result tells whether drawing is possible now. The drawn button
// overrides it.
int32_t rg_TovrinBuJuQi::Redraw()
{
    return (RedrawEnabled != 0 && HasWindow()) ? 1 : 0;
}

int32_t rg_TovrinBuJuQi::ResolveColour(int32_t colour) const
{
    // The order matters: ParentBackColour may itself be -1, which the second test then turns into
    // the system colour.
    if (colour == DefaultColour)
        colour = ParentBackColour;
    if (colour == -1)
        colour = SystemButtonFaceColour();
    return colour;
}

// A non-zero result cancels just the redraw; the setter has already stored the value.
void rg_TovrinBuJuQi::RedrawUnlessVetoed(int result)
{
    if (result == 0)
        Redraw();
}

void rg_TovrinBuJuQi::ApplyFontToSurfaces()
{
    const QFont font = ControlFontFromSpecText(FontSpec, QApplication::font(), logicalDpiY()).Font;
    BufferPainter.setFont(font);
    setFont(font);
}

void rg_TovrinBuJuQi::SetCaption(const Text& text)
{
    if (IgnoreSameCaption == 1 && text == Caption)
        return;
    Caption = text;
    // MultiLine is derived from the text, so a value set by hand lasts until a caption is next
    // stored.
    MultiLine = text.contains(QLatin1Char('\n')) ? 1 : 0;
    RedrawUnlessVetoed(CaptionChanged.Fire(this, text));
}

void rg_TovrinBuJuQi::SetFont(const Text& fontSpec)
{
    FontSpec = fontSpec;
    ApplyFontToSurfaces();
    // Icons without a set size follow the text height, so a new font renders them again too.
    if (HasWindow())
        UpdateTextHeight();
    RedrawUnlessVetoed(FontChanged.Fire(this, fontSpec));
}

void rg_TovrinBuJuQi::SetDisabled(int32_t value)
{
    Disabled = value;
    RedrawUnlessVetoed(DisabledChanged.Fire(this, value));
}

void rg_TovrinBuJuQi::SetCursorId(int64_t id)
{
    CursorId = id;
    setCursor(CursorFromSystemId(id));
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
    CursorChanged.Fire(this, id);
}

void rg_TovrinBuJuQi::SetTip(const Text& text)
{
    Tip = text;
    TipChanged.Fire(this, text);
}

void rg_TovrinBuJuQi::SetCentred(int32_t value)
{
    Centred = value;
    Redraw();
}

void rg_TovrinBuJuQi::SetBoxColour(int32_t colour)
{
    BoxColour = colour;
    RedrawUnlessVetoed(BoxColourChanged.Fire(this, colour));
}

void rg_TovrinBuJuQi::SetBackColour(int32_t colour)
{
    BackColour = colour;
    RedrawUnlessVetoed(BackColourChanged.Fire(this, colour));
}

void rg_TovrinBuJuQi::SetBorderColour(int32_t colour)
{
    BorderColour = colour;
    RedrawUnlessVetoed(BorderColourChanged.Fire(this, colour));
}

void rg_TovrinBuJuQi::SetTextColour(int32_t colour)
{
    TextColour = colour;
    RedrawUnlessVetoed(TextColourChanged.Fire(this, colour));
}

void rg_TovrinBuJuQi::SetIconWidth(int32_t width)
{
    IconWidth = width;
    // The first side set fills the other: width 16 alone gives 16 by 16, and a later height of 24
    // gives 16 by 24.
    if (IconHeight == 0)
        IconHeight = width;
    ApplyIconSize(0);
}

void rg_TovrinBuJuQi::SetIconHeight(int32_t height)
{
    IconHeight = height;
    if (IconWidth == 0)
        IconWidth = height;
    ApplyIconSize(0);
}

void rg_TovrinBuJuQi::RenderPicturesAtIconSize()
{
    if (!HasWindow())
        return;
    // Both sides must be set; otherwise the pictures are sized by TextHeight in both directions.
    if (IconWidth != 0 && IconHeight != 0)
        Pictures.ResizeAll(IconWidth, IconHeight, 0);
    else
        Pictures.ResizeAll(TextHeight, TextHeight, 1);
}

void rg_TovrinBuJuQi::ApplyIconSize(int32_t noRedraw)
{
    RenderPicturesAtIconSize();
    if (noRedraw == 0)
        Redraw();
}

void rg_TovrinBuJuQi::SetIcon(int32_t index)
{
    // Without a window the size is still open, so -1 is passed; OnWindowCreated brings the
    // pictures to their size.
    if (!HasWindow()) {
        Pictures.LoadPicture(0, index, ByteBuffer(), -1, -1, 0, 0);
    } else if (IconWidth != 0 && IconHeight != 0) {
        Pictures.LoadPicture(0, index, ByteBuffer(), IconWidth, IconHeight, 0, 0);
    } else {
        Pictures.LoadPicture(0, index, ByteBuffer(), TextHeight, TextHeight, 1, 0);
    }
    Redraw();
}

int32_t rg_TovrinBuJuQi::MeasureCaptionWidth()
{
    return MeasureTextWidth(&BufferPainter, Caption);
}

void rg_TovrinBuJuQi::UpdateTextHeight()
{
    // Measures a sample instead of Caption, so the height does not change with the caption and
    // exists for an empty one.
    TextHeight = MeasureTextHeight(&BufferPainter, MeasureSampleText, FontSpec);
    RenderPicturesAtIconSize();
}

// The order is needed: the buffer must exist and carry the font before the text height is measured
// on it, and the pictures can depend on that height. The bounds are recorded before Resized and
// Created fire, so handlers see them.
void rg_TovrinBuJuQi::OnWindowCreated()
{
    Owner = parentWidget();
    BufferPainter.CreateWindow(this, 0, 0, width(), height(), false);
    ApplyFontToSurfaces();
    if (IconWidth != 0 && IconHeight != 0)
        RenderPicturesAtIconSize();
    else
        UpdateTextHeight();
    BoundsLeft = x();
    BoundsTop = y();
    BoundsWidth = width();
    BoundsHeight = height();
    Resized.Fire(this, width(), height());
    if (Created.Fire(this) == 0)
        Redraw();
    // Set last, so geometry changes made during creation, for example by a Created handler, are
    // recorded but not queued.
    WindowReady = 1;
}

void rg_TovrinBuJuQi::resizeEvent(QResizeEvent* event)
{
    Painter::resizeEvent(event);
    NoteGeometryChange();
}

void rg_TovrinBuJuQi::moveEvent(QMoveEvent* event)
{
    Painter::moveEvent(event);
    NoteGeometryChange();
}

void rg_TovrinBuJuQi::hideEvent(QHideEvent*)
{
    HoverTimer.SetInterval(0);
}

void rg_TovrinBuJuQi::NoteGeometryChange()
{
    const bool changed
        = x() != BoundsLeft || y() != BoundsTop || width() != BoundsWidth || height() != BoundsHeight;
    if (changed) {
        BoundsLeft = x();
        BoundsTop = y();
        BoundsWidth = width();
        BoundsHeight = height();
    }
    if (WindowReady != 1)
        return;
    // Moves and sizes are handled once the burst is over.
    const std::weak_ptr<int> alive = eventTarget_;
    // The queued call runs after the current event, when the widget may already be going away; the
    // weak pointer lets it see that without keeping eventTarget_ alive.
    QMetaObject::invokeMethod(
        this,
        [this, alive, changed] {
            if (!alive.expired())
                HandleGeometryMessage(changed);
        },
        Qt::QueuedConnection);
}

void rg_TovrinBuJuQi::HandleGeometryMessage(bool sizeChanged)
{
    if (WindowReady != 1)
        return;
    // The buffer follows first, so a redraw from a handler below already has the full area.
    BufferPainter.setGeometry(0, 0, width(), height());
    if (!sizeChanged)
        return;
    // A non-zero result skips the redraw, but Resized fires either way.
    if (SizeChanged.Fire(this, width(), height()) == 0)
        Redraw();
    Resized.Fire(this, width(), height());
}

void rg_TovrinBuJuQi::OnMouseInput(int32_t kind, int32_t x, int32_t y, int32_t keyFlags)
{
    if (kind == MouseEventKind::Move) {
        if (ReportRepeatedMoves == 0 && x == LastMoveX && y == LastMoveY)
            return;
        LastMoveX = x;
        LastMoveY = y;
        // The window system keeps sending moves to a pressed widget after
        // the cursor left it; they are not moves over the widget.
        if (Pressed == 1 && !rect().contains(x, y))
            return;
    }
    if (kind == MouseEventKind::LeftUp && Pressed == 1 && !rect().contains(x, y)) {
        // Released elsewhere: no click, as when the cursor is found outside.
        if (Disabled == 0) {
            Pressed = 0;
            // The position -1, -1 stands for a release outside; the button then leaves its pressed
            // look, and no Click follows.
            InnerMouse.Fire(this, -1, -1, 0, MouseEventKind::LeftUp);
        }
        return;
    }
    DispatchMouse(x, y, keyFlags, kind);
}

// Inner events come before their public counterparts, so the widget's own state is up to date when
// outside handlers run. A disabled widget fires nothing here.
void rg_TovrinBuJuQi::DispatchMouse(int32_t x, int32_t y, int32_t keyFlags, int32_t kind)
{
    if (Disabled == 1)
        return;
    switch (kind) {
    case MouseEventKind::Move: {
        InnerMouse.Fire(this, x, y, keyFlags, MouseEventKind::Move);
        // True means the entry is reported with this move; an entry raised by the watcher's
        // EnterEvent arrives through HandleDelayedEnter instead.
        if (HoverWatcher.HandleOwnerMove(this, x, y)) {
            InnerEnter.Fire(this);
            MouseEnter.Fire(this);
            MouseEvent.Fire(this, x, y, keyFlags, MouseEventKind::Move);
            if (!Tip.isEmpty() && !Owner.isNull())
                ShowTipBox(Owner.data(), this, Tip, 64, 0, 0, 1, 0);
        } else {
            MouseEvent.Fire(this, x, y, keyFlags, MouseEventKind::Move);
        }
        break;
    }
    case MouseEventKind::LeftDown:
        PressX = x;
        PressY = y;
        Pressed = 1;
        InnerMouse.Fire(this, x, y, keyFlags, MouseEventKind::LeftDown);
        MouseEvent.Fire(this, x, y, keyFlags, MouseEventKind::LeftDown);
        break;
    case MouseEventKind::LeftUp:
        // A release at the press point without a recorded press (after a
        // double-click) still makes a click.
        if (Pressed == 0 && x == PressX && y == PressY)
            DispatchMouse(x, y, keyFlags, MouseEventKind::LeftDown);
        // Also true after the nested call above, which set Pressed. Press, release, double-click,
        // release at 10, 10 thus gives two clicks: the last release makes its own press first.
        if (Pressed == 1) {
            // Cleared before the events, so a leave during a Click handler does not send a second
            // LeftUp.
            Pressed = 0;
            InnerClick.Fire(this);
            InnerMouse.Fire(this, x, y, keyFlags, MouseEventKind::LeftUp);
            Click.Fire(this);
            MouseEvent.Fire(this, x, y, keyFlags, MouseEventKind::LeftUp);
        }
        break;
    case MouseEventKind::RightDown:
        InnerMouse.Fire(this, x, y, keyFlags, MouseEventKind::RightDown);
        MouseEvent.Fire(this, x, y, keyFlags, MouseEventKind::RightDown);
        break;
    case MouseEventKind::RightUp:
        InnerRightClick.Fire(this);
        InnerMouse.Fire(this, x, y, keyFlags, MouseEventKind::RightUp);
        RightClick.Fire(this);
        MouseEvent.Fire(this, x, y, keyFlags, MouseEventKind::RightUp);
        break;
    case MouseEventKind::LeftDoubleClick:
        InnerMouse.Fire(this, x, y, keyFlags, MouseEventKind::LeftDoubleClick);
        MouseEvent.Fire(this, x, y, keyFlags, MouseEventKind::LeftDoubleClick);
        break;
    default:
        break;
    }
}

void rg_TovrinBuJuQi::HandleLeave()
{
    // The pointer may come back to the very point it left from; that move
    // is an entry, not a repeat to drop, or the watcher would never start
    // and the hover look set by a click there would stay.
    LastMoveX = std::numeric_limits<int32_t>::min();
    LastMoveY = std::numeric_limits<int32_t>::min();
    if (Disabled == 1)
        return;
    // The release goes out before the leave: the button turns from Pressed to Hover on LeftUp and
    // from Hover to Normal on InnerLeave. The other way round it would stay in Hover.
    if (Pressed == 1) {
        Pressed = 0;
        if (HasWindow())
            InnerMouse.Fire(this, -1, -1, 0, MouseEventKind::LeftUp);
    }
    if (HasWindow()) {
        InnerLeave.Fire(this);
        MouseLeave.Fire(this);
    }
}

// Unlike an entry found by a move, this one fires no MouseEvent and shows no tip box.
void rg_TovrinBuJuQi::HandleDelayedEnter()
{
    InnerEnter.Fire(this);
    MouseEnter.Fire(this);
}

void rg_TovrinBuJuQi::OnKeyInput(int32_t virtualKey, int32_t keyFlags, int32_t up)
{
    if (Disabled == 1)
        return;
    // The result is not used, so an inner handler cannot hold back KeyEvent by its return value.
    InnerKey.Fire(this, virtualKey, keyFlags, up);
    KeyEvent.Fire(this, virtualKey, keyFlags, up);
}
