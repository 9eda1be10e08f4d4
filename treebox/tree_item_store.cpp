/*
 * Finds and reads the items of a tree held as one flat run of bytes in ItemBuffer. A record is its
 * name, a marker and a header of HeaderSize bytes; a parent comes before its children, so order
 * plus the level in each header gives the tree its shape. A public call first turns an index into
 * a TreeItemLocator (first byte, last header byte, level), then reads fields at fixed distances
 * from the marker. Navigation has two routes to its answer: index caches when they are usable,
 * otherwise a RecordWalker pass over the bytes. Locators hold byte positions, so they go stale
 * once records before them change length.
 */
#include "treebox/tree_item_store.h"

#include <algorithm>

using namespace item_record;

// ---- Helpers: where records are and what their levels are ----

// An empty locator is filled; a filled one is trusted as it is.
bool TreeItemStore::Located(int32_t index, TreeItemLocator& locator)
{
    if (index < 0 || index >= ItemCount)
        return false;
    // The locator is not checked against index: a caller that passes a filled one for another item
    // gets that other item's data. Pass an empty locator whenever the index changes.
    if (locator.size() >= 2)
        return true;
    // With an empty locator LocateItem ignores its last argument, so the -1 here has no effect on
    // the search.
    return LocateItem(index, locator, -1) == 1;
}

// The marker of the record a filled locator describes; -1 when the marker
// found from its first byte lies beyond its last header byte.
int32_t TreeItemStore::MarkerOf(const TreeItemLocator& locator) const
{
    const int32_t marker = FindMarker(ItemBuffer.constData(), int32_t(ItemBuffer.size()), locator[0]);
    // A marker past locator[1] belongs to a later record, and field offsets taken from it would
    // read another item's header.
    return marker < 0 || marker > locator[1] ? -1 : marker;
}

// The common gate of the field readers: it fills the locator if need be and yields the marker from
// which header offsets are counted. On false, marker may still hold its old value or -1.
bool TreeItemStore::Readable(int32_t index, TreeItemLocator& locator, int32_t& marker)
{
    if (!Located(index, locator))
        return false;
    marker = MarkerOf(locator);
    return marker >= 0;
}

// Folds both failures, an index out of range and a record without its marker, into -1, so that
// readers have one test to make.
int32_t TreeItemStore::ReadableMarker(int32_t index, TreeItemLocator& locator)
{
    int32_t marker = -1;
    return Readable(index, locator, marker) ? marker : -1;
}

// The level in the header that ends at the locator's last header byte.
int32_t TreeItemStore::LevelOf(const TreeItemLocator& locator) const
{
    // Read from the buffer, not from the locator's third entry, because a locator may carry just
    // two entries, as the one FindItemsByName fills does.
    return LevelEndingAt(locator[1]);
}

int32_t TreeItemStore::LevelEndingAt(int32_t lastByte) const
{
    // Steps back from the last header byte to the first, then on to the level field. With a
    // HeaderSize of 40 and a last byte of 99, the header starts at 60 and the level lies at 60 +
    // kLevelOffset.
    return ReadInt32(ItemBuffer, int64_t(lastByte) - HeaderSize + 1 + kLevelOffset);
}

// The level of the record that starts at start; -1 when no record does.
int32_t TreeItemStore::LevelStartingAt(int32_t start) const
{
    const int32_t marker = FindMarker(ItemBuffer.constData(), int32_t(ItemBuffer.size()), start);
    return marker < 0 ? -1 : ReadInt32(ItemBuffer, int64_t(marker) + MarkerLength + kLevelOffset);
}

// The cached navigation paths need the cache and the record offsets.
bool TreeItemStore::NavigationCachesUsable(TreeIndexCache& cache)
{
    return IsCacheUsable(cache) && IsCacheUsable(ItemOffsetCache);
}

// The last header byte of a record, from the offset cache.
int32_t TreeItemStore::CachedRecordEnd(int32_t index) const
{
    // Records lie without gaps, so one ends right before the next begins: if the next starts at
    // 120, this one ends at 119. The last record has no successor and ends with the buffer.
    const int32_t next = index + 1 < ItemCount ? GetCachedItemOffset(index + 1) : int32_t(ItemBuffer.size());
    return next - 1;
}

