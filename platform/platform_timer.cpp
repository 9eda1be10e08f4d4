/*
 * Passes QTimer timeouts on as Tick; negative intervals are stored as 0, which stops the timer.
 */
#include "platform/platform_timer.h"

PlatformTimer::PlatformTimer()
{
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick.Fire(this, interval_); });
}

void PlatformTimer::SetInterval(int32_t ms)
{
    interval_ = ms < 0 ? 0 : ms;
    if (interval_ == 0) {
        timer_.stop();
        return;
    }
    timer_.start(interval_);
}
