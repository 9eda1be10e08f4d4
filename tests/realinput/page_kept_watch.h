#pragma once
// How long the threads a page's work waits for have waited for a processor
// since Start, the longest of them: every thread of the page's render
// process, the engine's threads in this program and the window's own thread,
// as the program counts the time a page could work. A bound on how long the
// window takes to do what the user asked is checked against that time: the
// load of others (a busy core, tests beside this one) is not the program's.
#include "platform/browser_box.h"
#include "platform/process_stat.h"

#include <QElapsedTimer>
#include <QTimer>

class PageKeptWatch {
public:
    void Start(qint64 pagePid)
    {
        const RunDelays first = PageWorkThreadDelays(pagePid);
        keptMs_ = 0;
        look_.disconnect();
        look_.callOnTimeout([this, pagePid, first] {
            const RunDelays now = PageWorkThreadDelays(pagePid);
            keptMs_ = qMax(keptMs_, now.LongestSince(first));
        });
        // As often as a wait of the program's looks: a look reads every
        // thread of the page and of the program.
        look_.start(LivePageWatch::LookIntervalMs);
    }
    void Stop() { look_.stop(); }
    qint64 KeptMs() const { return keptMs_; }
    // Whether what began at since took at most boundMs of the time the page could work.
    bool InBound(const QElapsedTimer& since, qint64 boundMs) const
    {
        return since.elapsed() - keptMs_ <= boundMs;
    }

private:
    QTimer look_;
    qint64 keptMs_ = 0;
};
