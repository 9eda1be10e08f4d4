#pragma once
// A window timer: ticks every Interval milliseconds on the thread that owns
// it (the user-interface thread); interval 0 or less stops it.
#include "platform/event_slot.h"
#include "platform/object_protocol.h"

#include <QTimer>

class PlatformTimer : public PlatformObject {
    PLATFORM_CLASS(PlatformTimer, PlatformObject)
public:
    PlatformTimer();

    // Starts (or restarts) the timer at ms; 0 or less stops it.
    void SetInterval(int32_t ms);
    int32_t Interval() const { return interval_; }
    bool IsRunning() const { return timer_.isActive(); }

    // Raised with the timer and its interval on every tick.
    EventSlot<PlatformTimer*, int32_t> Tick;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Interval", interval_);
    }

private:
    QTimer timer_;
    int32_t interval_ = 0;
};