// Builds a locator without touching the record's bytes. It needs a usable ItemOffsetCache and an
// index in range, and takes the level from the caller, who already knows it.
TreeItemLocator TreeItemStore::CachedLocator(int32_t index, int32_t level) const
{
    return TreeItemLocator { GetCachedItemOffset(index), CachedRecordEnd(index), level };
}

// One walk from the first record up to the record that starts at
// recordStart: for each level the latest record seen. Entries 0 to L - 1 are
// then the ancestors of a record at level L, and entry L, when present, its
// previous sibling.
std::vector<TreeItemStore::WalkedRecord> TreeItemStore::RecordsBefore(int32_t recordStart) const
{
    std::vector<WalkedRecord> latest;
    RecordWalker walk(ItemBuffer, HeaderSize);
    int32_t index = -1;
    // NextStart is tested before Next, so the record at recordStart itself is never taken in;
    // otherwise it would overwrite its own previous sibling's entry.
    while (walk.NextStart() < recordStart && walk.Next()) {
        ++index;
        const int32_t level = walk.Level();
        // A negative level has no slot in the list, and what came before it can no longer be taken
        // as ancestors, so the list starts afresh.
        if (level < 0) {
            latest.clear();
            continue;
        }
        // Shrinking drops the deeper records of a branch that has ended. For levels 0, 1, 2, 1 the
        // list ends as items 0 and 3: a following record at level 2 has those as ancestors and,
        // with no entry 2, no previous sibling.
        latest.resize(size_t(level) + 1);
        latest[size_t(level)] = WalkedRecord { index, walk.Start(), walk.Marker() };
    }
    return latest;
}

// The ancestors of a located item, from the top level down.
std::vector<TreeItemStore::WalkedRecord> TreeItemStore::AncestorsOf(int32_t index, TreeItemLocator& locator)
{
    std::vector<WalkedRecord> ancestors;
    const int32_t level = LevelOf(locator);
    // Top-level items have no ancestors, and a negative level must not reach the casts to size_t
    // below, where it would become a huge limit.
    if (level <= 0)
        return ancestors;
    if (NavigationCachesUsable(ParentIndexCache)) {
        // Climbs parent by parent, nearest first. An item at level L has at most L ancestors, so
        // the size test also ends the climb if cached entries should form a loop.
        for (int32_t p = GetCachedParent(index); p >= 0 && p < ItemCount && ancestors.size() < size_t(level);
             p = GetCachedParent(p))
            ancestors.push_back(WalkedRecord {
                p, GetCachedItemOffset(p), CachedRecordEnd(p) - HeaderSize + 1 - MarkerLength });
        // The climb gathered the nearest parent first, while callers expect the top level at the
        // front.
        std::reverse(ancestors.begin(), ancestors.end());
        return ancestors;
    }
    std::vector<WalkedRecord> before = RecordsBefore(locator[0]);
    // Entries from level on are the previous sibling and its descendants, not ancestors, so they
    // are cut off.
    before.resize(qMin(before.size(), size_t(level)));
    for (const WalkedRecord& record : before) {
        // A level that no record filled leaves an entry with a negative index, which is skipped.
        if (record.index >= 0)
            ancestors.push_back(record);
    }
    return ancestors;
}

// ---- Locating ----

int32_t TreeItemStore::LocateItem(int32_t index, TreeItemLocator& locator, int32_t startIndex)
{
    // Returns 1 and fills the locator on success; on 0 the locator is left as it was.
    if (index < 0 || index >= ItemCount)
        return 0;
    int32_t from = 0;
    // The counter holds the index of the record before the walk's first one, hence -1 for a walk
    // from the start of the buffer.
    int32_t counter = -1;
    if (locator.size() < 2) {
        if (IsCacheUsable(ItemOffsetCache)) {
            from = GetCachedItemOffset(index);
            // The walk begins on the wanted record itself, so its first step raises the counter to
            // index and the search ends at once.
            counter = index - 1;
        }
    } else {
        // A filled locator is a place to resume from, and startIndex must be the index of the item
        // it describes. With a locator on item 4, startIndex 4 and index 7, the walk passes items
        // 5 and 6 and stops at 7.
        from = locator[1] + 1;
        counter = startIndex;
    }
    // The walk goes forward only, so an item at or before the resume point cannot be reached.
    if (counter >= index)
        return 0;
    RecordWalker walk(ItemBuffer, HeaderSize, from);
    while (walk.Next()) {
        if (++counter == index) {
            locator = TreeItemLocator { walk.Start(), walk.LastByte(), walk.Level() };
            return 1;
        }
    }
    return 0;
}

