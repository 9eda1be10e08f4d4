/*
 * Draws and drives a scroll bar with a box at each end and a thumb between them, along either
 * axis. Setters, mouse, wheel and the drag timer change the shared values and ask for a redraw;
 * Draw then works out the thumb, limits Position to 1 to Maximum, copies the picture to
 * ViewPainter and reports a changed position. Requests pass through a queue that one drain at a
 * time empties, on the user-interface thread. Mouse hits are tested against the thumb geometry
 * left by the last drawing.
 */
#include "widgets/controls/scroll_bar.h"

#include "platform/dpi_scale.h"
#include "platform/key_state.h"

#include <QCoreApplication>
#include <QThread>

#include <cmath>
#include <cstring>

namespace {
constexpr int32_t BarBackground = 0xECECEC;
constexpr int32_t BarFill = 0xEEF5FF;
constexpr int32_t BarOutline = 0xB99D7F;
constexpr int32_t BarOutlineHot = 0x8050FF;
constexpr int32_t BarTipColour = 0x008000;

// trunc(v) when v is whole, else trunc(v + 1).
int32_t RoundUp(double v)
{
    const double whole = std::trunc(v);
    return int32_t(whole == v ? whole : std::trunc(v + 1.0));
}

bool OnUiThread()
{
    // Without an application object there is no other thread to hand the drawing to, so the
    // caller's own counts.
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}
} // namespace

rg_TovrinGunDongTiao1::rg_TovrinGunDongTiao1(QWidget* parent)
    : LayoutManager(parent)
{
    // Starting values for a horizontal bar; UpdateGeometry replaces them once the surfaces are
    // sized.
    BarLength = BufferPainter.width();
    BoxSize = BufferPainter.height();
    toolTips_.SetTextColour(BarTipColour);
}

rg_TovrinGunDongTiao1::~rg_TovrinGunDongTiao1()
{
    // Events still on their way find no target.
    eventTarget_.reset();
    TrackTimer.SetInterval(0);
}

void rg_TovrinGunDongTiao1::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("ArrowStep", ArrowStep)
        .Add("BufferPainter", BufferPainter)
        .Add("Vertical", Vertical)
        .Add("Maximum", Maximum)
        .Add("Position", Position)
        .Add("LastReportedPosition", LastReportedPosition)
        .Add("DragPosition", DragPosition)
        .Add("TrackTimer", TrackTimer)
        .Add("ViewPainter", ViewPainter)
        .Add("PixelsPerPosition", PixelsPerPosition)
        .Add("ButtonHeld", ButtonHeld)
        .Add("DragStartCoordinate", DragStartCoordinate)
        .Add("DragStartPosition", DragStartPosition)
        .Add("ThumbLength", ThumbLength)
        .Add("ThumbStart", ThumbStart)
        .Add("HotPart", HotPart)
        .Add("BoxSize", BoxSize)
        .Add("BarLength", BarLength)
        .Add("LastCursorCoordinate", LastCursorCoordinate)
        .Add("ThumbDragging", ThumbDragging)
        .Add("PositionLock", PositionLock)
        .Add("ShrinkPerPosition", ShrinkPerPosition)
        .Add("Total", Total)
        .Add("DrawEnabled", DrawEnabled)
        .Add("RedrawQueue", RedrawQueue);
}

int32_t rg_TovrinGunDongTiao1::GetDesignWidth()
{
    return RoundByDpi(500);
}

int32_t rg_TovrinGunDongTiao1::GetDesignHeight()
{
    return RoundByDpi(350);
}

void rg_TovrinGunDongTiao1::CreateControls()
{
    toolTips_.SetMargin(ScaleByDpi(3));
    toolTips_.SetTextColour(BarTipColour);
    BindEvents();
    BufferPainter.CreateWindow(this, 0, 0, width(), height(), false);
    ViewPainter.CreateWindow(this, 0, 0, width(), height(), true);
    const Text tip = QStringLiteral("单击空白处可以定位该位置，右击方框可以定位到开头或末尾");
    toolTips_.SetTip(&BufferPainter, tip);
    toolTips_.SetTip(&ViewPainter, tip);
    // The first sizing works out the geometry and asks for the first drawing, so it comes after
    // the windows exist.
    HandleSizeChanged(width(), height());
}

