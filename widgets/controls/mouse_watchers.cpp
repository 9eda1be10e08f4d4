/*
 * Polls the cursor to find when the mouse has entered or left a control. The watcher and the
 * detector each keep a reference move, a client point with the screen point taken at the same
 * moment, and test every poll against it. Mouse moves start the polling; the tick that finds the
 * cursor outside clears the state, stops the timer and only then raises the leave event. The
 * clocks share one map from timer id to object, guarded by ClockTimerLock.
 */
#include "widgets/controls/mouse_watchers.h"

#include "core/globals/program_globals.h"
#include "platform/key_state.h"
#include "platform/message_loop.h"
#include "platform/system_message_box.h"
#include "platform/thread_timers.h"

#include <QApplication>
#include <QDateTime>

#include <cstdlib>

namespace {

// Whether the cursor is inside control, reckoned from a reference move.
bool CursorInside(const QWidget* control, int32_t refClientX, int32_t refClientY, int32_t refScreenX,
    int32_t refScreenY, int32_t widthMargin, int32_t heightMargin)
{
    if (control == nullptr)
        return false;
    // With a reference client x of 10 taken at screen x 500, a cursor now at 530 gives 40. A
    // control 40 wide with no margin accepts 0 to 39, so that is outside. The sum holds only while
    // the control stays where it was on the screen.
    const int32_t cx = refClientX + (CursorScreenPos().x() - refScreenX);
    const int32_t cy = refClientY + (CursorScreenPos().y() - refScreenY);
    return cx >= 0 && cx <= control->width() + widthMargin - 1 && cy >= 0
        && cy <= control->height() + heightMargin - 1;
}

void ClockTimerProc(int64_t id)
{
    // Only the lookup is locked: the handler runs without the lock and may call SetInterval, which
    // takes it. A tick whose id is no longer in the map is dropped.
    rg_TovrinShiZhongLei* clock = nullptr;
    {
        MutexLocker locker(ClockTimerLock);
        const auto found = ClockTimerMap.find(intptr_t(id));
        if (found != ClockTimerMap.end())
            clock = reinterpret_cast<rg_TovrinShiZhongLei*>(found->second);
    }
    if (clock != nullptr)
        clock->Tick.Fire(clock);
}

int64_t RequestedTimerId()
{
    static const bool seeded = [] {
        std::srand(unsigned(GetTickCount64Ms()));
        return true;
    }();
    (void)seeded;
    // Adds an offset of 0 to 10000 to the current time in seconds. For r1 = 1 and r2 = 5 the
    // combined value is 65541, and the offset is 5535.
    const int64_t r1 = std::rand();
    const int64_t r2 = std::rand();
    return ((r1 << 16) | (r2 & 0xFFFF)) % 10001 + QDateTime::currentSecsSinceEpoch();
}

void WriteReference(ByteStream& stream, const void* reference)
{
    stream.WriteInt64(int64_t(intptr_t(reference)));
}

void SkipReference(ByteStream& stream)
{
    // A reference has no meaning in another process: the owner binds the
    // object to its timer and control again.
    int64_t ignored = 0;
    stream.ReadInt64(ignored);
}

} // namespace

// ---- clock

rg_TovrinShiZhongLei::~rg_TovrinShiZhongLei()
{
    // Stopping a running clock also removes its map entry, so ClockTimerProc cannot reach a
    // destroyed object.
    SetInterval(0);
}