// Returns the number of descendants, plus one with includeSelf, or -1 when the item cannot be
// located. The range receives first byte, last byte and child level; without descendants its last
// byte stays -1 unless includeSelf is set.
int32_t TreeItemStore::GetSubtreeRange(
    int32_t index, TreeItemLocator& locator, SubtreeRange& range, bool includeSelf)
{
    if (!Located(index, locator))
        return -1;
    const int32_t level = LevelOf(locator);
    const int32_t first = locator[1] + 1;
    int32_t last = -1;
    int32_t count = 0;
    if (NavigationCachesUsable(SubtreeEndCache)) {
        // The cache holds the index of the subtree's last item. As a subtree is an unbroken run of
        // records, item 3 with an end of 7 has 7 - 3 = 4 descendants, items 4 to 7.
        const int32_t end = ReadInt32(SubtreeEndCache.Entries, int64_t(index) * 4);
        if (first < ItemBuffer.size() && end > index && end < ItemCount) {
            last = CachedRecordEnd(end);
            count = end - index;
        }
    } else {
        RecordWalker walk(ItemBuffer, HeaderSize, first);
        // The first record at the same or a shallower level closes the subtree.
        while (walk.Next() && walk.Level() > level) {
            ++count;
            last = walk.LastByte();
        }
    }
    range = SubtreeRange { first, last, level + 1 };
    if (!includeSelf)
        return count;
    // The range now opens at the item's own name. Its end is already that of the last descendant,
    // and moves to the item's own last byte only if there is none.
    range[0] = locator[0];
    if (last == -1)
        range[1] = locator[1];
    return count + 1;
}

// Counts descendants at every depth, not just children; -1 as index stands for the whole tree.
int32_t TreeItemStore::GetItemCount(int32_t index, TreeItemLocator& locator)
{
    if (index == -1)
        return ItemCount;
    SubtreeRange range;
    return GetSubtreeRange(index, locator, range, false);
}

int32_t TreeItemStore::GetItemCount(int32_t index)
{
    TreeItemLocator locator;
    return GetItemCount(index, locator);
}

int32_t TreeItemStore::HasChildren(int32_t index, TreeItemLocator& locator)
{
    if (!Located(index, locator))
        return 0;
    const int32_t next = locator[1] + 1;
    if (next >= ItemBuffer.size())
        return 0;
    // A first child can only be the very next record, so one look suffices; any level other than
    // one deeper means there are no children.
    return LevelStartingAt(next) == LevelOf(locator) + 1 ? 1 : 0;
}

int32_t TreeItemStore::HasChildren(int32_t index)
{
    TreeItemLocator locator;
    return HasChildren(index, locator);
}

