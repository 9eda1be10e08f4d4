#pragma once
// What a thread of this process does, as the system tells it: whether it
// sleeps now, how often it has slept and been woken, and the processor time
// it has used. Counts of wake-ups are the same on a quiet machine and a
// loaded one; processor time is not (a loaded machine makes every wake-up
// dearer), so a limit on it is kept for what only a spinning thread uses.
#include "platform/process_stat.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <ctime>
#include <pthread.h>
#include <sys/types.h>

// Whether the thread sleeps (waits in a join, a lock, a condition or the
// like); one that only lost its processor still counts as running.
inline bool ThreadSleeps(pid_t thread)
{
    const QList<QByteArray> fields = ProcStatFields(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    return !fields.isEmpty() && fields[0] == "S";
}

// How often the thread has gone to sleep and been woken again (its voluntary
// context switches); -1 when the system does not tell. A thread that waits
// without polling is woken only by what it waits for.
inline int64_t ThreadWakeUps(pid_t thread)
{
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(thread));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return -1;
}

// The processor clock of the calling thread, for reading from any thread.
inline clockid_t CurrentThreadCpuClock()
{
    clockid_t clock {};
    pthread_getcpuclockid(pthread_self(), &clock);
    return clock;
}

// Milliseconds of processor time a thread has used, from its clock.
inline double ThreadCpuMs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}
