#pragma once
// How long a page's render process, or the window's own thread (this
// program's), has waited for a processor since Start: the longer of the two.
// A bound on how long the window takes to do what the user asked is checked
// against the time the page could work: the load of others (a busy core,
// tests beside this one) is not the program's.
#include "platform/process_stat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

class PageKeptWatch {
public:
    void Start(qint64 pagePid)
    {
        const RunDelays first = MainThreadDelays(pagePid);
        keptMs_ = 0;
        look_.disconnect();
        look_.callOnTimeout([this, pagePid, first] {
            const RunDelays now = MainThreadDelays(pagePid);
            keptMs_ = qMax(keptMs_, now.LongestSince(first));
        });
        look_.start(50);
    }
    void Stop() { look_.stop(); }
    qint64 KeptMs() const { return keptMs_; }
    // Whether what began at since took at most boundMs of the time the page could work.
    bool InBound(const QElapsedTimer& since, qint64 boundMs) const
    {
        return since.elapsed() - keptMs_ <= boundMs;
    }

private:
    // The run delays of the page's main thread and the window's, now.
    static RunDelays MainThreadDelays(qint64 pagePid)
    {
        RunDelays delays;
        for (const qint64 pid : { pagePid, QCoreApplication::applicationPid() })
            delays.Set(pid, ProcessRunDelayMs(pid));
        return delays;
    }

    QTimer look_;
    qint64 keptMs_ = 0;
};
