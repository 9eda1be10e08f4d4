#include "core/containers/thread_pool.h"

#include "platform/event_sleep.h"
#include "platform/message_loop.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <unistd.h>

// Locks: TaskLock guards the task table, BusyCount and every change of the
// two thread counts (Start's and the workers'), so that neither side loses
// the other's change. No event fires while it is held. NumberingLock guards
// ThreadSerials; IntervalLock is held by the one worker that applies the
// interval rule, through its whole wait. Settings and flags that workers read
// without a lock are atomic. workersLock_ guards the thread handles only.
//
// Nothing polls: a worker that finds the table empty sleeps on workChanged_
// (releasing TaskLock) until a task is added, the target changes or the pool
// stops, so an idle pool uses no processor time; a Start that waits for its
// workers to end is woken by the last of them.
//
// Adding a task to sleeping workers wakes one of them, unless a wake-up is on
// its way already; the worker it reaches, having taken its task, wakes as
// many more as the waiting tasks need. So an owner that adds many small tasks
// pays for one wake-up, not one for each task, and every task still starts as
// soon as a worker is free.

namespace {

template <typename Column> typename Column::value_type TakeEntry(Column& column, qsizetype index)
{
    if (index >= column.size())
        return {};
    return column.takeAt(index);
}

} // namespace

rg_TovrinXianChengChiLei::~rg_TovrinXianChengChiLei()
{
    StopWorkers();
}

void rg_TovrinXianChengChiLei::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("TargetThreadCount", TargetThreadCount)
        .Add("StartedThreadCount", StartedThreadCount)
        .Add("TaskValues", TaskValues)
        .Add("TaskValues2", TaskValues2)
        .Add("TaskValues3", TaskValues3)
        .Add("TaskTexts1", TaskTexts1)
        .Add("TaskTexts2", TaskTexts2)
        .Add("TaskTexts3", TaskTexts3)
        .Add("BusyCount", BusyCount)
        .Add("SeedRandomPerThread", SeedRandomPerThread)
        .Add("MinTaskInterval", MinTaskInterval)
        .Add("LastTaskStartTick", LastTaskStartTick)
        .Add("MaxThreads", MaxThreads)
        .Add("TakeNewestFirst", TakeNewestFirst)
        .Add("ColumnCount", ColumnCount)
        .Add("NoIdleSleep", NoIdleSleep)
        .Add("PauseEveryThreads", PauseEveryThreads)
        .Add("PauseSeconds", PauseSeconds)
        .Add("WaitForThreadCount", WaitForThreadCount)
        .Add("TaskLock", TaskLock)
        .Add("StopFlagAddress", StopFlagAddress)
        .Add("RaiseThreadStarted", RaiseThreadStarted)
        .Add("RaiseThreadEnded", RaiseThreadEnded)
        .Add("NumberThreads", NumberThreads)
        .Add("ThreadSerials", ThreadSerials)
        .Add("NumberingLock", NumberingLock)
        .Add("LastThreadSerial", LastThreadSerial)
        .Add("IntervalLock", IntervalLock);
}

void rg_TovrinXianChengChiLei::AddTask(
    int64_t taskValue, const Text& text1, const Text& text2, const Text& text3)
{
    bool wake = false;
    {
        MutexLocker locker(TaskLock);
        const int32_t columns = ColumnCount;
        TaskValues.append(intptr_t(taskValue));
        if (columns >= 2)
            TaskValues2.append(0);
        if (columns >= 3)
            TaskValues3.append(0);
        if (columns >= 4)
            TaskTexts1.append(text1);
        if (columns >= 5)
            TaskTexts2.append(text2);
        if (columns >= 6)
            TaskTexts3.append(text3);
        if (sleepingWorkers_ > 0 && wakesOnTheirWay_ == 0) {
            ++wakesOnTheirWay_;
            wake = true;
        }
    }
    if (wake)
        workChanged_.notify_one();
}

void rg_TovrinXianChengChiLei::Start(int32_t count)
{
    // A handler (or an event pumped below) that asks for workers while the
    // pool is being stopped would start threads that nobody joins.
    if (stopping_)
        return;
    JoinFinishedWorkers();
    int32_t target = count < 0 ? 0 : count;
    if (MaxThreads > 0 && target > MaxThreads)
        target = MaxThreads;
    {
        MutexLocker locker(TaskLock);
        TargetThreadCount = target;
        workChanged_.notify_all(); // surplus workers end
    }

    const BoxedBool neverStop;
    for (;;) {
        int32_t started;
        {
            // Both counts are read again on every pass: an event handled
            // during a pause may have called Start again.
            MutexLocker locker(TaskLock);
            if (stopping_ || StartedThreadCount >= TargetThreadCount)
                break;
            started = ++StartedThreadCount;
        }
        if (!CreateWorker()) {
            // A thread that never ran must not be counted, or a wait for the
            // count would never end; the target becomes what does run.
            MutexLocker locker(TaskLock);
            --StartedThreadCount;
            TargetThreadCount = StartedThreadCount.load();
            break;
        }
        if (PauseEveryThreads > 0 && started % PauseEveryThreads == 0)
            WaitPumpingMessages(int64_t(PauseSeconds * 1000), &neverStop);
    }
    {
        // A Start called from an event that an outer Start's wait dispatched
        // may have brought the counts together.
        MutexLocker locker(TaskLock);
        FinishCountWaitsIfMet();
    }

    if (WaitForThreadCount != 0)
        WaitForCountsToMeet();
    JoinFinishedWorkers();
}

