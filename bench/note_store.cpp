// The note store on stores of 10^3, 10^4 and 10^5 nodes: the rebuild from
// the folders, loading the view, saving the view, a full walk over every
// node's text, and adding, renaming and deleting one node; and a large
// note's save with its selection beside a write of its text alone.
//
// The stores are generated once into the temporary folder (kept between runs
// in "notes-bench-store-<n>"): twenty children per parent, every node with
// its metadata and a text of 2 to 5 KB of Chinese and English prose.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "core/files/file_helpers.h"
#include "notestore/note_store.h"
#include "notestore/store_prompts.h"
#include "platform/files.h"
#include "treebox/item_record.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {

using namespace bench_support;

QString NodeText(int n)
{
    QString text;
    const int target = 1000 + (n * 37) % 1500; // 2 to 5 KB in UTF-16
    while (text.size() < target)
        text += (n + text.size()) % 2 ? kChinese + QStringLiteral("\r\n") : kEnglish + QStringLiteral("\r\n");
    return text;
}

QString StoreFolder(int count)
{
    return QDir::tempPath() + QStringLiteral("/notes-bench-store-%1/").arg(count);
}

// Writes a store of count nodes (twenty children per parent, filled breadth
// first) unless a finished one is there.
void GenerateStore(int count)
{
    const QString folder = StoreFolder(count);
    if (QFile::exists(folder + QStringLiteral("done")))
        return;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("元库"));
    const Text root = ToProgramPath(folder) + QStringLiteral("元库\\");
    QList<Text> paths; // breadth first
    const QByteArray meta = Utf16(QStringLiteral("{\"类型\":0}"));
    for (int n = 0; n < count; ++n) {
        const Text name = QStringLiteral("笔记%1 Note").arg(n);
        const Text path = n < 20 ? name : paths[(n - 20) / 20] + u'\\' + name;
        paths.append(path);
        WriteFileCreatingFolder(root + path + QStringLiteral(".txt"), Utf16(NodeText(n)));
        WriteFileCreatingFolder(root + path + QStringLiteral(".json"), meta);
    }
    QFile done(folder + QStringLiteral("done"));
    done.open(QIODevice::WriteOnly);
}

struct LoadedStore {
    std::unique_ptr<rg_ShuBiJiLei> store = std::make_unique<rg_ShuBiJiLei>();
    std::unique_ptr<TreeItemStore> notes = std::make_unique<TreeItemStore>();
    std::unique_ptr<TreeItemStore> recycle = std::make_unique<TreeItemStore>();

    // The store of the program folder at folder (native, ending in "/").
    explicit LoadedStore(const QString& folder)
    {
        for (TreeItemStore* tree : { notes.get(), recycle.get() }) {
            tree->PerItemColours = 1;
            tree->ExtraValueField = 1;
            tree->HeaderSize = TreeItemStore::GetItemHeaderSize(true, true);
            tree->IndexTasksOff = 1;
        }
        store->InitStorePaths(ToProgramPath(folder));
        store->NoteTree.Set(notes.get());
        store->RecycleTree.Set(recycle.get());
    }
    explicit LoadedStore(int count)
        : LoadedStore(StoreFolder(count))
    {
    }
};

void Rebuild(benchmark::State& state)
{
    const int count = int(state.range(0));
    GenerateStore(count);
    const QString view = StoreFolder(count) + QStringLiteral("元库/树视图.tree");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(view);
        LoadedStore s(count);
        state.ResumeTiming();
        s.store->LoadNoteTree();
        benchmark::DoNotOptimize(s.notes->ItemCount);
        if (s.notes->ItemCount != count)
            state.SkipWithError("wrong node count");
    }
    state.SetComplexityN(count);
}

void Load(benchmark::State& state)
{
    const int count = int(state.range(0));
    GenerateStore(count);
    {
        LoadedStore s(count);
        s.store->LoadNoteTree(); // makes sure a view is there
    }
    for (auto _ : state) {
        LoadedStore s(count);
        s.store->LoadNoteTree();
        benchmark::DoNotOptimize(s.notes->ItemCount);
        if (s.notes->ItemCount != count)
            state.SkipWithError("wrong node count");
    }
    state.SetComplexityN(count);
}

void SaveView(benchmark::State& state)
{
    const int count = int(state.range(0));
    GenerateStore(count);
    LoadedStore s(count);
    s.store->LoadNoteTree();
    int32_t item = 0;
    for (auto _ : state) {
        s.notes->SelectionCause = 0;
        s.notes->SelectedItem = (item = (item + 7) % count); // a changed selection forces the write
        benchmark::DoNotOptimize(s.store->SaveTreeViews(0));
    }
    state.SetComplexityN(count);
}