void rg_TovrinGunDongTiao1::BindEvents()
{
    SizeChanged.Bind(eventTarget_, [this](LayoutManager*, int32_t w, int32_t h) {
        HandleSizeChanged(w, h);
        return 0;
    });
    // Both surfaces cover the same rectangle, so their mouse coordinates agree and one set of
    // handlers serves both.
    for (Painter* surface : { &BufferPainter, &ViewPainter }) {
        surface->MouseInput.Bind(
            eventTarget_, [this](Painter*, int32_t kind, int32_t x, int32_t y, int32_t flags) {
                HandleMouse(kind, x, y, flags);
                return 0;
            });
        surface->WheelInput.Bind(eventTarget_, [this](Painter*, int32_t notches, int32_t, int32_t, int32_t) {
            HandleWheel(notches);
            return 0;
        });
    }
    TrackTimer.Tick.Bind(eventTarget_, [this](PlatformTimer*, int32_t) {
        HandleTrackTick();
        return 0;
    });
}

void rg_TovrinGunDongTiao1::SetPosition(int32_t position)
{
    {
        // The value is stored unchecked and limited by Draw: with a Maximum of 10, a position of
        // 15 stands until the next drawing makes it 10. The lock must end before Redraw, which may
        // draw within the call and take it again.
        MutexLocker locker(PositionLock);
        Position = position;
    }
    Redraw(ScrollBarPart::None, 0, 0);
}

void rg_TovrinGunDongTiao1::SetTotal(int32_t total)
{
    // The exchange stores the new value and yields the old one in a single step, so setting the
    // same total again asks for no drawing.
    if (Total.exchange(total) == total)
        return;
    Redraw(ScrollBarPart::None, 0, 0);
}

void rg_TovrinGunDongTiao1::SetMaximum(int32_t maximum)
{
    if (Maximum.exchange(maximum) == maximum)
        return;
    Redraw(ScrollBarPart::None, 0, 0);
}

void rg_TovrinGunDongTiao1::UpdateGeometry()
{
    // BarLength runs along the scrolling direction and BoxSize across it, which makes the end
    // boxes square.
    if (Vertical == 0) {
        BarLength = BufferPainter.width();
        BoxSize = BufferPainter.height();
    } else {
        BarLength = BufferPainter.height();
        BoxSize = BufferPainter.width();
    }
}

void rg_TovrinGunDongTiao1::Redraw(int32_t hot, int32_t pressed, int32_t now)
{
    // This path bypasses the queue and draws on the calling thread, so it belongs on the
    // user-interface thread.
    if (now != 0) {
        Draw(hot, pressed);
        return;
    }
    if (DrawEnabled == 0)
        return;
    // The hot part fills the first four bytes and the pressed flag the next four. Equal requests
    // are therefore equal byte for byte, which the drain uses to drop repeats.
    ByteBuffer request(8, '\0');
    std::memcpy(request.data(), &hot, 4);
    std::memcpy(request.data() + 4, &pressed, 4);
    {
        // Only the list is guarded: no thread holds the lock while it waits
        // for the user-interface thread.
        MutexLocker locker(RedrawQueue.QueueLock);
        RedrawQueue.Items.append(request);
        // Busy is tested under the lock that guards the append, so either the running drain finds
        // this request or this call starts a drain. A PositionChanged handler that sets the
        // position during a drain only queues a request and does not draw recursively.
        if (RedrawQueue.Busy != 0)
            return; // the running drain draws it
        RedrawQueue.Busy = 1;
    }
    if (OnUiThread()) {
        DrainRedrawRequests();
        return;
    }
    // The destructor resets eventTarget_, so a call delivered after that does not touch this
    // object.
    const std::weak_ptr<int> alive = eventTarget_;
    Dispatcher.Send([this, alive] {
        if (!alive.expired())
            DrainRedrawRequests();
    });
}

