#pragma once
// The message loop services: the tick count, sleeping, letting the calling
// thread's pending events run, waits that keep events flowing, and a
// synchronous call onto the user-interface thread.
#include "platform/runtime_types.h"

#include <QEventLoop>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// Milliseconds of a monotonic clock (the system's tick count); only
// differences between two readings mean anything.
int64_t GetTickCount64Ms();

// Sleeps the calling thread; 0 or less returns at once.
void SleepMs(int milliseconds);

// Dispatches the events waiting for the calling thread's event loop (posted
// calls, timers, input, paint) until none is left. Does nothing on a thread
// without an event loop.
void ProcessPendingMessages();

// Waits the given milliseconds while the calling thread's events keep being
// dispatched: passes of a sleep (3 ms when the wait is shorter than 10 ms,
// else 10 ms) followed by ProcessPendingMessages, until the time has passed
// or *stop is true (read on every pass; null never stops). Returns the
// milliseconds that passed; a wait of 0 or less returns at once.
int64_t WaitPumpingMessages(int64_t milliseconds, const BoxedBool* stop);

// A wait in a nested event loop that ends when Finish is called or a time
// limit passes; events of the waiting thread keep flowing meanwhile. Made and
// waited on by one thread; Finish may be called from any thread (a script
// result callback, a worker that is done). One object serves one wait.
class PumpingWait {
public:
    PumpingWait();
    ~PumpingWait();
    PumpingWait(const PumpingWait&) = delete;
    PumpingWait& operator=(const PumpingWait&) = delete;

    // Waits until Finish or until limitMs have passed (a negative limit
    // waits for Finish alone), dispatching the events that flags let
    // through. True when finished in time; returns at once when Finish was
    // called before. An event loop told to quit meanwhile (the application
    // ending) may end the wait early, with false.
    bool Wait(int64_t limitMs, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    void Finish();
    bool IsFinished() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// While one of these lives on the user-interface thread, the user's input
// (keys, the mouse, a close of a window) waits in the window system's queue:
// every wait of this layer that keeps events flowing (PumpingWait,
// WaitPumpingMessages, ProcessPendingMessages, EventSleep) lets other events
// through but not input, which follows in its order once the last hold ends.
// A hold that lasts longer than a moment shows the busy pointer. Holds nest
// with pauses (one may end before those made after it; input is held while
// the innermost one living is a hold); they are made and ended by the
// user-interface thread only (elsewhere they do nothing).
class UserInputHold {
public:
    UserInputHold();
    ~UserInputHold();
    UserInputHold(const UserInputHold&) = delete;
    UserInputHold& operator=(const UserInputHold&) = delete;

    // Whether input is held now (a hold lives and no Pause does).
    static bool Active();
    // The flags a wait made now passes to the event loop: flags, without
    // input while a hold is active.
    static QEventLoop::ProcessEventsFlags WaitFlags(
        QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

    // Takes the input held so far from the queue at once (also when the
    // hold has just ended and its input still waits), before a question
    // that the held operation shows: the user gave it to what the question
    // now covers, so it must never answer the question. Clicks, keys and
    // wheel turns are dropped; closes of windows reach their windows, whose
    // handlers take them up once the operation is over. Input given later
    // stays held. Every question shown while input is held calls this
    // first; one shown from inside the drop's own pass ends the pass (the
    // rest of the held input is taken first), so that it can be answered.
    static void DropHeldInput();

    // Lets input through again while it lives: the wait of a modal dialog
    // that a held operation shows, which only the user can end. The dialog's
    // modality keeps the input from the windows behind it.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        bool onUiThread_;
    };

    // The wait of a question (a modal dialog) that may show while input is
    // held, from its show to its answer: the input held before it is dropped
    // first (DropHeldInput), then input flows (Pause) while this lives.
    class QuestionWait {
    public:
        QuestionWait();
        QuestionWait(const QuestionWait&) = delete;
        QuestionWait& operator=(const QuestionWait&) = delete;

    private:
        std::optional<Pause> answerable_;
    };

private:
    bool onUiThread_;
};

// Runs call on the user-interface thread and returns when it has run: at
// once when the caller is that thread, else through the UI thread's event
// loop while the caller blocks. The UI thread must not be blocked waiting for
// the calling thread, or both wait forever.
void RunOnUiThreadSync(const std::function<void()>& call);
