#pragma once
// What the system tells of a running process or thread in its "stat" line.

#include <QByteArray>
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

// Whether the process's main thread is stopped (by a signal or a tracer):
// it cannot run, whatever the processors do.
bool ProcessStopped(qint64 pid);
