// The processor time the program uses while nothing happens: its window up on
// a fresh program folder, after a few clicks in the note tree and a find,
// then left alone, beside a Qt hello-world window left alone as long. Both
// run as processes of their own (this program, started again with
// --child-idle, and the hello-world program); the figures are what each
// process used over the same idle span, from /proc: processor time (every
// thread, in ms) and wake-ups (context switches). The web engine's helper
// processes, started by the program, are reported apart.
//
// Run under Xvfb with a Release build; NOTES_IDLE_SECONDS sets the span
// (30 s by default).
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
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace bench_support;

void Report(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// ---- The child: the program, used a little, then left alone ---------------

void Click(QWidget* widget, const QPoint& point)
{
    const QPointF local(point);
    const QPointF global(widget->mapToGlobal(point));
    QMouseEvent press(
        QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A click on the item's row, as the user makes it; false when the row is
// not drawn.
bool ClickTreeItem(TreeBoxControl& tree, int32_t item)
{
    TreeItemLocator locator;
    tree.EnsureVisible(item, locator);
    QCoreApplication::processEvents();
    for (int32_t slot = 0; slot < tree.RowItems.size(); ++slot) {
        if (tree.RowItems[slot] != item)
            continue;
        const int32_t top = slot * (tree.RowGap + tree.RowHeight) + tree.Margin;
        Click(&tree.RowSurface,
            QPoint((tree.RowHitLeft[slot] + tree.RowHitRight[slot]) / 2 + tree.SurfaceLeft,
                top + tree.RowHeight / 2));
        return true;
    }
    return false;
}

int RunChildIdle(int argc, char** argv, const QString& folder)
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
    // A note whose page never got ready counts as opened once the title
    // says that it did not open.
    const auto opened = [&] {
        return window->OpenNodeFilled == 1 || window->OpenNodePath.isEmpty()
            || window->windowTitle().contains(QStringLiteral("编辑页面没有就绪"));
    };
    if (!WaitFor([&] { return window->IsReady() && opened(); }, 120000))
        return 1;

    // A few clicks in the tree, each note opened in its editor, and back.
    TreeBoxControl& tree = window->NoteTreeBox;
    const int32_t first = tree.GetSelectedItem();
    for (int32_t item = 0; item < std::min<int32_t>(tree.ItemCount, 6); ++item) {
        if (!ClickTreeItem(tree, item))
            continue;
        const Text path = tree.GetItemPath(item);
        WaitFor([&] { return window->OpenNodePath == path && opened(); }, 30000);
    }
    if (first >= 0 && ClickTreeItem(tree, first))
        WaitFor([&] { return window->OpenNodePath == tree.GetItemPath(first) && opened(); }, 30000);

    // A find in the names and contents of the notes.
    window->FindTextCombo.Edit.setText(QStringLiteral("笔记"));
    window->OnButtonClick(&window->FindButton, 0);

    // What the clicks and the find started settles (a tip closing, a page
    // loading), then the window is left alone.
    QTimer::singleShot(5000, [] { Report("idle"); });
    return application.exec();
}

// ---- The parent ------------------------------------------------------------

// What a process or a thread has used.
struct Use {
    double cpuMs = 0;
    double wakeUps = 0;
    Use& operator+=(const Use& other)
    {
        cpuMs += other.cpuMs;
        wakeUps += other.wakeUps;
        return *this;
    }
};

QByteArray ReadProcFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What each thread of a process has used so far, by process and thread id.
using ThreadUses = QMap<QString, Use>;

ThreadUses UsesOf(qint64 pid)
{
    ThreadUses uses;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        Use use;
        // schedstat: nanoseconds on a processor first.
        const QList<QByteArray> schedstat
            = ReadProcFile(tasks + u'/' + task + QStringLiteral("/schedstat")).split(' ');
        use.cpuMs = schedstat.value(0).toDouble() / 1e6;
        for (const QByteArray& line :
            ReadProcFile(tasks + u'/' + task + QStringLiteral("/status")).split('\n'))
            if (line.startsWith("voluntary_ctxt_switches") || line.startsWith("nonvoluntary_ctxt_switches"))
                use.wakeUps += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
        uses[QString::number(pid) + u'/' + task] = use;
    }
    return uses;
}

// What the threads used between two readings; a thread that ended meanwhile
// is left out, one that began counts from nothing.
Use UsedBetween(const ThreadUses& before, const ThreadUses& after)
{
    Use used;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const Use start = before.value(it.key());
        used += Use { it.value().cpuMs - start.cpuMs, it.value().wakeUps - start.wakeUps };
    }
    return used;
}

