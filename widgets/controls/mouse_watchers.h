#pragma once
// Hover helpers. The system tells a control when the mouse moves over it but
// not reliably when it leaves, and the drawn controls also want a hover
// delay; these classes poll the cursor while it is over a control:
// - rg_TovrinShiZhongLei, the clock: a timer without a window whose ticks
//   are raised as an event (timer ids are routed through ClockTimerMap);
// - rg_TovrinZuJianShuYiLei, the mouse-move watcher embedded in every drawn
//   widget, driven by a timer its owner lends it;
// - rg_TovrinYiRuYiChuShiJianLei, the enter/leave detector with its own
//   clock, which also notices the mouse moving straight from one control to
//   another that uses the same detector.
// The cursor counts as inside when the client point of the reference move,
// moved by how far the cursor went since, lies within the control's size
// plus the margins. User-interface thread only.
#include "platform/event_slot.h"
#include "platform/object_protocol.h"
#include "platform/platform_timer.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class rg_TovrinShiZhongLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinShiZhongLei, PlatformObject)
public:
    rg_TovrinShiZhongLei() = default;
    rg_TovrinShiZhongLei(const rg_TovrinShiZhongLei&) = delete;
    ~rg_TovrinShiZhongLei() override;

    Text ClockText; // carried with the object, not used
    int64_t TimerId = 0; // 0: not running
    int32_t Interval = 0; // 0 or less: stopped
    EventSlot<rg_TovrinShiZhongLei*> Tick;

    // Stream order: TimerId, Interval, ClockText.
    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("TimerId", TimerId).Add("Interval", Interval).Add("ClockText", ClockText);
    }

    // Starts, restarts or (ms below 1) stops the clock; the same interval
    // again does nothing.
    void SetInterval(int32_t ms);
    bool IsRunning() const { return TimerId != 0; }
};

class rg_TovrinZuJianShuYiLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinZuJianShuYiLei, PlatformObject)
public:
    rg_TovrinZuJianShuYiLei();
    ~rg_TovrinZuJianShuYiLei() override;

    PlatformTimer* WatchTimer = nullptr; // not owned: lent by the owner
    int32_t HeightMargin = 0;
    int32_t WidthMargin = 0;
    int32_t Entered = 0;
    int32_t Armed = 0;
    int32_t HoverDelay = 0; // ms; 0 or less: entered at once
    int32_t RefClientX = 0;
    int32_t RefClientY = 0;
    int32_t RefScreenX = 0;
    int32_t RefScreenY = 0;
    PlatformTimer OwnTimer;
    int64_t EntryTick = 0; // start of an entry waiting for the delay; 0 none
    QPointer<QWidget> WatchedControl; // not owned
    EventSlot<rg_TovrinZuJianShuYiLei*> EnterEvent;
    EventSlot<rg_TovrinZuJianShuYiLei*> LeaveEvent;

    void DescribeFields(FieldList& f) override;
    bool AssignFrom(const PlatformObject& other) override;
    void SaveToStream(ByteStream& stream) const override;
    void LoadFromStream(ByteStream& stream) override;

    // WatchTimer; when none was lent, tells the user so and gives null.
    PlatformTimer* GetWatchTimer();
    void OnWatchTick(PlatformTimer* timer, int32_t value);

    // The owner's part on a mouse move over control at the client point:
    // arms the watcher, handles the entry and its delay, and starts the
    // lent timer at 20 ms with a new reference when it is not running. True
    // when this move made the entry.
    bool HandleOwnerMove(QWidget* control, int32_t x, int32_t y);

private:
    std::shared_ptr<int> eventTarget_ = std::make_shared<int>(0);
};

class rg_TovrinYiRuYiChuShiJianLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinYiRuYiChuShiJianLei, PlatformObject)
public:
    rg_TovrinYiRuYiChuShiJianLei();
    ~rg_TovrinYiRuYiChuShiJianLei() override;

    int32_t HeightMargin = 0;
    int32_t WidthMargin = 0;
    int32_t Entered = 0;
    int32_t HoverDelay = 0;
    int32_t RefClientX = 0;
    int32_t RefClientY = 0;
    int32_t RefScreenX = 0;
    int32_t RefScreenY = 0;
    rg_TovrinShiZhongLei PollClock; // 50 ms while a control is current
    QPointer<QWidget> Current; // not owned
    int32_t Tag = 0;
    int32_t CurrentLeft = 0;
    int32_t CurrentTop = 0;
    int32_t Busy = 0;
    int64_t HoverStartTick = -1; // -1 lets a new detector's first entry pass at once
    // detector, control, the same control, tag
    EventSlot<rg_TovrinYiRuYiChuShiJianLei*, QWidget*, QWidget*, int32_t> LeaveEvent;
    EventSlot<rg_TovrinYiRuYiChuShiJianLei*, QWidget*, QWidget*, int32_t> EnterEvent;

    void DescribeFields(FieldList& f) override;
    bool AssignFrom(const PlatformObject& other) override;
    void SaveToStream(ByteStream& stream) const override;
    void LoadFromStream(ByteStream& stream) override;

    // To be called from a control's mouse-move handler with the client
    // point; 1 when this move made the control current.
    int32_t OnMouseMove(QWidget* control, int32_t x, int32_t y);
    void OnPollTick(rg_TovrinShiZhongLei* clock);

private:
    std::shared_ptr<int> eventTarget_ = std::make_shared<int>(0);
};