void FullWalk(benchmark::State& state)
{
    // Every node's path from one walk over the records, then its text read
    // without filling the cache, as a search over all nodes reads them.
    const int count = int(state.range(0));
    GenerateStore(count);
    LoadedStore s(count);
    s.store->LoadNoteTree();
    for (auto _ : state) {
        int64_t units = 0;
        item_record::RecordWalker walk(s.notes->ItemBuffer, s.notes->HeaderSize);
        QStringList names;
        while (walk.Next()) {
            names.resize(qMax(0, walk.Level()));
            names.append(item_record::NameAt(s.notes->ItemBuffer.constData(), walk.Start(), walk.Marker()));
            Text path = names.join(u'\\');
            units += s.store->ReadNodeText(path, 1).size();
        }
        benchmark::DoNotOptimize(units);
        if (units == 0)
            state.SkipWithError("no text read");
    }
    state.SetComplexityN(count);
}

// Adding one child of the last node, renaming it and deleting it for good;
// range(1) picks the step that is timed: 0 add, 1 rename, 2 delete.
void AddRenameDelete(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int timed = int(state.range(1));
    GenerateStore(count);
    LoadedStore s(count);
    s.store->LoadNoteTree();
    RegisterNoteStoreMessageBox([](const Text&, uint32_t, const Text&, int32_t) { return 1; });
    const int32_t anchor = s.notes->ItemCount - 1;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        s.notes->SelectedItem = anchor;
        const auto t0 = Clock::now();
        const int32_t added = s.store->AddNodeAtSelection(0, 0);
        const auto t1 = Clock::now();
        Text newPath;
        s.store->RenameNode(s.notes->GetItemText(added), QStringLiteral("改名后的笔记"), added, newPath);
        const auto t2 = Clock::now();
        s.notes->SelectedItem = added;
        s.store->DeleteNode(1);
        const auto t3 = Clock::now();
        const auto spent = timed == 0 ? t1 - t0 : timed == 1 ? t2 - t1 : t3 - t2;
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    RegisterNoteStoreMessageBox(nullptr);
}

// A note's save as a switch makes it: its text (about the 100 KB Markdown
// note's, 132 KB of UTF-16) with one character more and its selection
// record with the caret moved, through the store; in turn with it, the
// anchor: the same text's bytes written alone as the store writes a file
// (WriteFileAtomic). Prints the medians (save_ms, write_ms) and their ratio.
void SaveTextAndSelection(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString native = folder.path() + QStringLiteral("/程序/");
    Text text;
    while (text.size() < 66000)
        text += text.size() / 300 % 2 ? kChinese + QStringLiteral("\r\n") : kEnglish + QStringLiteral("\r\n");
    WriteBytes(native + QStringLiteral("元库/笔记.txt"), Utf16(text));
    WriteBytes(native + QStringLiteral("元库/笔记.json"), Utf16(QStringLiteral("{\"类型\":2}")));
    LoadedStore loaded(native);
    rg_ShuBiJiLei& store = *loaded.store;
    store.LoadNoteTree();
    // A switch comes long after the note's last save, as a rule: its file is
    // known by its stamp and not read again to compare.
    store.SettledFileMs = 0;
    const Text scratch = ToProgramPath(native + QStringLiteral("写入.txt"));
    std::vector<double> saves;
    std::vector<double> writes;
    int caret = 0;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        text += u'z';
        ++caret;
        const Text record = QStringLiteral("{\"类型\":2,\"选择起始位置\":%1,\"选择结束位置\":%1}").arg(caret);
        Text path = QStringLiteral("笔记");
        int32_t saved = 0;
        const auto save = [&] {
            const auto start = Clock::now();
            saved = store.SaveNodeTextAndMeta(&text, &record, path, nullptr);
            saves.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        };
        const auto write = [&] {
            const auto start = Clock::now();
            WriteFileAtomic(scratch, Utf16(text));
            writes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        };
        // Each first in turn: what one leaves to the disk's next commit
        // falls on the other.
        if (caret % 2 != 0) {
            save();
            write();
        } else {
            write();
            save();
        }
        if (saved != 1)
            state.SkipWithError("the save wrote nothing");
        state.SetIterationTime(saves.back() / 1000);
    }
    state.counters["save_ms"] = Median(saves);
    state.counters["write_ms"] = Median(writes);
    state.counters["ratio"] = Median(saves) / Median(writes);
}

} // namespace

BENCHMARK(Rebuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Load)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(SaveView)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FullWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SaveTextAndSelection)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(101);
BENCHMARK(AddRenameDelete)
    ->ArgsProduct({ { 1000, 100000 }, { 0, 1, 2 } })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

int main(int argc, char** argv)
{
    return bench_support::RunInCoreApplication(argc, argv);
}
