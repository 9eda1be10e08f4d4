/*
 * Feeds mouse, keyboard, wheel and focus input into a combo box that draws its own list, and sets
 * the box up and tears it down. The edit field and the drawing surfaces report through
 * std::function hooks, while timer, scroll bar and queue events are bound to the lifetime of
 * eventTarget_. The handlers change shared state such as DroppedDown, PressInside, Hot and
 * CurrentIndex, then usually call Relayout to bring the display into line. PressInside links the
 * press handlers with the close timer, which uses it to tell a press on the control from one
 * elsewhere. BindEvents has to run before the hooks have any effect, and the destructor undoes the
 * wiring before the members go.
 */
#include "widgets/combo/combo_box.h"

#include "platform/clipboard.h"
#include "platform/dpi_scale.h"
#include "platform/key_state.h"
#include "widgets/drawing/text_measure.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {
constexpr int32_t TipColour = 0x008000;

// Takes the common input event base because the key handlers below use it too, for the modifier
// state.
int32_t MouseFlags(const QInputEvent* event)
{
    return KeyStateFlagsFromModifiers(event->modifiers());
}
} // namespace

bool rg_TovrinXiangMu::IsEqual(const PlatformObject& other) const
{
    // The kind check must come first, since the static_cast below is valid only for an object of
    // this class or one derived from it.
    if (!other.IsKindOf(StaticClassName))
        return false;
    const auto& item = static_cast<const rg_TovrinXiangMu&>(other);
    return item.Text == Text && item.Value == Value && item.IconIndex == IconIndex && item.Extra == Extra
        && item.TextColour == TextColour;
}

ComboEditField::ComboEditField(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
}

// BindEvents ties SwallowTyping to DateTimeEdit, so composed text is dropped while the field is in
// date-time mode. Key presses are stopped separately, through KeyHook.
void ComboEditField::inputMethodEvent(QInputMethodEvent* event)
{
    // Characters composed by an input method arrive without a key press.
    if (SwallowTyping && SwallowTyping()) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void ComboEditField::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int32_t kind = event->button() == Qt::LeftButton
        ? MouseEventKind::LeftDown
        : (event->button() == Qt::RightButton ? MouseEventKind::RightDown : MouseEventKind::Other);
    // A true answer skips the base class, so the caret does not move and no selection starts. A
    // middle press is sent as Other and is swallowed in date-time mode just like a right press.
    if (MouseHook && MouseHook(kind, at.x(), at.y()))
        return;
    QLineEdit::mousePressEvent(event);
}

void ComboEditField::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int32_t kind = event->button() == Qt::LeftButton
        ? MouseEventKind::LeftUp
        : (event->button() == Qt::RightButton ? MouseEventKind::RightUp : MouseEventKind::Other);
    // The line edit places the caret first; the hook then sees where it is.
    QLineEdit::mouseReleaseEvent(event);
    // The answer is ignored because the line edit has already dealt with the release.
    // HandleEditMouse uses this moment to step the date-time field, which relies on the new caret
    // position.
    if (MouseHook)
        MouseHook(kind, at.x(), at.y());
}

void ComboEditField::keyPressEvent(QKeyEvent* event)
{
    const int32_t vk = VirtualKeyFromQtKey(event->key(), event->modifiers());
    // The last argument tells the hook the direction: 0 for a press, 1 for a release.
    if (KeyHook && KeyHook(vk, MouseFlags(event), 0))
        return;
    QLineEdit::keyPressEvent(event);
}

void ComboEditField::keyReleaseEvent(QKeyEvent* event)
{
    const int32_t vk = VirtualKeyFromQtKey(event->key(), event->modifiers());
    if (KeyHook && KeyHook(vk, MouseFlags(event), 1))
        return;
    QLineEdit::keyReleaseEvent(event);
}

void ComboEditField::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 units for a usual wheel notch, but fine wheels and touchpads send less. The
    // rest is carried over: three turns of 50 add up to 150, which gives one notch and leaves 30.
    // Division truncates towards zero, so -150 gives -1 and leaves -30.
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    if (notches != 0 && WheelHook && WheelHook(notches)) {
        event->accept();
        return;
    }
    QLineEdit::wheelEvent(event);
}

