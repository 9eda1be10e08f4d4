#include <gtest/gtest.h>

#include "app/mainwindow/open_leave.h"

#include <ostream>

namespace {

constexpr qint64 PagePid = 100;
constexpr qint64 WindowPid = 200;
constexpr qint64 WaitMs = 5000;
constexpr qint64 LimitMs = 60000;

// What the looks saw of the page: its process, how long it waited for a
// processor, how long it was stopped and its processor time; how long the
// window's thread waited for a processor and was held.
KeptTimes Kept(
    qint64 pid, qint64 delayMs, qint64 stoppedMs, qint64 cpuMs, qint64 windowDelayMs = 0, qint64 windowHeldMs = 0)
{
    KeptTimes kept;
    kept.pagePid = pid;
    kept.windowThread = WindowPid;
    kept.delays.Set(pid, delayMs);
    kept.delays.Set(WindowPid, windowDelayMs);
    kept.pageStopped = stoppedMs;
    kept.windowHeld = windowHeldMs;
    kept.pageCpu = cpuMs;
    return kept;
}

struct InputWaitCase {
    const char* name;
    qint64 waitedMs; // since the wish
    qint64 delayMs; // the page's wait for a processor since the wish
    qint64 stoppedMs; // the page's stopped time since the wish
    qint64 cpuMs; // the page's processor time at the look (-1 unknown)
    qint64 pid; // the page's process at the look
    bool waits;
    qint64 windowDelayMs = 0; // the window's wait for a processor since the wish
    qint64 windowHeldMs = 0; // the time the window's thread was held since the wish
};

void PrintTo(const InputWaitCase& c, std::ostream* out)
{
    *out << c.name;
}

const InputWaitCase InputWaitCases[] = {
    { "IdleWithinItsWait", 4000, 0, 0, 1000, PagePid, true },
    { "IdlePastItsWait", 6000, 0, 0, 1000, PagePid, false },
    { "HeldBackByABusyProcessorWithinItsWait", 30000, 26000, 0, 1500, PagePid, true },
    { "AtWorkSlowlyPastItsWait", 40000, 35000, 0, 3500, PagePid, true },
    { "AtWorkWithoutEnd", 6000, 0, 0, 7000, PagePid, false },
    { "BarelyAtWorkPastItsWait", 8000, 0, 0, 2000, PagePid, false },
    { "AtWorkSlowlyPastTheLimit", 60000, 50000, 0, 4000, PagePid, false },
    { "StoppedLongerThanTheLimit", 70000, 0, 66000, 1000, PagePid, true },
    { "MadeAnewAndAtWork", 8000, 0, 0, 3000, PagePid + 1, true },
    { "ProcessorTimeUnknown", 6000, 0, 0, -1, PagePid, false },
    // The program stopped 10 s with its page; the rest of the time the page
    // waited for the window, which waited for a processor.
    { "WaitingForTheWindowAroundAStopOfTheProgram", 17450, 1000, 10000, 1300, PagePid, true, 5900, 10000 },
};

class OpenLeaveInputWaitTest : public ::testing::TestWithParam<InputWaitCase> { };

// The note's input waits for its page while the page could not yet work
// its time, or works on slowly; never past the limit of time it was not
// stopped.
TEST_P(OpenLeaveInputWaitTest, WaitsForAPageAtWorkAndNotForAnIdleOrEndlessOne)
{
    const InputWaitCase& c = GetParam();
    OpenLeave leave;
    const qint64 askedAt = 1000;
    leave.Ask(askedAt, Kept(PagePid, 0, 0, 1000));
    const KeptTimes now = Kept(c.pid, c.delayMs, c.stoppedMs, c.cpuMs, c.windowDelayMs, c.windowHeldMs);
    EXPECT_EQ(leave.InputWaits(askedAt + c.waitedMs, now, WaitMs, LimitMs), c.waits);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenLeaveInputWaitTest, ::testing::ValuesIn(InputWaitCases),
    [](const ::testing::TestParamInfo<InputWaitCase>& info) { return std::string(info.param.name); });

} // namespace
