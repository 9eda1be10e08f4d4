// The main window's speed and memory: start-up to an interactive window on a
// store of 10^4 notes beside a minimal Qt Widgets window, switching between
// two plain, two Markdown and two HTML notes, opening a 10 MB note, and the
// memory of the whole process tree with the three browsers loaded.
//
// The editor pages are the program folder's own (built beside this program
// in ../program/editor) when they are there, else small stand-ins.
#include "app/mainwindow/main_window.h"
#include "bench/bench_support.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/network_library.h"
#include "platform/process_stat.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using namespace bench_support;

QByteArray StandInPage(const char* object, const char* getName, const char* setName)
{
    QByteArray page = R"(<!doctype html><meta charset="utf-8"><textarea id="d"></textarea><script>
const d = document.getElementById('d');
window.OBJECT = { isReady() { return 1; }, GET() { return d.value; }, SET(v) { d.value = v; }, getMode() { return ''; },
  setMode() {}, getSelectionRange() { return { start: d.selectionStart, end: d.selectionEnd }; },
  setSelectionRange(r) { d.setSelectionRange(r.start, r.end); } };
</script>)";
    // The upper-case words are placeholders and replace() is case-sensitive, so getMode and
    // setMode stay as they are: with "HtmlEditor", "getHTML" and "setHTML" the script defines
    // window.HtmlEditor with getHTML() and setHTML(v).
    return page.replace("OBJECT", object).replace("GET", getName).replace("SET", setName);
}

// A program folder whose store holds 100 top-level notes of 99 children
// each (10^4 notes), with two notes of each type at the top and a 10 MB note.
class BenchFolder {
public:
    // Needs a running application object, because applicationDirPath() depends on it. The names
    // given to the notes here are the paths the benchmarks select by, so the two must change
    // together.
    BenchFolder()
    {
        const QString root = dir_.path();
        const QString pages = QCoreApplication::applicationDirPath() + QStringLiteral("/../program/editor");
        // The presence of md.html alone decides for the whole set of pages. Only files directly in
        // the folder are copied, not subfolders.
        if (QFileInfo::exists(pages + QStringLiteral("/md.html"))) {
            realPages = true;
            QDir().mkpath(root + QStringLiteral("/editor"));
            for (const QFileInfo& file : QDir(pages).entryInfoList(QDir::Files))
                QFile::copy(file.absoluteFilePath(), root + QStringLiteral("/editor/") + file.fileName());
        } else {
            WriteBytes(
                root + QStringLiteral("/editor/html.html"), StandInPage("HtmlEditor", "getHTML", "setHTML"));
            WriteBytes(root + QStringLiteral("/editor/md.html"),
                StandInPage("MarkdownEditor", "getMarkdown", "setMarkdown"));
        }
        const QString store = root + QStringLiteral("/元库/");
        // Writes one note as a .json with its type and, unless the text is empty, a .txt beside
        // it; the folder notes below pass an empty text and so get no .txt.
        const auto node = [&](const QString& path, int type, const QString& text) {
            WriteBytes(
                store + path + QStringLiteral(".json"), Utf16(QStringLiteral("{\"类型\":%1}").arg(type)));
            if (!text.isEmpty())
                WriteBytes(store + path + QStringLiteral(".txt"), Utf16(text));
        };
        const QString note = QStringLiteral("一段笔记的文字 with some ASCII text as well.\r\n").repeated(20);
        // Gives 类型0_0 to 类型2_1, two notes for each of the types 0, 1 and 2; type 1 is the HTML
        // one, so its text is wrapped in a paragraph.
        for (int type = 0; type < 3; ++type)
            for (int i = 0; i < 2; ++i)
                node(QStringLiteral("类型%1_%2").arg(type).arg(i), type,
                    type == 1 ? QStringLiteral("<p>") + note + QStringLiteral("</p>") : note);
        QString huge;
        // The size is in UTF-16 units of two bytes: 5 * 1024 * 1024 units make 10 MiB on disk,
        // overshot by less than one repeat of the note.
        while (huge.size() < 5 * 1024 * 1024)
            huge += note;
        node(QStringLiteral("大笔记"), 0, huge);
        for (int top = 0; top < 100; ++top) {
            // The number is padded with zeros to three digits, so 7 gives 文件夹007.
            const QString parent = QStringLiteral("文件夹%1").arg(top, 3, 10, QLatin1Char('0'));
            node(parent, 0, Text());
            // child % 3 deals the types out in turn, 33 children of each type in every folder.
            for (int child = 0; child < 99; ++child)
                node(parent + QStringLiteral("/笔记%1").arg(child, 2, 10, QLatin1Char('0')), child % 3, note);
        }
    }

    Text ProgramFolder() const { return ToProgramPath(dir_.path()) + QStringLiteral("\\"); }
    bool realPages = false;

private:
    // Deletes the folder from disk when destroyed, so this object has to outlive every window
    // opened on it.
    QTemporaryDir dir_;
};

