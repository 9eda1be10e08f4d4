#pragma once
// A wait of one thread for a condition that other threads change, with the
// thread's events flowing meanwhile and no polling: the thread dispatches its
// pending events and, when none is waiting, sleeps until an event comes or
// another thread calls Wake.
#include <condition_variable>
#include <mutex>

class QAbstractEventDispatcher;

class EventSleep {
public:
    // Made, used and destroyed by the waiting thread.
    EventSleep();
    EventSleep(const EventSleep&) = delete;
    EventSleep& operator=(const EventSleep&) = delete;

    // Dispatches the calling thread's pending events as ProcessPendingMessages
    // does; when none was waiting, first sleeps until one comes or Wake is
    // called. On a thread without an event loop it sleeps until Wake. A Wake
    // that came before ends the next sleep at once.
    void DispatchOrSleep();
    // Any thread, while the object lives.
    void Wake();

private:
    QAbstractEventDispatcher* dispatcher_; // the waiting thread's, or null
    std::mutex lock_; // for a thread without an event loop
    std::condition_variable woken_;
    bool wakePending_ = false; // under lock_
};
