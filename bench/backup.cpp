// Backups of stores of 10^4 and 10^5 notes of about 5,000 characters of real
// text: the manual backup beside `cp -r` + `sync` of the same store in the
// same run, and the automatic backup as the backup timer starts it. Each
// reports the window thread's longest block while the backup runs (a timer
// ticks every 10 ms; the longest gap between two ticks).
#include "app/mainwindow/main_window.h"
#include "app/startup/product_texts.h"
#include "bench/bench_support.h"
#include "core/globals/program_globals.h"
#include "platform/files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace bench_support;

// Text people wrote: the licence texts the system carries and the program's
// own description, one long run that the notes are cut from.
QString RealText()
{
    SetProductTexts();
    QString text = ProductDescription;
    const QDir licences(QStringLiteral("/usr/share/common-licenses"));
    for (const QFileInfo& file : licences.entryInfoList(QDir::Files, QDir::Name)) {
        QFile in(file.absoluteFilePath());
        if (in.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(in.readAll());
    }
    while (text.size() < 60000)
        text += text;
    return text;
}

// A program folder whose store holds count notes in folders of 100, each
// note 5,000 characters cut from the real text at its own place.
class BenchStore {
public:
    explicit BenchStore(int count)
    {
        const QString text = RealText();
        const QString store = dir_.path() + QStringLiteral("/元库/");
        const QByteArray meta = Utf16(QStringLiteral("{\"类型\":0}"));
        for (int folder = 0; folder < count / 100; ++folder) {
            const QString parent = QStringLiteral("文件夹%1").arg(folder, 4, 10, QLatin1Char('0'));
            WriteBytes(store + parent + QStringLiteral(".json"), meta);
            for (int child = 0; child < 100; ++child) {
                const int note = folder * 100 + child;
                const QString path
                    = store + parent + QStringLiteral("/笔记%1").arg(child, 2, 10, QLatin1Char('0'));
                const qsizetype start = qsizetype(note) * 7919 % (text.size() - 5000);
                WriteBytes(path + QStringLiteral(".json"), meta);
                WriteBytes(path + QStringLiteral(".txt"), Utf16(text.mid(start, 5000)));
            }
        }
    }
    QString Path() const { return dir_.path(); }
    Text ProgramFolder() const { return ToProgramPath(dir_.path()) + QStringLiteral("\\"); }

private:
    QTemporaryDir dir_;
};

struct Stores {
    std::map<int, std::unique_ptr<BenchStore>> made;
    BenchStore& Of(int count)
    {
        std::unique_ptr<BenchStore>& store = made[count];
        if (!store)
            store = std::make_unique<BenchStore>(count);
        return *store;
    }
};
Stores* Folders = nullptr;

// The window on the store, started and past its start-up, with the backup
// timer stopped.
std::unique_ptr<rg_ZhuChuangKouLei> OpenWindow(BenchStore& store)
{
    ProgramConfig.ClearSections();
    ProgramConfig.LoadFile(store.ProgramFolder() + QStringLiteral("软件配置.ini"), false);
    auto window = std::make_unique<rg_ZhuChuangKouLei>(store.ProgramFolder());
    window->CreateAsMainWindow();
    window->BackupTimer.SetInterval(0);
    // The start-up's own work (the pages, the selection restored after it)
    // is over before anything is measured.
    WaitFor([&] { return window->IsReady() && !window->StartupTimer.IsRunning(); }, 300000);
    WaitFor([] { return false; }, 2000);
    return window;
}

// The longest gap between two ticks of a 10 ms timer on the window's thread.
class BlockWatch {
public:
    BlockWatch()
    {
        QObject::connect(
            &ticker_, &QTimer::timeout, [this] { longest_ = std::max(longest_, clock_.restart()); });
    }
    void Start()
    {
        clock_.start();
        ticker_.start(10);
    }
    void Stop()
    {
        longest_ = std::max(longest_, clock_.elapsed());
        ticker_.stop();
    }
    qint64 Longest() const { return longest_; }

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// `cp -r` of the store and `sync`, the reference a backup is held against.
double CopyAndSyncSeconds(BenchStore& store)
{
    const QString target = store.Path() + QStringLiteral("/cp副本");
    QDir(target).removeRecursively();
    QElapsedTimer clock;
    clock.start();
    QProcess::execute(
        QStringLiteral("cp"), { QStringLiteral("-r"), store.Path() + QStringLiteral("/元库"), target });
    QProcess::execute(QStringLiteral("sync"), {});
    const double seconds = clock.nsecsElapsed() / 1e9;
    QDir(target).removeRecursively();
    QProcess::execute(QStringLiteral("sync"), {});
    return seconds;
}

void ReportAgainstCopy(benchmark::State& state, double backupSeconds, double copySeconds, qint64 longestBlock)
{
    state.counters["backup_s"] = backupSeconds;
    state.counters["cp_r_sync_s"] = copySeconds;
    state.counters["ratio_to_cp"] = copySeconds > 0 ? backupSeconds / copySeconds : 0;
    state.counters["longest_block_ms"] = double(longestBlock);
}

void ManualBackup(benchmark::State& state)
{
    BenchStore& store = Folders->Of(int(state.range(0)));
    auto window = OpenWindow(store);
    BlockWatch watch;
    double backupSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        watch.Start();
        QElapsedTimer clock;
        clock.start();
        const bool started = window->BackupNotes(1);
        const bool good = started && window->WaitForBackup();
        backupSeconds += clock.nsecsElapsed() / 1e9;
        watch.Stop();
        if (!good)
            state.SkipWithError("the backup failed");
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone(); // the replaced backup is deleted
        copySeconds += CopyAndSyncSeconds(store);
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    ReportAgainstCopy(state, backupSeconds / runs, copySeconds / runs, watch.Longest());
    window->close();
}
BENCHMARK(ManualBackup)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ManualBackup)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The backup timer's first tick after start finds a backup due and makes it.
void AutomaticBackup(benchmark::State& state)
{
    BenchStore& store = Folders->Of(int(state.range(0)));
    auto window = OpenWindow(store);
    BlockWatch watch;
    double backupSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(store.Path() + QStringLiteral("/备份")).removeRecursively();
        ProgramConfig.CurrentSection = QStringLiteral("备份");
        ProgramConfig.SetNumber(QStringLiteral("上次时间"), 0);
        ProgramConfig.SetText(QStringLiteral("已有列表"), Text());
        state.ResumeTiming();
        watch.Start();
        QElapsedTimer clock;
        clock.start();
        window->BackupTimer.SetInterval(10);
        WaitFor([&] { return window->IsBackingUp(); }, 10000);
        const bool good = window->WaitForBackup();
        backupSeconds += clock.nsecsElapsed() / 1e9;
        watch.Stop();
        window->BackupTimer.SetInterval(0);
        if (!good)
            state.SkipWithError("the backup failed");
        state.PauseTiming();
        copySeconds += CopyAndSyncSeconds(store);
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    ReportAgainstCopy(state, backupSeconds / runs, copySeconds / runs, watch.Longest());
    window->close();
}
BENCHMARK(AutomaticBackup)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AutomaticBackup)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench_support::RunWithFixture(argc, argv, Folders);
}
