#pragma once
// Timers without a window (thread timers): each has a numeric id, ticks on
// the thread that set it and calls its procedure with that id.
#include <cstdint>
#include <functional>

using ThreadTimerProc = std::function<void(int64_t id)>;

// Starts a timer of ms milliseconds and returns its id (never 0). The
// requested id is a hint: the id handed back is the one that counts, as the
// system chooses ids for thread timers. 0 when ms is below 1.
int64_t SetThreadTimer(int64_t requestedId, int32_t ms, ThreadTimerProc proc);

// Stops and forgets the timer; false when no timer has the id.
bool KillThreadTimer(int64_t id);
