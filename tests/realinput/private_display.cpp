#include "tests/realinput/private_display.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long the servers may take to come up on a loaded machine.
constexpr std::chrono::seconds StartLimit(120);
// How long an ending server may take before it is killed.
constexpr std::chrono::seconds EndLimit(30);

// The executable's path found along PATH, empty when there is none.
std::string FindExecutable(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Starts the program as a child that gets SIGTERM when this process ends (a
// crash included) and writes nothing to the test's output; the descriptor
// keptOpen, when given, stays open in it. -1 when it cannot be started.
pid_t StartChild(const std::string& path, const std::vector<std::string>& arguments, int keptOpen = -1)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child != 0)
        return child;
    // Only calls that are safe after a fork from here on.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
        _exit(127);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    if (keptOpen >= 0)
        fcntl(keptOpen, F_SETFD, 0);
    execv(path.c_str(), argv.data());
    _exit(127);
}

// Whether the child has ended (it is then reaped).
bool HasEnded(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Ends the child with SIGTERM (a server then removes its lock and socket),
// or with SIGKILL when it does not end in time.
void EndChild(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const Clock::time_point limit = Clock::now() + EndLimit;
    while (!HasEnded(pid)) {
        if (Clock::now() > limit) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
}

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
    return StartServer() && StartWindowManager() && WaitUntilManaged();
}

void PrivateDisplay::Stop()
{
    EndChild(windowManager_);
    EndChild(server_);
}

bool PrivateDisplay::StartServer()
{
    const std::string xvfb = FindExecutable("Xvfb");
    if (xvfb.empty()) {
        problem_ = "Xvfb is not installed";
        return false;
    }
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        problem_ = "no pipe for the X server's display number";
        return false;
    }
    // The server picks a free display and writes its number once it takes
    // connections.
    server_ = StartChild(xvfb,
        { "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            "-noreset" },
        pipeEnds[1]);
    close(pipeEnds[1]);
    std::string number;
    const Clock::time_point limit = Clock::now() + StartLimit;
    while (server_ > 0 && number.find('\n') == std::string::npos && Clock::now() < limit) {
        pollfd readable { pipeEnds[0], POLLIN, 0 };
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char bytes[16];
        const ssize_t got = read(pipeEnds[0], bytes, sizeof bytes);
        if (got <= 0)
            break; // the server ended without a display
        number.append(bytes, size_t(got));
    }
    close(pipeEnds[0]);
    if (number.find('\n') == std::string::npos) {
        problem_ = "Xvfb did not start";
        return false;
    }
    name_ = ":" + number.substr(0, number.find('\n'));
    return true;
}

bool PrivateDisplay::StartWindowManager()
{
    const std::string openbox = FindExecutable("openbox");
    if (openbox.empty()) {
        problem_ = "openbox is not installed";
        return false;
    }
    setenv("DISPLAY", name_.c_str(), 1);
    windowManager_ = StartChild(openbox, { "--sm-disable" });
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
    Display* display = XOpenDisplay(name_.c_str());
    if (display == nullptr) {
        problem_ = "no connection to the display " + name_;
        return false;
    }
    // The named window may be gone (a manager that ended).
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    const Clock::time_point limit = Clock::now() + StartLimit;
    bool managed = false;
    while (!managed && Clock::now() < limit) {
        if (HasEnded(windowManager_)) {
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
        problem_ = "openbox did not come to manage the display " + name_;
    return managed;
}

std::string& PrivateDisplayProblem()
{
    static std::string problem;
    return problem;
}
