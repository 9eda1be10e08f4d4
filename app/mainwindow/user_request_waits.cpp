#include "app/mainwindow/user_request_waits.h"

#include "platform/message_loop.h"

#include <QCoreApplication>

KeptTimes UserRequestWaits::KeptNow(qint64 pid)
{
    // A page whose process is stopped cannot run either.
    pageStopped_.Look(pid, GetTickCount64Ms());
    const qint64 window = QCoreApplication::applicationPid();
    RunDelays delays;
    delays.Set(pid, pageStopped_.RunDelayMs());
    delays.Set(window, ProcessRunDelayMs(window));
    return { pid, window, delays, pageStopped_.Ms(), pageStopped_.HeldMs(), ProcessCpuMs(pid) };
}

void UserRequestWaits::CallWaitLooks(int64_t waitNumber, qint64 pid)
{
    if (waitNumber == keptWaitNumber_)
        return;
    keptWaitNumber_ = waitNumber;
    callWaitLookedAt_ = GetTickCount64Ms();
    keptAtCallWait_ = KeptNow(pid);
}

bool UserRequestWaits::CallGivesWay(qint64 pid, qint64 busyAfterMs, qint64 limitMs)
{
    // A page that only gets little of a loaded processor is given the time
    // it could work, as an open is, up to a limit of real time. Both count
    // from the wait's first look: what kept the page before it (a stop, a
    // starved window whose look came late) is not known.
    const qint64 sinceLook = GetTickCount64Ms() - callWaitLookedAt_;
    const KeptTimes kept = KeptNow(pid);
    return sinceLook - kept.Since(keptAtCallWait_) >= busyAfterMs
        || sinceLook - kept.StoppedSince(keptAtCallWait_) >= limitMs;
}