// Every process below pid.
QList<qint64> DescendantsOf(qint64 pid)
{
    QMap<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 process = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray stat = ReadProcFile(QStringLiteral("/proc/%1/stat").arg(process));
        // The fields after the command name, which may hold spaces: state, ppid, ...
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        parents[process] = fields.value(1).toLongLong();
    }
    QList<qint64> found;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        for (qint64 up = it.value(); up > 1; up = parents.value(up, 0)) {
            if (up == pid) {
                found.append(it.key());
                break;
            }
        }
    }
    return found;
}

ThreadUses UsesOfHelpers(qint64 pid)
{
    ThreadUses uses;
    for (qint64 helper : DescendantsOf(pid))
        uses.insert(UsesOf(helper));
    return uses;
}

struct IdleFigures {
    Use process;
    Use helpers;
};

int IdleSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("NOTES_IDLE_SECONDS");
    return seconds > 0 ? seconds : 30;
}

// Starts the program, waits for its line "idle", then measures the idle span.
bool MeasureIdle(const QString& program, const QStringList& arguments, IdleFigures& figures)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
        qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    QByteArray output;
    while (!output.contains("idle") && child.waitForReadyRead(180000))
        output += child.readAll();
    if (!output.contains("idle")) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    const qint64 pid = child.processId();
    const ThreadUses before = UsesOf(pid);
    const ThreadUses helpersBefore = UsesOfHelpers(pid);
    QThread::sleep(IdleSeconds());
    figures.process = UsedBetween(before, UsesOf(pid));
    figures.helpers = UsedBetween(helpersBefore, UsesOfHelpers(pid));
    child.kill();
    child.waitForFinished();
    return true;
}

// A program folder as the build makes it, without the program file and
// without any notes or settings: the program starts on its sample tree.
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

// The idle window, and with it (brokenMarkdownPage) a Markdown page whose
// script never makes the editor: the note's open gave up on it, and the
// page stays watched until it gets ready, which it never does.
void IdleWindow(benchmark::State& state, bool brokenMarkdownPage)
{
    IdleFigures program;
    IdleFigures hello;
    for (auto _ : state) {
        QTemporaryDir folder;
        CopyProgramFolder(folder.path());
        if (brokenMarkdownPage) {
            QFile script(folder.path() + QStringLiteral("/editor/md.js"));
            if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                state.SkipWithError("the Markdown page's script could not be replaced");
                return;
            }
        }
        if (!MeasureIdle(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--child-idle"), folder.path() }, program)) {
            state.SkipWithError("the program did not become idle");
            return;
        }
        if (!MeasureIdle(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_hello_window"),
                { QStringLiteral("--stay") }, hello)) {
            state.SkipWithError("the hello-world window did not start");
            return;
        }
        state.SetIterationTime(program.process.cpuMs / 1000.0);
    }
    const double seconds = IdleSeconds();
    state.counters["idle_s"] = seconds;
    state.counters["program_cpu_ms"] = program.process.cpuMs;
    state.counters["hello_world_cpu_ms"] = hello.process.cpuMs;
    state.counters["program_wakeups_per_s"] = program.process.wakeUps / seconds;
    state.counters["hello_world_wakeups_per_s"] = hello.process.wakeUps / seconds;
    state.counters["web_helpers_cpu_ms"] = program.helpers.cpuMs;
    state.counters["web_helpers_wakeups_per_s"] = program.helpers.wakeUps / seconds;
}
BENCHMARK_CAPTURE(IdleWindow, ReadyPages, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(IdleWindow, AMarkdownPageThatNeverGetsReady, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--child-idle")
        return RunChildIdle(1, argv, QString::fromLocal8Bit(argv[2]));
    return RunInApplication(argc, argv);
}
