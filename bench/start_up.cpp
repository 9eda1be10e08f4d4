// Start-up of the program as a user sees it: a new process until its main
// window is on the screen and handles events, each figure beside its
// reference from the same run.
//
//   fresh program folder (the sample tree opens on a web note)
//       beside a Qt hello-world window in a process of its own;
//   10^5 notes, first start (the tree is rebuilt from the folders) and
//   second start (the tree's view file is read)
//       beside reading every file of the store with cat.
//
// Every start is a child process (this program, started again with
// --child-window or the hello-world program): its clock runs from the
// parent's start of the process to the child's line "answered" on its
// output, written from an event handled after the window was exposed. The
// child goes on until the open note is in its editor (or the start is over
// with no note open); when that was (from
// the start of the process) and the longest time the window's thread did not
// answer on the way are reported as counters. Run under Xvfb: the children use the X server.
#include "app/mainwindow/main_window.h"
#include "app/startup/product_texts.h"
#include "bench/bench_support.h"
#include "core/globals/program_globals.h"
#include "dialogs/register_dialogs.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/network_library.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace bench_support;

// ---- The child: the program's start-up, reporting its steps ---------------

// Prints one line and makes sure it leaves the process at once.
void Report(const char* what, qint64 value)
{
    std::printf("%s %lld\n", what, static_cast<long long>(value));
    std::fflush(stdout);
}

// What main() does up to the shown window, on the program folder given,
// writing "answered", then "stall" (milliseconds) and "ready".
int RunChildWindow(int argc, char** argv, const QString& folder)
{
    NetworkLibraryScope networkLibrary;
    PrepareApplicationEnvironment();
    QApplication application(argc, argv);
    ConfigureApplication(application);
    RegisterDialogs();
    SetProductTexts();
    const Text programFolder = ToProgramPath(folder) + QStringLiteral("\\");
    ProgramConfig.LoadFile(programFolder + QStringLiteral("软件配置.ini"), false);
    auto window = std::make_unique<rg_ZhuChuangKouLei>(programFolder);
    RegisteredMainWindow = window.get();
    window->CreateAsMainWindow();

    // The checks run from timers, which also fire inside the waits of the
    // start-up that keep handling events. Answering: an event posted once
    // the window is exposed is handled. Then, until the open note is in its
    // editor, the longest gap between two ticks of a 10 ms timer is the
    // longest time the window did not answer.
    bool answered = false;
    bool done = false;
    qint64 stall = 0;
    QElapsedTimer sinceTick;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (!answered) {
            if (window->windowHandle() && window->windowHandle()->isExposed() && !sinceTick.isValid()) {
                sinceTick.start();
                QTimer::singleShot(0, window.get(), [&] {
                    answered = true;
                    Report("answered", 0);
                    sinceTick.restart();
                    ticks.setInterval(10);
                });
            }
            return;
        }
        stall = std::max(stall, sinceTick.restart());
        if (!done && window->IsReady() && (window->OpenNodeFilled == 1 || window->OpenNodePath.isEmpty())) {
            done = true;
            Report("stall", stall);
            Report("ready", 0);
        }
    });
    ticks.start(1);
    WaitFor([&] { return done; }, 120000);
    window->close();
    std::_Exit(0); // the process's tear-down is no part of the start
}

// ---- The parent ------------------------------------------------------------

QString ChildPlatform()
{
    return qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen") : QStringLiteral("xcb");
}

struct StartFigures {
    double answeredMs = 0; // from the start of the process
    double readyMs = 0; // the open note in its editor
    double stallMs = 0;
};

// Starts the program and gives its figures; false when it did not report.
bool TimeStart(const QString& program, const QStringList& arguments, StartFigures& figures)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), ChildPlatform());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    QByteArray output;
    bool sawAnswer = false;
    while (child.waitForReadyRead(60000) || child.bytesAvailable() > 0) {
        output += child.readAll();
        if (!sawAnswer && output.contains("answered")) {
            sawAnswer = true;
            figures.answeredMs = double(clock.nsecsElapsed()) / 1e6;
        }
        if (output.contains("ready") || output.contains("hello")) {
            figures.readyMs = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    child.waitForFinished(60000);
    output += child.readAll();
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 2)
            continue;
        if (words[0] == "stall")
            figures.stallMs = words[1].toDouble();
    }
    return sawAnswer;
}

QString SelfPath()
{
    return QCoreApplication::applicationFilePath();
}

QString HelloWorldPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_hello_window");
}

// A program folder as the build makes it, without the program file and
// without any notes or settings.
void CopyProgramFolder(const QString& target)
{
    const QString source = QStringLiteral(NOTES_PROGRAM_DIR);
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (QFileInfo(file).isExecutable() && !file.contains(QStringLiteral("/editor/")))
            continue;
        const QString relative = QDir(source).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target + u'/' + relative).path());
        QFile::copy(file, target + u'/' + relative);
    }
}

