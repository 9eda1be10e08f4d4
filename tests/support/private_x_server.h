#pragma once
// An X server of a test's own (Xvfb on a display it picks itself), for a
// child program whose windows must meet no window of a test running beside
// it: a picture taken of the screen, a pointer moved there. The server ends
// with the object, and with this process however it ends. (Two servers asked
// for "the first free display" at once may pick the same one; a server that
// picks its own never does.)
#include <QProcessEnvironment>

#include <string>
#include <vector>

#include <sys/types.h>

class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts the server and waits until it takes connections; false when it
    // cannot be started (Problem says why).
    bool Start();
    void Stop();

    // The display's name for DISPLAY (":<number>").
    const std::string& Name() const { return name_; }
    const std::string& Problem() const { return problem_; }
    // The environment given, for a program on this server.
    QProcessEnvironment For(QProcessEnvironment environment) const
    {
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(name_));
        return environment;
    }

private:
    pid_t server_ = -1;
    std::string name_;
    std::string problem_;
};

// The test's child programs beside it (a server, a window manager).
namespace TestChildren {

// The executable's path found along PATH, empty when there is none.
std::string FindExecutable(const std::string& name);
// Starts the program as a child that gets SIGTERM when this process ends (a
// crash included) and writes nothing to the test's output; the descriptor
// keptOpen, when given, stays open in it. -1 when it cannot be started.
pid_t StartQuiet(const std::string& path, const std::vector<std::string>& arguments, int keptOpen = -1);
// Whether the child has ended (it is then reaped).
bool HasEnded(pid_t pid);
// Ends the child with SIGTERM (a server then removes its lock and socket),
// or with SIGKILL when it does not end in time; pid becomes -1.
void End(pid_t& pid);

} // namespace TestChildren
