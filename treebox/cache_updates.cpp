// Keeping current index caches in step with a change on the box's own thread,
// so that an insert, a removal, a rename or a move leaves them usable without
// a new build. Each update costs a pass over the int32 entries, about what
// moving the buffer's tail bytes costs; the builders run only after loads,
// bulk builds and changes that reorder records in other ways.
#include "treebox/tree_item_store.h"

#include <cstring>
#include <vector>

using namespace item_record;

namespace {

// int32 entries read and written in place; the buffers' bytes need not be
// aligned for int32 after inserts and removals.
class Ints {
public:
    explicit Ints(ByteBuffer& entries)
        : data_(entries.data())
    {
    }
    int32_t operator[](int64_t i) const
    {
        int32_t value;
        std::memcpy(&value, data_ + i * 4, 4);
        return value;
    }
    void Set(int64_t i, int32_t value) { std::memcpy(data_ + i * 4, &value, 4); }

private:
    char* data_;
};

int32_t OffsetAt(const char* entries, int64_t index)
{
    int32_t value = 0;
    std::memcpy(&value, entries + index * 6 + 2, 4);
    return value;
}

void SetOffsetAt(char* entries, int64_t index, int32_t value)
{
    entries[index * 6] = 3;
    entries[index * 6 + 1] = 4;
    std::memcpy(entries + index * 6 + 2, &value, 4);
}

// Adds difference to every entry from..to - 1 that is at least threshold.
void ShiftFrom(Ints values, int32_t from, int32_t to, int32_t threshold, int32_t difference)
{
    for (int32_t i = from; i < to; ++i) {
        const int32_t value = values[i];
        values.Set(i, value >= threshold ? value + difference : value);
    }
}

// Of the items before a place, only the item right before it and its
// ancestors can have a next sibling at or after the place: the next sibling
// of any other one lies inside one of their subtrees. Shifts those.
void ShiftNextAcross(Ints next, Ints parents, int32_t itemBefore, int32_t threshold, int32_t difference)
{
    for (int32_t x = itemBefore; x >= 0; x = parents[x]) {
        const int32_t value = next[x];
        if (value > 0 && value >= threshold)
            next.Set(x, value + difference);
    }
}

// Entries of a block of records taken on its own, with item 0 the block's
// first item at level 0: the builders' rules, in block indexes. Top-level
// items have parent -1 and are each other's siblings.
struct BlockEntries {
    std::vector<int32_t> parents, previous, next, ends;
};

BlockEntries EntriesOf(const std::vector<int32_t>& levels)
{
    const int32_t count = int32_t(levels.size());
    BlockEntries block;
    block.parents.assign(size_t(count), -1);
    block.previous.assign(size_t(count), -1);
    block.next.assign(size_t(count), 0);
    block.ends.assign(size_t(count), 0);
    std::vector<int32_t> open; // by level: the latest item of each level
    int32_t previousLevel = -1;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t level = levels[size_t(k)];
        if (open.size() < size_t(level) + 1)
            open.resize(size_t(level) + 1, -1);
        for (int32_t j = level; j < previousLevel; ++j)
            block.ends[size_t(open[size_t(j)])] = open[size_t(previousLevel)];
        // A deeper level than before opens under the previous item: no previous sibling there.
        if (level > previousLevel)
            open[size_t(level)] = -1;
        block.parents[size_t(k)] = level > 0 ? open[size_t(level) - 1] : -1;
        const int32_t sibling = open[size_t(level)];
        block.previous[size_t(k)] = sibling;
        if (sibling >= 0)
            block.next[size_t(sibling)] = k;
        open[size_t(level)] = k;
        previousLevel = level;
    }
    for (int32_t j = 0; j < previousLevel; ++j)
        block.ends[size_t(open[size_t(j)])] = open[size_t(previousLevel)];
    return block;
}

} // namespace

bool TreeItemStore::CachesCurrent()
{
    if (ItemCount == 0 && ItemBuffer.isEmpty())
        return true;
    return IsCacheUsable(ItemOffsetCache) && IsCacheUsable(ParentIndexCache)
        && IsCacheUsable(SiblingIndexCache) && IsCacheUsable(SubtreeEndCache);
}

