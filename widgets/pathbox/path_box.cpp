/*
 * Shows a separator-joined path as a row of clickable segments and swaps in a line edit when the
 * path is to be typed. SetPath turns the path into Segments; Redraw paints them on BufferPainter,
 * records their x ranges in SegmentStarts and SegmentEnds and copies the result to ViewPainter.
 * Pointer moves are matched against those ranges to set HotIndex, and presses then act on
 * HotIndex, not on their own coordinates. OpenEditor shows Edit in place of ViewPainter; Return, a
 * focus loss or a press outside leads to CloseEditor, which offers the text through EditCommitted
 * and, on a zero answer, passes it to SetText.
 */
#include "widgets/pathbox/path_box.h"

#include "core/texts/font_spec.h"
#include "platform/dpi_scale.h"
#include "platform/key_state.h"
#include "widgets/drawing/text_measure.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
constexpr int32_t TipColour = 0x008000;
// Becomes segment 0 in SetPath. PathUpTo joins from segment 1 on, so the symbol does not get into
// a reported path.
const Text LinkSymbol = QString::fromUtf16(u"\U0001F517");

QFont FontOf(const Text& fontSpec, const QWidget* widget)
{
    return ControlFontFromSpecText(fontSpec, QApplication::font(), widget->logicalDpiY()).Font;
}

// The parts of text between any of the characters of separators; empty
// parts kept, none for an empty text.
TextArray SplitByAnyChar(const Text& text, const Text& separators)
{
    TextArray parts;
    if (text.isEmpty())
        return parts;
    // With "." as separator, "a..b." gives "a", "", "b" and "": a part ends at each separator
    // found, and the rest after the last one is added below even when it is empty.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (separators.contains(text[i])) {
            parts.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.mid(start));
    return parts;
}
} // namespace

qsizetype FindUnescaped(const Text& text, const Text& sub, qsizetype start, bool ignoreCase)
{
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The search resumes one character after a rejected hit. In "a\[b[c" the "[" at 2 follows a
    // backslash and is passed over, so the result is 4.
    for (qsizetype at = text.indexOf(sub, start, cs); at != -1; at = text.indexOf(sub, at + 1, cs)) {
        if (at == 0 || text[at - 1] != u'\\')
            return at;
    }
    return -1;
}

void PathEditField::mouseMoveEvent(QMouseEvent* event)
{
    QLineEdit::mouseMoveEvent(event);
    if (MouseHook)
        MouseHook(MouseEventKind::Move, event->position().toPoint().x(), event->position().toPoint().y());
}

void PathEditField::mousePressEvent(QMouseEvent* event)
{
    // QLineEdit goes first, so the hook finds the caret and selection already updated.
    QLineEdit::mousePressEvent(event);
    if (MouseHook && event->button() == Qt::LeftButton)
        MouseHook(MouseEventKind::LeftDown, event->position().toPoint().x(), event->position().toPoint().y());
}

void PathEditField::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (MouseHook && event->button() == Qt::LeftButton)
        MouseHook(MouseEventKind::LeftUp, event->position().toPoint().x(), event->position().toPoint().y());
}

void PathEditField::keyPressEvent(QKeyEvent* event)
{
    // The field handles the key before the hook sees it, because the hook for Return hides the
    // field and reads its text.
    QLineEdit::keyPressEvent(event);
    if (KeyHook)
        KeyHook(VirtualKeyFromQtKey(event->key(), event->modifiers()));
}

void PathEditField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The edit field's own menu takes the focus for a while; that closes nothing.
    if (FocusLostHook && event->reason() != Qt::PopupFocusReason)
        FocusLostHook();
}

void PathEditField::contextMenuEvent(QContextMenuEvent* event)
{
    if (MenuHook)
        MenuHook(true);
    QLineEdit::contextMenuEvent(event);
    if (MenuHook)
        MenuHook(false);
}

