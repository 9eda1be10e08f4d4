#include <gtest/gtest.h>

#include "platform/message_loop.h"
#include "platform/process_stat.h"
#include "tests/support/slow_page.h"

#include <csignal>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A child process that works without end (or sleeps without end), stopped
// and continued by the test, which keeps how long it was stopped: at least
// from the moment it is seen stopped to the SIGCONT, at most from the
// SIGSTOP (on a loaded machine it may take a while to stop).
class HeldChild {
public:
    explicit HeldChild(bool works)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            volatile unsigned long spins = 0;
            for (;;) {
                if (works)
                    spins = spins + 1;
                else
                    ::pause();
            }
        }
    }
    ~HeldChild()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;

    qint64 Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }
    void Stop()
    {
        stopSentAt_ = GetTickCount64Ms();
        ::kill(pid_, SIGSTOP);
        while (!ProcessStopped(pid_))
            std::this_thread::yield();
        stoppedAt_ = GetTickCount64Ms();
    }
    void Continue()
    {
        const qint64 now = GetTickCount64Ms();
        ::kill(pid_, SIGCONT);
        seenStoppedMs_ += now - stoppedAt_;
        heldMs_ += now - stopSentAt_;
    }
    // Up to its last SIGCONT: how long it was seen stopped, and how long
    // since each SIGSTOP.
    qint64 SeenStoppedMs() const { return seenStoppedMs_; }
    qint64 HeldMs() const { return heldMs_; }

private:
    pid_t pid_ = -1;
    qint64 stopSentAt_ = 0;
    qint64 stoppedAt_ = 0;
    qint64 seenStoppedMs_ = 0;
    qint64 heldMs_ = 0;
};

void LookNow(StoppedTime& count, const HeldChild& child)
{
    count.Look(child.Pid(), GetTickCount64Ms());
}

// How the looks fall on a child held back by stops: it runs 20 ms of every
// 400 ms.
struct LookPattern {
    const char* name;
    // Whether each cycle looks once while the child is stopped (200 ms into
    // the stop) and once while it runs (right after its SIGCONT). The first
    // look finds it stopped, the last one running.
    bool lookWhileStopped;
    bool lookWhileRunning;
};

void PrintTo(const LookPattern& pattern, std::ostream* out)
{
    *out << pattern.name;
}

class StoppedTimeTest : public ::testing::TestWithParam<LookPattern> { };

} // namespace

// A look sees one moment only: the time a process held back by stops was
// stopped counts, also before and after a look that finds it in one of its
// runs. Regression: such a look counted the whole time since the look
// before as time the process could work. A window's looks, 100 ms apart,
// fell into the runs of a page let run 20 ms of every 400 for seconds on
// end, and a look that came seconds after the last one on a loaded machine
// fell into one now and then.
TEST_P(StoppedTimeTest, ALookThatFindsTheProcessRunningLosesNoneOfItsStops)
{
    const LookPattern& pattern = GetParam();
    HeldChild child(true);
    ASSERT_TRUE(child.Started());
    StoppedTime count;
    child.Stop();
    LookNow(count, child);
    constexpr int Cycles = 8;
    for (int cycle = 0; cycle < Cycles; ++cycle) {
        SleepMs(200);
        if (pattern.lookWhileStopped)
            LookNow(count, child);
        SleepMs(180);
        child.Continue();
        if (pattern.lookWhileRunning)
            LookNow(count, child);
        SleepMs(20);
        child.Stop();
    }
    child.Continue();
    LookNow(count, child);
    // A few milliseconds for each look: the clock and the system's counts
    // are read a moment apart, each to the millisecond.
    const qint64 looks = 2 + Cycles * (int(pattern.lookWhileStopped) + int(pattern.lookWhileRunning));
    EXPECT_GE(count.Ms(), child.SeenStoppedMs() - 3 * looks) << "held " << child.HeldMs() << " ms";
    EXPECT_LE(count.Ms(), child.HeldMs() + 3 * looks) << "seen stopped " << child.SeenStoppedMs() << " ms";
}

INSTANTIATE_TEST_SUITE_P(LookPatterns, StoppedTimeTest,
    ::testing::Values(LookPattern { "LooksWhileItRunsAndWhileItIsStopped", true, true },
        LookPattern { "OneLookWhileItRunsAfterSecondsOfStops", false, false }),
    [](const ::testing::TestParamInfo<LookPattern>& info) { return std::string(info.param.name); });

