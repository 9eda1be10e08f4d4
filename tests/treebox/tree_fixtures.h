#pragma once
// Helpers for the tree box tests: trees from (name, level) lists, a reading
// of the item buffer back into such a list, and switching the index caches on.
#include "treebox/tree_item_store.h"

#include <gtest/gtest.h>

#include <vector>

struct ItemSpec {
    Text name;
    int32_t level = 0;
    uint8_t state = 0;
};

inline ByteBuffer RecordsOf(
    const std::vector<ItemSpec>& items, bool perItemColours = true, bool extraValueField = false)
{
    ByteBuffer records;
    for (size_t i = 0; i < items.size(); ++i) {
        item_record::AppendNewRecord(records, items[i].name, items[i].level, int32_t(i), int64_t(i) * 10,
            perItemColours, extraValueField);
        records[records.size() - item_record::HeaderSize(perItemColours, extraValueField)
            + item_record::kStateOffset]
            = char(items[i].state);
    }
    return records;
}

// Replaces the box's items (image i, user data 10 i, the given state).
inline void Fill(TreeItemStore& box, const std::vector<ItemSpec>& items)
{
    box.ItemBuffer = RecordsOf(items, box.PerItemColours != 0, box.ExtraValueField != 0);
    box.ItemCount = int32_t(items.size());
    box.InvalidateCaches();
}

// Names "0", "1", ... at the given levels.
inline std::vector<ItemSpec> Levels(const std::vector<int32_t>& levels)
{
    std::vector<ItemSpec> items;
    for (size_t i = 0; i < levels.size(); ++i)
        items.push_back(ItemSpec { Text::number(qulonglong(i)), levels[i], 0 });
    return items;
}

// The box's records read back as names, levels and states.
inline std::vector<ItemSpec> ItemsOf(const TreeItemStore& box)
{
    std::vector<ItemSpec> items;
    item_record::RecordWalker walk(box.ItemBuffer, box.HeaderSize);
    while (walk.Next()) {
        items.push_back(ItemSpec {
            item_record::NameAt(box.ItemBuffer.constData(), walk.Start(), walk.Marker()), walk.Level(),
            item_record::ReadByte(box.ItemBuffer, walk.HeaderStart() + item_record::kStateOffset) });
    }
    return items;
}

inline std::vector<int32_t> LevelsOf(const TreeItemStore& box)
{
    std::vector<int32_t> levels;
    for (const ItemSpec& item : ItemsOf(box))
        levels.push_back(item.level);
    return levels;
}

inline std::vector<Text> NamesOf(const TreeItemStore& box)
{
    std::vector<Text> names;
    for (const ItemSpec& item : ItemsOf(box))
        names.push_back(item.name);
    return names;
}

// Builds all four caches for the current items and waits for them.
inline bool UseCaches(TreeItemStore& box)
{
    box.StartIndexTasks();
    box.WaitForIndexTasks();
    return box.IsCacheUsable(box.ItemOffsetCache) && box.IsCacheUsable(box.ParentIndexCache)
        && box.IsCacheUsable(box.SiblingIndexCache) && box.IsCacheUsable(box.SubtreeEndCache);
}

// Whether every cache is usable and holds what a fresh build of the current
// items gives (an empty box needs no entries). With usableOnly, a cache that
// is not usable is passed over: none that is may answer for another tree.
inline ::testing::AssertionResult CachesMatchABuild(TreeItemStore& box, bool usableOnly = false)
{
    if (box.ItemCount == 0)
        return ::testing::AssertionSuccess();
    const IndexSnapshot snapshot { box.ItemBuffer, box.ItemCount, box.HeaderSize, 0 };
    for (IndexCacheKind kind : { IndexCacheKind::ItemOffsets, IndexCacheKind::SubtreeEnds,
             IndexCacheKind::Parents, IndexCacheKind::Siblings }) {
        TreeIndexCache& cache = kind == IndexCacheKind::ItemOffsets ? box.ItemOffsetCache
            : kind == IndexCacheKind::SubtreeEnds                   ? box.SubtreeEndCache
            : kind == IndexCacheKind::Parents                       ? box.ParentIndexCache
                                                                    : box.SiblingIndexCache;
        if (!box.IsCacheUsable(cache)) {
            if (usableOnly)
                continue;
            return ::testing::AssertionFailure() << "cache " << int(kind) << " is not usable";
        }
        BuiltIndex built;
        if (!BuildIndexEntries(
                kind, snapshot, [] { return false; }, built))
            return ::testing::AssertionFailure() << "the items break the tree's rules";
        if (cache.Entries != built.Entries || cache.NextEntries != built.NextEntries)
            return ::testing::AssertionFailure()
                << "cache " << int(kind) << " holds " << cache.Entries.toHex(' ').toStdString() << " / "
                << cache.NextEntries.toHex(' ').toStdString() << ", a build gives "
                << built.Entries.toHex(' ').toStdString() << " / "
                << built.NextEntries.toHex(' ').toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Hex text of bytes, for comparing images.
inline std::string Hex(const ByteBuffer& bytes)
{
    return bytes.toHex(' ').toStdString();
}

inline ByteBuffer FromHex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// A box whose relayout starts no index task, so that every query scans.
struct ScanningBox : TreeItemStore {
    ScanningBox() { IndexTasksOff = 1; }
};
