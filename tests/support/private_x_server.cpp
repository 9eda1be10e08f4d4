/*
 * Runs an Xvfb server of the test's own and ends it again. Start finds the program, launches it
 * with one end of a pipe and waits for the display number to come through, from which it makes
 * name_; on failure it leaves the reason in problem_. Stop, which the destructor also calls, ends
 * the child. The TestChildren functions do the process work and know nothing of X.
 */
#include "tests/support/private_x_server.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long a server may take to come up on a loaded machine.
constexpr std::chrono::seconds StartLimit(120);
// How long an ending server may take before it is killed.
constexpr std::chrono::seconds EndLimit(30);

} // namespace

namespace TestChildren {

// Tries the folders of PATH in order and returns an empty string when none has the program. Empty
// entries are skipped: "/a::/b" tries only /a and /b.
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

// The argument list is built before the fork because the child of a threaded program must not
// allocate. Returns the child's id, or -1 when the fork failed; a program that can't be run shows
// only as a child that exits with 127.
pid_t StartQuiet(const std::string& path, const std::vector<std::string>& arguments, int keptOpen)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Read before the fork, so the child can tell whether its parent died before the death signal
    // was set up; that signal would then never come.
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
    // Clears close-on-exec in the child only, so this program inherits the descriptor and others
    // started meanwhile do not.
    if (keptOpen >= 0)
        fcntl(keptOpen, F_SETFD, 0);
    execv(path.c_str(), argv.data());
    _exit(127);
}

// Also collects the ended child, so it is true only once for each process; after that the id may
// belong to another.
bool HasEnded(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

void End(pid_t& pid)
{
    // A pid of 0 or -1 must not reach kill, which would signal a whole group or every process it
    // may.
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

} // namespace TestChildren

PrivateXServer::~PrivateXServer()
{
    Stop();
}

void PrivateXServer::Stop()
{
    TestChildren::End(server_);
}

bool PrivateXServer::Start()
{
    const std::string xvfb = TestChildren::FindExecutable("Xvfb");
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
    server_ = TestChildren::StartQuiet(xvfb,
        { "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            "-noreset" },
        pipeEnds[1]);
    // With the parent's copy of the write end closed, a server that dies gives end of file at once
    // instead of a wait until the limit.
    close(pipeEnds[1]);
    std::string number;
    const Clock::time_point limit = Clock::now() + StartLimit;
    // The number may arrive in parts, and only the line break shows it is complete: "1" and then
    // "2\n" is display 12, named ":12".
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
        // server_ stays set, so Stop still ends a child that never reported a display.
        problem_ = "Xvfb did not start";
        return false;
    }
    name_ = ":" + number.substr(0, number.find('\n'));
    return true;
}