void rg_TovrinGunDongTiao1::DrainRedrawRequests()
{
    for (;;) {
        ByteBuffer request;
        {
            MutexLocker locker(RedrawQueue.QueueLock);
            // The list is found empty and Busy cleared under one lock; otherwise a request added
            // in between would wait with no drain to draw it.
            if (RedrawQueue.Items.isEmpty()) {
                RedrawQueue.Busy = 0;
                return;
            }
            request = RedrawQueue.Items.takeFirst();
            // Identical pending requests are drawn once.
            RedrawQueue.Items.removeAll(request);
        }
        int32_t values[2] = { 0, 0 };
        // A request shorter than eight bytes leaves the remaining values at 0.
        std::memcpy(values, request.constData(), size_t(qMin<qsizetype>(8, request.size())));
        Draw(values[0], values[1]);
    }
}

void rg_TovrinGunDongTiao1::BarRectangle(
    int32_t alongStart, int32_t acrossStart, int32_t alongEnd, int32_t acrossEnd)
{
    // Callers think in along and across. A vertical bar swaps them: (100, 0, 120, 20) is drawn as
    // (0, 100, 20, 120).
    if (Vertical == 0)
        BufferPainter.DrawRectangle(alongStart, acrossStart, alongEnd, acrossEnd);
    else
        BufferPainter.DrawRectangle(acrossStart, alongStart, acrossEnd, alongEnd);
}

void rg_TovrinGunDongTiao1::Draw(int32_t hot, int32_t pressed)
{
    if (DrawEnabled == 0)
        return;
    Painter& surface = BufferPainter;
    if (surface.BackColour() != BarBackground)
        surface.SetBackColour(BarBackground);
    surface.ClearCanvas();
    surface.SetBrushColour(BarFill);
    surface.SetBrushHollow(false);

    // The two end boxes.
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t along = i == 0 ? 0 : BarLength - BoxSize;
        // The start box answers to hot part 1 and the end box to 2.
        const bool isHot = hot == i + 1;
        surface.SetPenColour(isHot ? BarOutlineHot : BarOutline);
        BarRectangle(along, 0, along + BoxSize, BoxSize);
        if (isHot && pressed == 1) {
            // For a BoxSize of 16 the pressed box gets nested frames at insets 2, 4 and 6;
            // otherwise there is a single frame at 3.
            for (const int32_t inset : { BoxSize / 8, BoxSize / 4, int32_t(BoxSize / 2.66) })
                BarRectangle(along + inset, inset, along + BoxSize - inset, BoxSize - inset);
        } else {
            const int32_t inset = int32_t(BoxSize / 5.33);
            BarRectangle(along + inset, inset, along + BoxSize - inset, BoxSize - inset);
        }
    }

    const int32_t maximum = Maximum;
    const int32_t total = Total;
    // The 2 leaves one pixel between the track and each end box. A bar of 200 with boxes of 16 has
    // a track of 166.
    const int32_t track = BarLength - 2 * BoxSize - 2;
    int32_t thumb;
    // On a track of 166, a total of 100 and a maximum of 80 give 166 / 100 * 20, cut to 33.
    // Without a larger total, the thumb loses a whole number of pixels for each position.
    if (total > maximum)
        thumb = int32_t(std::trunc(double(track) / total * (double(total) - maximum)));
    else
        thumb = int32_t(double(track) - double(maximum) * std::trunc(ShrinkPerPosition * DpiFactor()));
    if (thumb < BoxSize)
        thumb = BoxSize;
    ThumbLength = thumb;
    // With a single position, or a thumb as long as the track, every
    // position sits at the track's start instead of dividing by zero.
    PixelsPerPosition
        = maximum >= 2 && track > ThumbLength ? double(track - ThumbLength) / (maximum - 1) : 0.0;

    int32_t position;
    {
        MutexLocker locker(PositionLock);
        position = Position;
        if (position < 1)
            position = 1;
        if (position > maximum)
            position = maximum;
        // Tested again because a maximum of 0 has just pulled the position down to 0.
        if (position < 1)
            position = 1;
        Position = position;
    }

    const int32_t outline = hot == ScrollBarPart::Thumb ? BarOutlineHot : BarOutline;
    surface.SetPenColour(outline);
    // With track 166, thumb 33 and 80 positions, position 1 starts at 17 and position 80 at 150.
    // The thumb then ends at 183, one pixel short of the end box at 184.
    ThumbStart = int32_t(std::round((position - 1) * PixelsPerPosition)) + BoxSize + 1;
    if (Vertical == 0)
        surface.DrawRoundRectangle(ThumbStart, 0, ThumbStart + ThumbLength, BoxSize, 5, 5);
    else
        surface.DrawRoundRectangle(0, ThumbStart, BoxSize, ThumbStart + ThumbLength, 5, 5);

    const int32_t mid = ThumbStart + ThumbLength / 2;
    const QList<int32_t> grips = ThumbLength <= 10
        ? QList<int32_t> { mid - 1, mid }
        : QList<int32_t> { mid - 4, mid - 2, mid, mid + 2, mid + 4 };
    for (const int32_t at : grips) {
        if (Vertical == 0)
            surface.DrawLine(at, 0, at, BoxSize);
        else
            surface.DrawLine(0, at, BoxSize, at);
    }

    surface.CopyCanvasTo(ViewPainter);

    // The value is noted before the event, so a drawing started by the handler does not report the
    // same position again.
    if (position != LastReportedPosition) {
        LastReportedPosition = position;
        PositionChanged.Fire(this, position);
    }
}