void ComboEditField::focusInEvent(QFocusEvent* event)
{
    // The base class goes first, so the line edit has finished its own focus work before the combo
    // box and its owner hear of it.
    QLineEdit::focusInEvent(event);
    if (FocusHook)
        FocusHook(true);
}

void ComboEditField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (FocusHook)
        FocusHook(false);
}

void ComboEditField::contextMenuEvent(QContextMenuEvent* event)
{
    // The right press was swallowed (date-time field): no menu either.
    if (MouseHook && MouseHook(MouseEventKind::Other, -1, -1)) {
        event->accept();
        return;
    }
    QLineEdit::contextMenuEvent(event);
}

void ComboSurface::focusInEvent(QFocusEvent* event)
{
    Painter::focusInEvent(event);
    if (FocusHook)
        FocusHook(true);
}

void ComboSurface::focusOutEvent(QFocusEvent* event)
{
    Painter::focusOutEvent(event);
    if (FocusHook)
        FocusHook(false);
}

rg_TovrinZuGeKuang1::rg_TovrinZuGeKuang1(QWidget* parent)
    : LayoutManager(parent)
{
    Font.FromSpecText(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"));
    HoverDetector.LeaveEvent.Bind(
        eventTarget_, [this](rg_TovrinYiRuYiChuShiJianLei*, QWidget*, QWidget*, int32_t) {
            HandleLeave();
            return 0;
        });
    // The queued bytes are not looked at; an item arriving serves purely as a request to lay out
    // and redraw.
    RedrawQueue.ItemReady.Bind(eventTarget_, [this](rg_TovrinDuiLieLei*, const ByteBuffer&) {
        Relayout();
        return 0;
    });
    toolTips_.SetTextColour(TipColour);
}

// The members are destroyed before the QWidget base, so Edit and the two painters detach from this
// parent in time and Qt does not delete them a second time as children.
rg_TovrinZuGeKuang1::~rg_TovrinZuGeKuang1()
{
    // Events still on their way find no target.
    eventTarget_.reset();
    CloseTimer.SetInterval(0);
    // The hooks capture this and do not watch eventTarget_, so they are cleared by hand. Otherwise
    // a focus change while the child widgets are being destroyed would call into a half-destroyed
    // combo box.
    Edit.MouseHook = nullptr;
    Edit.KeyHook = nullptr;
    Edit.WheelHook = nullptr;
    Edit.FocusHook = nullptr;
    Edit.SwallowTyping = nullptr;
    ViewPainter.FocusHook = nullptr;
    BufferPainter.FocusHook = nullptr;
    ScrollBar.reset();
    // The QPointer turns null if Qt has already deleted the placeholder, and deleting null does
    // nothing.
    delete placeholder_.data();
}

// Lists the fields under fixed names for the base class machinery. Edit, ScrollBar, SavedRect and
// the parent pointers are left out, so a new field has to be added here only if it should be
// described as well.
void rg_TovrinZuGeKuang1::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("Reserved1", Reserved1).Add("Reserved2", Reserved2).Add("Reserved3", Reserved3);
    f.Add("Caption", Caption).Add("CaptionWidth", CaptionWidth).Add("CaptionHeight", CaptionHeight);
    f.Add("ColourMode", ColourMode).Add("CustomColour", CustomColour);
    f.Add("BufferPainter", BufferPainter).Add("ViewPainter", ViewPainter).Add("CloseTimer", CloseTimer);
    f.Add("Items", Items).Add("Icons", Icons).Add("FieldHeight", FieldHeight).Add("TextHeight", TextHeight);
    f.Add("DrawEnabled", DrawEnabled).Add("Shown", Shown).Add("Font", Font).Add("LinkMode", LinkMode);
    f.Add("Tip", Tip).Add("ShownTip", ShownTip).Add("FontSpec", FontSpec).Add("ShowNumbers", ShowNumbers);
    f.Add("EmptyIconIsFirst", EmptyIconIsFirst).Add("IconHeight", IconHeight).Add("IconWidth", IconWidth);
    f.Add("KeptRequestedIndex", KeptRequestedIndex).Add("FieldSeparator", FieldSeparator);
    f.Add("ListText", ListText).Add("CurrentIndex", CurrentIndex).Add("RequestedIndex", RequestedIndex);
    f.Add("DateTimeEdit", DateTimeEdit).Add("DroppedDown", DroppedDown).Add("ItemPadding", ItemPadding);
    f.Add("FrameColour", FrameColour).Add("HotFrameColour", HotFrameColour);
    f.Add("FieldBackColour", FieldBackColour).Add("Hot", Hot).Add("IndicatorHot", IndicatorHot);
    f.Add("HoverDetector", HoverDetector).Add("PaintLeft", PaintLeft).Add("PaintTop", PaintTop);
    f.Add("LastDroppedDown", LastDroppedDown).Add("FirstVisibleRow", FirstVisibleRow);
    f.Add("TagNames", TagNames).Add("PadNumbers", PadNumbers).Add("ListAbove", ListAbove);
    f.Add("ListHeight", ListHeight).Add("RedrawQueue", RedrawQueue).Add("NoteColour", NoteColour);
    f.Add("LastOverflow", LastOverflow).Add("CaptionColour", CaptionColour).Add("SavedTip", SavedTip);
    f.Add("AskFieldTextColour", AskFieldTextColour).Add("NonSeparatorCount", NonSeparatorCount);
    f.Add("HideIndicator", HideIndicator).Add("ResizeGuard", ResizeGuard).Add("LastHoverRow", LastHoverRow);
    f.Add("HoverRow", HoverRow).Add("MouseEntered", MouseEntered);
    f.Add("Style", Style).Add("Disabled", Disabled).Add("OpenScroll", OpenScroll);
    f.Add("PressInside", PressInside).Add("PressArmed", PressArmed).Add("OpenWhenEmpty", OpenWhenEmpty);
    f.Add("PasteWhenEmpty", PasteWhenEmpty).Add("FocusOnClose", FocusOnClose);
    f.Add("DateTimeDigits", DateTimeDigits).Add("Reserved4", Reserved4);
}