void rg_TovrinXianChengChiLei::WaitForCountsToMeet()
{
    // Events keep flowing; the last worker to end wakes the wait.
    EventSleep sleep;
    {
        MutexLocker locker(TaskLock);
        countWaits_.push_back(&sleep);
    }
    for (;;) {
        {
            MutexLocker locker(TaskLock);
            if (StartedThreadCount == TargetThreadCount) {
                countWaits_.erase(std::find(countWaits_.begin(), countWaits_.end(), &sleep));
                return;
            }
        }
        sleep.DispatchOrSleep();
    }
}

void rg_TovrinXianChengChiLei::FinishCountWaitsIfMet()
{
    if (StartedThreadCount != TargetThreadCount)
        return;
    for (EventSleep* sleep : countWaits_)
        sleep->Wake();
}

void rg_TovrinXianChengChiLei::StopWorkers()
{
    stopping_ = true;
    {
        MutexLocker locker(TaskLock);
        TargetThreadCount = 0;
        workChanged_.notify_all();
    }
    for (;;) {
        std::list<std::unique_ptr<Worker>> workers;
        {
            std::lock_guard<std::mutex> guard(workersLock_);
            workers.swap(workers_);
        }
        if (workers.empty())
            break;
        for (const auto& worker : workers)
            worker->thread.join();
    }
    stopping_ = false;
}

bool rg_TovrinXianChengChiLei::CreateWorker()
{
    auto worker = std::make_unique<Worker>();
    Worker* handle = worker.get();
    try {
        worker->thread = std::thread([this, handle] {
            WorkerLoop();
            handle->finished = true;
        });
    } catch (const std::system_error&) {
        return false;
    }
    std::lock_guard<std::mutex> guard(workersLock_);
    workers_.push_back(std::move(worker));
    return true;
}

