#include "core/containers/run_once_latch.h"

int32_t rg_TovrinDuiLieWeiYiLei::TryBegin()
{
    MutexLocker locker(LatchLock);
    if (Running == 1) {
        RepeatRequested = 1;
        return 0;
    }
    Running = 1;
    return 1;
}

void rg_TovrinDuiLieWeiYiLei::End()
{
    MutexLocker locker(LatchLock);
    Running = 0;
}

int32_t rg_TovrinDuiLieWeiYiLei::TakeRepeatRequest()
{
    // The cheap look at the flag spares the lock on every checkpoint of a
    // run that nobody asked to repeat.
    if (RepeatRequested != 1)
        return 0;
    MutexLocker locker(LatchLock);
    if (RepeatRequested != 1)
        return 0;
    RepeatRequested = 0;
    return 1;
}
