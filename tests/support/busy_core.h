#pragma once
// A loaded machine made on purpose: this process, every process it started
// (the web engine's render and helper processes among them) and a number of
// busy loops all share one processor, as on a machine whose other programs
// keep every core busy. Processes started meanwhile (a page loaded again in a
// new process) join the processor within a few milliseconds. The X server
// and the window manager a test started for itself stand for the desktop,
// not the program: they keep their processors. Tests run side by side take
// different processors while there are enough (a lock file each), so that
// one test's load is what it asked for, not the sum of theirs.
#include "platform/process_stat.h"

#include <QByteArray>
#include <QDir>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sched.h>
#include <set>
#include <sys/file.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

class BusyCore {
public:
    explicit BusyCore(int loops = 6)
    {
        if (sched_getaffinity(0, sizeof before_, &before_) != 0)
            return;
        const int cpu = TakeProcessor(before_);
        CPU_ZERO(&one_);
        CPU_SET(cpu, &one_);
        PinAll(one_);
        for (int i = 0; i < loops; ++i)
            loops_.emplace_back([this] {
                sched_setaffinity(0, sizeof one_, &one_);
                while (!stop_.load(std::memory_order_relaxed))
                    ;
            });
        pinner_ = std::thread([this] {
            while (!stop_) {
                PinAll(one_);
                // The pinner itself stays off the busy processor, so that a
                // new process joins it soon.
                sched_setaffinity(0, sizeof before_, &before_);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        busy_ = true;
    }
    ~BusyCore() { Stop(); }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

    bool Busy() const { return busy_; }

    // Gives the processors back to this process and the processes it started.
    void Stop()
    {
        if (!busy_)
            return;
        stop_ = true;
        if (pinner_.joinable())
            pinner_.join();
        for (std::thread& loop : loops_)
            loop.join();
        loops_.clear();
        PinAll(before_);
        busy_ = false;
        if (lock_ >= 0)
            close(lock_);
        lock_ = -1;
    }

private:
    // The first allowed processor no other busy core holds, or the first
    // allowed one when all are taken.
    int TakeProcessor(const cpu_set_t& allowed)
    {
        int first = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed))
                continue;
            if (first < 0)
                first = cpu;
            const QByteArray path = QDir::tempPath().toLocal8Bit() + "/notes-test-busy-core-"
                + QByteArray::number(cpu) + ".lock";
            const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                continue;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                lock_ = fd;
                return cpu;
            }
            close(fd);
        }
        return first < 0 ? 0 : first;
    }

    // This process and its descendants, every thread of each.
    static void PinAll(const cpu_set_t& cpus)
    {
        for (const pid_t process : ProcessTree())
            for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(process))
                                           .entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                sched_setaffinity(pid_t(task.toInt()), sizeof cpus, &cpus);
    }

    static std::set<pid_t> ProcessTree()
    {
        std::set<pid_t> tree { getpid() };
        // Parents of every process on the machine, read once a pass.
        std::vector<std::pair<pid_t, pid_t>> parents;
        for (const QString& entry :
            QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool isNumber = false;
            const pid_t pid = pid_t(entry.toInt(&isNumber));
            if (!isNumber)
                continue;
            QByteArray name;
            const QList<QByteArray> fields = ProcStatFields(QStringLiteral("/proc/%1/stat").arg(pid), &name);
            if (fields.size() > 1 && name != "Xvfb" && name != "openbox")
                parents.emplace_back(pid, pid_t(fields[1].toInt()));
        }
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [pid, parent] : parents)
                if (tree.count(parent) && tree.insert(pid).second)
                    grew = true;
        }
        return tree;
    }

    cpu_set_t before_ {};
    cpu_set_t one_ {};
    bool busy_ = false;
    std::atomic<bool> stop_ { false };
    std::vector<std::thread> loops_;
    std::thread pinner_;
    int lock_ = -1; // the lock file that holds the processor, while busy
};
