#pragma once
// A gate that threads of a test wait at until the test opens it.
#include <condition_variable>
#include <mutex>

class Gate {
public:
    void Pass()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        open_.wait(lock, [this] { return isOpen_; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        isOpen_ = true;
        open_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable open_;
    bool isOpen_ = false;
};
