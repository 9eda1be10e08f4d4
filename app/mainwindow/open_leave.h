#pragma once
// The user's wish to leave the open of a note under way (a close, an end
// request, a press that goes elsewhere), and what came of it, from the first
// request to the open's end.
#include "platform/process_stat.h"

#include <QtGlobal>

#include <utility>

// How long the page's main thread and the window's own had waited for a
// processor, in all, and how long the page's process was seen stopped.
struct KeptTimes {
    qint64 pagePid = 0;
    RunDelays delays;
    qint64 pageStopped = 0;
    // The time since earlier that the page could not work, or the window
    // could not look: the longer of the two waits, the page's stopped time
    // counted as waiting.
    qint64 Since(const KeptTimes& earlier) const
    {
        RunDelays now = delays;
        now.Add(pagePid, StoppedSince(earlier));
        return now.LongestSince(earlier.delays);
    }
    // How long the page's process was stopped since earlier: something else
    // than a loaded machine holds it back (a debugger, job control), and no
    // limit of real time counts that time.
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
