// The note tools' speed: finding a word found nowhere in the names and texts
// of stores of 10^4 and 10^5 notes (about 5,000 characters of real text
// each, UTF-16LE) beside ripgrep over the same store folder in the same run,
// and in their names alone; a calculation on Enter in a plain note of 10^5
// lines.
#include "app/mainwindow/main_window.h"
#include "bench/bench_support.h"
#include "platform/files.h"
#include "widgets/dialog_hooks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace bench_support;

using Sci = QsciScintillaBase;

// Real text to cut the notes from: the project's own README.
QString RealText()
{
    QFile file(QStringLiteral(NOTES_SOURCE_DIR "/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// A program folder whose store holds noteCount notes in folders of 100,
// each note 5,000 characters of the real text from its own place in it.
class BenchFolder {
public:
    explicit BenchFolder(int noteCount)
    {
        const QString root = dir_.path();
        const QString minimalPage = QStringLiteral("<!doctype html><meta charset=\"utf-8\">");
        WriteBytes(root + QStringLiteral("/editor/html.html"), minimalPage.toUtf8());
        WriteBytes(root + QStringLiteral("/editor/md.html"), minimalPage.toUtf8());
        store = root + QStringLiteral("/元库");
        const QByteArray meta = Utf16(QStringLiteral("{\"类型\":0}"));
        const auto node = [&](const QString& path, const QString& text) {
            WriteBytes(store + QLatin1Char('/') + path + QStringLiteral(".json"), meta);
            WriteBytes(store + QLatin1Char('/') + path + QStringLiteral(".txt"), Utf16(text));
        };
        const QString source = RealText();
        const QString text = source.repeated(5000 / std::max<qsizetype>(source.size(), 1) + 2);
        const auto noteAt = [&](int i) { return text.mid((i * 997) % source.size(), 5000); };
        for (int folder = 0; folder * 100 < noteCount; ++folder) {
            const QString parent = QStringLiteral("文件夹%1").arg(folder, 4, 10, QLatin1Char('0'));
            node(parent, noteAt(folder * 100));
            for (int child = 1; child < 100 && folder * 100 + child < noteCount; ++child)
                node(parent + QStringLiteral("/笔记%1").arg(child, 2, 10, QLatin1Char('0')),
                    noteAt(folder * 100 + child));
        }
    }

    Text ProgramFolder() const { return ToProgramPath(dir_.path()) + QStringLiteral("\\"); }
    QString store;

private:
    QTemporaryDir dir_;
};

// One store and its window at a time: the 10^5 store is made only when its
// benchmarks run.
struct OpenStore {
    int NoteCount = 0;
    std::unique_ptr<BenchFolder> Folder;
    std::unique_ptr<rg_ZhuChuangKouLei> Window;
};
OpenStore Store;
rg_ZhuChuangKouLei* Window = nullptr; // the calculator's window

rg_ZhuChuangKouLei& WindowWithNotes(int noteCount)
{
    if (Store.NoteCount != noteCount) {
        Store.Window.reset();
        Store.Folder = std::make_unique<BenchFolder>(noteCount);
        Store.NoteCount = noteCount;
        Store.Window = std::make_unique<rg_ZhuChuangKouLei>(Store.Folder->ProgramFolder());
        Store.Window->CreateAsMainWindow();
        WaitFor([&] { return Store.Window->IsReady(); }, 300000);
        // The first start rebuilt the tree from the folders; a plain note is
        // open, and the search runs from it around the whole tree.
        Store.Window->NoteTreeBox.SelectItem(1);
        WaitFor([&] { return !Store.Window->OpenNodePath.isEmpty(); }, 10000);
    }
    return *Store.Window;
}

// Milliseconds of one ripgrep run over the store folder, or -1.
double RunRipgrep(const QStringList& arguments)
{
    static const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    if (rg.isEmpty())
        return -1;
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(rg, arguments);
    process.waitForFinished(600000);
    // Exit code 1: nothing found, as wanted.
    return process.exitCode() == 1 ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

// Sets the find panel to a word found nowhere, in match mode 0 (plain), 1
// (wildcards) or 2 (pattern), and catches the tip a find ends with in tip.
void FindNowhere(rg_ZhuChuangKouLei& window, int mode, Text& tip)
{
    static const char16_t* const findTexts[] = { u"zebrafish", u"zebra*fish", u"zebra\\d+fish" };
    window.MatchModeCombo.SelectItem(mode);
    window.FindMenu.SetItemChecked(MenuCommand::IgnoreCase, false);
    window.FindTextCombo.SelectByText(QString::fromUtf16(findTexts[mode]));
    RegisterTipBox([&tip](QWidget*, QWidget*, const Text& text, int32_t, int32_t, int32_t, int32_t, int32_t) {
        tip = text;
    });
}

// One find by the given button, in ms.
double TimedFind(rg_ZhuChuangKouLei& window, QWidget* button, int32_t contentsToo)
{
    QElapsedTimer clock;
    clock.start();
    window.FindInNotesCommand(button, 0, contentsToo);
    return double(clock.nsecsElapsed()) / 1e6;
}

// Find in names and texts (the find button) for a word found nowhere, in the
// three match modes, beside ripgrep searching the store folder for the same.
void FindWordFoundNowhere(benchmark::State& state)
{
    const int noteCount = int(state.range(0));
    const int mode = int(state.range(1));
    rg_ZhuChuangKouLei& window = WindowWithNotes(noteCount);
    static const char* const rgPatterns[] = { "zebrafish", "zebra.*fish", "zebra\\d+fish" };
    Text tip;
    FindNowhere(window, mode, tip);
    const auto find = [&] { return TimedFind(window, &window.FindButton, 1); };
    // ripgrep twice: decoding UTF-16LE as the program does, and over the raw
    // bytes as it runs by default (which gives up on a file at its first NUL).
    const QString rgPattern = QString::fromLatin1(rgPatterns[mode]);
    QStringList decoding { QStringLiteral("--encoding"), QStringLiteral("utf-16le"), QStringLiteral("-l") };
    QStringList raw { QStringLiteral("-l") };
    if (mode == 0) {
        decoding << QStringLiteral("-F");
        raw << QStringLiteral("-F");
    }
    decoding << rgPattern << Store.Folder->store;
    raw << rgPattern << Store.Folder->store;

    find(); // each once untimed, with the files in the page cache
    RunRipgrep(decoding);
    RunRipgrep(raw);
    std::vector<double> findTimes;
    std::vector<double> decodingTimes;
    std::vector<double> rawTimes;
    for (auto _ : state) {
        const double ms = find();
        findTimes.push_back(ms);
        state.SetIterationTime(ms / 1000);
        decodingTimes.push_back(RunRipgrep(decoding));
        rawTimes.push_back(RunRipgrep(raw));
    }
    RegisterTipBox(nullptr);
    if (!tip.startsWith(window.Texts.NotFound))
        state.SkipWithError(("the word was found: " + tip.toStdString()).c_str());
    const double findMs = Median(findTimes);
    const double decodingMs = Median(decodingTimes);
    const double rawMs = Median(rawTimes);
    state.counters["find_ms"] = findMs;
    state.counters["rg_utf16_ms"] = decodingMs;
    state.counters["rg_raw_ms"] = rawMs;
    if (decodingMs > 0)
        state.counters["x_rg_utf16"] = findMs / decodingMs;
    if (rawMs > 0)
        state.counters["x_rg_raw"] = findMs / rawMs;
    static const char* const modeNames[] = { "plain", "wildcard", "pattern" };
    state.SetLabel(std::string(modeNames[mode]) + ", " + std::to_string(noteCount)
        + " notes; medians in ms: find " + std::to_string(int(findMs)) + ", ripgrep decoding UTF-16LE "
        + std::to_string(int(decodingMs)) + ", ripgrep raw " + std::to_string(int(rawMs))
        + "; target <= 1.5x ripgrep");
}
BENCHMARK(FindWordFoundNowhere)
    ->ArgsProduct({ { 10000, 100000 }, { 0, 1, 2 } })
    ->ArgNames({ "notes", "mode" })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Find in names (the find-in-names button) for a word in no name, in the
// three match modes: the window reads the names from the tree and the
// workers match them, so this shows the cost of handing out many small tasks.
void FindInNamesFoundNowhere(benchmark::State& state)
{
    const int noteCount = int(state.range(0));
    const int mode = int(state.range(1));
    rg_ZhuChuangKouLei& window = WindowWithNotes(noteCount);
    Text tip;
    FindNowhere(window, mode, tip);
    const auto find = [&] { return TimedFind(window, &window.FindInNamesButton, 0); };
    find(); // once untimed
    std::vector<double> findTimes;
    for (auto _ : state) {
        const double ms = find();
        findTimes.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    RegisterTipBox(nullptr);
    if (!tip.startsWith(window.Texts.NotFound))
        state.SkipWithError(("the word was found: " + tip.toStdString()).c_str());
    const double findMs = Median(findTimes);
    state.counters["find_ms"] = findMs;
    static const char* const modeNames[] = { "plain", "wildcard", "pattern" };
    state.SetLabel(std::string(modeNames[mode]) + ", " + std::to_string(noteCount)
        + " notes; median in ms: find " + QString::number(findMs, 'f', 1).toStdString());
}
// The rows of one store run together, so that each store is made once.
BENCHMARK(FindInNamesFoundNowhere)
    ->Apply([](benchmark::internal::Benchmark* rows) {
        for (const int notes : { 10000, 100000 })
            for (const int mode : { 0, 1, 2 })
                rows->Args({ notes, mode });
    })
    ->ArgNames({ "notes", "mode" })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void CalculateOnEnterIn100kLines(benchmark::State& state)
{
    rg_TovrinHuoHuaBianJiKuang1& editor = Window->PlainEditor;
    editor.SetText(QStringLiteral("12*3+4/5\n").repeated(100000));
    const bool calculate = state.range(0) != 0;
    Window->CalculateButton.Checked = calculate ? 1 : 0;
    Window->EnterAtLineStart = 0;
    int line = 50000;
    for (auto _ : state) {
        state.PauseTiming();
        const long end = editor.Call(Sci::SCI_GETLINEENDPOSITION, line);
        editor.Call(Sci::SCI_SETSEL, end, end);
        state.ResumeTiming();
        editor.Call(Sci::SCI_NEWLINE); // the character-added event calculates
        state.PauseTiming();
        line += 2; // past the result's line and the new empty one
        state.ResumeTiming();
    }
    state.SetLabel(calculate ? "Enter, calculated" : "Enter alone, for comparison");
    if (calculate && !editor.text(50000).startsWith(QStringLiteral("12*3+4/5=36.8")))
        state.SkipWithError(("the line was not calculated: " + editor.text(50000).toStdString()).c_str());
}
BENCHMARK(CalculateOnEnterIn100kLines)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void EvaluateOneLine(benchmark::State& state)
{
    for (auto _ : state) {
        Text expression = QStringLiteral("12*3+4/5");
        benchmark::DoNotOptimize(Window->Calculator.Evaluate(expression));
    }
}
BENCHMARK(EvaluateOneLine)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The calculator's window: a store of ten notes.
    BenchFolder folder(10);
    auto window = std::make_unique<rg_ZhuChuangKouLei>(folder.ProgramFolder());
    window->CreateAsMainWindow();
    WaitFor([&] { return window->IsReady(); }, 120000);
    Window = window.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Store.Window.reset();
    return 0;
}
