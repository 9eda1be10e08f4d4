#pragma once
// Counts the passes of the calling thread's event loop while it lives: each
// time the loop wakes from its sleep to dispatch what came, and each look of
// a loop that dispatches without sleeping. A wait that sleeps until it is
// woken passes once per event that comes; one that polls passes at every
// look, and one that spins without end. The count is the same on a quiet
// machine and a loaded one, unlike the time such a wait takes.
#include <QAbstractEventDispatcher>
#include <QObject>

#include <atomic>
#include <cstdint>

class EventLoopPasses {
public:
    EventLoopPasses()
    {
        connection_ = QObject::connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [this] { ++count_; });
    }
    ~EventLoopPasses() { QObject::disconnect(connection_); }
    EventLoopPasses(const EventLoopPasses&) = delete;
    EventLoopPasses& operator=(const EventLoopPasses&) = delete;

    // Any thread.
    int64_t Count() const { return count_; }

private:
    QMetaObject::Connection connection_;
    std::atomic<int64_t> count_ { 0 };
};