// Appends the direct children to indexes, which is not cleared, and returns how many this call
// added, or -1 if the item cannot be located. Index -1, or anything below it, lists the top level.
// With childLocators, both lists grow in step.
int32_t TreeItemStore::ListChildItems(
    int32_t index, IntArray& indexes, TreeItemLocator& locator, QList<TreeItemLocator>* childLocators)
{
    if (index < -1)
        index = -1;
    int32_t childLevel = 0;
    int32_t from = 0;
    if (index == -1) {
        locator = TreeItemLocator { -1, -1, -1 };
    } else {
        if (!Located(index, locator))
            return -1;
        childLevel = LevelOf(locator) + 1;
        from = locator[1] + 1;
    }
    int32_t count = 0;
    auto add = [&](int32_t child, const TreeItemLocator& childLocator) {
        indexes.append(child);
        if (childLocators)
            childLocators->append(childLocator);
        ++count;
    };
    if (NavigationCachesUsable(SiblingIndexCache)) {
        // The first child directly follows its parent; for index -1 this gives item 0. The level
        // test rejects a next record that is a sibling or belongs to another branch.
        int32_t child = index + 1;
        if (child >= ItemCount || LevelEndingAt(CachedRecordEnd(child)) != childLevel)
            return 0;
        for (;;) {
            add(child, CachedLocator(child, childLevel));
            child = ReadInt32(SiblingIndexCache.NextEntries, int64_t(child) * 4);
            // Item 0 has nothing before it and so can never be a next sibling; any entry below 1
            // therefore ends the chain.
            if (child < 1 || child >= ItemCount)
                return count;
        }
    }
    RecordWalker walk(ItemBuffer, HeaderSize, from);
    int32_t current = index;
    while (walk.Next()) {
        ++current;
        const int32_t level = walk.Level();
        if (level < childLevel)
            break;
        // Deeper records are grandchildren and beyond; they are passed over but still counted in
        // current, which must stay equal to the item's index.
        if (level == childLevel)
            add(current, TreeItemLocator { walk.Start(), walk.LastByte(), childLevel });
    }
    return count;
}

int32_t TreeItemStore::ListChildItems(int32_t index, IntArray& indexes)
{
    TreeItemLocator locator;
    return ListChildItems(index, indexes, locator);
}

// Once the item is located, a missing parent sets the parent outputs to -1. If the item itself
// cannot be located, they are left untouched.
int32_t TreeItemStore::GetParentItem(
    int32_t index, TreeItemLocator& locator, TreeItemLocator& parentLocator, int32_t& parentMarker)
{
    if (!Located(index, locator))
        return -1;
    const int32_t level = LevelOf(locator);
    auto none = [&] {
        parentMarker = -1;
        parentLocator = TreeItemLocator { -1, -1, -1 };
        return -1;
    };
    if (level <= 0)
        return none();
    if (NavigationCachesUsable(ParentIndexCache)) {
        const int32_t parent = GetCachedParent(index);
        if (parent < 0 || parent >= ItemCount)
            return none();
        parentLocator = CachedLocator(parent, level - 1);
        // The marker sits directly before the header, so it is found by stepping back over both
        // from the last byte.
        parentMarker = parentLocator[1] - HeaderSize + 1 - MarkerLength;
        return parent;
    }
    const std::vector<WalkedRecord> before = RecordsBefore(locator[0]);
    // The parent of an item at level L is the latest earlier record at level L - 1, which is entry
    // L - 1 of the walk.
    if (before.size() < size_t(level) || before[size_t(level) - 1].index < 0)
        return none();
    const WalkedRecord& parent = before[size_t(level) - 1];
    parentMarker = parent.marker;
    parentLocator
        = TreeItemLocator { parent.start, parent.marker + MarkerLength + HeaderSize - 1, level - 1 };
    return parent.index;
}

int32_t TreeItemStore::GetParentItem(int32_t index)
{
    TreeItemLocator locator;
    TreeItemLocator parentLocator;
    int32_t parentMarker = -1;
    return GetParentItem(index, locator, parentLocator, parentMarker);
}

// Returns the byte offset of the parent's marker, not an item index; NameBeforeMarker accepts such
// an offset.
int32_t TreeItemStore::FindParentRecord(int32_t index, TreeItemLocator& locator)
{
    TreeItemLocator parentLocator;
    int32_t parentMarker = -1;
    return GetParentItem(index, locator, parentLocator, parentMarker) < 0 ? -1 : parentMarker;
}

int32_t TreeItemStore::GetTopAncestor(int32_t index, TreeItemLocator& locator, bool orSelf)
{
    if (!Located(index, locator))
        return -1;
    const std::vector<WalkedRecord> ancestors = AncestorsOf(index, locator);
    if (!ancestors.empty())
        return ancestors.front().index;
    // A top-level item has no ancestor: it answers with itself or -1, as orSelf asks.
    return orSelf ? index : -1;
}

int32_t TreeItemStore::GetTopAncestor(int32_t index, bool orSelf)
{
    TreeItemLocator locator;
    return GetTopAncestor(index, locator, orSelf);
}

