// A stand-in program for the single-instance tests: it claims the channel
// of the program file named on its command line (its own file when none is
// given) and reports on standard output what happened:
//   "first"    it answers for that program file and keeps running,
//   "shown"    a later start asked it to show its window (once per request),
//   "second"   another copy runs; it was asked to show itself and this one ends.
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>

#include "app/startup/single_instance.h"

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString programFile
        = arguments.size() > 1 ? arguments.at(1) : QCoreApplication::applicationFilePath();

    SingleInstanceChannel channel;
    if (channel.Claim(SingleInstanceClass, programFile) == 0) {
        std::printf("second\n");
        return 0;
    }
    channel.ShowRequested.Bind([] {
        std::printf("shown\n");
        std::fflush(stdout);
        return 0;
    });
    std::printf(channel.IsAnswering() ? "first\n" : "first-unanswering\n");
    std::fflush(stdout);
    // Runs until its standard input closes (or it is killed).
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (std::fread(buffer, 1, 1, stdin) == 0)
            application.quit();
    });
    return application.exec();
}
