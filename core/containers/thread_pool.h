#pragma once
// A pool of worker threads that take tasks from a shared task table and hand
// each one to the pool's owner through an event, on the worker's own thread.
// A task is one row of up to six columns: a 64-bit task value, two further
// 64-bit values and three texts.
//
// Lifetime: destroying the pool stops its workers and waits for them, so no
// worker outlives it. A handler that is running then still finishes, so an
// owner whose handlers use its own members calls StopWorkers before it tears
// those members down (first thing in its destructor, say).
#include "platform/event_slot.h"
#include "platform/extra_fields.h"
#include "platform/object_protocol.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class EventSleep;

class rg_TovrinXianChengChiLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinXianChengChiLei, PlatformObject)
public:
    rg_TovrinXianChengChiLei() = default;
    ~rg_TovrinXianChengChiLei() override;

    // Counts (workers read and change these; see the lock notes in the .cpp).
    std::atomic<int32_t> TargetThreadCount { 0 }; // workers wanted; set by Start
    std::atomic<int32_t> StartedThreadCount { 0 }; // workers started and not yet ended
    // The task table: column i holds entry k of task k, oldest first.
    PackedPtrIntArray TaskValues;
    PackedPtrIntArray TaskValues2;
    PackedPtrIntArray TaskValues3;
    TextArray TaskTexts1;
    TextArray TaskTexts2;
    TextArray TaskTexts3;
    std::atomic<int32_t> BusyCount { 0 }; // tasks being handled right now

    // Settings: set by the owner, normally before Start.
    std::atomic<int32_t> SeedRandomPerThread { 1 };
    std::atomic<int64_t> MinTaskInterval { 0 }; // ms between task starts over all workers; <= 0: none
    std::atomic<int64_t> LastTaskStartTick { 0 }; // tick of the last start under the interval rule
    int32_t MaxThreads = 0; // cap on Start's count; <= 0: none
    std::atomic<int32_t> TakeNewestFirst { 0 };
    std::atomic<int32_t> ColumnCount { 6 }; // columns in use, 1 to 6
    std::atomic<int32_t> NoIdleSleep { 0 };
    int32_t PauseEveryThreads = 0; // Start pauses after every k-th thread; <= 0: never
    double PauseSeconds = 0.5;
    int32_t WaitForThreadCount = 0; // Start returns only when started == target
    Mutex TaskLock; // the table, BusyCount and both counts
    // Address of the owner's std::atomic<int32_t> stop flag, or 0. While the
    // flag is non-zero, tasks are dropped and interval waits end.
    std::atomic<int64_t> StopFlagAddress { 0 };
    std::atomic<int32_t> RaiseThreadStarted { 0 };
    std::atomic<int32_t> RaiseThreadEnded { 0 };
    std::atomic<int32_t> NumberThreads { 0 };
    IntToIntMap ThreadSerials; // thread id to serial number; under NumberingLock
    Mutex NumberingLock;
    std::atomic<int32_t> LastThreadSerial { 0 }; // changed under NumberingLock
    Mutex IntervalLock;

    // Events, fired on the worker's thread with the pool as sender; results
    // are ignored. Not streamed, compared or copied.
    EventSlot<rg_TovrinXianChengChiLei*, int64_t, int64_t, int64_t, const Text&, const Text&, const Text&>
        RunTask; // while ColumnCount is neither 2 nor 3
    EventSlot<rg_TovrinXianChengChiLei*, int64_t, int64_t> RunTask2;
    EventSlot<rg_TovrinXianChengChiLei*, int64_t, int64_t, int64_t> RunTask3;
    EventSlot<rg_TovrinXianChengChiLei*, int32_t> ThreadStarted; // thread id
    EventSlot<rg_TovrinXianChengChiLei*, int32_t, int32_t> ThreadNumberedLocked; // id, serial
    EventSlot<rg_TovrinXianChengChiLei*, int32_t, int32_t> ThreadNumbered;
    EventSlot<rg_TovrinXianChengChiLei*, int32_t> ThreadEnded;

    void DescribeFields(FieldList& f) override;

    // Appends a task; values 2 and 3 are 0. Any thread may call it.
    void AddTask(int64_t taskValue, const Text& text1, const Text& text2, const Text& text3);
    // Sets the number of workers (capped by MaxThreads). More workers start
    // at once; surplus workers end after their current task. Called on the
    // owner's thread.
    void Start(int32_t count);
    // Ends every worker and waits for them: a task in a handler finishes, a
    // task taken but not yet handed out is dropped, waiting tasks stay in the
    // table for a later Start.
    void StopWorkers();

    // Copying takes the settings and the table, not the source's workers: a
    // pool's own workers are stopped first, and its counts stay its own.
    bool AssignFrom(const PlatformObject& other) override;
    void LoadFromStream(ByteStream& stream) override;
    void SaveToStream(ByteStream& stream) const override;

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> finished { false };
    };
    struct Task {
        int64_t value = 0;
        int64_t value2 = 0;
        int64_t value3 = 0;
        Text text1;
        Text text2;
        Text text3;
    };

    void WorkerLoop();
    // Under TaskLock: takes the next task, waiting while the table is empty;
    // false when this worker is one too many and ends. The lock may be
    // released on the way out.
    bool WaitForTask(std::unique_lock<Mutex>& locked, Task& task);
    bool TakeTask(Task& task); // under TaskLock
    // Under TaskLock, which it releases when it wakes anyone: wakes as many
    // sleeping workers as the waiting tasks need, besides those on their way.
    void WakeSleepersForTasks(std::unique_lock<Mutex>& locked);
    void WaitForCountsToMeet();
    void FinishCountWaitsIfMet(); // under TaskLock
    void WaitForTaskInterval();
    bool StopFlagSet() const;
    void RunTaskHandler(const Task& task);
    bool CreateWorker();
    void JoinFinishedWorkers();
    void KeepOwnCounts(const std::function<void()>& change);

    std::mutex workersLock_;
    std::list<std::unique_ptr<Worker>> workers_; // under workersLock_
    std::atomic<bool> stopping_ { false }; // set while StopWorkers ends the workers
    // Idle workers wait on it with TaskLock: a task added, a change of the
    // target and the stop wake them.
    std::condition_variable_any workChanged_;
    // Under TaskLock: the workers waiting on workChanged_, and the wake-ups
    // sent for tasks that no waiting worker has answered yet.
    int32_t sleepingWorkers_ = 0;
    int32_t wakesOnTheirWay_ = 0;
    // Start's waits for the started count to reach the target; under
    // TaskLock, woken when the counts meet.
    std::vector<EventSleep*> countWaits_;
};
