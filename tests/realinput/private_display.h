#pragma once
// An X server of the test process's own (Xvfb on a free display) with a
// window manager on it, so that real input reaches this process's windows
// and no other program fights over the pointer and the keyboard focus. Both
// servers end with the object, and with this process however it ends.
#include "tests/support/private_x_server.h"

#include <string>

#include <sys/types.h>

class PrivateDisplay {
public:
    PrivateDisplay() = default;
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Starts the X server and the window manager and waits until the manager
    // manages the screen; false when either cannot be started (Problem says
    // why).
    bool Start();
    // Ends the window manager and the X server.
    void Stop();

    // The display's name for DISPLAY (":<number>").
    const std::string& Name() const { return server_.Name(); }
    const std::string& Problem() const { return problem_; }

private:
    bool StartWindowManager();
    bool WaitUntilManaged();

    PrivateXServer server_;
    pid_t windowManager_ = -1;
    std::string problem_;
};

// Why the tests have no display of their own, empty when they have one: set
// by the test program's main, read by the tests.
std::string& PrivateDisplayProblem();
