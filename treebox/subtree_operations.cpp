// Whole subtrees as byte ranges: copying them out, inserting them with their
// levels shifted to fit, removing, exchanging and moving them, shifting their
// levels in place and copying them into another box.
#include "treebox/tree_item_store.h"

using namespace item_record;

namespace {

// The order of levels stays whole when a record at level `after` follows one
// at level `before` (-1: nothing before it, so `after` must be 0).
bool LevelsJoin(int32_t before, int32_t after)
{
    return after <= before + 1;
}

} // namespace

int32_t TreeItemStore::CountRecords(const ByteBuffer& records) const
{
    int32_t count = 0;
    RecordWalker walk(records, HeaderSize);
    while (walk.Next())
        ++count;
    return count;
}

void TreeItemStore::ShiftRecordLevels(ByteBuffer& records, int32_t level) const
{
    RecordWalker first(records, HeaderSize);
    if (!first.Next())
        return;
    const int32_t difference = level - first.Level();
    if (difference == 0)
        return;
    AddToLevels(records, HeaderSize, 0, INT32_MAX, difference);
}

ByteBuffer TreeItemStore::ExtractSubtree(int32_t index, int32_t& count, TreeItemLocator& locator)
{
    SubtreeRange range;
    count = GetSubtreeRange(index, locator, range, true);
    if (count <= 0)
        return ByteBuffer();
    return ItemBuffer.mid(range[0], range[1] - range[0] + 1);
}

int32_t TreeItemStore::InsertSubtree(
    int32_t anchor, ByteBuffer& records, int32_t, int32_t position, bool noRelayout)
{
    // Records are counted and checked here: a buffer of broken or foreign
    // records (another header size) would wreck the item buffer.
    const int32_t count = CheckRecordBuffer(records, HeaderSize);
    if (count < 0 || anchor >= ItemCount)
        return -1;
    int32_t level = 0;
    int32_t offset = 0;
    int32_t result = 0;
    if (anchor < 0) {
        if (position == 0 || position == 2) {
            offset = int32_t(ItemBuffer.size());
            result = ItemCount;
        }
    } else {
        TreeItemLocator locator;
        SubtreeRange range;
        const int32_t size = GetSubtreeRange(anchor, locator, range, true);
        if (size < 0)
            return -1;
        const int32_t anchorLevel = LevelOf(locator);
        switch (position) {
        case 0:
            level = anchorLevel + 1;
            offset = range[1] + 1;
            result = anchor + size;
            break;
        case 1:
            level = anchorLevel + 1;
            offset = locator[1] + 1;
            result = anchor + 1;
            break;
        case 2:
            level = anchorLevel;
            offset = range[1] + 1;
            result = anchor + size;
            break;
        case 3:
            level = anchorLevel;
            offset = locator[0];
            result = anchor;
            break;
        default:
            if (!noRelayout)
                Relayout(-1);
            return -1;
        }
    }
    if (count > 0) {
        ShiftRecordLevels(records, level);
        InsertRecords(offset, records, count, result);
    }
    if (!noRelayout)
        Relayout(-1);
    return result;
}

int32_t TreeItemStore::RemoveSubtree(
    int32_t index, TreeItemLocator& locator, bool noRelayout, bool noSelectionEvent)
{
    if (index < 0 || index >= ItemCount)
        return 0;
    SubtreeRange range;
    const int32_t count = GetSubtreeRange(index, locator, range, true);
    if (count <= 0)
        return 0;
    ReleaseSnapshot();
    const bool cachesCurrent = CachesCurrent();
    const int32_t bytes = range[1] - range[0] + 1;
    ItemBuffer.remove(range[0], bytes);
    const int32_t oldCount = ItemCount;
    ItemCount -= count;
    NoteChange();
    CachesAfterRemove(cachesCurrent, index, count, bytes);
    // The selection stays on its item, or goes when its item was removed.
    if (SelectedItem >= index && SelectedItem < index + count)
        SelectedItem = -1;
    else if (SelectedItem >= index + count && SelectedItem < oldCount)
        SelectedItem -= count;
    GetSelectedItem();
    if (!noRelayout && AutoRedraw)
        Relayout(-1);
    if (!noSelectionEvent)
        FireSelectionChanged(SelectedItem, 0, 0);
    return count;
}

int32_t TreeItemStore::SwapSiblingItems(int32_t first, int32_t second)
{
    if (first == second || first == -1 || second == -1)
        return 0;
    TreeItemLocator firstLocator;
    TreeItemLocator secondLocator;
    SubtreeRange a;
    SubtreeRange b;
    if (GetSubtreeRange(first, firstLocator, a, true) < 0
        || GetSubtreeRange(second, secondLocator, b, true) < 0)
        return 0;
    if (a[0] <= b[1] && b[0] <= a[1])
        return 0; // one lies inside the other
    ReleaseSnapshot();
    ByteBuffer firstCopy = ItemBuffer.mid(a[0], a[1] - a[0] + 1);
    ByteBuffer secondCopy = ItemBuffer.mid(b[0], b[1] - b[0] + 1);
    ShiftRecordLevels(firstCopy, LevelOf(secondLocator));
    ShiftRecordLevels(secondCopy, LevelOf(firstLocator));
    // The later range first, so that the earlier one's offsets stay right.
    if (a[0] > b[0]) {
        ItemBuffer.replace(a[0], a[1] - a[0] + 1, secondCopy);
        ItemBuffer.replace(b[0], b[1] - b[0] + 1, firstCopy);
    } else {
        ItemBuffer.replace(b[0], b[1] - b[0] + 1, firstCopy);
        ItemBuffer.replace(a[0], a[1] - a[0] + 1, secondCopy);
    }
    InvalidateCaches();
    Relayout(-1);
    return 1;
}