int32_t rg_TovrinZuGeKuang1::GetDesignWidth()
{
    return RoundByDpi(636);
}

int32_t rg_TovrinZuGeKuang1::GetDesignHeight()
{
    return RoundByDpi(223);
}

void rg_TovrinZuGeKuang1::CreateControls()
{
    toolTips_.SetTextColour(TipColour);
    toolTips_.SetMargin(ScaleByDpi(3));
    // The hooks are set before the windows are created, so input or focus events raised from then
    // on already find their handlers.
    BindEvents();
    const QFont font = ControlFontFromSpecText(DefaultFontSpecText, QApplication::font(), logicalDpiY()).Font;
    Edit.setFont(font);
    Edit.setParent(this);
    Edit.hide();
    BufferPainter.setFont(font);
    BufferPainter.CreateWindow(this, 0, 0, width(), height(), false);
    ViewPainter.setFont(font);
    ViewPainter.CreateWindow(this, 0, 0, width(), height(), true);
    // The starting height is that of the closed field. HandleSize keeps it current, but only while
    // the list is closed.
    FieldHeight = height();
}

void rg_TovrinZuGeKuang1::BindEvents()
{
    SizeChanged.Bind(eventTarget_, [this](LayoutManager*, int32_t w, int32_t h) {
        HandleSize(w, h);
        return 0;
    });
    // The qualifier is needed because this class has an integer field named Shown that hides the
    // base class event.
    LayoutManager::Shown.Bind(eventTarget_, [this](LayoutManager*) {
        HandleShown();
        return 0;
    });
    Edit.MouseHook = [this](int32_t kind, int32_t, int32_t) { return HandleEditMouse(kind); };
    Edit.KeyHook = [this](int32_t key, int32_t flags, int32_t up) { return HandleEditKey(key, flags, up); };
    Edit.WheelHook = [this](int32_t notches) { return HandleEditWheel(notches); };
    Edit.FocusHook = [this](bool gained) { HandleEditFocus(gained); };
    Edit.SwallowTyping = [this] { return DateTimeEdit != 0; };
    // A Qt connection does not know eventTarget_, so the lambda checks it itself. It holds a weak
    // pointer because a shared one would keep the target alive and defeat the reset in the
    // destructor.
    QObject::connect(&Edit, &QLineEdit::textChanged, &Edit, [this, alive = std::weak_ptr<int>(eventTarget_)] {
        if (!alive.expired())
            HandleEditChanged();
    });
    // Only the visible surface takes input; the canvas stays hidden.
    ViewPainter.MouseInput.Bind(
        eventTarget_, [this](Painter*, int32_t kind, int32_t x, int32_t y, int32_t flags) {
            HandleSurfaceMouse(kind, x, y, flags);
            return 0;
        });
    ViewPainter.WheelInput.Bind(eventTarget_, [this](Painter*, int32_t notches, int32_t, int32_t, int32_t) {
        HandleWheel(notches);
        return 0;
    });
    ViewPainter.FocusHook = [this](bool gained) { HandleSurfaceFocus(gained); };
    CloseTimer.Tick.Bind(eventTarget_, [this](PlatformTimer*, int32_t) {
        HandleCloseTick();
        return 0;
    });
}