rg_TovrinLuJingKuang::rg_TovrinLuJingKuang(QWidget* parent)
    : LayoutManager(parent)
{
    HoverWatcher.LeaveEvent.Bind(
        eventTarget_, [this](rg_TovrinYiRuYiChuShiJianLei*, QWidget* left, QWidget*, int32_t) {
            HandleLeave(left);
            return 0;
        });
    toolTips_.SetTextColour(TipColour);
}

rg_TovrinLuJingKuang::~rg_TovrinLuJingKuang()
{
    // The bound lambdas and the four hooks capture this. Edit and the other members are destroyed
    // only after this body, so the hooks are emptied here to keep a late focus or mouse event of
    // Edit from calling into a half-destroyed box.
    eventTarget_.reset();
    CloseTimer.SetInterval(0);
    Edit.MouseHook = nullptr;
    Edit.KeyHook = nullptr;
    Edit.FocusLostHook = nullptr;
    Edit.MenuHook = nullptr;
}

void rg_TovrinLuJingKuang::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("BufferPainter", BufferPainter).Add("ViewPainter", ViewPainter).Add("CloseTimer", CloseTimer);
    f.Add("Segments", Segments).Add("Separator", Separator).Add("HoverWatcher", HoverWatcher);
    f.Add("PathText", PathText).Add("PlainMode", PlainMode).Add("HintText", HintText);
    f.Add("TextColourFirst", TextColourFirst)
        .Add("TextColour", TextColour)
        .Add("TextColourHot", TextColourHot);
    f.Add("TextColourPressed", TextColourPressed).Add("TextColourMarked", TextColourMarked);
    f.Add("BackColourFirst", BackColourFirst)
        .Add("BackColour", BackColour)
        .Add("BackColourHot", BackColourHot);
    f.Add("BackColourPressed", BackColourPressed).Add("BackColourMarked", BackColourMarked);
    f.Add("BlankColour", BlankColour).Add("BlankColourHot", BlankColourHot).Add("BorderColour", BorderColour);
    f.Add("BorderColourHot", BorderColourHot).Add("HotIndex", HotIndex).Add("MarkedIndex", MarkedIndex);
    f.Add("Pressed", Pressed).Add("MarkClicked", MarkClicked).Add("SegmentStarts", SegmentStarts);
    f.Add("SegmentEnds", SegmentEnds).Add("FirstPadding", FirstPadding).Add("SecondPadding", SecondPadding);
    f.Add("MouseOutside", MouseOutside).Add("EditMenuOpen", EditMenuOpen);
    f.Add("EditOnRightRelease", EditOnRightRelease).Add("EditOnBlankClick", EditOnBlankClick);
    f.Add("PressInEdit", PressInEdit);
}

int32_t rg_TovrinLuJingKuang::GetDesignWidth()
{
    return RoundByDpi(600);
}

int32_t rg_TovrinLuJingKuang::GetDesignHeight()
{
    return RoundByDpi(420);
}

