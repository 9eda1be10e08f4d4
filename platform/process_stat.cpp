#include "platform/process_stat.h"

#include <QFile>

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
    return line.mid(nameEnd + 2).trimmed().split(' ');
}

qint64 RunDelayMs(const QString& folder)
{
    // "time on the processor, time waiting for one, time slices", in nanoseconds.
    QFile file(folder + QStringLiteral("/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    bool ok = false;
    const qint64 waited = fields.size() >= 2 ? fields[1].toLongLong(&ok) : 0;
    return ok ? waited / 1000000 : -1;
}

qint64 ProcessRunDelayMs(qint64 pid)
{
    return pid > 0 ? RunDelayMs(QStringLiteral("/proc/%1").arg(pid)) : -1;
}

RunDelays RunDelays::OfMainThreads(std::initializer_list<qint64> pids)
{
    RunDelays delays;
    for (const qint64 pid : pids)
        delays.Set(pid, ProcessRunDelayMs(pid));
    return delays;
}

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
    const QList<QByteArray> fields = ProcStatFields(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    return !fields.isEmpty() && (fields[0] == "T" || fields[0] == "t");
}