void TreeItemStore::MarkCachesCurrent(bool current)
{
    for (TreeIndexCache* cache :
        { &ItemOffsetCache, &ParentIndexCache, &SiblingIndexCache, &SubtreeEndCache }) {
        cache->Valid = current ? 1 : 0;
        cache->Key = current ? changeCount_ : -1;
    }
}

int32_t TreeItemStore::CachedLevel(int32_t index) const
{
    return LevelEndingAt(CachedRecordEnd(index));
}

void TreeItemStore::CachesAfterInsert(
    bool wasCurrent, int32_t index, int32_t offset, int32_t count, int32_t bytes)
{
    if (!wasCurrent || count <= 0)
        return;
    const int32_t oldCount = ItemCount - count;
    if (oldCount == 0) {
        ItemOffsetCache.Entries = ByteBuffer("\x03\x04", 2);
        ParentIndexCache.Entries.clear();
        SiblingIndexCache.Entries.clear();
        SiblingIndexCache.NextEntries.clear();
        SubtreeEndCache.Entries.clear();
    }
    const qsizetype ints = qsizetype(oldCount) * 4;
    if (oldCount < 0 || ItemOffsetCache.Entries.size() != qsizetype(oldCount) * 6 + 2
        || ParentIndexCache.Entries.size() != ints || SiblingIndexCache.Entries.size() != ints
        || SiblingIndexCache.NextEntries.size() != ints || SubtreeEndCache.Entries.size() != ints)
        return;
    // The block's levels and record starts.
    std::vector<int32_t> levels;
    std::vector<int32_t> starts;
    levels.reserve(size_t(count));
    starts.reserve(size_t(count));
    RecordWalker walk(ItemBuffer, HeaderSize, offset);
    for (int32_t k = 0; k < count; ++k) {
        if (!walk.Next() || !walk.HeaderComplete())
            return;
        levels.push_back(walk.Level());
        starts.push_back(walk.Start());
    }
    const int32_t top = levels.front();
    for (int32_t& level : levels) {
        level -= top;
        if (level < 0)
            return;
    }
    // The item after the block must not come to lie inside it: its level is
    // at most the block's top level. (Only a move can break this.)
    const int32_t after = index + count;
    if (after < ItemCount && LevelStartingAt(offset + bytes) > top)
        return;
    const int32_t end = index + count; // the first item after the block

    ByteBuffer& offsets = ItemOffsetCache.Entries;
    offsets.insert(qsizetype(index) * 6, qsizetype(count) * 6, '\0');
    char* o = offsets.data();
    for (int32_t k = 0; k < count; ++k)
        SetOffsetAt(o, index + k, starts[size_t(k)]);
    for (int32_t i = end; i < ItemCount; ++i)
        SetOffsetAt(o, i, OffsetAt(o, i) + bytes);

    const BlockEntries block = EntriesOf(levels);
    auto open = [&](ByteBuffer& entries) -> Ints {
        entries.insert(qsizetype(index) * 4, qsizetype(count) * 4, '\0');
        return Ints(entries);
    };

    // Parents: indexes at or after the block move down (items before the
    // block have parents before them); the block's top items hang under the
    // item that holds the place.
    Ints parents = open(ParentIndexCache.Entries);
    ShiftFrom(parents, end, ItemCount, index, count);
    int32_t parent = index - 1;
    while (parent >= 0 && CachedLevel(parent) >= top)
        parent = parents[parent];
    for (int32_t k = 0; k < count; ++k) {
        const int32_t p = block.parents[size_t(k)];
        parents.Set(index + k, p < 0 ? parent : index + p);
    }

    // Subtree ends: the block's ancestors end no earlier than its last item.
    Ints ends = open(SubtreeEndCache.Entries);
    ShiftFrom(ends, end, ItemCount, 1, count);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t e = block.ends[size_t(k)];
        ends.Set(index + k, e > 0 ? index + e : 0);
    }
    // Of the items before the block only its ancestors have subtrees that
    // reach the place, so only their ends change.
    for (int32_t a = parent; a >= 0; a = parents[a]) {
        const int32_t e = ends[a];
        ends.Set(a, e >= index ? e + count : end - 1);
    }

    // Siblings: the block's top items join the parent's children between
    // the one before the place and the one after the block.
    Ints previous = open(SiblingIndexCache.Entries);
    Ints next = open(SiblingIndexCache.NextEntries);
    ShiftFrom(previous, end, ItemCount, index, count);
    ShiftFrom(next, end, ItemCount, qMax(index, 1), count);
    ShiftNextAcross(next, parents, index - 1, index, count);
    int32_t lastTop = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t p = block.previous[size_t(k)];
        const int32_t n = block.next[size_t(k)];
        previous.Set(index + k, p < 0 ? -1 : index + p);
        next.Set(index + k, n > 0 ? index + n : 0);
        if (levels[size_t(k)] == 0)
            lastTop = k;
    }
    int32_t before = index - 1;
    while (before >= 0 && CachedLevel(before) > top)
        before = parents[before];
    if (before >= 0 && CachedLevel(before) == top) {
        previous.Set(index, before);
        next.Set(before, index);
    }
    if (end < ItemCount && CachedLevel(end) == top) {
        next.Set(index + lastTop, end);
        previous.Set(end, index + lastTop);
    }
    MarkCachesCurrent(true);
}