// Starts null, and main hands it to RunWithFixture. OpenWindow and SwitchNotes use it without a
// null check, so it must point to a folder before a benchmark body runs.
BenchFolder* Folder = nullptr;

// The caller owns the window. StartUpWith10kNotes calls this inside its timed loop, so the wait
// for IsReady is part of its figure; the other benchmarks call it before their loops, where it
// costs them nothing.
std::unique_ptr<rg_ZhuChuangKouLei> OpenWindow()
{
    auto window = std::make_unique<rg_ZhuChuangKouLei>(Folder->ProgramFolder());
    window->CreateAsMainWindow();
    WaitFor([&] { return window->IsReady(); });
    return window;
}

void StartUpWith10kNotes(benchmark::State& state)
{
    OpenWindow()->close(); // the first start rebuilds the tree from the folders and writes the view
    for (auto _ : state) {
        auto window = OpenWindow();
        benchmark::DoNotOptimize(window->NoteTreeBox.GetItemCount(-1));
        // Destroying the window is kept out of the start-up time, and the events it leaves are
        // handled here so that they do not fall into the next start.
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(StartUpWith10kNotes)->Unit(benchmark::kMillisecond)->Iterations(10);

void StartUpMinimalWidgetsWindow(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = std::make_unique<QWidget>();
        window->resize(1100, 700);
        window->show();
        // windowHandle() is null until the native window has been created, so it is tested before
        // isExposed().
        WaitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(StartUpMinimalWidgetsWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

// Both notes are opened once before the loop, so first-time loading is not timed. That leaves note
// 1 selected while flip is 0, so the passes select 0, 1, 0, 1 and each one is a real change of
// note.
void SwitchNotes(benchmark::State& state)
{
    const int type = int(state.range(0));
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;
    tree.SelectItemByPath(QStringLiteral("类型%1_0").arg(type), false);
    tree.SelectItemByPath(QStringLiteral("类型%1_1").arg(type), false);
    int flip = 0;
    for (auto _ : state) {
        tree.SelectItemByPath(QStringLiteral("类型%1_%2").arg(type).arg(flip), false);
        flip ^= 1;
    }
    state.SetLabel(type == 0 ? "plain"
            : type == 1      ? (Folder->realPages ? "HTML" : "HTML, stand-in page")
                             : (Folder->realPages ? "Markdown" : "Markdown, stand-in page"));
}
BENCHMARK(SwitchNotes)
    ->Arg(0)
    ->Arg(2)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

void OpenTenMegabyteNote(benchmark::State& state)
{
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;
    for (auto _ : state) {
        // Going back to a small note first makes the large one a new selection on every pass; the
        // time reported covers both switches.
        tree.SelectItemByPath(QStringLiteral("类型0_0"), false);
        tree.SelectItemByPath(QStringLiteral("大笔记"), false);
    }
}
BENCHMARK(OpenTenMegabyteNote)->Unit(benchmark::kMillisecond)->Iterations(5);

// Proportional set size of a process in KiB, 0 when it cannot be read.
int64_t PssKiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The colon in the prefix keeps out longer names such as Pss_Anon. A line "Pss:    1234 kB" is
    // cut to "1234 kB" and gives 1234.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Every descendant of the process (the web engine's helper processes).
QList<qint64> Descendants(qint64 pid)
{
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number)
            continue;
        // Field 1 is the parent's process id. The size check covers a process that ended after
        // /proc was listed. Each match is followed by its own descendants, with /proc read again
        // for each one.
        const QList<QByteArray> fields = ProcStatFields(QStringLiteral("/proc/%1/stat").arg(child));
        if (fields.size() > 1 && fields[1].toLongLong() == pid)
            found << child << Descendants(child);
    }
    return found;
}

// The memory is read after the loop while the window is still open, so the editors and the preview
// are still loaded. The counters are the result here; the time is mostly the fixed wait.
void MemoryWithThreeBrowsers(benchmark::State& state)
{
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;
    for (auto _ : state) {
        tree.SelectItemByPath(QStringLiteral("类型1_0"), false);
        tree.SelectItemByPath(QStringLiteral("类型2_0"), false);
        window->PreviewButton.SetChecked(1);
        window->OnButtonClick(&window->PreviewButton, 0);
        // The condition is never true, so this waits out the full 2000 ms.
        WaitFor([] { return false; }, 2000); // let the preview load
    }
    const qint64 self = QCoreApplication::applicationPid();
    // Descendants leaves out the process itself, so the sum starts with it. Proportional size
    // splits a shared page among the processes that map it, so adding them up does not count that
    // page several times.
    int64_t total = PssKiB(self);
    for (qint64 child : Descendants(self))
        total += PssKiB(child);
    state.counters["process_tree_pss_MiB"] = double(total) / 1024.0;
    state.counters["own_pss_MiB"] = double(PssKiB(self)) / 1024.0;
}
BENCHMARK(MemoryWithThreeBrowsers)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench_support::RunWithFixture(argc, argv, Folder);
}
