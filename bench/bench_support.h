#pragma once
// Small helpers the benchmarks share to build program folders and wait for
// the window.
#include "platform/application.h"
#include "platform/network_library.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>

#include <functional>

namespace bench_support {

// Writes bytes to path, making its folders; the benchmarks' fixtures need no
// atomic write.
inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The text as UTF-16LE bytes without a mark, the form of the store's files.
inline QByteArray Utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
}

// Lets events flow until condition holds; false after limitMs.
inline bool WaitFor(const std::function<bool()>& condition, int limitMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the benchmarks inside the program's application set-up (offscreen
// unless a platform is named), with one fixture made after the application
// and reachable through slot while they run.
template <class Fixture> int RunWithFixture(int argc, char** argv, Fixture*& slot)
{
    NetworkLibraryScope networkLibrary;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareApplicationEnvironment();
    QApplication application(argc, argv);
    ConfigureApplication(application);
    Fixture fixture;
    slot = &fixture;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    slot = nullptr;
    return 0;
}

// Runs the benchmarks inside the program's application set-up.
inline int RunInApplication(int argc, char** argv)
{
    struct NoFixture { };
    NoFixture* slot = nullptr;
    return RunWithFixture(argc, argv, slot);
}

// Runs the benchmarks with only a core application, for code without windows.
inline int RunInCoreApplication(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench_support
