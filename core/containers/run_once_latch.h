#pragma once
// The run-once latch: lets one run of an operation proceed and turns every
// request that arrives during that run into a single mark that the run must
// start over. Any thread may call it.
#include "platform/extra_fields.h"
#include "platform/object_protocol.h"

class rg_TovrinDuiLieWeiYiLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinDuiLieWeiYiLei, PlatformObject)
public:
    Mutex LatchLock; // guards both flags
    std::atomic<int32_t> Running { 0 }; // 1 between a successful TryBegin and End
    std::atomic<int32_t> RepeatRequested { 0 }; // 1 when TryBegin was refused since last taken

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("LatchLock", LatchLock).Add("Running", Running).Add("RepeatRequested", RepeatRequested);
    }

    // 1 when this caller may run; 0 when a run is going on, which is then
    // asked to start over.
    int32_t TryBegin();
    void End();
    // 1 once for any number of refused TryBegin calls since the last take.
    int32_t TakeRepeatRequest();
};