void rg_TovrinShiZhongLei::SetInterval(int32_t ms)
{
    if (ms == Interval)
        return;
    // The old timer goes before the new one starts, so a change from 50 to 20 ms leaves one timer
    // and one map entry.
    if (TimerId != 0) {
        // An id copied or loaded from another clock is not this clock's
        // timer: only the registered owner stops it.
        MutexLocker locker(ClockTimerLock);
        const auto found = ClockTimerMap.find(intptr_t(TimerId));
        if (found != ClockTimerMap.end() && found->second == reinterpret_cast<intptr_t>(this)) {
            KillThreadTimer(TimerId);
            ClockTimerMap.erase(found);
        }
        TimerId = 0;
    }
    Interval = ms;
    if (ms < 1)
        return;
    const int64_t requested = RequestedTimerId();
    MutexLocker locker(ClockTimerLock);
    // The map is keyed by the id that SetThreadTimer returns, not by the requested one, because
    // ticks are looked up by it.
    TimerId = SetThreadTimer(requested, ms, &ClockTimerProc);
    ClockTimerMap[intptr_t(TimerId)] = reinterpret_cast<intptr_t>(this);
}

// ---- watcher

rg_TovrinZuJianShuYiLei::rg_TovrinZuJianShuYiLei()
{
    // Only OwnTimer is bound here. Ticks of a lent timer have to be passed to OnWatchTick by
    // whoever lends it.
    OwnTimer.Tick.Bind(eventTarget_, [this](PlatformTimer* timer, int32_t value) {
        OnWatchTick(timer, value);
        return 0;
    });
}

rg_TovrinZuJianShuYiLei::~rg_TovrinZuJianShuYiLei()
{
    // Without its target the tick handler is dead before the members it uses are torn down.
    eventTarget_.reset();
    OwnTimer.SetInterval(0);
}

void rg_TovrinZuJianShuYiLei::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("RefClientX", RefClientX).Add("RefClientY", RefClientY).Add("RefScreenX", RefScreenX);
    f.Add("RefScreenY", RefScreenY).Add("OwnTimer", OwnTimer).Add("HeightMargin", HeightMargin);
    f.Add("WidthMargin", WidthMargin)
        .Add("Entered", Entered)
        .Add("Armed", Armed)
        .Add("HoverDelay", HoverDelay);
    f.Add("EntryTick", EntryTick);
}

bool rg_TovrinZuJianShuYiLei::AssignFrom(const PlatformObject& other)
{
    if (!Base::AssignFrom(other))
        return false;
    const auto& source = static_cast<const rg_TovrinZuJianShuYiLei&>(other);
    // These two references are not listed in DescribeFields, so they are copied by hand. Both
    // watchers then refer to the same lent timer.
    WatchTimer = source.WatchTimer;
    WatchedControl = source.WatchedControl;
    return true;
}

void rg_TovrinZuJianShuYiLei::SaveToStream(ByteStream& s) const
{
    // LoadFromStream must read in exactly this order, with the two references taking their places
    // between the listed fields.
    for (const int32_t v : { RefClientX, RefClientY, RefScreenX, RefScreenY })
        s.WriteInt32(v);
    WriteReference(s, WatchTimer);
    OwnTimer.SaveToStream(s);
    for (const int32_t v : { HeightMargin, WidthMargin, Entered, Armed, HoverDelay })
        s.WriteInt32(v);
    s.WriteInt64(EntryTick);
    WriteReference(s, WatchedControl.data());
}

void rg_TovrinZuJianShuYiLei::LoadFromStream(ByteStream& s)
{
    for (int32_t* v : { &RefClientX, &RefClientY, &RefScreenX, &RefScreenY })
        s.ReadInt32(*v);
    // The stored value is passed over, so WatchTimer keeps what it held before the load.
    SkipReference(s);
    OwnTimer.LoadFromStream(s);
    for (int32_t* v : { &HeightMargin, &WidthMargin, &Entered, &Armed, &HoverDelay })
        s.ReadInt32(*v);
    s.ReadInt64(EntryTick);
    SkipReference(s);
}

PlatformTimer* rg_TovrinZuJianShuYiLei::GetWatchTimer()
{
    if (WatchTimer == nullptr) {
        SystemMessageBox(QApplication::activeWindow(),
            QStringLiteral("Tovrin组件鼠移类") + QStringLiteral("的监视时钟必须赋值！"),
            QStringLiteral("信息:"), MessageBoxFlags::Ok);
    }
    return WatchTimer;
}