// Besides the sibling, parentMarker reports the parent: an offset when found, -1 when there is
// none, and -2 when the cached route did not look for it. siblingLocator is written only on
// success.
int32_t TreeItemStore::GetPreviousSibling(
    int32_t index, TreeItemLocator& locator, TreeItemLocator& siblingLocator, int32_t& parentMarker)
{
    if (!Located(index, locator))
        return -1;
    // The header and marker of the record before end right at this item's first byte, so that
    // marker is found without a search.
    const int32_t previousMarker = locator[0] - HeaderSize - MarkerLength;
    if (locator[0] <= 0 || previousMarker < 0) {
        parentMarker = -1;
        return -1;
    }
    const int32_t level = LevelOf(locator);
    // The record right before is the parent: no previous sibling.
    parentMarker = previousMarker;
    if (LevelEndingAt(locator[0] - 1) == level - 1)
        return -1;
    if (NavigationCachesUsable(SiblingIndexCache)) {
        parentMarker = -2;
        const int32_t sibling = ReadInt32(SiblingIndexCache.Entries, int64_t(index) * 4);
        if (sibling < 0 || sibling >= ItemCount)
            return -1;
        siblingLocator = CachedLocator(sibling, level);
        return sibling;
    }
    const std::vector<WalkedRecord> before = RecordsBefore(locator[0]);
    parentMarker = level > 0 && before.size() >= size_t(level) ? before[size_t(level) - 1].marker : -1;
    // Entry level exists only if a record at this level came after the parent; otherwise a
    // shallower record has cut it off.
    if (before.size() <= size_t(level) || before[size_t(level)].index < 0)
        return -1;
    const WalkedRecord& sibling = before[size_t(level)];
    siblingLocator = TreeItemLocator { sibling.start, sibling.marker + MarkerLength + HeaderSize - 1, level };
    return sibling.index;
}

int32_t TreeItemStore::GetPreviousSibling(int32_t index)
{
    TreeItemLocator locator;
    TreeItemLocator siblingLocator;
    int32_t parentMarker = -1;
    return GetPreviousSibling(index, locator, siblingLocator, parentMarker);
}

// parentMarker follows the rule of GetPreviousSibling: -2 means the cached route did not look it
// up. Without the caches, finding the parent costs a walk from the first record, on top of the
// forward walk here.
int32_t TreeItemStore::GetNextSibling(
    int32_t index, TreeItemLocator& locator, TreeItemLocator& siblingLocator, int32_t& parentMarker)
{
    if (!Located(index, locator))
        return -1;
    const int32_t level = LevelOf(locator);
    if (NavigationCachesUsable(SiblingIndexCache)) {
        parentMarker = -2;
        const int32_t sibling = ReadInt32(SiblingIndexCache.NextEntries, int64_t(index) * 4);
        if (sibling < 1 || sibling >= ItemCount)
            return -1;
        siblingLocator = CachedLocator(sibling, level);
        return sibling;
    }
    parentMarker = FindParentRecord(index, locator);
    RecordWalker walk(ItemBuffer, HeaderSize, locator[1] + 1);
    int32_t current = index;
    while (walk.Next()) {
        ++current;
        const int32_t l = walk.Level();
        // A shallower record means the parent's subtree has ended. Deeper ones are this item's
        // descendants and are passed over.
        if (l < level)
            return -1;
        if (l == level) {
            siblingLocator = TreeItemLocator { walk.Start(), walk.LastByte(), level };
            return current;
        }
    }
    return -1;
}

int32_t TreeItemStore::GetNextSibling(int32_t index)
{
    TreeItemLocator locator;
    TreeItemLocator siblingLocator;
    int32_t parentMarker = -1;
    return GetNextSibling(index, locator, siblingLocator, parentMarker);
}

// ---- Readers ----

Text TreeItemStore::GetItemText(int32_t index, TreeItemLocator& locator)
{
    // ReadableMarker must run first, since it is what fills an empty locator before locator[0] is
    // used.
    const int32_t marker = ReadableMarker(index, locator);
    if (marker < 0)
        return Text();
    return NameAt(ItemBuffer.constData(), qMax(0, locator[0]), marker);
}

