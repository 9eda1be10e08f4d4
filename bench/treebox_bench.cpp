// The tree box's data operations on large trees: view images, cache builds,
// paths, navigation with caches ready, inserts, a subtree move and expanding
// an item with 10^4 children.
//
// Trees of 10^5 and 10^6 items in three shapes (flat; fan-out 10, one root;
// chains 1000 deep) with short names (the item's number) or names of 100
// characters, in the note tree's record layout (38-byte headers). Each
// benchmark runs briefly by default; NOTES_BENCH_FULL=1 adds the slow
// benchmarks (1000 inserts, the subtree move) at 10^6 items.
#include <benchmark/benchmark.h>

#include "platform/files.h"
#include "treebox/tree_item_store.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

enum class Shape { Flat, FanOut10, Chain1000 };

const char* ShapeName(Shape shape)
{
    switch (shape) {
    case Shape::Flat:
        return "flat";
    case Shape::FanOut10:
        return "fanout10";
    case Shape::Chain1000:
        break;
    }
    return "chain1000";
}

struct TreeKey {
    int32_t count;
    Shape shape;
    bool longNames;
    bool operator==(const TreeKey&) const = default;
};

std::vector<int32_t> LevelsOf(const TreeKey& key)
{
    std::vector<int32_t> levels;
    levels.reserve(size_t(key.count));
    switch (key.shape) {
    case Shape::Flat:
        levels.assign(size_t(key.count), 0);
        break;
    case Shape::Chain1000:
        for (int32_t i = 0; i < key.count; ++i)
            levels.push_back(i % 1000);
        break;
    case Shape::FanOut10: {
        // Pre-order of a complete tree with ten children per item, deep
        // enough for the count, cut off at the count.
        int32_t depth = 0;
        for (int64_t total = 1, row = 1; total < key.count; ++depth) {
            row *= 10;
            total += row;
        }
        std::function<void(int32_t)> visit = [&](int32_t level) {
            if (int32_t(levels.size()) >= key.count)
                return;
            levels.push_back(level);
            if (level < depth) {
                for (int32_t c = 0; c < 10; ++c)
                    visit(level + 1);
            }
        };
        visit(0);
        break;
    }
    }
    return levels;
}

Text NameOf(int32_t i, bool longName)
{
    return longName ? QStringLiteral("%1").arg(i, 100, 10, QChar(u'名')) : Text::number(i);
}

ByteBuffer ImageOf(const std::vector<int32_t>& levels, bool longNames)
{
    ByteBuffer records;
    for (size_t i = 0; i < levels.size(); ++i)
        item_record::AppendNewRecord(records, NameOf(int32_t(i), longNames), levels[i], 0, 0, true, true);
    ByteBuffer image;
    item_record::AppendInt32(image, int32_t(levels.size()));
    item_record::AppendInt32(image, -1);
    image.append(records);
    return image;
}

// The image of the tree last asked for; building one of 10^6 items takes a while.
const ByteBuffer& CachedImage(const TreeKey& key)
{
    static std::unique_ptr<TreeKey> lastKey;
    static ByteBuffer image;
    if (!lastKey || !(*lastKey == key)) {
        image = ByteBuffer();
        image = ImageOf(LevelsOf(key), key.longNames);
        lastKey = std::make_unique<TreeKey>(key);
    }
    return image;
}

void NoteTreeLayout(TreeItemStore& box)
{
    box.ExtraValueField = 1;
    box.HeaderSize = TreeItemStore::GetItemHeaderSize(true, true);
}

std::unique_ptr<TreeItemStore> LoadedBox(const ByteBuffer& image, bool cachesReady)
{
    auto box = std::make_unique<TreeItemStore>();
    NoteTreeLayout(*box);
    box->AutoRedraw = 0;
    if (!box->LoadView(image, false))
        return nullptr;
    if (cachesReady) {
        box->StartIndexTasks();
        box->WaitForIndexTasks();
        box->IsCacheUsable(box->ItemOffsetCache); // takes the finished builds over
    }
    return box;
}

std::vector<int32_t> RandomItems(int32_t count)
{
    QRandomGenerator random(12345);
    std::vector<int32_t> items(1024);
    for (int32_t& item : items)
        item = int32_t(random.bounded(count));
    return items;
}

using Body = std::function<void(benchmark::State&, const TreeKey&)>;

// ---- View images and plain files ----