void rg_TovrinZuJianShuYiLei::OnWatchTick(PlatformTimer* timer, int32_t)
{
    PlatformTimer* watchTimer = GetWatchTimer();
    if (watchTimer == nullptr || timer != watchTimer)
        return;
    // A control destroyed meanwhile counts as outside, so its watch ends here too. The event is
    // also raised when the cursor leaves before the delay has run out, that is, without an entry
    // before it.
    if (!CursorInside(WatchedControl.data(), RefClientX, RefClientY, RefScreenX, RefScreenY, WidthMargin,
            HeightMargin)) {
        EntryTick = 0;
        Entered = 0;
        Armed = 0;
        watchTimer->SetInterval(0);
        LeaveEvent.Fire(this);
        return;
    }
    // This path completes the delay for a mouse that has stopped moving. Without a delay,
    // HandleOwnerMove makes the entry itself.
    if (Entered == 1 || HoverDelay < 1)
        return;
    if (GetTickCount64Ms() - EntryTick < HoverDelay)
        return;
    Entered = 1;
    EnterEvent.Fire(this);
}

bool rg_TovrinZuJianShuYiLei::HandleOwnerMove(QWidget* control, int32_t x, int32_t y)
{
    if (Armed == 0) {
        Armed = 1;
        WatchedControl = control;
    }
    bool enteredNow = false;
    if (Entered == 0) {
        // With a delay of 300, a first move at tick 1000 only records the start, one at 1299 still
        // waits and one at 1300 enters. EnterEvent is not raised on this path; the return value
        // tells the caller.
        if (HoverDelay <= 0) {
            Entered = 1;
            enteredNow = true;
        } else if (EntryTick == 0) {
            EntryTick = GetTickCount64Ms();
        } else if (GetTickCount64Ms() - EntryTick >= HoverDelay) {
            Entered = 1;
            enteredNow = true;
        }
    }
    // A running timer keeps its reference, since later cursor travel is measured from it.
    if (WatchTimer != nullptr && !WatchTimer->IsRunning()) {
        const Point cursor = CursorScreenPos();
        RefScreenX = cursor.x();
        RefScreenY = cursor.y();
        RefClientX = x;
        RefClientY = y;
        WatchTimer->SetInterval(20);
    }
    return enteredNow;
}

// ---- detector

rg_TovrinYiRuYiChuShiJianLei::rg_TovrinYiRuYiChuShiJianLei()
{
    PollClock.Tick.Bind(eventTarget_, [this](rg_TovrinShiZhongLei* clock) {
        OnPollTick(clock);
        return 0;
    });
}

rg_TovrinYiRuYiChuShiJianLei::~rg_TovrinYiRuYiChuShiJianLei()
{
    eventTarget_.reset();
    PollClock.SetInterval(0);
}

void rg_TovrinYiRuYiChuShiJianLei::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("RefClientX", RefClientX).Add("RefClientY", RefClientY).Add("RefScreenX", RefScreenX);
    f.Add("RefScreenY", RefScreenY)
        .Add("PollClock", PollClock)
        .Add("Tag", Tag)
        .Add("HeightMargin", HeightMargin);
    f.Add("WidthMargin", WidthMargin).Add("CurrentLeft", CurrentLeft).Add("CurrentTop", CurrentTop);
    f.Add("Entered", Entered)
        .Add("Busy", Busy)
        .Add("HoverDelay", HoverDelay)
        .Add("HoverStartTick", HoverStartTick);
}

bool rg_TovrinYiRuYiChuShiJianLei::AssignFrom(const PlatformObject& other)
{
    if (!Base::AssignFrom(other))
        return false;
    // Current is not a listed field, so it is copied separately.
    Current = static_cast<const rg_TovrinYiRuYiChuShiJianLei&>(other).Current;
    return true;
}