Text TreeItemStore::GetItemText(int32_t index)
{
    TreeItemLocator locator;
    return GetItemText(index, locator);
}

// A header field of a readable item; the failure value otherwise.
int32_t TreeItemStore::HeaderInt32(int32_t index, TreeItemLocator& locator, int32_t field, int32_t failure)
{
    const int32_t marker = ReadableMarker(index, locator);
    return marker < 0 ? failure : ReadInt32(ItemBuffer, int64_t(marker) + MarkerLength + field);
}

int32_t TreeItemStore::HeaderByte(int32_t index, TreeItemLocator& locator, int32_t field)
{
    const int32_t marker = ReadableMarker(index, locator);
    // 255 marks an unreadable item, for the state and the check byte alike.
    return marker < 0 ? 255 : ReadByte(ItemBuffer, int64_t(marker) + MarkerLength + field);
}

int32_t TreeItemStore::GetItemLevel(int32_t index, TreeItemLocator& locator)
{
    return HeaderInt32(index, locator, kLevelOffset, -1);
}

int32_t TreeItemStore::GetItemLevel(int32_t index)
{
    TreeItemLocator locator;
    return GetItemLevel(index, locator);
}

int32_t TreeItemStore::GetItemImage(int32_t index, TreeItemLocator& locator)
{
    return HeaderInt32(index, locator, kImageOffset, -1);
}

int32_t TreeItemStore::GetItemImage(int32_t index)
{
    TreeItemLocator locator;
    return GetItemImage(index, locator);
}

int32_t TreeItemStore::GetItemSelectedImage(int32_t index, TreeItemLocator& locator)
{
    return HeaderInt32(index, locator, kSelectedImageOffset, -1);
}

int64_t TreeItemStore::GetItemData(int32_t index, TreeItemLocator& locator)
{
    const int32_t marker = ReadableMarker(index, locator);
    return marker < 0 ? 0 : ReadInt64(ItemBuffer, int64_t(marker) + MarkerLength + kUserDataOffset);
}

int64_t TreeItemStore::GetItemData(int32_t index)
{
    TreeItemLocator locator;
    return GetItemData(index, locator);
}

int32_t TreeItemStore::GetItemState(int32_t index, TreeItemLocator& locator)
{
    return HeaderByte(index, locator, kStateOffset);
}

int32_t TreeItemStore::GetItemState(int32_t index)
{
    TreeItemLocator locator;
    return GetItemState(index, locator);
}

int32_t TreeItemStore::GetItemCheck(int32_t index, TreeItemLocator& locator)
{
    return HeaderByte(index, locator, kCheckOffset);
}

int32_t TreeItemStore::GetItemForeColour(int32_t index, TreeItemLocator& locator)
{
    const int32_t colour = HeaderInt32(index, locator, kForeColourOffset, -1);
    // -1 stands for no colour of its own, whether the item is unreadable or the records carry no
    // colours; row painting then falls back to the control's text colour.
    return HasColours() ? colour : -1;
}

int32_t TreeItemStore::GetItemBackColour(int32_t index, TreeItemLocator& locator)
{
    const int32_t colour = HeaderInt32(index, locator, kBackColourOffset, -1);
    return HasColours() ? colour : -1;
}

int64_t TreeItemStore::GetItemExtra(int32_t index, TreeItemLocator& locator)
{
    const int32_t marker = ReadableMarker(index, locator);
    if (marker < 0)
        return -1;
    // Two failure values are kept apart: -1 for an unreadable item, INT64_MIN for records that
    // have no extra field.
    if (!HasExtra())
        return INT64_MIN;
    // The field's place depends on whether colour fields are in the header, so the offset is
    // worked out from PerItemColours.
    return ReadInt64(ItemBuffer, int64_t(marker) + MarkerLength + ExtraOffset(PerItemColours != 0));
}

int64_t TreeItemStore::GetItemExtra(int32_t index)
{
    TreeItemLocator locator;
    return GetItemExtra(index, locator);
}

