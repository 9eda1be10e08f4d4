// Detecting the encoding of a large text file: the UTF-8 test scans the
// bytes once without allocating; the UTF-16 test of a node text reads the
// whole buffer.
#include <benchmark/benchmark.h>

#include "core/files/encodings.h"

static ByteBuffer Utf16(const Text& text)
{
    return ByteBuffer(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

static void DetectUtf8(benchmark::State& state)
{
    const ByteBuffer bytes = QStringLiteral("一行中文笔记 with some ASCII\r\n").repeated(20000).toUtf8();
    for (auto _ : state) {
        int32_t bomLength = 0;
        benchmark::DoNotOptimize(DetectTextEncoding(bytes, false, bomLength, Text()));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(DetectUtf8);

static void DetectCjkUtf16(benchmark::State& state)
{
    const ByteBuffer bytes = Utf16(QStringLiteral("中文笔记，“引号”…").repeated(50000));
    for (auto _ : state) {
        int32_t bomLength = 0;
        benchmark::DoNotOptimize(DetectTextEncoding(bytes, false, bomLength, Text()));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(DetectCjkUtf16);

static void TrimBlankEnds(benchmark::State& state)
{
    const ByteBuffer bytes
        = Utf16(QStringLiteral("   ") + QStringLiteral("值").repeated(100000) + QStringLiteral("\u3000 "));
    for (auto _ : state)
        benchmark::DoNotOptimize(TrimTextBytes(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(TrimBlankEnds);

BENCHMARK_MAIN();
