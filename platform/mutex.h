#pragma once
#include <memory>
#include <mutex>

// A lock object that refers to one shared recursive lock: copying a Mutex
// shares the lock instead of making a new one.
class Mutex {
public:
    Mutex() : lock_(std::make_shared<std::recursive_mutex>()) {}

    void Lock() const { lock_->lock(); }
    void Unlock() const { lock_->unlock(); }
    bool TryLock() const { return lock_->try_lock(); }
    bool SharesWith(const Mutex& other) const { return lock_ == other.lock_; }

    // Satisfies BasicLockable, so std::lock_guard<Mutex> works.
    void lock() const { Lock(); }
    void unlock() const { Unlock(); }

private:
    std::shared_ptr<std::recursive_mutex> lock_;
};

using MutexLocker = std::lock_guard<Mutex>;
