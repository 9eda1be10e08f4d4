// The manual backup of a store of 10^4 notes, beside `cp -r` of the same
// folder, and the window's longest stall while it runs (a timer ticks every
// 10 ms; the longest gap between ticks is reported).
#include "app/mainwindow/main_window.h"
#include "bench/bench_support.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/network_library.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using namespace bench_support;

// 100 top-level notes of 99 children each, about 2 KB of text apiece.
class BenchFolder {
public:
    BenchFolder()
    {
        const QString store = dir_.path() + QStringLiteral("/元库/");
        const QString note = QStringLiteral("一段笔记的文字 with some ASCII text as well.\r\n").repeated(20);
        for (int top = 0; top < 100; ++top) {
            const QString parent = QStringLiteral("文件夹%1").arg(top, 3, 10, QLatin1Char('0'));
            WriteBytes(store + parent + QStringLiteral(".json"), Utf16(QStringLiteral("{\"类型\":0}")));
            for (int child = 0; child < 99; ++child) {
                const QString path
                    = store + parent + QStringLiteral("/笔记%1").arg(child, 2, 10, QLatin1Char('0'));
                WriteBytes(path + QStringLiteral(".json"), Utf16(QStringLiteral("{\"类型\":0}")));
                WriteBytes(path + QStringLiteral(".txt"), Utf16(note));
            }
        }
    }
    QString Path() const { return dir_.path(); }
    Text ProgramFolder() const { return ToProgramPath(dir_.path()) + QStringLiteral("\\"); }

private:
    QTemporaryDir dir_;
};

BenchFolder* Folder = nullptr;

void ManualBackupOf10kNotes(benchmark::State& state)
{
    auto window = std::make_unique<rg_ZhuChuangKouLei>(Folder->ProgramFolder());
    window->CreateAsMainWindow();
    QElapsedTimer ready;
    ready.start();
    while (!window->IsReady() && ready.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window->BackupTimer.SetInterval(0);

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(
        &ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    for (auto _ : state) {
        sinceTick.start();
        ticker.start(10);
        const bool good = window->BackupNotes(1);
        QCoreApplication::processEvents();
        ticker.stop();
        if (!good)
            state.SkipWithError("the backup failed");
    }
    state.counters["longest_stall_ms"] = double(longestGap);
    window->close();
}
BENCHMARK(ManualBackupOf10kNotes)->Unit(benchmark::kMillisecond)->Iterations(3);

void CopyRecursiveOf10kNotes(benchmark::State& state)
{
    const QString target = Folder->Path() + QStringLiteral("/cp副本");
    for (auto _ : state) {
        QDir(target).removeRecursively();
        QProcess::execute(
            QStringLiteral("cp"), { QStringLiteral("-r"), Folder->Path() + QStringLiteral("/元库"), target });
    }
    QDir(target).removeRecursively();
}
BENCHMARK(CopyRecursiveOf10kNotes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench_support::RunWithFixture(argc, argv, Folder);
}
