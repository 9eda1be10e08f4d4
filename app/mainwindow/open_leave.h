#pragma once
// The user's wish to leave the open of a note under way (a close, an end
// request, a press that goes elsewhere), and what came of it, from the first
// request to the open's end.
#include "platform/process_stat.h"

#include <QtGlobal>

#include <utility>

// How long the page's main thread and the window's own had waited for a
// processor, in all, how long the page's process or the program itself was
// stopped, how long the window's thread was held (the program stopped), and
// the processor time the page had used (-1 where it cannot be read).
struct KeptTimes {
    qint64 pagePid = 0;
    qint64 windowThread = 0;
    RunDelays delays;
    qint64 pageStopped = 0;
    qint64 windowHeld = 0;
    qint64 pageCpu = -1;
    // The time since earlier that the page could not work, or the window
    // could not look: the longer of the two waits, the time each was
    // stopped counted as its waiting. (The window's waits for a processor
    // and its stops add up: a page that waits for the window could not
    // work in either.)
    qint64 Since(const KeptTimes& earlier) const
    {
        RunDelays now = delays;
        now.Add(pagePid, StoppedSince(earlier));
        now.Add(windowThread, qMax<qint64>(0, windowHeld - earlier.windowHeld));
        return now.LongestSince(earlier.delays);
    }
    // How long the page's process, or the whole program, was stopped since
    // earlier: something else than a loaded machine holds it back (a
    // debugger, job control), and no limit of real time counts that time.
    qint64 StoppedSince(const KeptTimes& earlier) const
    {
        return qMax<qint64>(0, pageStopped - earlier.pageStopped);
    }
};

class OpenLeave {
public:
    // Whether the open was left, and for what: for another note (the title
    // says the first one did not open), or for something else (a command, a
    // close, an end request).
    enum class Left { No, ForAnotherNote, Otherwise };
    struct Outcome {
        Left left = Left::No;
        bool typingWaited = false; // keys or clicks for the note waited when the open gave up
    };

    bool Asked() const { return askedAt_ >= 0; }
    // The wish stands at now: the first time, the count of the time the
    // note's input waits for its page begins.
    void Ask(qint64 now, const KeptTimes& kept)
    {
        if (Asked())
            return;
        askedAt_ = now;
        keptAtAsk_ = kept;
    }
    // The wish is gone (what the user asked for has been done, or the open
    // is over): a later one counts anew.
    void Drop() { askedAt_ = -1; }
    // How long, at now, the note's input has waited for its page since the
    // wish, in all, in the time the page could work and in the time it was
    // not stopped.
    qint64 WaitedMs(qint64 now) const { return now - askedAt_; }
    qint64 CouldWorkMs(qint64 now, const KeptTimes& kept) const
    {
        return WaitedMs(now) - kept.Since(keptAtAsk_);
    }
    qint64 NotStoppedMs(qint64 now, const KeptTimes& kept) const
    {
        return WaitedMs(now) - kept.StoppedSince(keptAtAsk_);
    }
    // The processor time the page used since the wish (all of it for a page
    // made anew since); 0 where it cannot be read.
    qint64 PageCpuMs(const KeptTimes& kept) const
    {
        if (kept.pageCpu < 0)
            return 0;
        if (kept.pagePid != keptAtAsk_.pagePid || keptAtAsk_.pageCpu < 0)
            return kept.pageCpu;
        return qMax<qint64>(0, kept.pageCpu - keptAtAsk_.pageCpu);
    }
    // Whether the page's input waits on, at now: until the page could work
    // waitMs; past that, while the page is at work on the open (it spent a
    // quarter of that time or more on a processor), until it has used waitMs
    // of processor time. A page that works slowly, its threads held back by
    // others on a loaded machine, is not taken for one that never gets
    // ready; one that sits idle, or works without end, is. Never past
    // limitMs of the time the page was not stopped.
    bool InputWaits(qint64 now, const KeptTimes& kept, qint64 waitMs, qint64 limitMs) const
    {
        if (NotStoppedMs(now, kept) >= limitMs)
            return false;
        const qint64 couldWork = CouldWorkMs(now, kept);
        if (couldWork < waitMs)
            return true;
        const qint64 cpu = PageCpuMs(kept);
        return cpu * 4 >= couldWork && cpu < waitMs;
    }
    // The open gave up for the wish.
    void Leave(Left left, bool typingWaited)
    {
        outcome_.left = left;
        outcome_.typingWaited = outcome_.typingWaited || typingWaited;
    }
    // What came of the wish, once the open has ended; then nothing.
    Outcome TakeOutcome() { return std::exchange(outcome_, Outcome()); }

private:
    qint64 askedAt_ = -1;
    KeptTimes keptAtAsk_;
    Outcome outcome_;
};
