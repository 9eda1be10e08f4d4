#pragma once
// What the system tells of a running process or thread in its "stat" line.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The fields of a /proc "stat" file from the state on (the state is the
// first, the parent process the second, user and system time the 12th and
// 13th); empty when the file cannot be read. name, when given, receives the
// name between the parentheses before them.
QList<QByteArray> ProcStatFields(const QString& statPath, QByteArray* name = nullptr);

// How long a thread has waited for a processor while it was ready to run,
// in milliseconds, since it began; -1 when the system does not tell. The
// folder is the thread's (/proc/<pid>/task/<tid>) or a process's (/proc/<pid>,
// its main thread).
qint64 RunDelayMs(const QString& folder);

// RunDelayMs of the main thread of the process.
qint64 ProcessRunDelayMs(qint64 pid);

// The processor time (user and system) in the fields of a "stat" file, in
// clock ticks; -1 where they do not tell it.
qint64 StatCpuTicks(const QList<QByteArray>& fields);
// Clock ticks in milliseconds; -1 for -1 ticks or where the system does not
// tell the tick's length.
qint64 ClockTicksToMs(qint64 ticks);

// The processor time the process has used in all its threads, in
// milliseconds; -1 once it has ended or cannot be read.
qint64 ProcessCpuMs(qint64 pid);

// How long each of some threads has waited for a processor in all, by
// thread id (a process's main thread has the process's id). Only threads
// whose delay the system tells are held.
class RunDelays {
public:
    void Set(qint64 thread, qint64 delayMs)
    {
        if (thread > 0 && delayMs >= 0)
            delays_.insert(thread, delayMs);
    }
    // How long the thread that waited most since earlier waited then: the
    // time none of these threads could have run. A thread that earlier did
    // not hold began since, and all its waiting counts.
    qint64 LongestSince(const RunDelays& earlier) const;
    // Adds to every delay of the thread (time it could not run for another
    // reason than a busy processor).
    void Add(qint64 thread, qint64 ms)
    {
        if (delays_.contains(thread))
            delays_[thread] += ms;
    }

private:
    QHash<qint64, qint64> delays_;
};

// Whether the process's main thread is stopped (by a signal or a tracer):
// it cannot run, whatever the processors do.
bool ProcessStopped(qint64 pid);

// How long the thread that looks, between two of its looks, could not run
// for another reason than a busy processor: the whole program was stopped
// (job control's Ctrl+Z, a SIGSTOP, a debugger) or the thread was held in
// the system. While a wait is under way its thread looks a few times a
// second, resting between looks; a rest longer than PauseMs is held time,
// less the rest the thread took between its looks before (PauseMs where no
// such rest is known yet), so that a stop counts in full. (The program
// cannot tell of its own stop any other way in time: the system tells it
// that it goes on through a signal, which another of its threads may take
// a while later.) Meanwhile nothing looked, and a page stopped with the
// program did nothing.
class LooksHeld {
public:
    static constexpr qint64 PauseMs = 1000;
    // The time since the last look, and how much of it was held.
    struct Gap {
        qint64 ms = -1; // -1 at the first look
        qint64 heldMs = 0;
    };
    // Looks at now (milliseconds of the steady clock).
    Gap Look(qint64 now);

private:
    qint64 lookedAt_ = -1;
    qint64 readyMs_ = -1; // how long the thread had been ready to run then
    qint64 restMs_ = -1; // the last rest between two looks that was no hold
};

// How long a process was stopped, from looks at it: the system keeps no
// such count. The time the looks were held between two of them counts too
// (LooksHeld): a process stopped and continued with the program is found
// running at both. A look sees one moment only, and a process held back by
// stops (running 20 ms of every 400, say) is found running at some looks, however
// long it was stopped since the look before; on a loaded machine that may be
// seconds. So the time between two looks that the process's main thread was
// not ready to run (the system counts the time it was) is stopped time when
// either look found it stopped.
class StoppedTime {
public:
    // Looks at the process at now (milliseconds of a steady clock). A look
    // at another process than the last one counts nothing.
    void Look(qint64 pid, qint64 now);
    // The time counted so far. Callers take differences: the looks of one
    // count (a wait) may fall between those of another, and each look counts
    // the time since the one before, whoever looked.
    qint64 Ms() const { return stoppedMs_; }
    // The part of all looks' time that the looking thread was held (the
    // whole program stopped, say), whatever process it looked at: no
    // thread of the program ran then either.
    qint64 HeldMs() const { return heldMs_; }
    // The process's RunDelayMs at the last look (read with the time it was
    // ready, so that a caller that wants both reads the system once).
    qint64 RunDelayMs() const { return runDelayMs_; }

private:
    qint64 pid_ = 0;
    // How long the main thread had been ready to run then (on a processor or
    // waiting for one); the rest of its life it slept or was stopped.
    qint64 readyMs_ = -1;
    qint64 runDelayMs_ = -1;
    bool stopped_ = false; // the process was stopped then
    qint64 stoppedMs_ = 0;
    qint64 heldMs_ = 0;
    LooksHeld looksHeld_;
};