void rg_TovrinZuGeKuang1::OnWindowCreated()
{
    Base::OnWindowCreated();
    OnCreated();
}

// Before the window exists the text is only stored, as measuring needs the canvas.
void rg_TovrinZuGeKuang1::SetCaption(const Text& caption)
{
    Caption = caption;
    if (!HasWindow())
        return;
    MeasureCaption();
    Relayout();
}

void rg_TovrinZuGeKuang1::MeasureCaption()
{
    if (Caption.isEmpty()) {
        CaptionWidth = 0;
        return;
    }
    // The edit field is one line.
    CaptionWidth = MeasureTextWidth(&BufferPainter, Caption, FontSpec);
    CaptionHeight = 0;
}

// Tip keeps the owner's text, while ShownTip is rebuilt from it with hints for the current modes.
// With tip "abc" and LinkMode 1 the link hint follows in full-width brackets; with an empty tip it
// stands alone. LinkMode and ColourMode are read now, so a later change of mode shows only after
// another call.
void rg_TovrinZuGeKuang1::SetTip(const Text& tip)
{
    Tip = tip;
    ShownTip = tip;
    if (LinkMode != 0) {
        const Text hint = QStringLiteral("右击可以打开网址");
        ShownTip += tip.isEmpty() ? hint : QStringLiteral("（") + hint + QStringLiteral("）");
    }
    if (ColourMode > 0) {
        if (!tip.isEmpty())
            ShownTip += QStringLiteral("。");
        ShownTip += QStringLiteral("如果需要定位上次颜色，按住Ctrl键再弹出列表");
    }
}

// The parameters come in the opposite order to LoadPicture, which takes the slot first. A
// configured icon size counts only when both width and height are set; otherwise the icon becomes
// a square of the text height.
void rg_TovrinZuGeKuang1::SetIcon(int32_t iconNumber, int32_t slot)
{
    if (!HasWindow())
        Icons.LoadPicture(slot, iconNumber, ByteBuffer(), -1, 0, 0, 0);
    else if (IconWidth != 0 && IconHeight != 0)
        Icons.LoadPicture(slot, iconNumber, ByteBuffer(), IconWidth, IconHeight, 0, 0);
    else
        Icons.LoadPicture(slot, iconNumber, ByteBuffer(), TextHeight, TextHeight, 1, 0);
    Relayout();
}

// Row 0 of a colour list stands for the custom colour, so its own Value is not used. An index
// outside the list gives 0, which a caller cannot tell from a stored colour of 0.
int32_t rg_TovrinZuGeKuang1::GetColour() const
{
    if (CurrentIndex < 0 || CurrentIndex >= ItemCount())
        return 0;
    if (CurrentIndex == 0)
        return CustomColour;
    return Item(CurrentIndex)->Value;
}

