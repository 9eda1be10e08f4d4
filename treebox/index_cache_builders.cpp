/*
 * Turns one pass over the item records into a table of fixed-width entries: record starts,
 * parents, siblings or subtree ends. BuildIndexEntries clears the result, turns down an empty
 * source and picks the builder, which hands a small callback to WalkSnapshot; that checks the
 * records and feeds them in order. Because a level can rise by only one between records, one slot
 * per level replaces any search backwards. A pass that stops or fails leaves a partly filled
 * result, which the caller must drop.
 */
#include "treebox/index_cache_builders.h"

#include "treebox/item_record.h"

#include <cstring>
#include <vector>

using item_record::RecordWalker;

namespace {

// How many items a builder handles between two looks at its stop request.
constexpr int32_t kStopCheckMask = 4095;

// Calls perRecord(index, level, start) for every record while the records
// keep the tree's rules; false when they break them or the build must stop.
template <typename PerRecord>
bool WalkSnapshot(const IndexSource& s, const std::function<bool()>& shouldStop, PerRecord&& perRecord)
{
    RecordWalker walk(s.Data, s.Size, s.HeaderSize);
    int32_t index = 0;
    int32_t previous = -1;
    while (walk.Next()) {
        if (index >= s.ItemCount || !walk.HeaderComplete())
            return false;
        const int32_t level = walk.Level();
        // previous starts at -1, so the first record can only have level 0. The callbacks index
        // their per-level vectors without range checks and rely on this test.
        if (level < 0 || level > previous + 1)
            return false;
        if ((index & kStopCheckMask) == 0 && shouldStop())
            return false;
        perRecord(index, level, walk.Start());
        previous = level;
        ++index;
    }
    return index == s.ItemCount;
}

int32_t* IntEntries(ByteBuffer& entries, int32_t count, int32_t fill)
{
    entries.resize(qsizetype(count) * 4);
    int32_t* values = reinterpret_cast<int32_t*>(entries.data());
    for (int32_t i = 0; i < count; ++i)
        values[i] = fill;
    return values;
}

bool BuildItemOffsets(const IndexSource& s, const std::function<bool()>& shouldStop, BuiltIndex& out)
{
    // Six bytes per item and two to close: 3 items take 20 bytes, and item 2 has its start at
    // bytes 14 to 17.
    out.Entries.resize(qsizetype(s.ItemCount) * 6 + 2);
    char* entries = out.Entries.data();
    const bool complete = WalkSnapshot(s, shouldStop, [&](int32_t index, int32_t, int32_t start) {
        char* entry = entries + qsizetype(index) * 6;
        entry[0] = 3;
        entry[1] = 4;
        // The start lies at index * 6 + 2, which is not always a multiple of 4, so it cannot go
        // through an int32_t pointer.
        std::memcpy(entry + 2, &start, 4);
    });
    char* closing = entries + qsizetype(s.ItemCount) * 6;
    closing[0] = 3;
    closing[1] = 4;
    return complete;
}

bool BuildParents(const IndexSource& s, const std::function<bool()>& shouldStop, BuiltIndex& out)
{
    int32_t* parents = IntEntries(out.Entries, s.ItemCount, -1);
    std::vector<int32_t> last { -1 }; // by level + 1: the latest item of each level
    return WalkSnapshot(s, shouldStop, [&](int32_t index, int32_t level, int32_t) {
        if (last.size() < size_t(level) + 2)
            last.push_back(-1);
        // Slot 0 stays -1 and serves as the parent of top-level items: levels 0, 1, 1, 0 give
        // parents -1, 0, 0, -1. Deeper slots may be left over from an earlier branch, but are
        // overwritten before a child reads them.
        last[size_t(level) + 1] = index;
        parents[index] = last[size_t(level)];
    });
}

bool BuildSiblings(const IndexSource& s, const std::function<bool()>& shouldStop, BuiltIndex& out)
{
    int32_t* previous = IntEntries(out.Entries, s.ItemCount, -1);
    std::vector<int32_t> last; // by level: the latest item of each level under the current parents
    int32_t previousLevel = -1;
    const bool complete = WalkSnapshot(s, shouldStop, [&](int32_t index, int32_t level, int32_t) {
        // Going back up ends the sibling runs below this level. With levels 0, 1, 0, 1 item 2
        // resets slot 1, so item 3 gets -1 and not item 1, which has another parent.
        if (level < previousLevel) {
            for (int32_t j = level + 1; j <= previousLevel; ++j)
                last[size_t(j)] = -1;
        } else if (last.size() < size_t(level) + 1) {
            last.push_back(-1);
        }
        previous[index] = last[size_t(level)];
        last[size_t(level)] = index;
        previousLevel = level;
    });
    if (!complete)
        return false;
    // next is the inverse of previous. Zero can mean none because item 0 is never a next sibling.
    int32_t* next = IntEntries(out.NextEntries, s.ItemCount, 0);
    for (int32_t index = 0; index < s.ItemCount; ++index) {
        if ((index & kStopCheckMask) == 0 && shouldStop())
            return false;
        if (previous[index] >= 0)
            next[previous[index]] = index;
    }
    return true;
}

bool BuildSubtreeEnds(const IndexSource& s, const std::function<bool()>& shouldStop, BuiltIndex& out)
{
    int32_t* ends = IntEntries(out.Entries, s.ItemCount, 0);
    std::vector<int32_t> open; // by level: the item whose subtree is open there
    int32_t previousLevel = -1;
    // With levels 0, 1, 2, 1 item 3 sets the end of item 1 to 2, while items without descendants
    // keep 0.
    const bool complete = WalkSnapshot(s, shouldStop, [&](int32_t index, int32_t level, int32_t) {
        if (open.size() < size_t(level) + 1)
            open.push_back(-1);
        // The previous item closes every subtree from this level down to its own.
        for (int32_t j = level; j < previousLevel; ++j)
            ends[open[size_t(j)]] = open[size_t(previousLevel)];
        open[size_t(level)] = index;
        previousLevel = level;
    });
    if (!complete)
        return false;
    // No later record closes the branch still open at the end, so it is closed here: in the
    // example above item 0 gets 3.
    for (int32_t j = 0; j < previousLevel; ++j)
        ends[open[size_t(j)]] = open[size_t(previousLevel)];
    return true;
}

} // namespace

bool BuildIndexEntries(IndexCacheKind kind, const IndexSnapshot& snapshot,
    const std::function<bool()>& shouldStop, BuiltIndex& out)
{
    // The source only points into snapshot.Items, so the snapshot must outlive the call.
    const IndexSource source { snapshot.Items.constData(), int32_t(snapshot.Items.size()), snapshot.ItemCount,
        snapshot.HeaderSize };
    return BuildIndexEntries(kind, source, shouldStop, out);
}

bool BuildIndexEntries(IndexCacheKind kind, const IndexSource& snapshot,
    const std::function<bool()>& shouldStop, BuiltIndex& out)
{
    out = BuiltIndex();
    if (snapshot.Size <= 0 || snapshot.ItemCount <= 0)
        return false;
    switch (kind) {
    case IndexCacheKind::ItemOffsets:
        return BuildItemOffsets(snapshot, shouldStop, out);
    case IndexCacheKind::SubtreeEnds:
        return BuildSubtreeEnds(snapshot, shouldStop, out);
    case IndexCacheKind::Parents:
        return BuildParents(snapshot, shouldStop, out);
    case IndexCacheKind::Siblings:
        return BuildSiblings(snapshot, shouldStop, out);
    }
    return false;
}