int32_t rg_TovrinGunDongTiao1::CursorAlong() const
{
    // Screen coordinates let a drag go on when the cursor leaves the bar; only differences between
    // them are used.
    const Point cursor = CursorScreenPos();
    return Vertical == 0 ? cursor.x() : cursor.y();
}

int32_t rg_TovrinGunDongTiao1::PositionForTrackOffset(double offset) const
{
    if (PixelsPerPosition <= 0.0)
        return 1;
    return RoundUp(offset / PixelsPerPosition);
}

void rg_TovrinGunDongTiao1::HandleMouse(int32_t kind, int32_t x, int32_t y, int32_t keyFlags)
{
    const int32_t c = Vertical == 0 ? x : y;
    switch (kind) {
    case MouseEventKind::LeftDown:
    // The second press of a double click counts as a press, so quick clicks on an end box each
    // move the position.
    case MouseEventKind::LeftDoubleClick:
        HandleLeftDown(x, y, keyFlags);
        break;
    case MouseEventKind::LeftUp:
        LeftButtonUp.Fire(this, x, y, keyFlags);
        break;
    case MouseEventKind::RightDown:
        if (c < BoxSize) {
            SetPosition(1);
            HotPart = ScrollBarPart::StartBox;
        } else if (c > BarLength - BoxSize) {
            // The lock ends with this branch, before Redraw, whose drawing needs it.
            MutexLocker locker(PositionLock);
            Position = int32_t(Maximum);
            HotPart = ScrollBarPart::EndBox;
        }
        Redraw(HotPart, 1, 0);
        break;
    case MouseEventKind::RightUp:
        HotPart = ScrollBarPart::None;
        Redraw(ScrollBarPart::None, 0, 0);
        break;
    default:
        break;
    }
}

