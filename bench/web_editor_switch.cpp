// Switching between two notes in a web editor page as the main window does
// it: the open note's text and selection are read back, the other note is
// put in and its selection restored. Runs under a display with the web
// engine (xvfb-run); the pages come from the build's program folder.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/editors/web_editor_pages.h"
#include "bench/bench_support.h"
#include "platform/application.h"
#include "platform/files.h"

namespace {

Text Note(int32_t type, int which)
{
    Text text;
    for (int line = 0; text.size() < 5000; ++line) {
        if (type == WebEditorType::Html)
            text += QStringLiteral("<p>笔记%1 第%2行：中文 and ASCII</p>\r\n").arg(which).arg(line);
        else
            text += QStringLiteral("笔记%1 第%2行：中文 and *ASCII*\r\n").arg(which).arg(line);
    }
    return text;
}

void SwitchNotes(benchmark::State& state)
{
    const int32_t type = int32_t(state.range(0));
    BrowserBox html;
    BrowserBox markdown;
    WebEditorPages pages(
        html, markdown, ToProgramPath(QStringLiteral(NOTES_PROGRAM_DIR)) + QLatin1Char('\\'));
    const Text notes[2] = { Note(type, 1), Note(type, 2) };
    if (!pages.LoadWebEditor(notes[0], type)) {
        state.SkipWithError("the page did not load");
        return;
    }
    if (state.range(1) == 1)
        pages.SetWebEditorMode(type, 1);
    int open = 0;
    for (auto _ : state) {
        ScriptStatus status;
        benchmark::DoNotOptimize(pages.GetWebEditorText(type, &status));
        benchmark::DoNotOptimize(pages.GetWebSelectionRangeText(type));
        open = 1 - open;
        pages.LoadWebEditor(notes[open], type);
        pages.SetWebSelectionRange(type, 10, 20);
    }
}
// Second argument: 0 the page's default mode, 1 the other (source; editor only).
BENCHMARK(SwitchNotes)
    ->Args({ WebEditorType::Html, 0 })
    ->Args({ WebEditorType::Html, 1 })
    ->Args({ WebEditorType::Markdown, 0 })
    ->Args({ WebEditorType::Markdown, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return bench_support::RunInApplication(argc, argv);
}