// A process that sleeps is not stopped, however little it is ready to run;
// nor is time counted across a look at another process.
TEST(StoppedTimeCount, CountsNoSleepNorAcrossALookAtAnotherProcess)
{
    HeldChild sleeper(false);
    HeldChild worker(true);
    ASSERT_TRUE(sleeper.Started() && worker.Started());
    StoppedTime count;
    LookNow(count, sleeper);
    SleepMs(300);
    LookNow(count, sleeper);
    EXPECT_EQ(count.Ms(), 0);

    worker.Stop();
    SleepMs(300);
    // The worker is stopped, but the look before was at the sleeper.
    LookNow(count, worker);
    EXPECT_EQ(count.Ms(), 0);
    SleepMs(300);
    // A count from a later look takes the difference from that look's.
    const qint64 countStartsAt = GetTickCount64Ms();
    count.Look(worker.Pid(), countStartsAt);
    const qint64 atCountStart = count.Ms();
    SleepMs(300);
    // Stopped all through: the whole time since.
    const qint64 now = GetTickCount64Ms();
    count.Look(worker.Pid(), now);
    EXPECT_NEAR(count.Ms() - atCountStart, now - countStartsAt, 2);
    worker.Continue();

    // Each look also holds the process's wait for a processor, as the
    // system tells it at that moment; none for no process.
    const qint64 delayBefore = ProcessRunDelayMs(worker.Pid());
    LookNow(count, worker);
    const qint64 delayAfter = ProcessRunDelayMs(worker.Pid());
    EXPECT_GE(count.RunDelayMs(), delayBefore);
    EXPECT_LE(count.RunDelayMs(), delayAfter);
    EXPECT_GE(delayBefore, 0);
    count.Look(0, GetTickCount64Ms());
    EXPECT_EQ(count.RunDelayMs(), -1);
}

// A process's processor time grows while it works and not while it sleeps;
// an ended process, not yet reaped, and no process have none to tell.
TEST(ProcessCpu, GrowsWhileTheProcessWorksAndIsUnknownOnceItEnded)
{
    HeldChild worker(true);
    HeldChild sleeper(false);
    ASSERT_TRUE(worker.Started());
    ASSERT_TRUE(sleeper.Started());
    const qint64 workerBefore = ProcessCpuMs(worker.Pid());
    const qint64 sleeperBefore = ProcessCpuMs(sleeper.Pid());
    ASSERT_GE(workerBefore, 0);
    ASSERT_GE(sleeperBefore, 0);
    // However loaded the machine, the worker gets a processor some time.
    const qint64 until = GetTickCount64Ms() + 60000;
    while (ProcessCpuMs(worker.Pid()) - workerBefore < 200 && GetTickCount64Ms() < until)
        SleepMs(50);
    EXPECT_GE(ProcessCpuMs(worker.Pid()) - workerBefore, 200);
    EXPECT_LT(ProcessCpuMs(sleeper.Pid()) - sleeperBefore, 50);

    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    const qint64 endedBy = GetTickCount64Ms() + 60000;
    while (ProcessCpuMs(ended) >= 0 && GetTickCount64Ms() < endedBy)
        SleepMs(10);
    EXPECT_EQ(ProcessCpuMs(ended), -1);
    ::waitpid(ended, nullptr, 0);
    EXPECT_EQ(ProcessCpuMs(0), -1);
}

// The program's own stop (job control's Ctrl+Z, then fg) counts: nothing
// looked at a process meanwhile, and a process stopped and continued with
// the program is found running at the looks before and after. Regression:
// that stop counted as time such a process could work, and later only all
// but a second of it. The looker's own pauses between looks, up to
// LooksHeld::PauseMs, are no stop.
TEST(ProgramStops, TheTimeThisProgramWasStoppedCounts)
{
    constexpr int StopMs = 2500;
    constexpr int LookEveryMs = 100; // as a wait's looks come
    HeldChild worker(true);
    ASSERT_TRUE(worker.Started());
    StoppedTime count;
    LooksHeld looks;
    const qint64 firstLook = GetTickCount64Ms();
    count.Look(worker.Pid(), firstLook);
    looks.Look(firstLook);
    qint64 lookBefore = firstLook;
    for (int look = 0; look < 3; ++look) {
        SleepMs(LookEveryMs);
        lookBefore = GetTickCount64Ms();
        count.Look(worker.Pid(), lookBefore);
        EXPECT_EQ(looks.Look(lookBefore).heldMs, 0);
    }
    const qint64 countBefore = count.Ms();
    const qint64 heldBefore = count.HeldMs();
    {
        ProgramStop stop(StopMs, { pid_t(worker.Pid()) });
        ASSERT_TRUE(stop.Started());
    }
    const qint64 lastLook = GetTickCount64Ms();
    count.Look(worker.Pid(), lastLook);
    const qint64 held = looks.Look(lastLook).heldMs;
    // All of the stop counts, less the rest the looks took before (and a
    // little for a busy machine's rest being longer than asked).
    EXPECT_GE(held, StopMs - 2 * LookEveryMs);
    EXPECT_LE(held, lastLook - lookBefore);
    EXPECT_GE(count.Ms() - countBefore, StopMs - 2 * LookEveryMs);
    EXPECT_LE(count.Ms() - countBefore, lastLook - lookBefore);
    // The looker itself was held as long: no thread of this program ran.
    EXPECT_GE(count.HeldMs() - heldBefore, StopMs - 2 * LookEveryMs);
    EXPECT_LE(count.HeldMs() - heldBefore, lastLook - lookBefore);

    // A pause shorter than PauseMs, or time on a processor, is not held.
    SleepMs(LooksHeld::PauseMs / 2);
    EXPECT_EQ(looks.Look(GetTickCount64Ms()).heldMs, 0);
    const qint64 workUntil = GetTickCount64Ms() + LooksHeld::PauseMs + 500;
    while (GetTickCount64Ms() < workUntil) { }
    EXPECT_EQ(looks.Look(GetTickCount64Ms()).heldMs, 0);
}
