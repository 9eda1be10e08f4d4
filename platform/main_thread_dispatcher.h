#pragma once
// A queued call onto the user-interface thread: code on any thread hands the
// dispatcher a call and blocks until the user-interface thread has run it.
// Calls from several threads run one after another.
#include "platform/message_loop.h"
#include "platform/mutex.h"

#include <functional>

class MainThreadDispatcher {
public:
    // Runs call on the user-interface thread and returns when it has run (at
    // once when the caller is that thread).
    void Send(const std::function<void()>& call) { RunOnUiThreadSync(call); }
};
