// Parsing and writing a language-pack-sized lenient JSON document, and
// reading its texts by dotted path as the language-pack code does.
#include <benchmark/benchmark.h>

#include "services/json/lenient_json.h"

// The pack is built with the class being measured: each SetText names a group and a key in one
// dotted path, such as 窗口0.文本0, so 40 groups of 50 keys give 2000 texts.
static Text LanguagePack(int groups, int keysPerGroup)
{
    rg_TovrinJSONLei doc;
    doc.ParseText(Text());
    for (int g = 0; g < groups; ++g) {
        for (int k = 0; k < keysPerGroup; ++k)
            doc.SetText(QStringLiteral("窗口%1.文本%2").arg(g).arg(k),
                QStringLiteral("界面上的文字 %1, \"引号\"").arg(k));
    }
    return doc.GetText(Text(), 0);
}

static void ParsePack(benchmark::State& state)
{
    const Text pack = LanguagePack(40, 50);
    for (auto _ : state) {
        rg_TovrinJSONLei doc;
        benchmark::DoNotOptimize(doc.ParseText(pack));
    }
    // size() counts UTF-16 units of two bytes each, hence the factor 2.
    state.SetBytesProcessed(state.iterations() * pack.size() * 2);
}
BENCHMARK(ParsePack);

static void WritePack(benchmark::State& state)
{
    rg_TovrinJSONLei doc;
    doc.ParseText(LanguagePack(40, 50));
    const int32_t compact = int32_t(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.GetText(Text(), compact));
}
BENCHMARK(WritePack)->Arg(0)->Arg(1);

static void ReadByPath(benchmark::State& state)
{
    rg_TovrinJSONLei doc;
    doc.ParseText(LanguagePack(40, 50));
    // Groups and keys count from 0, so this is the last key of the last group in a pack of 40 by
    // 50.
    const Text path = QStringLiteral("窗口39.文本49");
    for (auto _ : state) {
        // GetNode runs only when ResolvePath gives something other than 0; both calls are timed.
        if (doc.ResolvePath(path, 0) != 0)
            benchmark::DoNotOptimize(doc.GetNode(path));
    }
}
BENCHMARK(ReadByPath);

BENCHMARK_MAIN();