// The store of 10^5 notes: twenty children per parent, each note a text of
// about 5,000 characters of Chinese and English prose. Kept in the temporary
// folder between runs.

QString NoteText(int n)
{
    QString text;
    const int target = 4500 + (n * 37) % 1000;
    while (text.size() < target)
        text += (n + text.size()) % 2 ? kChinese + QStringLiteral("\r\n") : kEnglish + QStringLiteral("\r\n");
    return text;
}

QString LargeFolder()
{
    return QDir::tempPath() + QStringLiteral("/notes-bench-start-100000");
}

void MakeLargeFolder()
{
    const QString folder = LargeFolder();
    if (QFile::exists(folder + QStringLiteral("/done")))
        return;
    QDir(folder).removeRecursively();
    CopyProgramFolder(folder);
    const QString store = folder + QStringLiteral("/元库/");
    const QByteArray meta = Utf16(QStringLiteral("{\"类型\":0}"));
    QList<QString> paths; // breadth first
    for (int n = 0; n < 100000; ++n) {
        const QString name = QStringLiteral("笔记%1 Note").arg(n);
        const QString path = n < 20 ? name : paths[(n - 20) / 20] + u'/' + name;
        paths.append(path);
        WriteBytes(store + path + QStringLiteral(".txt"), Utf16(NoteText(n)));
        WriteBytes(store + path + QStringLiteral(".json"), meta);
    }
    WriteBytes(folder + QStringLiteral("/done"), QByteArray());
}

// The reference of the large starts: every file of the store through cat.
double CatAllFilesMs()
{
    QElapsedTimer clock;
    clock.start();
    QProcess cat;
    cat.setStandardOutputFile(QProcess::nullDevice());
    cat.start(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("find \"$0\" -type f -exec cat {} + >/dev/null"),
            LargeFolder() + QStringLiteral("/元库") });
    cat.waitForFinished(600000);
    return double(clock.nsecsElapsed()) / 1e6;
}

void Publish(benchmark::State& state, const std::vector<StartFigures>& runs, const char* referenceName,
    double referenceMs)
{
    std::vector<double> ready;
    std::vector<double> stall;
    for (const StartFigures& run : runs) {
        ready.push_back(run.readyMs);
        stall.push_back(run.stallMs);
    }
    state.counters[referenceName] = referenceMs;
    state.counters["note_shown_ms"] = Median(ready);
    state.counters["longest_stall_ms"] = Median(stall);
}

void FreshProgramFolder(benchmark::State& state)
{
    std::vector<StartFigures> runs;
    std::vector<double> hello;
    for (auto _ : state) {
        QTemporaryDir folder;
        CopyProgramFolder(folder.path());
        StartFigures figures;
        if (!TimeStart(SelfPath(), { QStringLiteral("--child-window"), folder.path() }, figures)) {
            state.SkipWithError("the program did not answer");
            return;
        }
        state.SetIterationTime(figures.answeredMs / 1000.0);
        runs.push_back(figures);
        StartFigures reference;
        if (TimeStart(HelloWorldPath(), {}, reference))
            hello.push_back(reference.answeredMs);
    }
    Publish(state, runs, "hello_world_ms", Median(hello));
}
BENCHMARK(FreshProgramFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void LargeStore(benchmark::State& state)
{
    const bool firstStart = state.range(0) == 1;
    MakeLargeFolder();
    const QString view = LargeFolder() + QStringLiteral("/元库/树视图.tree");
    // The row's time is the median of three starts in one iteration: one
    // start slowed by the rest of the machine does not move it.
    constexpr int kStarts = 3;
    std::vector<StartFigures> runs;
    for (auto _ : state) {
        std::vector<double> answered;
        for (int start = 0; start < kStarts; ++start) {
            if (firstStart)
                QFile::remove(view);
            else if (!QFile::exists(view)) {
                StartFigures warmUp;
                TimeStart(SelfPath(), { QStringLiteral("--child-window"), LargeFolder() }, warmUp);
            }
            StartFigures figures;
            if (!TimeStart(SelfPath(), { QStringLiteral("--child-window"), LargeFolder() }, figures)) {
                state.SkipWithError("the program did not answer");
                return;
            }
            answered.push_back(figures.answeredMs);
            runs.push_back(figures);
        }
        state.SetIterationTime(Median(answered) / 1000.0);
    }
    // Once: reading a gigabyte takes long where it is not in the cache.
    Publish(state, runs, "cat_all_files_ms", CatAllFilesMs());
    state.SetLabel(firstStart ? "10^5 notes, first start (rebuild from the folders)"
                              : "10^5 notes, second start (view file)");
}
BENCHMARK(LargeStore)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--child-window")
        return RunChildWindow(1, argv, QString::fromLocal8Bit(argv[2]));
    return RunInApplication(argc, argv);
}
