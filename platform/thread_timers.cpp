/*
 * Keeps repeating Qt timers in a map under numeric ids, calling each one's function with its id
 * until it is killed. The map has no lock, so calls must stay on one thread, whose event loop
 * delivers the ticks.
 */
#include "platform/thread_timers.h"

#include <QTimer>

#include <map>
#include <memory>

namespace {
struct Entry {
    std::unique_ptr<QTimer> Timer;
};
std::map<int64_t, Entry>& Timers()
{
    static std::map<int64_t, Entry> timers;
    return timers;
}
int64_t NextId = 0x7000;
} // namespace

int64_t SetThreadTimer(int64_t, int32_t ms, ThreadTimerProc proc)
{
    if (ms < 1)
        return 0;
    // Ids start at 0x7001, which leaves 0 free to report a refused interval.
    const int64_t id = ++NextId;
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [id, proc] {
        if (Timers().count(id) != 0 && proc)
            proc(id);
    });
    timer->start(ms);
    Timers()[id] = Entry { std::move(timer) };
    return id;
}

bool KillThreadTimer(int64_t id)
{
    auto found = Timers().find(id);
    if (found == Timers().end())
        return false;
    found->second.Timer->stop();
    // A timer may be killed from inside its own tick: let Qt delete it later.
    found->second.Timer.release()->deleteLater();
    Timers().erase(found);
    return true;
}