void rg_TovrinXianChengChiLei::JoinFinishedWorkers()
{
    std::lock_guard<std::mutex> guard(workersLock_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        if ((*it)->finished) {
            (*it)->thread.join(); // its body has returned; this only reaps it
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void rg_TovrinXianChengChiLei::WorkerLoop()
{
    const int32_t threadId = int32_t(gettid());
    if (SeedRandomPerThread != 0) {
        uint32_t seed = uint32_t(std::time(nullptr)) + uint32_t(threadId);
        if (seed == 0)
            seed = uint32_t(GetTickCount64Ms());
        std::srand(seed);
    }
    if (RaiseThreadStarted != 0)
        ThreadStarted.Fire(this, threadId);
    if (NumberThreads != 0) {
        int32_t serial;
        {
            MutexLocker locker(NumberingLock);
            serial = ++LastThreadSerial;
            ThreadSerials[threadId] = serial;
            ThreadNumberedLocked.Fire(this, threadId, serial);
        }
        ThreadNumbered.Fire(this, threadId, serial);
    }

    for (;;) {
        Task task;
        {
            std::unique_lock<Mutex> locked(TaskLock);
            if (!WaitForTask(locked, task))
                break;
        }
        WaitForTaskInterval();
        // A stopping pool hands out nothing more: its owner may be on its way out.
        if (!StopFlagSet() && !stopping_)
            RunTaskHandler(task);
        MutexLocker locker(TaskLock);
        --BusyCount;
    }

    if (RaiseThreadEnded != 0)
        ThreadEnded.Fire(this, threadId);
    if (NumberThreads != 0) {
        MutexLocker locker(NumberingLock);
        ThreadSerials.erase(threadId);
    }
}

bool rg_TovrinXianChengChiLei::WaitForTask(std::unique_lock<Mutex>& locked, Task& task)
{
    for (;;) {
        // A worker ends only here, between tasks: lowering the target by k
        // ends whichever k workers look first.
        if (StartedThreadCount > TargetThreadCount) {
            --StartedThreadCount;
            FinishCountWaitsIfMet();
            // A wake-up meant for a worker that stays is passed on.
            WakeSleepersForTasks(locked);
            return false;
        }
        if (TakeTask(task)) {
            WakeSleepersForTasks(locked); // for the tasks this one leaves
            return true;
        }
        if (NoIdleSleep != 0) {
            locked.unlock();
            std::this_thread::yield();
            locked.lock();
        } else {
            ++sleepingWorkers_;
            workChanged_.wait(locked);
            --sleepingWorkers_;
            // Whoever wakes looks at the table now.
            if (wakesOnTheirWay_ > 0)
                --wakesOnTheirWay_;
        }
    }
}

void rg_TovrinXianChengChiLei::WakeSleepersForTasks(std::unique_lock<Mutex>& locked)
{
    const qsizetype wanted = std::min<qsizetype>(sleepingWorkers_, TaskValues.size());
    const qsizetype wakes = wanted - wakesOnTheirWay_;
    if (wakes <= 0)
        return;
    wakesOnTheirWay_ += int32_t(wakes);
    // Released first, so that the woken workers do not find it held.
    locked.unlock();
    for (qsizetype i = 0; i < wakes; ++i)
        workChanged_.notify_one();
}

bool rg_TovrinXianChengChiLei::TakeTask(Task& task)
{
    if (TaskValues.isEmpty())
        return false;
    const int32_t columns = ColumnCount;
    const qsizetype index = TakeNewestFirst != 0 ? TaskValues.size() - 1 : 0;
    task.value = TaskValues.takeAt(index);
    if (columns >= 2)
        task.value2 = TakeEntry(TaskValues2, index);
    if (columns >= 3)
        task.value3 = TakeEntry(TaskValues3, index);
    if (columns >= 4)
        task.text1 = TakeEntry(TaskTexts1, index);
    if (columns >= 5)
        task.text2 = TakeEntry(TaskTexts2, index);
    if (columns >= 6)
        task.text3 = TakeEntry(TaskTexts3, index);
    ++BusyCount;
    return true;
}

void rg_TovrinXianChengChiLei::WaitForTaskInterval()
{
    if (MinTaskInterval <= 0)
        return;
    // Held through the wait, so task starts are spaced over all workers.
    // Workers have no event loop here, so there is nothing to dispatch.
    MutexLocker locker(IntervalLock);
    while (GetTickCount64Ms() - LastTaskStartTick < MinTaskInterval) {
        if (TargetThreadCount == 0 || StopFlagSet() || stopping_)
            break;
        SleepMs(100);
    }
    LastTaskStartTick = GetTickCount64Ms();
}

bool rg_TovrinXianChengChiLei::StopFlagSet() const
{
    static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t));
    const int64_t address = StopFlagAddress;
    return address != 0 && reinterpret_cast<const std::atomic<int32_t>*>(intptr_t(address))->load() != 0;
}

void rg_TovrinXianChengChiLei::RunTaskHandler(const Task& task)
{
    switch (ColumnCount.load()) {
    case 2:
        RunTask2.Fire(this, task.value, task.value2);
        break;
    case 3:
        RunTask3.Fire(this, task.value, task.value2, task.value3);
        break;
    default:
        RunTask.Fire(this, task.value, task.value2, task.value3, task.text1, task.text2, task.text3);
        break;
    }
}

void rg_TovrinXianChengChiLei::KeepOwnCounts(const std::function<void()>& change)
{
    // The counts describe this pool's own threads, which are never copied
    // or loaded: a copy that took them over would wait for workers it has
    // not got, and would never start its own.
    const int32_t target = TargetThreadCount;
    const int32_t started = StartedThreadCount;
    const int32_t busy = BusyCount;
    change();
    TargetThreadCount = target;
    StartedThreadCount = started;
    BusyCount = busy;
}

bool rg_TovrinXianChengChiLei::AssignFrom(const PlatformObject& other)
{
    if (!other.IsKindOf(ClassName()))
        return false;
    if (this == &other)
        return true;
    // This pool's workers hold its locks, which the copy replaces.
    StopWorkers();
    const auto& source = static_cast<const rg_TovrinXianChengChiLei&>(other);
    // The source may be running: its serials and table are read under its
    // locks, taken in the order its workers take them.
    Mutex numberingLock = source.NumberingLock; // copies share the lock
    Mutex taskLock = source.TaskLock;
    MutexLocker numberingLocker(numberingLock);
    MutexLocker taskLocker(taskLock);
    bool done = false;
    KeepOwnCounts([&] { done = PlatformObject::AssignFrom(other); });
    return done;
}

void rg_TovrinXianChengChiLei::LoadFromStream(ByteStream& stream)
{
    if (!stream.Usable())
        return;
    StopWorkers();
    KeepOwnCounts([&] { PlatformObject::LoadFromStream(stream); });
}

void rg_TovrinXianChengChiLei::SaveToStream(ByteStream& stream) const
{
    Mutex taskLock = TaskLock; // copies share the lock
    MutexLocker locker(taskLock);
    PlatformObject::SaveToStream(stream);
}
