// The note tools' speed: finding a word over a store of 10^4 notes (about
// 100 MB of UTF-16LE text) beside ripgrep over the same folder, and a
// calculation on Enter in a plain note of 10^5 lines.
#include "app/mainwindow/main_window.h"
#include "bench/bench_support.h"
#include "platform/files.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using namespace bench_support;

using Sci = QsciScintillaBase;

// 100 top-level notes of 99 children each, every note about 10 KB of
// UTF-16LE text; the searched word only in the last note.
class BenchFolder {
public:
    BenchFolder()
    {
        const QString root = dir_.path();
        const QString minimalPage = QStringLiteral("<!doctype html><meta charset=\"utf-8\">");
        WriteBytes(root + QStringLiteral("/editor/html.html"), minimalPage.toUtf8());
        WriteBytes(root + QStringLiteral("/editor/md.html"), minimalPage.toUtf8());
        store = root + QStringLiteral("/元库");
        const auto node = [&](const QString& path, const QString& text) {
            WriteBytes(store + QLatin1Char('/') + path + QStringLiteral(".json"),
                Utf16(QStringLiteral("{\"类型\":0}")));
            WriteBytes(store + QLatin1Char('/') + path + QStringLiteral(".txt"), Utf16(text));
        };
        const QString note
            = QStringLiteral("一段笔记的文字 with some ASCII text as well, and more of it.\r\n").repeated(90);
        for (int top = 0; top < 100; ++top) {
            const QString parent = QStringLiteral("文件夹%1").arg(top, 3, 10, QLatin1Char('0'));
            node(parent, note);
            for (int child = 0; child < 99; ++child)
                node(parent + QStringLiteral("/笔记%1").arg(child, 2, 10, QLatin1Char('0')),
                    top == 99 && child == 98 ? note + QStringLiteral("zebrafish") : note);
        }
    }

    Text ProgramFolder() const { return ToProgramPath(dir_.path()) + QStringLiteral("\\"); }
    QString store;

private:
    QTemporaryDir dir_;
};

BenchFolder* Folder = nullptr;
rg_ZhuChuangKouLei* Window = nullptr;

void FindWordIn10kNotes(benchmark::State& state)
{
    Window->FindPattern = QStringLiteral("zebrafish");
    Window->FindMatchMode = 0;
    Window->FindIgnoreCase = 0;
    int32_t found = -1;
    for (auto _ : state) {
        rg_ZhaoDaoNeiRongLei hit;
        found = Window->FindInNotes(-1, -1, 0, 1, hit);
        benchmark::DoNotOptimize(found);
    }
    if (found < 0)
        state.SkipWithError("the word was not found");
    state.SetLabel("notes: " + std::to_string(Window->NoteTreeBox.GetItemCount(-1)));
}
BENCHMARK(FindWordIn10kNotes)->Unit(benchmark::kMillisecond)->Iterations(5);

void RipgrepSameFolder(benchmark::State& state)
{
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    if (rg.isEmpty()) {
        state.SkipWithError("ripgrep (rg) is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess process;
        process.start(rg,
            { QStringLiteral("--encoding"), QStringLiteral("utf-16le"), QStringLiteral("-l"),
                QStringLiteral("zebrafish"), Folder->store });
        process.waitForFinished(120000);
        if (process.readAllStandardOutput().isEmpty())
            state.SkipWithError("ripgrep found nothing");
    }
}
BENCHMARK(RipgrepSameFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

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
    BenchFolder folder;
    Folder = &folder;
    auto window = std::make_unique<rg_ZhuChuangKouLei>(folder.ProgramFolder());
    window->CreateAsMainWindow();
    WaitFor([&] { return window->IsReady(); }, 120000);
    Window = window.get();
    // The first start rebuilt the tree from the folders; select a plain note.
    window->NoteTreeBox.SelectItem(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