void rg_TovrinZuGeKuang1::SetColour(int32_t colour)
{
    CustomColour = colour;
    if (ColourMode <= 0)
        return;
    // Row 0 is the fallback when no row matches, and the search starts at 1 so that it is never
    // matched by value. With values 255, 65280 and 255 in rows 1 to 3, colour 255 selects row 1,
    // the first match; colour 7 stays on row 0, and GetColour then returns it from CustomColour.
    CurrentIndex = 0;
    for (int32_t i = 1; i < ItemCount(); ++i) {
        if (Item(i)->Value == colour) {
            CurrentIndex = i;
            break;
        }
    }
    Relayout();
}

// Returns the same bar for as long as it has a window. The object is created once, and its window,
// geometry and handlers are set up whenever it has none.
rg_TovrinGunDongTiao1* rg_TovrinZuGeKuang1::ListScrollBar()
{
    if (ScrollBar && ScrollBar->HasWindow())
        return ScrollBar.get();
    if (!ScrollBar)
        ScrollBar = std::make_unique<rg_TovrinGunDongTiao1>();
    rg_TovrinGunDongTiao1* bar = ScrollBar.get();
    bar->Vertical = 1;
    bar->CreateWindow(this, ScaleByDpi(326), ScaleByDpi(32), ScaleByDpi(19), ScaleByDpi(166), false);
    bar->UpdateGeometry();
    bar->Redraw(0, 0, 0);
    bar->PositionChanged.Bind(eventTarget_, [this](rg_TovrinGunDongTiao1*, int32_t position) {
        // Scroll positions count from 1 and rows from 0, so position 1 shows row 0 at the top.
        // While the bar is hidden only the row is stored, without a new layout.
        FirstVisibleRow = position - 1;
        if (ScrollBar && ScrollBar->isVisible())
            Relayout();
        return 0;
    });
    bar->LeftButtonDown.Bind(eventTarget_, [this](rg_TovrinGunDongTiao1*, int32_t, int32_t, int32_t) {
        // Marks a press on the bar as inside the control, so that HandleCloseTick does not close
        // the list while the thumb is dragged.
        PressInside = 1;
        return 0;
    });
    bar->LeftButtonUp.Bind(eventTarget_, [this](rg_TovrinGunDongTiao1*, int32_t, int32_t, int32_t) {
        PressInside = 0;
        return 0;
    });
    // The painters cover the whole control, so the bar must be raised above them to be seen and
    // clicked.
    bar->raise();
    return bar;
}

int32_t rg_TovrinZuGeKuang1::FireSelectionChanged()
{
    return SelectionChanged.Fire(this);
}

// Takes the handler before the target, unlike the other On methods here, and an empty handler
// removes the binding.
void rg_TovrinZuGeKuang1::OnSelectionChanged(std::function<int(Self*)> handler, QObject* target)
{
    if (handler)
        SelectionChanged.Bind(target, std::move(handler));
    else
        SelectionChanged.Unbind();
}

void rg_TovrinZuGeKuang1::OnDropDownClosed(QObject* target, std::function<int(Self*)> handler)
{
    DropDownClosed.Bind(target, std::move(handler));
}

void rg_TovrinZuGeKuang1::OnEditKeyDown(QObject* target, std::function<int(Self*, int32_t, int32_t)> handler)
{
    EditKeyDown.Bind(target, std::move(handler));
}

void rg_TovrinZuGeKuang1::OnMouseLeave(QObject* target, std::function<int(Self*)> handler)
{
    MouseLeave.Bind(target, std::move(handler));
}

// Returns true when the wheel turn is used up. A visible scroll bar takes it first; otherwise it
// changes the selection, provided Hot is set, there are items and the indicator is not hidden.
bool rg_TovrinZuGeKuang1::HandleWheel(int32_t notches)
{
    if (notches == 0)
        return false;
    // The sign of the turn gives the direction, however fine the wheel's steps.
    const int32_t s = notches > 0 ? 1 : -1;
    if (ScrollBar && ScrollBar->HasWindow() && ScrollBar->isVisible()) {
        ScrollBar->SetPosition(ScrollBar->Position - s);
        return true;
    }
    if (Hot == 0)
        return true;
    if (Items.isEmpty() || HideIndicator != 0)
        return false;
    // Turning up goes to the previous item, and both ends wrap round. With five items, up from 0
    // gives -1 and becomes 4; down from 4 gives 5 and becomes 0.
    int32_t e = GetCurrentIndex() - s;
    if (e < 0)
        e = ItemCount() - 1;
    else if (e > ItemCount() - 1)
        e = 0;
    SelectItem(e);
    FireSelectionChanged();
    return true;
}