void rg_TovrinGunDongTiao1::HandleLeftDown(int32_t x, int32_t y, int32_t keyFlags)
{
    const int32_t c = Vertical == 0 ? x : y;
    if (c < BoxSize || c > BarLength - BoxSize) {
        const bool start = c < BoxSize;
        HotPart = start ? ScrollBarPart::StartBox : ScrollBarPart::EndBox;
        {
            MutexLocker locker(PositionLock);
            // The step may go past either end; Draw brings the position back into range.
            Position += start ? -ArrowStep : ArrowStep;
        }
        Redraw(HotPart, 1, 0);
        StartTracking(x, y, keyFlags);
        return;
    }
    if (c >= ThumbStart && c <= ThumbStart + ThumbLength) {
        HotPart = ScrollBarPart::Thumb;
        ThumbDragging = 1;
        StartTracking(x, y, keyFlags);
        return;
    }
    HotPart = ScrollBarPart::None;
    // A click before the thumb brings its start to the click, one after it brings its end there.
    // With boxes of 16, a thumb of 33 and about 1.68 pixels per position, a click at 150 gives
    // offset 100 and position 60, whose thumb spans 116 to 149.
    const int32_t n = c < ThumbStart ? c - BoxSize - 1 : c - BoxSize - ThumbLength - 1;
    {
        MutexLocker locker(PositionLock);
        Position = PositionForTrackOffset(n);
    }
    Redraw(ScrollBarPart::None, 0, 0);
    LeftButtonDown.Fire(this, x, y, keyFlags);
}

void rg_TovrinGunDongTiao1::StartTracking(int32_t x, int32_t y, int32_t keyFlags)
{
    // Cursor and position are noted together, since the drag adds cursor travel to this start. The
    // end of the hold is found by the timer, not by the button-up message, which may go to another
    // window.
    DragStartCoordinate = CursorAlong();
    DragStartPosition = Position;
    ButtonHeld = 1;
    TrackTimer.SetInterval(30);
    LeftButtonDown.Fire(this, x, y, keyFlags);
}

void rg_TovrinGunDongTiao1::HandleTrackTick()
{
    // In the Win32 function of this name a result can also reflect a press since the previous
    // call. The first call uses that up, so the second tells whether the button is down now.
    GetAsyncKeyState(VirtualKey::LeftButton);
    const bool held = GetAsyncKeyState(VirtualKey::LeftButton) != 0;
    if (!held) {
        TrackTimer.SetInterval(0);
        ButtonHeld = 0;
        // ThumbReleased follows only a thumb drag, not the release of an end box.
        if (ThumbDragging == 1) {
            ThumbDragging = 0;
            ThumbReleased.Fire(this);
        }
        HotPart = ScrollBarPart::None;
        Redraw(ScrollBarPart::None, 0, 0);
        return;
    }
    // Holding an end box does not repeat its step; the ticks then only wait for the release.
    if (ButtonHeld != 1 || HotPart != ScrollBarPart::Thumb)
        return;
    LastCursorCoordinate = CursorAlong();
    const int32_t d = LastCursorCoordinate - DragStartCoordinate;
    // Travel is counted from the start of the drag, so rounding does not add up over ticks. At
    // about 1.68 pixels per position, 10 pixels make 6 positions: a start of 20 becomes 26, or 14
    // the other way.
    const int32_t k = PixelsPerPosition > 0.0 ? RoundUp(std::abs(d) / PixelsPerPosition) : 0;
    int32_t moved = d > 0 ? DragStartPosition + k : DragStartPosition - k;
    const int32_t maximum = Maximum;
    if (moved > maximum)
        moved = maximum;
    if (moved < 1)
        moved = 1;
    DragPosition = moved;
    if (moved != Position) {
        {
            MutexLocker locker(PositionLock);
            Position = moved;
        }
        Redraw(ScrollBarPart::Thumb, 1, 0);
    }
}

void rg_TovrinGunDongTiao1::HandleWheel(int32_t notches)
{
    {
        MutexLocker locker(PositionLock);
        // Positive notches lower the position: 2 notches take 5 to 3. Draw limits the result.
        Position -= notches;
    }
    Redraw(ScrollBarPart::None, 0, 0);
}

void rg_TovrinGunDongTiao1::HandleSizeChanged(int32_t w, int32_t h)
{
    // A size with a zero side is ignored, so the last usable geometry stays.
    if (w == 0 || h == 0)
        return;
    BufferPainter.setGeometry(0, 0, w, h);
    ViewPainter.setGeometry(0, 0, w, h);
    // Reads the size of BufferPainter, so it must follow the resizing above.
    UpdateGeometry();
    Redraw(ScrollBarPart::None, 0, 0);
}
