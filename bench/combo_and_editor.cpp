// The combo box's and the code-edit box's hot paths: replacing a long item
// list from its text, drawing an open list whose rows hold very long texts
// (cut to a line's worth before they are measured), and a find in a large
// plain-text note that wraps around.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "platform/application.h"
#include "widgets/combo/combo_box.h"
#include "widgets/editing/code_edit_box.h"

#include <QApplication>

static void SetListText(benchmark::State& state)
{
    TextArray lines;
    for (int i = 0; i < int(state.range(0)); ++i)
        lines << QStringLiteral("项目%1|%1|0||0").arg(i);
    const Text list = lines.join(QStringLiteral("\r\n"));
    rg_TovrinZuGeKuang1 box;
    for (auto _ : state)
        box.SetListText(list);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SetListText)->Arg(100)->Arg(10000);

static void RelayoutOpenListOfLongRows(benchmark::State& state)
{
    QWidget window;
    window.resize(400, 400);
    window.show();
    rg_TovrinZuGeKuang1 box;
    box.CreateWindow(&window, 10, 10, 300, 30);
    box.show();
    TextArray lines;
    for (int i = 0; i < 12; ++i)
        lines << Text(int(state.range(0)), u'字');
    box.SetListText(lines.join(QStringLiteral("\r\n")));
    box.ToggleList();
    for (auto _ : state)
        box.Relayout();
}
BENCHMARK(RelayoutOpenListOfLongRows)->Arg(10)->Arg(100000);

static void FindWithWrapAround(benchmark::State& state)
{
    rg_TovrinHuoHuaBianJiKuang1 editor;
    editor.CreateWindow(nullptr, 0, 0, 400, 300, false);
    TextArray lines;
    for (int i = 0; i < int(state.range(0)); ++i)
        lines << QStringLiteral("第%1行：笔记的正文，一些文字").arg(i);
    lines << QStringLiteral("目标");
    editor.SetText(lines.join(QStringLiteral("\n")));
    for (auto _ : state) {
        Text target = QStringLiteral("目标");
        benchmark::DoNotOptimize(editor.FindText(target, false, true, false));
    }
}
BENCHMARK(FindWithWrapAround)->Arg(1000)->Arg(100000);

int main(int argc, char** argv)
{
    return bench_support::RunInApplication(argc, argv);
}
