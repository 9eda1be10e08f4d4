#include "platform/end_requests.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may do next to nothing: it writes a byte, and the event
// loop reads it on the other end.
int requestEnds[2] = { -1, -1 };

void OnEndSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(requestEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

void WatchEndRequests(std::function<void()> requested)
{
    if (requestEnds[0] >= 0
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, requestEnds) != 0)
        return;
    auto* notifier = new QSocketNotifier(requestEnds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [requested = std::move(requested)] {
        char bytes[64];
        while (::read(requestEnds[0], bytes, sizeof bytes) > 0) { }
        requested();
    });
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGHUP, SIGINT })
        sigaction(signal, &action, nullptr);
}