void rg_TovrinYiRuYiChuShiJianLei::SaveToStream(ByteStream& s) const
{
    for (const int32_t v : { RefClientX, RefClientY, RefScreenX, RefScreenY })
        s.WriteInt32(v);
    PollClock.SaveToStream(s);
    WriteReference(s, Current.data());
    for (const int32_t v :
        { Tag, HeightMargin, WidthMargin, CurrentLeft, CurrentTop, Entered, Busy, HoverDelay })
        s.WriteInt32(v);
    s.WriteInt64(HoverStartTick);
}

void rg_TovrinYiRuYiChuShiJianLei::LoadFromStream(ByteStream& s)
{
    for (int32_t* v : { &RefClientX, &RefClientY, &RefScreenX, &RefScreenY })
        s.ReadInt32(*v);
    PollClock.LoadFromStream(s);
    SkipReference(s);
    for (int32_t* v :
        { &Tag, &HeightMargin, &WidthMargin, &CurrentLeft, &CurrentTop, &Entered, &Busy, &HoverDelay })
        s.ReadInt32(*v);
    s.ReadInt64(HoverStartTick);
}

int32_t rg_TovrinYiRuYiChuShiJianLei::OnMouseMove(QWidget* control, int32_t x, int32_t y)
{
    // Busy is 1 while the previous control's LeaveEvent runs, so a move arriving from inside that
    // handler cannot start a second change.
    if (Busy == 1)
        return 0;
    if (Entered == 0) {
        // Only a move can complete the delay here, as OnPollTick makes no entries. Entered stays 1
        // when the mouse goes straight to another control, so the delay is not waited for again.
        if (HoverDelay > 0) {
            if (HoverStartTick == 0) {
                HoverStartTick = GetTickCount64Ms();
                return 0;
            }
            if (GetTickCount64Ms() - HoverStartTick < HoverDelay)
                return 0;
        }
        Entered = 1;
    }
    const auto takeCursorReference = [this] {
        const Point cursor = CursorScreenPos();
        RefScreenX = cursor.x();
        RefScreenY = cursor.y();
    };
    if (PollClock.IsRunning() && Current.data() == control && control != nullptr) {
        if (control->x() == CurrentLeft && control->y() == CurrentTop)
            return 0;
        // The control moved under the cursor: take a new reference.
        CurrentLeft = control->x();
        CurrentTop = control->y();
        RefClientX = x;
        RefClientY = y;
        takeCursorReference();
        return 0;
    }
    // This happens when the current control was destroyed. The next tick clears that state, and
    // entries are refused until then.
    if (PollClock.IsRunning() && Current.isNull() && control != nullptr)
        return 0;
    QWidget* previous = Current.data();
    if (previous != nullptr) {
        // The old control's leave comes first, while Current and Tag still belong to it.
        Busy = 1;
        takeCursorReference();
        LeaveEvent.Fire(this, previous, previous, Tag);
    } else {
        takeCursorReference();
    }
    if (control != nullptr) {
        CurrentLeft = control->x();
        CurrentTop = control->y();
    }
    RefClientX = x;
    RefClientY = y;
    Tag = 0;
    Current = control;
    // Polling runs and Busy is cleared before EnterEvent, so its handler meets a finished state.
    PollClock.SetInterval(50);
    Busy = 0;
    EnterEvent.Fire(this, control, control, 0);
    return 1;
}

void rg_TovrinYiRuYiChuShiJianLei::OnPollTick(rg_TovrinShiZhongLei* clock)
{
    if (clock != &PollClock || Busy == 1)
        return;
    if (CursorInside(
            Current.data(), RefClientX, RefClientY, RefScreenX, RefScreenY, WidthMargin, HeightMargin))
        return;
    HoverStartTick = 0;
    Entered = 0;
    PollClock.SetInterval(0);
    // The control is kept aside because Current is emptied before the event; it is null if the
    // control was destroyed.
    QWidget* control = Current.data();
    Current = nullptr;
    LeaveEvent.Fire(this, control, control, Tag);
}
