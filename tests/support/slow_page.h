#pragma once
// Pages made slow or hung on purpose, for tests of what the program does with
// a page that is busy, stopped or gone: the time a page takes is the test's
// own doing, never the machine's.
#include "platform/browser_box.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <QDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <csignal>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// How long, in real time, a page kept at work for some of its thread's running
// time (PageThreadWork) works at most: a guard that ends a test whose page
// never gets the processor, never a time the test counts on.
constexpr int PageWorkCapMs = 300000;

// A statement for the page's thread that works until the thread has run ms
// milliseconds: time it did not run (kept from the processor on a loaded
// machine, or stopped) does not count, so it takes as long as whatever holds
// the page back makes it, as the page's own work would. A step of the loop
// takes microseconds (the page's clock shows tenths of a millisecond); a step
// of a millisecond or more is time the thread did not run. The scheduler takes
// the processor from a busy thread for milliseconds at a time, so what counts
// as work is the thread's processor time but for a small part. After capMs of
// real time it ends all the same.
inline QString PageThreadWork(int ms, int capMs = PageWorkCapMs)
{
    return QStringLiteral("{let worked=0;const start=performance.now();let last=start;"
                          "while(worked<%1&&last-start<%2){const now=performance.now();"
                          "if(now-last<1)worked+=now-last;last=now;}}")
        .arg(ms)
        .arg(capMs);
}

// Makes the next call (or every call, with once false) of the page object's
// method run the statement `work` on the page's thread first. object is e.g.
// "window.MarkdownEditor"; nothing waits for the page here.
inline void WorkBeforePageCall(
    BrowserBox& box, const QString& object, const QString& method, const QString& work, bool once = true)
{
    const QString script
        = QStringLiteral(
            "(function(){const o=%1;const f=o.%2;o.%2=function(){%3%4return f.apply(o,arguments);};})();")
              .arg(object, method, work, once ? QStringLiteral("o.%1=f;").arg(method) : QString());
    box.WebView()->page()->runJavaScript(script, QWebEngineScript::MainWorld);
}

// Holds the next call (or every call, with once false) of the page object's
// method back for ms milliseconds of real time, the page's thread at work
// meanwhile, as a page busy with a large document would: a wait that has to
// last longer than a time. On a loaded machine the thread may run a small part
// of that time; where the page has to spend processor time, see
// HoldBackPageCallForWork.
inline void HoldBackPageCall(
    BrowserBox& box, const QString& object, const QString& method, int ms, bool once = true)
{
    WorkBeforePageCall(
        box, object, method, QStringLiteral("{const t=Date.now();while(Date.now()-t<%1){}}").arg(ms), once);
}

// Holds the next call of the page object's method back until the page's
// thread has run ms milliseconds on it (PageThreadWork), however long a
// loaded machine makes that.
inline void HoldBackPageCallForWork(BrowserBox& box, const QString& object, const QString& method, int ms)
{
    WorkBeforePageCall(box, object, method, PageThreadWork(ms));
}

// Keeps the page's thread busy for ms milliseconds from now, without a wait.
inline void KeepPageBusy(BrowserBox& box, int ms)
{
    box.WebView()->page()->runJavaScript(
        QStringLiteral("(function(){const t=Date.now();while(Date.now()-t<%1){}})();").arg(ms),
        QWebEngineScript::MainWorld);
}

// Makes every load of the page run the script on the page's thread before
// the page's own scripts run; the box's web view is made now, before
// anything loads.
inline void RunAtEachPageLoad(BrowserBox& box, const QString& name, const QString& script)
{
    box.CreateWebView();
    QWebEngineScript work;
    work.setName(name);
    work.setInjectionPoint(QWebEngineScript::DocumentCreation);
    work.setWorldId(QWebEngineScript::MainWorld);
    work.setSourceCode(script);
    box.WebView()->page()->scripts().insert(work);
}

// Makes every load of the page work ms milliseconds on the page's thread
// before the page's own scripts run, as a slow first load on a loaded machine
// does.
inline void SlowPageLoad(BrowserBox& box, int ms)
{
    RunAtEachPageLoad(box, QStringLiteral("slow-page-load"),
        QStringLiteral("(function(){const t=Date.now();while(Date.now()-t<%1){}})();").arg(ms));
}

// The same with ms milliseconds that the page's thread ran (PageThreadWork):
// the load takes as long as whatever holds the page back makes it.
inline void PageLoadWork(BrowserBox& box, int ms)
{
    RunAtEachPageLoad(box, QStringLiteral("page-load-work"), PageThreadWork(ms));
}

// Stops the page's render process (it neither works nor answers, as a hung
// page) until the object goes or Resume is called.
class StoppedPage {
public:
    explicit StoppedPage(BrowserBox& box)
        : pid_(box.WebView()->page()->renderProcessPid())
    {
        if (pid_ > 0)
            ::kill(pid_t(pid_), SIGSTOP);
    }
    ~StoppedPage() { Resume(); }
    StoppedPage(const StoppedPage&) = delete;
    StoppedPage& operator=(const StoppedPage&) = delete;