void SaveView(benchmark::State& state, const TreeKey& key)
{
    auto box = LoadedBox(CachedImage(key), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(box->SaveView());
    state.SetBytesProcessed(state.iterations() * CachedImage(key).size());
}

void LoadView(benchmark::State& state, const TreeKey& key)
{
    const ByteBuffer& image = CachedImage(key);
    TreeItemStore box;
    NoteTreeLayout(box);
    box.AutoRedraw = 0;
    for (auto _ : state) {
        if (!box.LoadView(image, false)) {
            state.SkipWithError("image refused");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * image.size());
}

// As the program loads the note tree: with the relayout that rebuilds the
// row list and starts the cache builders (not waited for).
void LoadViewWithRelayout(benchmark::State& state, const TreeKey& key)
{
    const ByteBuffer& image = CachedImage(key);
    for (auto _ : state) {
        state.PauseTiming();
        auto box = std::make_unique<TreeItemStore>();
        NoteTreeLayout(*box);
        state.ResumeTiming();
        box->LoadView(image, true);
        state.PauseTiming();
        box.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * image.size());
}

void FileWrite(benchmark::State& state, const TreeKey& key)
{
    const ByteBuffer& image = CachedImage(key);
    QTemporaryDir folder;
    const Text path = ToProgramPath(folder.filePath("树视图.tree"));
    for (auto _ : state) {
        if (!WriteFileAtomic(path, image)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * image.size());
}

void FileRead(benchmark::State& state, const TreeKey& key)
{
    const ByteBuffer& image = CachedImage(key);
    QTemporaryDir folder;
    const Text path = ToProgramPath(folder.filePath("树视图.tree"));
    WriteFileAtomic(path, image);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWholeFile(path));
    state.SetBytesProcessed(state.iterations() * image.size());
}

// The view image saved and written through the atomic write, as the note
// store does after a change, beside writing the same bytes to a plain file
// and syncing it.
void SaveViewAndWrite(benchmark::State& state, const TreeKey& key)
{
    auto box = std::make_unique<TreeItemStore>();
    NoteTreeLayout(*box);
    box->AutoRedraw = 0;
    box->LoadView(ByteBuffer(CachedImage(key).constData(), CachedImage(key).size()), false);
    QTemporaryDir folder;
    const Text path = ToProgramPath(folder.filePath("树视图.tree"));
    for (auto _ : state) {
        if (!WriteFileAtomic(path, box->SaveView())) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * CachedImage(key).size());
}

// A new file each time, as the atomic write makes one.
void PlainWriteSynced(benchmark::State& state, const TreeKey& key)
{
    const ByteBuffer& image = CachedImage(key);
    QTemporaryDir folder;
    int32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(folder.filePath(QString::number(round)));
        const QString path = folder.filePath(QString::number(++round));
        state.ResumeTiming();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(image) != image.size()
            || !file.flush() || ::fsync(file.handle()) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * image.size());
}

// The view file read and loaded (the image taken over, no copy), beside the
// plain read (FileRead).
void ReadAndLoadView(benchmark::State& state, const TreeKey& key)
{
    const ByteBuffer& image = CachedImage(key);
    QTemporaryDir folder;
    const Text path = ToProgramPath(folder.filePath("树视图.tree"));
    WriteFileAtomic(path, image);
    TreeItemStore box;
    NoteTreeLayout(box);
    box.AutoRedraw = 0;
    for (auto _ : state) {
        if (!box.LoadView(ReadWholeFile(path), false)) {
            state.SkipWithError("image refused");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * image.size());
}

// A whole tree from its records in one pass (the rebuild from folders),
// beside copying the same bytes once.
void BuildFromRecords(benchmark::State& state, const TreeKey& key)
{
    const ByteBuffer records = CachedImage(key).sliced(8);
    TreeItemStore box;
    NoteTreeLayout(box);
    box.AutoRedraw = 0;
    for (auto _ : state) {
        if (!box.BuildFromRecords(records, -1)) {
            state.SkipWithError("records refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * key.count);
}

void CopyRecords(benchmark::State& state, const TreeKey& key)
{
    const ByteBuffer& image = CachedImage(key);
    for (auto _ : state) {
        ByteBuffer copy(image.constData() + 8, image.size() - 8);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * key.count);
}

// The same tree built from empty one insert at a time, each node the last
// child of its parent, as a rebuild from folders without the bulk build does.
void BuildByInserts(benchmark::State& state, const TreeKey& key)
{
    const std::vector<int32_t> levels = LevelsOf(key);
    for (auto _ : state) {
        TreeItemStore box;
        NoteTreeLayout(box);
        box.AutoRedraw = 0;
        std::vector<int32_t> open; // by level: the latest item
        for (size_t i = 0; i < levels.size(); ++i) {
            const int32_t level = levels[i];
            const int32_t parent = level == 0 ? -1 : open[size_t(level) - 1];
            const int32_t item = box.InsertChildItem(parent, NameOf(int32_t(i), key.longNames), 0, 0, false);
            open.resize(size_t(level) + 1);
            open[size_t(level)] = item;
        }
        benchmark::DoNotOptimize(box.ItemCount);
    }
    state.SetItemsProcessed(state.iterations() * key.count);
}

// ---- Caches ----

// All four caches from a stale start until they are usable (the copy of the
// buffer, four builders at once, the hand-over).
void BuildCaches(benchmark::State& state, const TreeKey& key)
{
    auto box = LoadedBox(CachedImage(key), false);
    for (auto _ : state) {
        box->InvalidateCaches();
        box->StartIndexTasks();
        box->WaitForIndexTasks();
        if (!box->IsCacheUsable(box->SubtreeEndCache) || !box->IsCacheUsable(box->SiblingIndexCache)) {
            state.SkipWithError("caches not built");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * key.count);
}

// One cache built on this thread, without the threads.
void BuildOneCache(benchmark::State& state, const TreeKey& key, IndexCacheKind kind)
{
    const ByteBuffer& image = CachedImage(key);
    const IndexSource snapshot { image.constData() + 8, int32_t(image.size() - 8), key.count, 38 };
    for (auto _ : state) {
        BuiltIndex built;
        if (!BuildIndexEntries(
                kind, snapshot, [] { return false; }, built))
            state.SkipWithError("build failed");
        benchmark::DoNotOptimize(built.Entries.size());
    }
    state.SetItemsProcessed(state.iterations() * key.count);
}

// ---- Queries with caches ready, on random items ----

template <typename Query> void RandomItemQuery(benchmark::State& state, const TreeKey& key, Query query)
{
    auto box = LoadedBox(CachedImage(key), true);
    const std::vector<int32_t> items = RandomItems(key.count);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(query(*box, items[next]));
        next = (next + 1) % items.size();
    }
}

void ItemPath(benchmark::State& state, const TreeKey& key)
{
    RandomItemQuery(state, key, [](TreeItemStore& box, int32_t item) { return box.GetItemPath(item); });
}

void SelectByPath(benchmark::State& state, const TreeKey& key)
{
    auto box = LoadedBox(CachedImage(key), true);
    std::vector<Text> paths;
    for (int32_t item : RandomItems(key.count))
        paths.push_back(box->GetItemPath(item));
    size_t next = 0;
    for (auto _ : state) {
        if (box->SelectItemByPath(paths[next], true) != 1) {
            state.SkipWithError("path not found");
            break;
        }
        next = (next + 1) % paths.size();
    }
}

void Parent(benchmark::State& state, const TreeKey& key)
{
    RandomItemQuery(state, key, [](TreeItemStore& box, int32_t item) { return box.GetParentItem(item); });
}

void NextSibling(benchmark::State& state, const TreeKey& key)
{
    RandomItemQuery(state, key, [](TreeItemStore& box, int32_t item) { return box.GetNextSibling(item); });
}

void PreviousSibling(benchmark::State& state, const TreeKey& key)
{
    RandomItemQuery(
        state, key, [](TreeItemStore& box, int32_t item) { return box.GetPreviousSibling(item); });
}

void SubtreeSize(benchmark::State& state, const TreeKey& key)
{
    RandomItemQuery(state, key, [](TreeItemStore& box, int32_t item) {
        TreeItemLocator locator;
        ::SubtreeRange range;
        return box.GetSubtreeRange(item, locator, range, true);
    });
}

void TopAncestor(benchmark::State& state, const TreeKey& key)
{
    RandomItemQuery(
        state, key, [](TreeItemStore& box, int32_t item) { return box.GetTopAncestor(item, true); });
}

void LocateAndRead(benchmark::State& state, const TreeKey& key)
{
    RandomItemQuery(state, key, [](TreeItemStore& box, int32_t item) {
        TreeItemLocator locator;
        return box.GetItemText(item, locator).size() + box.GetItemData(item, locator);
    });
}

// For comparison: the parent found by scanning, without caches.
void ParentScanning(benchmark::State& state, const TreeKey& key)
{
    auto box = LoadedBox(CachedImage(key), false);
    const std::vector<int32_t> items = RandomItems(key.count);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(box->GetParentItem(items[next]));
        next = (next + 1) % items.size();
    }
}

// ---- Changes ----

// 1000 new items under random parents with the redraw off, as the note store
// adds nodes; the caches go stale with the first insert.
void Inserts1000(benchmark::State& state, const TreeKey& key)
{
    const ByteBuffer& image = CachedImage(key);
    auto box = LoadedBox(image, true);
    const std::vector<int32_t> parents = RandomItems(key.count);
    for (auto _ : state) {
        for (int32_t i = 0; i < 1000; ++i)
            box->InsertChildItem(parents[size_t(i)], QStringLiteral("新节点"), 1, 0, false);
        state.PauseTiming();
        box = LoadedBox(image, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

// What the user does at one change, with the redraw on and caches ready:
// the change, the relayout and (for a move that leaves them stale) nothing
// else; the counter says how often the caches were usable right after.
struct UserBox {
    std::unique_ptr<TreeItemStore> box;
    std::vector<int32_t> items;
    size_t next = 0;
    int32_t Item() { return items[next++ % items.size()]; }
};

UserBox ReadyForTheUser(const TreeKey& key)
{
    UserBox user { LoadedBox(CachedImage(key), true), RandomItems(key.count) };
    user.box->AutoRedraw = 1;
    user.box->Relayout(-1);
    // The first change after a load grows the buffers once; that is not what
    // is measured here (FirstInsertAfterLoad measures it).
    const int32_t item = user.box->InsertChildItem(0, QStringLiteral("新节点"), 1, 0, false);
    TreeItemLocator locator;
    user.box->RemoveSubtree(item, locator, false, true);
    return user;
}

bool AllCachesUsable(TreeItemStore& box)
{
    return box.IsCacheUsable(box.ItemOffsetCache) && box.IsCacheUsable(box.ParentIndexCache)
        && box.IsCacheUsable(box.SiblingIndexCache) && box.IsCacheUsable(box.SubtreeEndCache);
}

void UserInsert(benchmark::State& state, const TreeKey& key)
{
    UserBox user = ReadyForTheUser(key);
    int64_t usable = 0;
    for (auto _ : state) {
        const int32_t item = user.box->InsertChildItem(user.Item(), QStringLiteral("新节点"), 1, 0, false);
        state.PauseTiming();
        usable += AllCachesUsable(*user.box);
        TreeItemLocator locator;
        user.box->RemoveSubtree(item, locator, false, true);
        state.ResumeTiming();
    }
    state.counters["caches usable"] = double(usable) / double(state.iterations());
}

void FirstInsertAfterLoad(benchmark::State& state, const TreeKey& key)
{
    for (auto _ : state) {
        state.PauseTiming();
        UserBox user { LoadedBox(CachedImage(key), true), RandomItems(key.count) };
        user.box->AutoRedraw = 1;
        user.box->Relayout(-1);
        state.ResumeTiming();
        user.box->InsertChildItem(user.Item(), QStringLiteral("新节点"), 1, 0, false);
        state.PauseTiming();
        user.box.reset();
        state.ResumeTiming();
    }
}

void UserRename(benchmark::State& state, const TreeKey& key)
{
    UserBox user = ReadyForTheUser(key);
    int64_t usable = 0;
    for (auto _ : state) {
        const int32_t item = user.Item();
        user.box->SetItem(item, QStringLiteral("改过的名字"));
        state.PauseTiming();
        usable += AllCachesUsable(*user.box);
        user.box->SetItem(item, NameOf(item, key.longNames));
        state.ResumeTiming();
    }
    state.counters["caches usable"] = double(usable) / double(state.iterations());
}

void UserRemove(benchmark::State& state, const TreeKey& key)
{
    UserBox user = ReadyForTheUser(key);
    int64_t usable = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t item = user.Item();
        const int32_t before = user.box->GetPreviousSibling(item);
        const int32_t parent = user.box->GetParentItem(item);
        int32_t count = 0;
        TreeItemLocator locator;
        ByteBuffer records = user.box->ExtractSubtree(item, count, locator);
        state.ResumeTiming();
        TreeItemLocator fresh;
        user.box->RemoveSubtree(item, fresh, false, true);
        state.PauseTiming();
        usable += AllCachesUsable(*user.box);
        if (before >= 0)
            user.box->InsertSubtree(before, records, count, 2, false);
        else
            user.box->InsertSubtree(parent, records, count, parent < 0 ? 3 : 1, false);
        state.ResumeTiming();
    }
    state.counters["caches usable"] = double(usable) / double(state.iterations());
}

// A subtree moved after its next sibling, and back.
void UserMove(benchmark::State& state, const TreeKey& key)
{
    UserBox user = ReadyForTheUser(key);
    int64_t usable = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int32_t item = user.Item();
        int32_t sibling = user.box->GetNextSibling(item);
        while (sibling < 0) {
            item = user.Item();
            sibling = user.box->GetNextSibling(item);
        }
        state.ResumeTiming();
        user.box->MoveSubtree(item, sibling, true);
        state.PauseTiming();
        usable += AllCachesUsable(*user.box);
        const int32_t moved = user.box->SelectedItem;
        user.box->MoveSubtree(moved, item, false);
        state.ResumeTiming();
    }
    state.counters["caches usable"] = double(usable) / double(state.iterations());
}

// From a change the caches cannot follow (levels shifted) until all four
// caches are usable again: the builders on the shared buffer.
void CachesBackAfterShift(benchmark::State& state, const TreeKey& key)
{
    UserBox user = ReadyForTheUser(key);
    IntArray top;
    user.box->ListChildItems(-1, top);
    const int32_t item = user.box->ItemCount > 1 && user.box->GetItemLevel(1) == 1 ? 1 : top.value(1, 1);
    for (auto _ : state) {
        TreeItemLocator locator;
        if (user.box->ShiftSubtreeLevel(item, 0, locator) != 1) {
            state.SkipWithError("not shifted");
            break;
        }
        user.box->Relayout(-1);
        while (!AllCachesUsable(*user.box))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// 1000 inserts of the same record sizes at the same places into a
// std::vector holding the same bytes: the reference for Inserts1000.
void VectorInserts1000(benchmark::State& state, const TreeKey& key)
{
    const ByteBuffer& image = CachedImage(key);
    auto box = LoadedBox(image, true);
    const std::vector<int32_t> parents = RandomItems(key.count);
    std::vector<int32_t> offsets;
    for (int32_t i = 0; i < 1000; ++i) {
        const int32_t item = box->InsertChildItem(parents[size_t(i)], QStringLiteral("新节点"), 1, 0, false);
        offsets.push_back(box->GetCachedItemOffset(item));
    }
    ByteBuffer record;
    item_record::AppendNewRecord(record, u"新节点", 1, 1, 0, true, true);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<char> bytes(image.constData() + 8, image.constData() + image.size());
        state.ResumeTiming();
        for (int32_t offset : offsets)
            bytes.insert(bytes.begin() + offset, record.constData(), record.constData() + record.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

// The first item's subtree among several siblings moved after its last
// sibling, with caches ready.
void MoveSubtree(benchmark::State& state, const TreeKey& key)
{
    const ByteBuffer& image = CachedImage(key);
    auto box = LoadedBox(image, true);
    IntArray siblings;
    box->ListChildItems(-1, siblings);
    if (siblings.size() < 2) {
        siblings.clear();
        box->ListChildItems(0, siblings);
    }
    if (siblings.size() < 2) {
        state.SkipWithError("no siblings to move");
        return;
    }
    TreeItemLocator locator;
    state.counters["moved items"] = double(box->GetItemCount(siblings.front(), locator) + 1);
    for (auto _ : state) {
        if (box->MoveSubtree(siblings.front(), siblings.back(), true) != 1) {
            state.SkipWithError("not moved");
            break;
        }
        state.PauseTiming();
        box = LoadedBox(image, true);
        state.ResumeTiming();
    }
}

// Expanding and collapsing an item with 10^4 children, with caches ready and
// the row list current; the other items are top-level leaves.
void ExpandTenThousand(benchmark::State& state, const TreeKey& key)
{
    std::vector<int32_t> levels(size_t(key.count), 0);
    for (int32_t i = 1; i <= 10000; ++i)
        levels[size_t(i)] = 1;
    auto box = LoadedBox(ImageOf(levels, key.longNames), true);
    box->AutoRedraw = 1;
    box->Relayout(-1);
    for (auto _ : state) {
        box->SetExpanded(0, true, false);
        box->SetExpanded(0, false, false);
    }
    if (box->VisibleRowCount != key.count - 10000)
        state.SkipWithError("rows not spliced back");
}

enum class Pace { Quick, Slow, Once, Eight };

void Register(const std::string& name, const TreeKey& key, Body body, Pace pace = Pace::Quick)
{
    const std::string full = name + "/" + std::to_string(key.count) + "/" + ShapeName(key.shape)
        + (key.longNames ? "/names100" : "/shortnames");
    auto* benchmark = benchmark::RegisterBenchmark(
        full.c_str(), [body, key](benchmark::State& state) { body(state, key); });
    benchmark->Unit(pace == Pace::Quick ? benchmark::kMicrosecond : benchmark::kMillisecond);
    if (pace == Pace::Once)
        benchmark->Iterations(1);
    else if (pace == Pace::Eight) // files: the same count for a measurement and its reference
        benchmark->Iterations(8);
    else
        benchmark->MinTime(pace == Pace::Quick ? 0.05 : 0.2);
}

} // namespace

int main(int argc, char** argv)
{
    const bool full = qEnvironmentVariableIntValue("NOTES_BENCH_FULL") != 0;
    for (int32_t count : { 100000, 1000000 }) {
        for (Shape shape : { Shape::Flat, Shape::FanOut10, Shape::Chain1000 }) {
            for (bool longNames : { false, true }) {
                const TreeKey key { count, shape, longNames };
                const bool slowToo = count < 1000000 || full;
                Register("SaveView", key, SaveView, Pace::Slow);
                Register("LoadView", key, LoadView, Pace::Eight);
                Register("LoadViewWithRelayout", key, LoadViewWithRelayout, Pace::Slow);
                Register("FileWrite", key, FileWrite, Pace::Eight);
                Register("FileRead", key, FileRead, Pace::Eight);
                Register("SaveViewAndWrite", key, SaveViewAndWrite, Pace::Eight);
                Register("PlainWriteSynced", key, PlainWriteSynced, Pace::Eight);
                Register("ReadAndLoadView", key, ReadAndLoadView, Pace::Eight);
                Register("BuildFromRecords", key, BuildFromRecords, Pace::Slow);
                Register("CopyRecords", key, CopyRecords, Pace::Slow);
                if (count < 1000000 || full)
                    Register("BuildByInserts", key, BuildByInserts, Pace::Once);
                Register("UserInsert", key, UserInsert, Pace::Slow);
                Register("FirstInsertAfterLoad", key, FirstInsertAfterLoad, Pace::Slow);
                Register("UserRename", key, UserRename, Pace::Slow);
                Register("UserRemove", key, UserRemove, Pace::Slow);
                Register("UserMove", key, UserMove, Pace::Slow);
                Register("CachesBackAfterShift", key, CachesBackAfterShift, Pace::Slow);
                Register("BuildCaches", key, BuildCaches, Pace::Slow);
                Register("ItemPath", key, ItemPath);
                Register("SelectByPath", key, SelectByPath);
                Register("Parent", key, Parent);
                Register("NextSibling", key, NextSibling);
                Register("PreviousSibling", key, PreviousSibling);
                Register("SubtreeSize", key, SubtreeSize);
                Register("TopAncestor", key, TopAncestor);
                Register("LocateAndRead", key, LocateAndRead);
                if (count < 1000000)
                    Register("ParentScanning", key, ParentScanning);
                Register("Inserts1000", key, Inserts1000, Pace::Once);
                Register("VectorInserts1000", key, VectorInserts1000, Pace::Once);
                if (slowToo) {
                    Register("MoveSubtree", key, MoveSubtree, Pace::Once);
                }
                if (shape == Shape::Flat) {
                    Register("ExpandTenThousand", key, ExpandTenThousand);
                    for (IndexCacheKind kind : { IndexCacheKind::ItemOffsets, IndexCacheKind::SubtreeEnds,
                             IndexCacheKind::Parents, IndexCacheKind::Siblings }) {
                        Register(
                            "BuildOneCache" + std::to_string(int32_t(kind)), key,
                            [kind](
                                benchmark::State& state, const TreeKey& k) { BuildOneCache(state, k, kind); },
                            Pace::Slow);
                    }
                }
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