void TreeItemStore::CachesAfterRemove(bool wasCurrent, int32_t index, int32_t count, int32_t bytes)
{
    if (!wasCurrent || count <= 0)
        return;
    const int32_t oldCount = ItemCount + count;
    const qsizetype ints = qsizetype(oldCount) * 4;
    if (ItemOffsetCache.Entries.size() != qsizetype(oldCount) * 6 + 2
        || ParentIndexCache.Entries.size() != ints || SiblingIndexCache.Entries.size() != ints
        || SiblingIndexCache.NextEntries.size() != ints || SubtreeEndCache.Entries.size() != ints)
        return;
    const int32_t end = index + count; // old index of the first item after the subtree
    const int32_t before = Ints(SiblingIndexCache.Entries)[index];
    const int32_t after = Ints(SiblingIndexCache.NextEntries)[index];
    const int32_t parent = Ints(ParentIndexCache.Entries)[index];

    ByteBuffer& offsets = ItemOffsetCache.Entries;
    offsets.remove(qsizetype(index) * 6, qsizetype(count) * 6);
    char* o = offsets.data();
    for (int32_t i = index; i < ItemCount; ++i)
        SetOffsetAt(o, i, OffsetAt(o, i) - bytes);

    auto close = [&](ByteBuffer& entries) {
        entries.remove(qsizetype(index) * 4, qsizetype(count) * 4);
        return Ints(entries);
    };
    Ints parents = close(ParentIndexCache.Entries);
    // Items before the subtree have their parents and previous siblings
    // before them too; only the ancestors' subtree ends and the next
    // siblings of the items on the way up from the one before change.
    ShiftFrom(parents, index, ItemCount, end, -count);

    Ints ends = close(SubtreeEndCache.Entries);
    for (int32_t a = parent; a >= 0; a = parents[a]) {
        const int32_t e = ends[a];
        if (e >= end)
            ends.Set(a, e - count);
        else
            ends.Set(a, index - 1 > a ? index - 1 : 0); // the subtree ended inside the removed one
    }
    ShiftFrom(ends, index, ItemCount, 1, -count);

    Ints previous = close(SiblingIndexCache.Entries);
    Ints next = close(SiblingIndexCache.NextEntries);
    ShiftFrom(previous, index, ItemCount, end, -count);
    ShiftFrom(next, index, ItemCount, end, -count);
    ShiftNextAcross(next, parents, index - 1, end, -count);
    if (before >= 0)
        next.Set(before, after > 0 ? after - count : 0);
    if (after > 0)
        previous.Set(after - count, before);
    MarkCachesCurrent(true);
}

void TreeItemStore::CachesAfterResize(bool wasCurrent, int32_t index, int32_t difference)
{
    if (!wasCurrent || ItemOffsetCache.Entries.size() != qsizetype(ItemCount) * 6 + 2)
        return;
    char* o = ItemOffsetCache.Entries.data();
    for (int32_t i = index + 1; i < ItemCount; ++i)
        SetOffsetAt(o, i, OffsetAt(o, i) + difference);
    MarkCachesCurrent(true);
}
