// Detecting the encoding of text bytes and decoding them to UTF-16, beside
// one ICU decoding pass of the same bytes (the reference), for 10 MB of
// Chinese prose with some ASCII in UTF-8, GBK, UTF-16LE and UTF-16BE; and the
// detection alone for a large UTF-8 text and a CJK-only UTF-16 text.
#include <benchmark/benchmark.h>

#include "core/files/encodings.h"
#include "platform/codepage.h"
#include "tests/support/utf16_bytes.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <memory>

namespace {

// About 10 MB of text: paragraphs of Chinese prose with ASCII words, digits
// and line breaks, as notes hold them.
const Text& Prose()
{
    static const Text text = [] {
        const Text paragraph = QStringLiteral(
            "一年之计在于春，一日之计在于晨。开春以后，我们一起去山里走一走。\r\n"
            "\u3000\u3000言多必失，这是老人常说的一句话。他开口之前，总要想一想。Meeting at 10:30, room "
            "4.\r\n"
            "今天开会讨论了下一季度的计划：一、开发新功能；二、修复旧问题。TODO: check the notes again.\r\n");
        Text all;
        while (all.size() < 3500000)
            all += paragraph;
        return all;
    }();
    return text;
}

enum class Form { Utf8, Gbk, Utf16Le, Utf16Be };

ByteBuffer BytesOf(Form form)
{
    switch (form) {
    case Form::Utf8:
        return Prose().toUtf8();
    case Form::Gbk:
        return TextToCharsetBytes(Prose(), QStringLiteral("GBK"));
    case Form::Utf16Le:
        return Utf16Bytes(Prose());
    case Form::Utf16Be:
        break;
    }
    ByteBuffer bytes = Utf16Bytes(Prose());
    SwapUtf16ByteOrder(bytes);
    return bytes;
}

const char* IcuNameOf(Form form)
{
    switch (form) {
    case Form::Utf8:
        return "UTF-8";
    case Form::Gbk:
        return "windows-936";
    case Form::Utf16Le:
        return "UTF-16LE";
    case Form::Utf16Be:
        break;
    }
    return "UTF-16BE";
}

// What a reader of a file does once it has the bytes: detect, then decode.
void DetectAndDecode(benchmark::State& state, Form form)
{
    const ByteBuffer bytes = BytesOf(form);
    for (auto _ : state) {
        state.PauseTiming();
        ByteBuffer work(bytes.constData(), bytes.size());
        state.ResumeTiming();
        Text encoding;
        bool hasBom = false;
        Text none;
        LoadTextFileAsUtf16(work, Text(), encoding, hasBom, nullptr, none);
        benchmark::DoNotOptimize(work.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The reference: one ICU pass into a new buffer (as a decoder gives its
// result) or into one made ready beforehand.
void IcuDecode(benchmark::State& state, Form form, bool newBuffer)
{
    const ByteBuffer bytes = BytesOf(form);
    std::unique_ptr<UChar[]> ready(new UChar[size_t(bytes.size()) + 1]);
    std::fill_n(ready.get(), bytes.size() + 1, UChar(0));
    for (auto _ : state) {
        std::unique_ptr<UChar[]> fresh(newBuffer ? new UChar[size_t(bytes.size()) + 1] : nullptr);
        UChar* out = newBuffer ? fresh.get() : ready.get();
        UErrorCode error = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(IcuNameOf(form), &error);
        const int32_t units = ucnv_toUChars(
            converter, out, int32_t(bytes.size()) + 1, bytes.constData(), int32_t(bytes.size()), &error);
        ucnv_close(converter);
        if (U_FAILURE(error))
            state.SkipWithError("ICU failed");
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void Register(const char* name, Form form)
{
    benchmark::RegisterBenchmark((std::string("DetectAndDecode/") + name).c_str(),
        [form](benchmark::State& state) { DetectAndDecode(state, form); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("IcuDecode/") + name).c_str(), [form](benchmark::State& state) {
        IcuDecode(state, form, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("IcuDecodeIntoReadyBuffer/") + name).c_str(),
        [form](benchmark::State& state) { IcuDecode(state, form, false); })
        ->Unit(benchmark::kMillisecond);
}

void DetectUtf8(benchmark::State& state)
{
    const ByteBuffer bytes = QStringLiteral("一行中文笔记 with some ASCII\r\n").repeated(20000).toUtf8();
    for (auto _ : state) {
        int32_t bomLength = 0;
        benchmark::DoNotOptimize(DetectTextEncoding(bytes, false, bomLength, Text()));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(DetectUtf8);

void DetectCjkUtf16(benchmark::State& state)
{
    const ByteBuffer bytes = Utf16Bytes(QStringLiteral("中文笔记，“引号”…").repeated(50000));
    for (auto _ : state) {
        int32_t bomLength = 0;
        benchmark::DoNotOptimize(DetectTextEncoding(bytes, false, bomLength, Text()));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(DetectCjkUtf16);

void TrimBlankEnds(benchmark::State& state)
{
    const ByteBuffer bytes = Utf16Bytes(
        QStringLiteral("   ") + QStringLiteral("值").repeated(100000) + QStringLiteral("\u3000 "));
    for (auto _ : state)
        benchmark::DoNotOptimize(TrimTextBytes(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(TrimBlankEnds);

} // namespace

int main(int argc, char** argv)
{
    Register("utf8", Form::Utf8);
    Register("gbk", Form::Gbk);
    Register("utf16le", Form::Utf16Le);
    Register("utf16be", Form::Utf16Be);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
