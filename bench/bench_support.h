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

#include <algorithm>
#include <functional>
#include <vector>

namespace bench_support {

// Prose of both scripts the benchmarks make their note texts from.
inline const QString kChinese = QStringLiteral(
    "清晨的雾还没有散，河边的柳树只露出淡淡的影子。老人推着小车沿着石板路慢慢走过，车上放着刚出炉的烧饼，"
    "香气一路飘进巷子深处。孩子们背着书包跑过桥头，笑声惊起了屋檐下的几只麻雀。远处的钟声响了七下，"
    "店铺一家接一家地卸下门板，新的一天就这样开始了。");
inline const QString kEnglish = QStringLiteral(
    "The morning fog still lay over the river, and the willows showed only as pale shadows. An old man "
    "pushed his cart along the stone path, the smell of fresh bread drifting into the lanes behind him. "
    "Children ran across the bridge with their satchels, and their laughter startled the sparrows under the "
    "eaves. Far away the bell struck seven, and one shop after another took down its shutters.");

// The middle value (the mean of the two middle ones of an even count); 0
// for none.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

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
