// Building a folder-listing-sized text list and reading it back by index.
#include <benchmark/benchmark.h>

#include "core/containers/text_list.h"

static void AppendPaths(benchmark::State& state)
{
    const int count = int(state.range(0));
    const Text name = QStringLiteral("节点名称_0123456789.txt");
    for (auto _ : state) {
        // A new list for each iteration, so its construction, the Clear call and its destruction
        // are timed along with the appends.
        rg_TovrinWenBenShuZuLei list;
        list.Clear(2000);
        for (int i = 0; i < count; ++i)
            list.Append(name);
        benchmark::DoNotOptimize(list.Count());
    }
    // Counts appended items, so the rates for 2,000 and 100,000 items compare directly.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(AppendPaths)->Arg(2000)->Arg(100000);

static void ReadItems(benchmark::State& state)
{
    // Filled once before the timed loop with file_0.txt to file_99999.txt, so only the reads are
    // measured.
    rg_TovrinWenBenShuZuLei list;
    list.Clear(2000);
    for (int i = 0; i < 100000; ++i)
        list.Append(QStringLiteral("file_%1.txt").arg(i));
    list.ItemPrefix = QStringLiteral("D:\\笔记\\元库\\");
    for (auto _ : state) {
        // Summing the lengths uses each returned text, so the reads can't be optimized away.
        qsizetype total = 0;
        for (int32_t i = 0; i < list.Count(); ++i)
            total += list.GetItem(i).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * list.Count());
}
BENCHMARK(ReadItems);

BENCHMARK_MAIN();