void rg_TovrinZuGeKuang1::HandleSize(int32_t w, int32_t h)
{
    if (w != 0 && h != 0) {
        BufferPainter.setGeometry(0, 0, w, h);
        ViewPainter.setGeometry(0, 0, w, h);
    }
    // While the list is open the control's height includes the list, so taking it over would spoil
    // the height of the closed field.
    if (DroppedDown == 0)
        FieldHeight = BufferPainter.height();
    // PlaceSelf sets the guard. Laying out again here would let Relayout call itself through its
    // own size change.
    if (ResizeGuard != 0) {
        ResizeGuard = 0;
        return;
    }
    Relayout();
}

void rg_TovrinZuGeKuang1::HandleShown()
{
    // Only the first show counts; hiding and showing again does not trigger another layout from
    // here.
    if (firstShowDone_ != 0)
        return;
    firstShowDone_ = 1;
    Shown = 1;
    Relayout();
}

void rg_TovrinZuGeKuang1::HandleLeave()
{
    MouseEntered = 0;
    Hot = 0;
    IndicatorHot = 0;
    LastHoverRow = -1;
    HoverRow = -1;
    Relayout();
    // Leaving does not close an open list. It starts the polling in HandleCloseTick, which waits
    // for a press outside the control.
    if (DroppedDown != 0)
        CloseTimer.SetInterval(50);
    MouseLeave.Fire(this);
}

// Decides by polling, since a press on another window sends no mouse event here. A held button
// with PressInside set keeps the list open; a held button without it stops the timer and closes
// the list.
void rg_TovrinZuGeKuang1::HandleCloseTick()
{
    GetAsyncKeyState(VirtualKey::LeftButton);
    // The top bit of the result tells whether the button is down at this moment.
    const bool down = (GetAsyncKeyState(VirtualKey::LeftButton) & 0x8000) != 0;
    if (down && PressInside != 0)
        return;
    if (down) {
        CloseTimer.SetInterval(0);
        if (DroppedDown != 0) {
            DroppedDown = 0;
            if (FocusOnClose != 0)
                ViewPainter.setFocus(); // the surface is the part that takes keys
            Relayout();
        }
        return;
    }
    // The button is up, so any earlier press is over. This also covers a release that went to
    // another window and never reached the handlers that clear the flag.
    PressInside = 0;
}

void rg_TovrinZuGeKuang1::HandleSurfaceMouse(int32_t kind, int32_t x, int32_t y, int32_t keyFlags)
{
    switch (kind) {
    // Moves and right clicks are handled before the Disabled check, so they still get through on a
    // disabled control.
    case MouseEventKind::Move:
        OnListMouseMove(&ViewPainter, x, y, keyFlags);
        return;
    case MouseEventKind::RightUp:
        OnRightClick(&ViewPainter);
        return;
    default:
        break;
    }
    if (Disabled != 0)
        return;
    if (kind == MouseEventKind::LeftDown) {
        LeftButtonDown.Fire(this, x, y, keyFlags);
        PressInside = 1;
        PressArmed = 1;
    } else if (kind == MouseEventKind::LeftUp) {
        PressInside = 0;
        // A release counts only after a press on this surface, so a button pressed elsewhere and
        // let go here does nothing.
        if (PressArmed == 0)
            return;
        PressArmed = 0;
        if (DroppedDown != 0) {
            ToggleList();
        } else if (x >= GetIndicatorLeft() - PadPixels()) {
            ToggleList();
        } else {
            // Only the exact answer 1 stops the click. After that an empty list opens only with
            // OpenWhenEmpty, and otherwise the clipboard text may be used to pick the selection.
            if (FieldClick.Fire(this) == 1)
                return;
            if (OpenWhenEmpty != 0 || !Items.isEmpty())
                ToggleList();
            else if (PasteWhenEmpty != 0)
                SelectByText(GetClipboardText());
        }
    } else if (kind == MouseEventKind::LeftDoubleClick) {
        // The first click of the pair may have opened the list, so it is toggled shut before the
        // owner hears of the double click. PressArmed is left alone, so a release that follows
        // without a new LeftDown is ignored.
        if (DroppedDown != 0)
            ToggleList();
        DoubleClick.Fire(this);
    }
}

