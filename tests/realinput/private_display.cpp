#include "tests/realinput/private_display.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long the window manager may take to come up on a loaded machine.
constexpr std::chrono::seconds StartLimit(120);

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The window that the window's _NET_SUPPORTING_WM_CHECK names, 0 when none.
Window SupportingWindow(Display* display, Window window)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window named = 0;
    if (XGetWindowProperty(
            display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && type == XA_WINDOW && format == 32 && count == 1)
        named = Window(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return named;
}

} // namespace

PrivateDisplay::~PrivateDisplay()
{
    Stop();
}

bool PrivateDisplay::Start()
{
    if (!server_.Start()) {
        problem_ = server_.Problem();
        return false;
    }
    return StartWindowManager() && WaitUntilManaged();
}

void PrivateDisplay::Stop()
{
    TestChildren::End(windowManager_);
    server_.Stop();
}

bool PrivateDisplay::StartWindowManager()
{
    const std::string openbox = TestChildren::FindExecutable("openbox");
    if (openbox.empty()) {
        problem_ = "openbox is not installed";
        return false;
    }
    setenv("DISPLAY", Name().c_str(), 1);
    windowManager_ = TestChildren::StartQuiet(openbox, { "--sm-disable" });
    if (windowManager_ <= 0) {
        problem_ = "openbox did not start";
        return false;
    }
    return true;
}

// A window manager that follows the desktop conventions names a window of its
// own on the root window, which names itself again, once it manages.
bool PrivateDisplay::WaitUntilManaged()
{
    Display* display = XOpenDisplay(Name().c_str());
    if (display == nullptr) {
        problem_ = "no connection to the display " + Name();
        return false;
    }
    // The named window may be gone (a manager that ended).
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    const Clock::time_point limit = Clock::now() + StartLimit;
    bool managed = false;
    while (!managed && Clock::now() < limit) {
        if (TestChildren::HasEnded(windowManager_)) {
            windowManager_ = -1;
            break;
        }
        const Window named = SupportingWindow(display, DefaultRootWindow(display));
        managed = named != 0 && SupportingWindow(display, named) == named;
        if (!managed)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    if (!managed)
        problem_ = "openbox did not come to manage the display " + Name();
    return managed;
}

std::string& PrivateDisplayProblem()
{
    static std::string problem;
    return problem;
}