    bool Stopped() const { return pid_ > 0; }
    void Resume()
    {
        if (pid_ > 0)
            ::kill(pid_t(pid_), SIGCONT);
        pid_ = 0;
    }

private:
    qint64 pid_;
};

// Lets a process run only runMs of every periodMs (SIGSTOP and SIGCONT from
// a thread of its own), as something else than the processor holds it back
// (a debugger, a job control, a frozen group), until Release or until the
// object goes.
class HeldBackProcess {
public:
    HeldBackProcess(qint64 pid, int runMs, int periodMs)
        : pid_(pid)
    {
        if (pid_ <= 0)
            return;
        holder_ = std::thread([this, runMs, periodMs] {
            while (!released_.load()) {
                ::kill(pid_t(pid_), SIGCONT);
                std::this_thread::sleep_for(std::chrono::milliseconds(runMs));
                ::kill(pid_t(pid_), SIGSTOP);
                // A stop that came after Release's SIGCONT is taken back.
                if (released_.load())
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(periodMs - runMs));
            }
            ::kill(pid_t(pid_), SIGCONT);
        });
    }
    ~HeldBackProcess()
    {
        Release();
        if (holder_.joinable())
            holder_.join();
    }
    HeldBackProcess(const HeldBackProcess&) = delete;
    HeldBackProcess& operator=(const HeldBackProcess&) = delete;

    // Lets the process run from now on, without waiting for the holder's
    // thread (a loaded machine may keep it from the processor for seconds):
    // a caller inside the program's waits does not hold them up.
    void Release()
    {
        released_ = true;
        if (pid_ > 0)
            ::kill(pid_t(pid_), SIGCONT);
    }

private:
    qint64 pid_;
    std::atomic<bool> released_ { false };
    std::thread holder_;
};

// Stops this program, and the processes given (its pages), for ms
// milliseconds, as job control's Ctrl+Z and later fg do: a child process sends
// the stops and the continues, the others' first, so that the program goes on
// last. Starts at once; the object waits for the child as it goes, and so
// for the program's going on.
class ProgramStop {
public:
    ProgramStop(int ms, const std::vector<pid_t>& others)
    {
        const pid_t program = ::getpid();
        child_ = ::fork();
        if (child_ != 0)
            return;
        // The child of a program of many threads: only calls that are safe
        // after fork.
        ::kill(program, SIGSTOP);
        for (const pid_t other : others)
            ::kill(other, SIGSTOP);
        timespec pause { ms / 1000, (ms % 1000) * 1000000L };
        while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) { }
        for (const pid_t other : others)
            ::kill(other, SIGCONT);
        ::kill(program, SIGCONT);
        ::_exit(0);
    }
    ~ProgramStop()
    {
        if (child_ > 0)
            ::waitpid(child_, nullptr, 0);
    }
    ProgramStop(const ProgramStop&) = delete;
    ProgramStop& operator=(const ProgramStop&) = delete;

    bool Started() const { return child_ > 0; }

private:
    pid_t child_ = -1;
};

// Ends the page's render process as a crash would.
inline bool KillPageProcess(BrowserBox& box)
{
    const qint64 pid = box.WebView()->page()->renderProcessPid();
    return pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0;
}

// Whether the page's process `pid` has ended: it is seen ended, or the
// engine has already told of its end (the page has no process, or a new one).
inline bool PageProcessEnded(const BrowserBox& box, qint64 pid)
{
    return box.RenderProcessId() != pid || box.RenderProcessEnded();
}

// Ends the page's render process as a crash would, while the window does not
// hear of it (as on a machine too loaded to tell it soon): the process's ends
// of its channels to the window are held open here until Tell is called or
// the object goes. The process meanwhile is ended and not yet reaped.
class UnheardPageEnd {
public:
    explicit UnheardPageEnd(BrowserBox& box)
    {
        const qint64 pid = box.WebView()->page()->renderProcessPid();
        if (pid <= 0)
            return;
        const int process = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
        if (process < 0)
            return;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[64] = {};
            const QByteArray link = fds.filePath(fd).toLocal8Bit();
            if (::readlink(link.constData(), target, sizeof target - 1) < 0
                || !QByteArray(target).startsWith("socket:"))
                continue;
            const int held = int(::syscall(SYS_pidfd_getfd, process, fd.toInt(), 0));
            if (held >= 0)
                held_.push_back(held);
        }
        ::close(process);
        ended_ = !held_.empty() && ::kill(pid_t(pid), SIGKILL) == 0;
    }
    ~UnheardPageEnd() { Tell(); }
    UnheardPageEnd(const UnheardPageEnd&) = delete;
    UnheardPageEnd& operator=(const UnheardPageEnd&) = delete;

    // Whether the process was ended with its channels held.
    bool Ended() const { return ended_; }
    // Lets the window hear that the process ended.
    void Tell()
    {
        for (const int fd : held_)
            ::close(fd);
        held_.clear();
    }

private:
    std::vector<int> held_;
    bool ended_ = false;
};
