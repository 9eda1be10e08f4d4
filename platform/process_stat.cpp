/*
 * Reads processor, waiting and stopped times of processes and threads from Linux /proc files.
 * Results that cannot be read come back as -1 or an empty list, and the helpers pass that on to
 * their callers. StoppedTime and LooksHeld work by repeated looks: each compares the counters with
 * those of the look before and then stores the new ones.
 */
#include "platform/process_stat.h"

#include <QFile>

#include <unistd.h>

QList<QByteArray> ProcStatFields(const QString& statPath, QByteArray* name)
{
    QFile file(statPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readAll();
    // "pid (name) state ...": the name may hold blanks and parentheses, so
    // the fields count from its last closing one.
    const qsizetype nameEnd = line.lastIndexOf(')');
    const qsizetype nameStart = line.indexOf('(');
    if (nameEnd < 0 || nameStart < 0 || nameStart > nameEnd)
        return {};
    if (name)
        *name = line.mid(nameStart + 1, nameEnd - nameStart - 1);
    // Skips the parenthesis and the blank after it, so index 0 is the state. "42 (a b) S 1" gives
    // the name "a b" and the fields "S", "1".
    return line.mid(nameEnd + 2).trimmed().split(' ');
}

namespace {

// The thread's time on a processor and time waiting for one, in
// nanoseconds; false when the system does not tell.
bool ReadSchedStat(const QString& folder, qint64& ranNs, qint64& waitedNs)
{
    // "time on the processor, time waiting for one, time slices".
    QFile file(folder + QStringLiteral("/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    if (fields.size() < 2)
        return false;
    bool ranOk = false;
    bool waitedOk = false;
    ranNs = fields[0].toLongLong(&ranOk);
    waitedNs = fields[1].toLongLong(&waitedOk);
    return ranOk && waitedOk;
}

} // namespace

qint64 RunDelayMs(const QString& folder)
{
    qint64 ranNs = 0;
    qint64 waitedNs = 0;
    return ReadSchedStat(folder, ranNs, waitedNs) ? waitedNs / 1000000 : -1;
}

qint64 ProcessRunDelayMs(qint64 pid)
{
    return pid > 0 ? RunDelayMs(QStringLiteral("/proc/%1").arg(pid)) : -1;
}

qint64 StatCpuTicks(const QList<QByteArray>& fields)
{
    if (fields.size() < 13)
        return -1;
    bool userOk = false;
    bool systemOk = false;
    // Counted from the state at index 0, user time is at 11 and system time at 12, hence the
    // minimum of 13 fields.
    const qint64 ticks = fields[11].toLongLong(&userOk) + fields[12].toLongLong(&systemOk);
    return userOk && systemOk ? ticks : -1;
}

qint64 ClockTicksToMs(qint64 ticks)
{
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    // Multiplies first to keep fractions of a second: 250 ticks at 100 per second give 2500 ms. A
    // -1 from StatCpuTicks stays -1.
    return ticks >= 0 && ticksPerSecond > 0 ? ticks * 1000 / ticksPerSecond : -1;
}

qint64 ProcessCpuMs(qint64 pid)
{
    const QList<QByteArray> fields
        = pid > 0 ? ProcStatFields(QStringLiteral("/proc/%1/stat").arg(pid)) : QList<QByteArray>();
    // A zombie has ended, so it counts as having no reading.
    if (fields.isEmpty() || fields[0] == "Z")
        return -1;
    return ClockTicksToMs(StatCpuTicks(fields));
}

// A thread missing from earlier counts from 0, and one that has since gone is ignored. With 40
// then 55 for one thread and 20 for a new one, the result is 20.
qint64 RunDelays::LongestSince(const RunDelays& earlier) const
{
    qint64 longest = 0;
    for (auto thread = delays_.cbegin(); thread != delays_.cend(); ++thread)
        longest = qMax(longest, thread.value() - earlier.delays_.value(thread.key(), 0));
    return longest;
}

bool ProcessStopped(qint64 pid)
{
    if (pid <= 0)
        return false;
    // The single arg call fills both %1 places, which selects the process's main thread.
    const QList<QByteArray> fields = ProcStatFields(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    return !fields.isEmpty() && (fields[0] == "T" || fields[0] == "t");
}

// Adds the stopped part of the time since the last look. A first look or a changed pid only sets
// the baseline for stoppedMs_, while heldMs_ grows whatever the pid.
void StoppedTime::Look(qint64 pid, qint64 now)
{
    const bool stopped = ProcessStopped(pid);
    qint64 ranNs = 0;
    qint64 waitedNs = 0;
    const bool told = pid > 0 && ReadSchedStat(QStringLiteral("/proc/%1").arg(pid), ranNs, waitedNs);
    const qint64 ready = told ? (ranNs + waitedNs) / 1000000 : -1;
    runDelayMs_ = told ? waitedNs / 1000000 : -1;
    const LooksHeld::Gap sinceLook = looksHeld_.Look(now);
    if (sinceLook.ms >= 0)
        heldMs_ += qMin(sinceLook.heldMs, sinceLook.ms);
    if (sinceLook.ms >= 0 && pid == pid_ && pid > 0) {
        const qint64 gap = sinceLook.ms;
        qint64 stoppedInGap = 0;
        if (ready >= 0 && readyMs_ >= 0) {
            // Time neither run nor waited counts as stopped, but only if either look found the
            // process stopped; otherwise it may just have slept. A gap of 1000 ms with 300 ms
            // ready gives 700.
            if (stopped || stopped_)
                stoppedInGap = qBound<qint64>(0, gap - (ready - readyMs_), gap);
        } else if (stopped) {
            // Without the time it was ready, what this look found stands
            // for the whole gap.
            stoppedInGap = gap;
        }
        // The time this watcher was itself held is the least that is counted.
        stoppedMs_ += qMax(stoppedInGap, qMin(sinceLook.heldMs, gap));
    }
    pid_ = pid;
    readyMs_ = ready;
    stopped_ = stopped;
}

// Measures how long the calling thread was kept from looking. Call it from one thread only, since
// /proc/thread-self follows the caller and the counters are compared between looks.
LooksHeld::Gap LooksHeld::Look(qint64 now)
{
    qint64 ranNs = 0;
    qint64 waitedNs = 0;
    const qint64 ready
        = ReadSchedStat(QStringLiteral("/proc/thread-self"), ranNs, waitedNs) ? (ranNs + waitedNs) / 1000000 : -1;
    Gap gap;
    if (lookedAt_ >= 0)
        gap.ms = now - lookedAt_;
    if (gap.ms >= 0 && ready >= 0 && readyMs_ >= 0) {
        // The time neither on a processor nor waiting for one.
        const qint64 rest = qMax<qint64>(0, gap.ms - (ready - readyMs_));
        // A rest up to PauseMs is the normal pause and is remembered; a longer one counts as held
        // beyond that pause. If 500 exceeds PauseMs and the last normal rest was 20, heldMs is
        // 480.
        if (rest > PauseMs)
            gap.heldMs = rest - (restMs_ >= 0 ? restMs_ : PauseMs);
        else
            restMs_ = rest;
    }
    lookedAt_ = now;
    readyMs_ = ready;
    return gap;
}
