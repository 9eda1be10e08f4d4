#pragma once
// The system's requests that the program end (the session ending, a
// shutdown, `kill`, Ctrl+C in the terminal it started from): SIGTERM,
// SIGHUP and SIGINT. By default each ends the process at once and takes
// what is not yet saved with it; watched, each reaches the main thread as
// a call, which ends the program its own way.

#include <functional>

// Calls requested on the main thread's event loop whenever one of the
// signals comes, from now on. Called once, with the application object
// made.
void WatchEndRequests(std::function<void()> requested);