Text TreeItemStore::NameBeforeMarker(int32_t markerOffset)
{
    // Also turns the -1 and -2 that the sibling and parent lookups give as a marker into an empty
    // name.
    if (markerOffset <= 0)
        return Text();
    int32_t start = -1;
    if (IsCacheUsable(ItemOffsetCache)) {
        // The record that holds the marker is the last one starting at or before it.
        int32_t low = 0;
        int32_t high = ItemCount - 1;
        while (low <= high) {
            const int32_t middle = low + (high - low) / 2;
            // Keeps the best start so far and looks further right. With records at 0, 50 and 120
            // and a marker at 70, the search takes 50, rejects 120 and ends with 50.
            if (GetCachedItemOffset(middle) <= markerOffset) {
                start = GetCachedItemOffset(middle);
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
    } else {
        RecordWalker walk(ItemBuffer, HeaderSize);
        while (walk.NextStart() <= markerOffset && walk.Next())
            start = walk.Start();
    }
    // Confirms that the offset is really where this record's marker lies; an offset inside a name
    // or a header gives an empty text.
    if (start < 0 || FindMarker(ItemBuffer.constData(), int32_t(ItemBuffer.size()), start) != markerOffset)
        return Text();
    return NameAt(ItemBuffer.constData(), start, markerOffset);
}

// ---- Small operations ----

int32_t TreeItemStore::GetSelectedItem()
{
    // Repairs the stored selection as well as the result, so an index left beyond a shrunken
    // ItemCount does not come back later.
    if (SelectedItem < -1 || SelectedItem >= ItemCount)
        SelectedItem = -1;
    return SelectedItem;
}

int32_t TreeItemStore::GetItemHeaderSize(bool perItemColours, bool extraValueField)
{
    // The qualifier is needed: inside the class, the plain name HeaderSize means the member value
    // and hides the function.
    return item_record::HeaderSize(perItemColours, extraValueField);
}

// Both lists are optional and are appended to, not cleared. With indexes given, the result is that
// list's full length, including entries it held before; otherwise it is the number of top-level
// items.
int32_t TreeItemStore::ListTopLevelItems(IntArray* indexes, IntArray* offsets)
{
    int32_t count = 0;
    int32_t index = -1;
    RecordWalker walk(ItemBuffer, HeaderSize);
    while (walk.Next()) {
        ++index;
        if (walk.Level() != 0)
            continue;
        ++count;
        if (indexes)
            indexes->append(index);
        if (offsets)
            offsets->append(walk.Start());
    }
    return indexes ? int32_t(indexes->size()) : count;
}

// Works in two ways. With matches it gathers every hit and returns their number, leaving the
// locator alone; without, it stops at the first hit and returns its index, or -1.
int32_t TreeItemStore::FindItemsByName(
    const Text& name, IntArray* matches, TreeItemLocator* locator, int32_t startIndex)
{
    if (matches)
        matches->clear();
    const bool fromLocator = locator && locator->size() >= 2;
    RecordWalker walk(ItemBuffer, HeaderSize, fromLocator ? (*locator)[1] + 1 : 0);
    // startIndex must be the index of the item the locator describes. After a hit at 5, passing
    // the same locator with 5 resumes the search at item 6.
    int32_t counter = fromLocator ? startIndex : -1;
    const QStringView wanted(name);
    while (walk.Next()) {
        ++counter;
        if (!NameEquals(ItemBuffer.constData(), walk.Start(), walk.Marker(), wanted))
            continue;
        if (!matches) {
            if (locator)
                *locator = TreeItemLocator { walk.Start(), walk.LastByte() };
            return counter;
        }
        matches->append(counter);
    }
    return matches ? int32_t(matches->size()) : -1;
}

int32_t TreeItemStore::FireSelectionChanged(int32_t item, int32_t cause, int32_t sameItem)
{
    return SelectionChanged.Fire(this, item, cause, sameItem);
}

TreeItemLocator TreeItemStore::LocatorOf(const WalkedRecord& record) const
{
    // The last byte follows from the marker, as marker and header have fixed lengths. The level is
    // read afresh, since a WalkedRecord is built without one.
    return TreeItemLocator { record.start, record.marker + MarkerLength + HeaderSize - 1,
        ReadInt32(ItemBuffer, int64_t(record.marker) + MarkerLength + kLevelOffset) };
}