int32_t TreeItemStore::MoveSubtree(int32_t source, int32_t target, bool after)
{
    if (source == target || source == -1 || target == -1)
        return 0;
    TreeItemLocator sourceLocator;
    TreeItemLocator targetLocator;
    SubtreeRange s;
    SubtreeRange t;
    const int32_t moved = GetSubtreeRange(source, sourceLocator, s, true);
    const int32_t targetSize = GetSubtreeRange(target, targetLocator, t, true);
    if (moved < 0 || targetSize < 0)
        return 0;
    if (s[0] <= t[1] && t[0] <= s[1])
        return 0; // the target lies inside the moved subtree or holds it
    const int32_t bufferSize = int32_t(ItemBuffer.size());
    const int32_t insertAt = after ? t[1] + 1 : t[0];
    const bool towardsStart = t[0] < s[0];
    if (towardsStart ? (after && s[0] == insertAt) : (!after && s[1] + 1 == t[0]))
        return 0; // already there

    // The moved records keep their levels; refuse a place where they would
    // break the order of levels, at the gap they leave or where they land.
    const int32_t top = LevelOf(sourceLocator);
    const int32_t bottom = LevelEndingAt(s[1]);
    const int32_t beforeGap = s[0] > 0 ? LevelEndingAt(s[0] - 1) : -1;
    const int32_t afterGap = s[1] + 1 < bufferSize ? LevelStartingAt(s[1] + 1) : -1;
    const int32_t beforeLanding = insertAt > 0 ? LevelEndingAt(insertAt - 1) : -1;
    const int32_t afterLanding = insertAt < bufferSize ? LevelStartingAt(insertAt) : -1;
    if (!LevelsJoin(beforeGap, afterGap) || !LevelsJoin(beforeLanding, top)
        || !LevelsJoin(bottom, afterLanding))
        return 0;

    // Out, then in at the landing place; the caches follow both steps
    // unless records after the landing place come to lie under the moved
    // ones, which changes their parents.
    ReleaseSnapshot();
    const int32_t bytes = s[1] - s[0] + 1;
    const int32_t landing = towardsStart ? (after ? target + targetSize : target)
                                         : (after ? target + targetSize : target) - moved;
    const int32_t landingOffset = towardsStart ? insertAt : insertAt - bytes;
    const bool adopts = afterLanding > top;
    const ByteBuffer copy = ItemBuffer.mid(s[0], bytes);
    bool cachesCurrent = !adopts && CachesCurrent();
    ItemBuffer.remove(s[0], bytes);
    ItemCount -= moved;
    NoteChange();
    CachesAfterRemove(cachesCurrent, source, moved, bytes);
    cachesCurrent = cachesCurrent && CachesCurrent();
    ItemBuffer.insert(landingOffset, copy);
    ItemCount += moved;
    NoteChange();
    CachesAfterInsert(cachesCurrent, landing, landingOffset, moved, bytes);
    if (!cachesCurrent)
        InvalidateCaches();
    SelectedItem = landing;
    VisibleRowListKey = -1;
    Relayout(-1);
    TreeItemLocator locator;
    EnsureVisible(SelectedItem, locator);
    return 1;
}

int32_t TreeItemStore::ShiftSubtreeLevel(int32_t index, int32_t difference, TreeItemLocator& locator)
{
    if (index < 0 || index >= ItemCount)
        return 0;
    SubtreeRange range;
    const int32_t count = GetSubtreeRange(index, locator, range, true);
    if (count <= 0)
        return 0;
    const int32_t level = LevelOf(locator);
    const int32_t shifted = level + difference;
    if (shifted < 0)
        return 0;
    if (shifted > level) {
        TreeItemLocator copy = locator;
        TreeItemLocator siblingLocator;
        int32_t parentMarker = -1;
        if (shifted > level + 1 || GetPreviousSibling(index, copy, siblingLocator, parentMarker) == -1)
            return 0;
    }
    // Shifting left must not leave the record after the subtree more than one
    // level below the subtree's last record.
    if (range[1] + 1 < ItemBuffer.size()
        && !LevelsJoin(LevelEndingAt(range[1]) + difference, LevelStartingAt(range[1] + 1)))
        return 0;
    ReleaseSnapshot();
    AddToLevels(ItemBuffer, HeaderSize, range[0], count, difference);
    InvalidateCaches();
    return 1;
}

int32_t TreeItemStore::CopySubtreeTo(int32_t index, TreeItemStore& destination)
{
    if (destination.HeaderSize != HeaderSize)
        return -1; // records are copied byte for byte, never converted
    int32_t count = 0;
    TreeItemLocator locator;
    ByteBuffer records = ExtractSubtree(index, count, locator);
    return destination.InsertSubtree(-1, records, count, 0, false);
}
