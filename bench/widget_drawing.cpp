// The drawn widgets' hot paths: captions measured on every paint (answered
// from the cache), shortening a long path, a whole button draw, and an icon
// request that the rendered-icon cache answers.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "platform/application.h"
#include "widgets/controls/drawn_button.h"
#include "widgets/drawing/text_measure.h"
#include "widgets/icons/icon_cache.h"

#include <QApplication>

// The first measurement runs before the timed loop, so each timed call repeats a request already
// made with the same surface, caption and empty third argument.
static void MeasureCachedCaption(benchmark::State& state)
{
    Painter surface;
    surface.CreateWindow(nullptr, 0, 0, 100, 30, false);
    const Text caption = QStringLiteral("查当前内容");
    MeasureTextWidth(&surface, caption, Text());
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasureTextWidth(&surface, caption, Text()));
}
BENCHMARK(MeasureCachedCaption);

static void ShortenLongPath(benchmark::State& state)
{
    Painter surface;
    surface.CreateWindow(nullptr, 0, 0, 100, 30, false);
    Text path;
    for (int i = 0; i < int(state.range(0)); ++i)
        path += QStringLiteral("笔记本%1\\").arg(i);
    for (auto _ : state) {
        // Each pass starts from the full path even if the call changes its argument; the copy
        // counts in the measured time.
        Text text = path;
        benchmark::DoNotOptimize(ShortenToFit(&surface, text, 300));
    }
}
BENCHMARK(ShortenLongPath)->Arg(10)->Arg(1000);

static void RedrawButton(benchmark::State& state)
{
    // Declared before the button, so it is destroyed after it.
    QWidget window;
    rg_TovrinAnNiu1 button;
    button.SetCaption(QStringLiteral("新建"));
    button.SetIcon(508);
    button.CreateWindow(&window, 0, 0, 92, 44);
    for (auto _ : state)
        benchmark::DoNotOptimize(button.Redraw());
}
BENCHMARK(RedrawButton);

static void CachedIcon(benchmark::State& state)
{
    // Requests 51 icons, 527 among them with the same size and flag as in the timed loop.
    for (int32_t id = 501; id <= 551; ++id)
        LoadPackIcon(id, 24, 24, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPackIcon(527, 24, 24, false));
}
BENCHMARK(CachedIcon);

int main(int argc, char** argv)
{
    return bench_support::RunInApplication(argc, argv);
}
