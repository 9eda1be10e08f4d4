// Saving the settings when nothing changed costs one serialisation and one
// SHA-1 and no disk access; reading typed values from a loaded set.
#include <benchmark/benchmark.h>

#include "core/settings/config.h"

#include <QTemporaryDir>

static rg_TovrinPeiZhiLei FilledConfig()
{
    rg_TovrinPeiZhiLei config;
    for (int s = 0; s < 20; ++s) {
        config.CurrentSection = QStringLiteral("组件%1").arg(s);
        for (int k = 0; k < 20; ++k)
            config.SetNumber(QStringLiteral("位置%1").arg(k), 1024.5 + k);
    }
    return config;
}

static void SaveUnchanged(benchmark::State& state)
{
    QTemporaryDir folder;
    const Text path = QString(folder.path() + QStringLiteral("/软件配置.ini")).replace(u'/', u'\\');
    rg_TovrinPeiZhiLei config = FilledConfig();
    config.SaveFile(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(config.SaveFile(path));
}
BENCHMARK(SaveUnchanged);

static void ReadTypedValues(benchmark::State& state)
{
    rg_TovrinPeiZhiLei config = FilledConfig();
    config.CurrentSection = QStringLiteral("组件19");
    const Text key = QStringLiteral("位置19");
    for (auto _ : state)
        benchmark::DoNotOptimize(config.GetNumber(key, 0));
}
BENCHMARK(ReadTypedValues);

BENCHMARK_MAIN();