void rg_TovrinLuJingKuang::CreateControls()
{
    toolTips_.SetMargin(ScaleByDpi(3));
    toolTips_.SetTextColour(TipColour);
    // The handlers are bound before the painters get their windows, so a size or show event during
    // creation already has its receiver; Redraw returns while there is no window.
    BindEvents();
    BufferPainter.setFont(FontOf(QStringLiteral("微软雅黑, 15, 0, 0, 0, 0, 0"), this));
    BufferPainter.ClearCanvas();
    BufferPainter.CreateWindow(this, 0, 0, width(), height(), false);
    ViewPainter.setFont(FontOf(QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0"), this));
    ViewPainter.ClearCanvas();
    ViewPainter.CreateWindow(this, 0, 0, width(), height(), true);
    ViewPainter.setFocusPolicy(Qt::StrongFocus);
    // Same font as BufferPainter, on which the segments are measured and drawn, so the text keeps
    // its look when the editor replaces them.
    Edit.setFont(FontOf(QStringLiteral("微软雅黑, 15, 0, 0, 0, 0, 0"), this));
    Edit.setParent(this);
    Edit.setGeometry(0, 0, width(), height());
    Edit.hide();
}

void rg_TovrinLuJingKuang::BindEvents()
{
    SizeChanged.Bind(eventTarget_, [this](LayoutManager*, int32_t w, int32_t h) {
        // A size with a zero side leaves the three children at their last geometry. They share one
        // rectangle, which lets OpenEditor pass on coordinates taken from ViewPainter.
        if (w != 0 && h != 0) {
            BufferPainter.setGeometry(0, 0, w, h);
            ViewPainter.setGeometry(0, 0, w, h);
            Edit.setGeometry(0, 0, w, h);
        }
        Redraw();
        return 0;
    });
    Shown.Bind(eventTarget_, [this](LayoutManager*) {
        Redraw();
        return 0;
    });
    ViewPainter.MouseInput.Bind(eventTarget_, [this](Painter*, int32_t kind, int32_t x, int32_t y, int32_t) {
        HandleSurfaceMouse(kind, x, y);
        return 0;
    });
    CloseTimer.Tick.Bind(eventTarget_, [this](PlatformTimer*, int32_t) {
        HandleCloseTick();
        return 0;
    });
    // These hooks are plain functions without eventTarget_, which is why the destructor clears
    // them one by one.
    Edit.MouseHook = [this](int32_t kind, int32_t x, int32_t y) { HandleEditMouse(kind, x, y); };
    Edit.KeyHook = [this](int32_t key) { HandleEditKey(key); };
    Edit.FocusLostHook = [this] { CloseEditor(); };
    Edit.MenuHook = [this](bool open) { EditMenuOpen = open ? 1 : 0; };
}

void rg_TovrinLuJingKuang::LeaveEditMode()
{
    // Hiding Edit and moving the focus can raise its focus loss. While this flag is set
    // CloseEditor returns at once, so leaving the editor through SetPath commits nothing.
    leavingEdit_ = true;
    Edit.hide();
    ViewPainter.show();
    CloseTimer.SetInterval(0);
    ViewPainter.setFocus();
    leavingEdit_ = false;
}

void rg_TovrinLuJingKuang::SetPath(const Text& text)
{
    // A path set from outside ends the editing and drops what was typed, without EditCommitted.
    if (!Edit.isHidden())
        LeaveEditMode();
    // The segments are rebuilt only for a different path, so a change of Separator, PlainMode or
    // HintText shows with the next new path.
    if (text == PathText)
        return;
    // "[qv]" is only displayed: PathText keeps the previous path, which is also what the editor
    // will offer.
    if (text != QStringLiteral("[qv]"))
        PathText = text;
    TextArray parts = SplitByAnyChar(text, Separator);
    TextArray segments;
    // Goes from the last part to the first, putting each part's entries in front. With "." as
    // separator, "a.b[c]" becomes the link symbol, "a", ".", "b", "[c]".
    for (qsizetype k = parts.size() - 1; k >= 0; --k) {
        const Text& part = parts[k];
        TextArray entries { part };
        // A bracketed tail becomes a segment of its own unless PlainMode is set. A closing "\]"
        // does not count, and a part that starts with "[" stays whole, as the piece before the
        // bracket would be empty.
        if (PlainMode == 0 && part.endsWith(u']') && !part.endsWith(QStringLiteral("\\]"))
            && !part.startsWith(u'[')) {
            const qsizetype p = FindUnescaped(part, QStringLiteral("["), 0, false);
            if (p != -1)
                entries = { part.left(p), part.mid(p) };
        }
        // The first part gets no separator because the link segment stands before it.
        if (k > 0)
            entries.prepend(Separator);
        segments = entries + segments;
    }
    // For an empty path the hint shares segment 0 with the symbol, so it is displayed but is not
    // part of any path.
    segments.prepend(text.isEmpty() ? LinkSymbol + HintText : LinkSymbol);
    Segments = segments;
    // Both arrays must have one entry per segment, since the hit test indexes them by segment;
    // Redraw fills in the positions.
    SegmentStarts = IntArray(Segments.size(), 0);
    SegmentEnds = IntArray(Segments.size(), 0);
    Redraw();
}

void rg_TovrinLuJingKuang::SetText(const Text& text)
{
    SetPath(text);
    // Fires even when SetPath found the path unchanged, but not for "[qv]".
    if (text != QStringLiteral("[qv]"))
        TextChanged.Fire(this);
}

void rg_TovrinLuJingKuang::Redraw()
{
    if (!HasWindow())
        return;
    Painter& canvas = BufferPainter;
    canvas.ClearCanvas();
    const int32_t w = canvas.ClientWidth();
    const int32_t h = canvas.ClientHeight();
    // HotIndex is -1 with the pointer outside, a segment index, or the segment count for the blank
    // area; the last two both light up the border.
    canvas.SetPenColour(HotIndex == -1 ? BorderColour : BorderColourHot);
    canvas.SetBrushHollow(true);
    canvas.DrawRectangle(0, 0, w, h);
    canvas.SetBrushHollow(false);
    const int32_t n = int32_t(Segments.size());
    // Segments is public and can change without SetPath, so the arrays are brought to its size
    // before they are written.
    if (SegmentStarts.size() != n) {
        SegmentStarts = IntArray(n, 0);
        SegmentEnds = IntArray(n, 0);
    }
    int32_t x = 1;
    int32_t textHeight = 0;
    bool shortened = false;
    for (int32_t k = 0; k < n; ++k) {
        Text t = Segments[k];
        // The widths come from the program-wide cache: the segments repeat
        // from path to path (the link symbol, the folders), and shaping them
        // again for every path took longer than the drawing.
        int32_t tw = MeasureTextWidth(&canvas, t);
        // Asked until a segment with visible text turns up. From then on the one font height
        // centres the rest of the row, so the segments share a baseline.
        if (textHeight == 0)
            textHeight = SegmentHasInk(t, canvas.font()) ? QFontMetrics(canvas.font()).height() : 0;
        const int32_t pad = k == 0 ? FirstPadding : (k == 1 ? SecondPadding : 0);
        // The segment that would cross the right border is cut to end at w - 1, and the loop stops
        // after it. With w 200, x 150, no padding and a text 80 wide, 230 > 199, so tw becomes 49
        // and the right edge 199.
        if (pad + tw + x > w - 1) {
            tw = w - pad - x - 1;
            ShortenToFit(&canvas, t, tw);
            shortened = true;
        } else if (k == n - 1) {
            // The last segment is one pixel wider, and two when there is room: with w 200, x 100,
            // no padding and a text 40 wide it ends at 142.
            tw += 1;
            if (pad + tw + x + 2 < w)
                tw += 1;
        }
        const int32_t right = pad + tw + x;
        int32_t fill;
        int32_t ink;
        // The highlight under the pointer wins over the mark of the last pressed segment, and that
        // over the colours of segment 0.
        if (k == HotIndex) {
            fill = Pressed != 0 ? BackColourPressed : BackColourHot;
            ink = Pressed != 0 ? TextColourPressed : TextColourHot;
        } else if (MarkClicked != 0 && k == MarkedIndex) {
            fill = BackColourMarked;
            ink = TextColourMarked;
        } else if (k == 0) {
            // -1 in a first-segment colour means that the general colour is used.
            fill = BackColourFirst == -1 ? BackColour : BackColourFirst;
            ink = TextColourFirst == -1 ? TextColour : TextColourFirst;
        } else {
            fill = BackColour;
            ink = TextColour;
        }
        canvas.SetPenColour(fill);
        canvas.SetBrushColour(fill);
        canvas.DrawRectangle(x, 1, right, h - 1);
        canvas.SetTextColour(ink);
        canvas.DrawTextAt(x + pad, height() / 2 - textHeight / 2, t);
        // Kept for the hit test. A segment's end is also the start of the next one.
        SegmentStarts[k] = x;
        SegmentEnds[k] = right;
        x = right;
        if (shortened)
            break;
    }
    if (!shortened) {
        // Only a row that fits leaves room for the dividing line and the blank area, which is hot
        // when HotIndex equals n.
        if (x < w) {
            canvas.SetPenColour(0xECECEC);
            canvas.DrawLine(x, 1, x, h - 1);
            ++x;
        }
        if (x < w) {
            const int32_t blank = HotIndex == n ? BlankColourHot : BlankColour;
            canvas.SetPenColour(blank);
            canvas.SetBrushColour(blank);
            canvas.DrawRectangle(x, 1, w - 1, h - 1);
        }
    }
    // The visible painter receives only the finished picture, not the single drawing steps.
    canvas.CopyCanvasTo(ViewPainter);
}

bool rg_TovrinLuJingKuang::SegmentHasInk(const Text& text, const QFont& font)
{
    // Text and font together are the key of this one-entry cache. Its initial state, an empty text
    // with false, is already a correct answer.
    if (text != inkCheckedText_ || font != inkCheckedFont_) {
        inkCheckedText_ = text;
        inkCheckedFont_ = font;
        inkShown_ = !QFontMetrics(font).boundingRect(text).isEmpty();
    }
    return inkShown_;
}

Text rg_TovrinLuJingKuang::PathUpTo(int32_t k, int32_t* isSeparator) const
{
    if (isSeparator != nullptr)
        *isSeparator = 0;
    if (k < 0 || k >= Segments.size())
        return Text();
    // A separator reports the path in front of it. For the link symbol, "a", ".", "b", "[c]": k 2
    // gives "a" with isSeparator 1, k 3 gives "a.b", k 4 "a.b[c]", and k 0 an empty path.
    int32_t last = k;
    if (Segments[k] == Separator) {
        last = k - 1;
        if (isSeparator != nullptr)
            *isSeparator = 1;
    }
    Text path;
    for (int32_t i = 1; i <= last; ++i)
        path += Segments[i];
    return path;
}

void rg_TovrinLuJingKuang::HandleSurfaceMouse(int32_t kind, int32_t x, int32_t y)
{
    const int32_t n = int32_t(Segments.size());
    int32_t isSeparator = 0;
    switch (kind) {
    case MouseEventKind::Move: {
        if (HoverWatcher.OnMouseMove(&ViewPainter, x, y) == 1) {
            MouseOutside = 0;
            CloseTimer.SetInterval(0);
        }
        // n stands for the blank area and remains when no segment matches. On a shared edge the
        // left segment wins, as the first match ends the search.
        int32_t k = n;
        for (int32_t i = 0; i < n; ++i) {
            if (SegmentStarts[i] <= x && x <= SegmentEnds[i]) {
                k = i;
                break;
            }
        }
        // Moves within one segment end here, so HotSegmentChanged reports changes only and the bar
        // is not redrawn for every pixel.
        if (k == HotIndex)
            return;
        HotIndex = k;
        Redraw();
        if (k == n)
            ViewPainter.setCursor(Qt::IBeamCursor);
        else if (Segments[k] == Separator)
            ViewPainter.setCursor(Qt::PointingHandCursor);
        else
            ViewPainter.setCursor(Qt::ArrowCursor);
        // "-1" tells the blank area from the link segment, whose path is empty.
        const Text path = k == n ? QStringLiteral("-1") : PathUpTo(k, &isSeparator);
        HotSegmentChanged.Fire(this, path, isSeparator);
        return;
    }
    case MouseEventKind::LeftDown: {
        Pressed = 1;
        MarkedIndex = HotIndex;
        Redraw();
        if (HotIndex < n) {
            const Text path = PathUpTo(HotIndex, &isSeparator);
            SegmentClicked.Fire(this, path, isSeparator);
            return;
        }
        // The editor opens before BlankClicked fires, so a handler finds it already shown.
        if (EditOnBlankClick != 0)
            OpenEditor(x, y);
        BlankClicked.Fire(this);
        return;
    }
    case MouseEventKind::LeftUp:
        Pressed = 0;
        Redraw();
        return;
    case MouseEventKind::RightDown: {
        MarkedIndex = HotIndex;
        Pressed = 1;
        Redraw();
        const Text path = PathUpTo(HotIndex, &isSeparator);
        SegmentRightClicked.Fire(this, path, isSeparator);
        return;
    }
    case MouseEventKind::RightUp:
        Pressed = 0;
        Redraw();
        // The right button reports its segment on the press and opens the editor on the release.
        // Outside PlainMode the link segment is excepted.
        if (EditOnRightRelease != 0 && (PlainMode != 0 || HotIndex != 0))
            OpenEditor(x, y);
        return;
    case MouseEventKind::LeftDoubleClick: {
        MarkedIndex = HotIndex;
        Pressed = 1;
        Redraw();
        const Text path = PathUpTo(HotIndex, &isSeparator);
        SegmentDoubleClicked.Fire(this, path, isSeparator);
        return;
    }
    default:
        return;
    }
}

void rg_TovrinLuJingKuang::HandleLeave(QWidget* left)
{
    MouseOutside = 1;
    HotIndex = -1;
    Pressed = 0;
    Redraw();
    // Polling for a press elsewhere starts only when the pointer has left the open editor; coming
    // back stops it in HandleEditMouse.
    if (left == &Edit && !Edit.isHidden())
        CloseTimer.SetInterval(10);
}

void rg_TovrinLuJingKuang::OpenEditor(int32_t x, int32_t y)
{
    ViewPainter.hide();
    Edit.clear();
    Edit.insert(PathText);
    Edit.show();
    Edit.setFocus();
    toolTips_.SetTip(&Edit, HintText);
    // The pointer already stands over the field, so a move is reported by hand: it makes
    // HoverWatcher watch Edit, which HandleLeave depends on.
    HandleEditMouse(MouseEventKind::Move, x, y);
    EditStarted.Fire(this, PathText);
}

void rg_TovrinLuJingKuang::HandleEditMouse(int32_t kind, int32_t x, int32_t y)
{
    if (kind == MouseEventKind::Move) {
        if (HoverWatcher.OnMouseMove(&Edit, x, y) == 1) {
            MouseOutside = 0;
            CloseTimer.SetInterval(0);
        }
    } else if (kind == MouseEventKind::LeftDown) {
        // Remembers that the press began in the field, so that dragging a selection out of it does
        // not count as a press outside.
        PressInEdit = 1;
    } else if (kind == MouseEventKind::LeftUp) {
        PressInEdit = 0;
    }
}

void rg_TovrinLuJingKuang::HandleEditKey(int32_t virtualKey)
{
    if (virtualKey == VirtualKey::Return)
        CloseEditor();
}

void rg_TovrinLuJingKuang::HandleCloseTick()
{
    // Nothing to watch for with the editor hidden or its menu flagged as open, so the polling
    // ends.
    if (Edit.isHidden() || EditMenuOpen == 1) {
        CloseTimer.SetInterval(0);
        return;
    }
    GetAsyncKeyState(VirtualKey::LeftButton);
    const bool down = (GetAsyncKeyState(VirtualKey::LeftButton) & 0x8000) != 0;
    // With the button up a drag is over, even if its release did not reach the field. The timer
    // keeps running for the next press.
    if (!down) {
        PressInEdit = 0;
        return;
    }
    if (MouseOutside == 0 || PressInEdit == 1)
        return;
    CloseEditor();
    CloseTimer.SetInterval(0);
}

void rg_TovrinLuJingKuang::CloseEditor()
{
    // Return, focus loss and the timer can all ask for the same close; the first one hides the
    // field and the others stop here.
    if (leavingEdit_ || Edit.isHidden())
        return;
    LeaveEditMode();
    const Text edited = Edit.text();
    // PathText is passed as a copy because a handler may call SetPath, which would change the old
    // path under its reference.
    if (EditCommitted.Fire(this, Text(PathText), edited) == 0)
        SetText(edited);
}