void rg_TovrinZuGeKuang1::HandleSurfaceFocus(bool gained)
{
    // Moving the control to another parent makes the focus jump. Without this check that would
    // close the list and send the owner false focus events.
    if (reparenting_)
        return;
    if (gained) {
        FocusOnClose = 1;
        GotFocus.Fire(this);
        return;
    }
    FocusOnClose = 0;
    // The list closes with the loss of focus, and the layout is redone before LostFocus fires, so
    // the owner already finds the control closed.
    DroppedDown = 0;
    Relayout();
    LostFocus.Fire(this);
}

bool rg_TovrinZuGeKuang1::HandleEditMouse(int32_t kind)
{
    switch (kind) {
    case MouseEventKind::LeftDown:
        PressInside = 1;
        return false;
    case MouseEventKind::LeftUp:
        PressInside = 0;
        // The release arrives after the line edit has placed the caret. The -1 is passed in the
        // place of a key code, as no key is involved.
        if (DateTimeEdit != 0)
            StepDateTimeField(-1);
        return false;
    case MouseEventKind::RightDown:
    case MouseEventKind::Other:
        return DateTimeEdit != 0;
    default:
        return false;
    }
}

// The owner hears of the key first, but its answer is not used. The return value depends on
// DateTimeEdit alone, so in that mode neither presses nor releases reach the line edit.
bool rg_TovrinZuGeKuang1::HandleEditKey(int32_t key, int32_t keyFlags, int32_t up)
{
    if (up != 0) {
        EditKeyUp.Fire(this, key, keyFlags);
        return DateTimeEdit != 0;
    }
    EditKeyDown.Fire(this, key, keyFlags);
    if (DateTimeEdit != 0) {
        // Every key goes to the date-time field; the field takes no typing.
        StepDateTimeField(key);
        return true;
    }
    return false;
}

bool rg_TovrinZuGeKuang1::HandleEditWheel(int32_t notches)
{
    if (DateTimeEdit != 0) {
        // The wheel is turned into a key code and takes the same path as a key press; one event
        // makes one step, however many notches it holds.
        StepDateTimeField(notches < 1 ? 40 : 38);
        return true;
    }
    // Like an edit control, the field leaves the wheel to its combo box.
    return HandleWheel(notches);
}

void rg_TovrinZuGeKuang1::HandleEditFocus(bool gained)
{
    if (Disabled != 0)
        return;
    if (gained)
        EditGotFocus.Fire(this, &Edit);
    else
        EditLostFocus.Fire(this, &Edit);
}

// Only an editable box outside colour mode reports text changes. Changes made through SetEditText
// do not arrive here, because it blocks the signal.
void rg_TovrinZuGeKuang1::HandleEditChanged()
{
    if (Style == 1 && ColourMode == 0)
        EditTextChanged.Fire(this);
}

void rg_TovrinZuGeKuang1::SetEditText(const Text& text)
{
    // The blocker lasts until the end of the method and then restores the earlier state, so text
    // set by the program is not reported as typing.
    const QSignalBlocker blocker(Edit);
    Edit.setText(text);
}

void rg_TovrinZuGeKuang1::PlaceSelf(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (geometry() == QRect(x, y, w, h))
        return;
    ResizeGuard = 1;
    setGeometry(x, y, w, h);
    // The surfaces are sized here directly because a hidden control gets its resize event only
    // later, and a pure move brings none at all.
    BufferPainter.setGeometry(0, 0, w, h);
    ViewPainter.setGeometry(0, 0, w, h);
    // A hidden control hears of its size only when shown; no guard waits for that.
    ResizeGuard = 0;
}
