// Adding one item, changing the fields of one item, expanding, collapsing and
// selecting.
#include "treebox/tree_item_store.h"

using namespace item_record;

// Puts whole records into the buffer. The selection stays on the item it
// named, so it moves down when the records go in at or before it.
void TreeItemStore::InsertRecords(int32_t offset, const ByteBuffer& records, int32_t count, int32_t newIndex)
{
    // Ends the builders' share first, so the insert neither copies the buffer nor moves bytes
    // under a running pass. This may also take over a finished build, so CachesCurrent is asked
    // after it, yet before NoteChange, since a cache is usable only while its key equals the
    // change counter.
    ReleaseSnapshot();
    const bool cachesCurrent = CachesCurrent();
    ItemBuffer.insert(offset, records);
    const int32_t oldCount = ItemCount;
    ItemCount += count;
    // Compares with oldCount because ItemCount has already grown. Putting 2 records in at index 5
    // moves a selection of 5 to 7; one of 4 or -1 stays.
    if (SelectedItem >= newIndex && SelectedItem < oldCount)
        SelectedItem += count;
    NoteChange();
    CachesAfterInsert(cachesCurrent, newIndex, offset, count, int32_t(records.size()));
}

int32_t TreeItemStore::InsertNewItem(
    int32_t offset, int32_t newIndex, QStringView name, int32_t level, int32_t image, int64_t userData)
{
    ByteBuffer record;
    AppendNewRecordSized(record, name, level, image, userData, HeaderSize, PerItemColours != 0);
    InsertRecords(offset, record, 1, newIndex);
    if (AutoRedraw)
        Relayout(-1);
    return newIndex;
}

// Returns the new item's index, or -1 with no record added. A negative parent means the top level,
// where the item goes to the very start or end of the buffer. A name holding the marker is refused
// because the marker is what ends the name inside a record.
int32_t TreeItemStore::InsertChildItem(
    int32_t parent, const Text& name, int32_t image, int64_t userData, bool asFirst, TreeItemLocator& locator)
{
    const QStringView stored = StoredName(name);
    if (parent >= ItemCount || NameHoldsMarker(stored))
        return -1;
    int32_t level = 0;
    int32_t offset = asFirst ? 0 : int32_t(ItemBuffer.size());
    int32_t newIndex = asFirst ? 0 : ItemCount;
    if (parent >= 0) {
        SubtreeRange range;
        const int32_t descendants = GetSubtreeRange(parent, locator, range, false);
        if (descendants < 0)
            return -1;
        // Without descendants both insert positions must be the byte after the parent: a range[0]
        // of 120 gives range[1] 119, and so offset 120 whether asFirst is set or not.
        if (descendants == 0)
            range[1] = range[0] - 1;
        level = range[2];
        offset = asFirst ? range[0] : range[1] + 1;
        // A parent 4 with 3 descendants gets a new first child at 5 or a new last child at 8.
        newIndex = asFirst ? parent + 1 : parent + 1 + descendants;
    }
    return InsertNewItem(offset, newIndex, stored, level, image, userData);
}

int32_t TreeItemStore::InsertChildItem(
    int32_t parent, const Text& name, int32_t image, int64_t userData, bool asFirst)
{
    TreeItemLocator locator;
    return InsertChildItem(parent, name, image, userData, asFirst, locator);
}

int32_t TreeItemStore::InsertSiblingItem(
    int32_t anchor, const Text& name, int32_t image, int64_t userData, bool after, TreeItemLocator& locator)
{
    const QStringView stored = StoredName(name);
    if (NameHoldsMarker(stored))
        return -1;
    int32_t level = 0;
    int32_t offset = 0;
    int32_t newIndex = 0;
    if (anchor < 0 || anchor >= ItemCount) {
        // No such anchor: the item goes to the end, at a level that keeps the
        // order of levels whole (at most one below the last record's).
        if (locator.size() >= 3) {
            level = locator[2];
        } else if (anchor - 1 >= 0 && anchor - 1 < ItemCount) {
            // Reached only when anchor equals ItemCount: the new item then asks for the level of
            // the last one.
            TreeItemLocator previous;
            level = GetItemLevel(anchor - 1, previous);
        }
        // For an empty buffer -1 leaves level 0 as the only choice. After a last record at level
        // 2, a wish for 5 becomes 3.
        const int32_t lastLevel = ItemBuffer.isEmpty() ? -1 : LevelEndingAt(int32_t(ItemBuffer.size()) - 1);
        level = qBound(0, level, lastLevel + 1);
        offset = int32_t(ItemBuffer.size());
        newIndex = ItemCount;
    } else if (!after) {
        if (!Located(anchor, locator))
            return -1;
        offset = locator[0];
        level = LevelOf(locator);
        newIndex = anchor;
    } else {
        // After the anchor means after its whole subtree; straight behind the anchor's own record
        // the new item would cut it off from its children.
        SubtreeRange range;
        const int32_t descendants = GetSubtreeRange(anchor, locator, range, false);
        if (descendants < 0)
            return -1;
        if (descendants == 0)
            range[1] = range[0] - 1;
        offset = range[1] + 1;
        level = LevelOf(locator);
        newIndex = anchor + 1 + descendants;
    }
    return InsertNewItem(offset, newIndex, stored, level, image, userData);
}

int32_t TreeItemStore::InsertSiblingItem(
    int32_t anchor, const Text& name, int32_t image, int64_t userData, bool after)
{
    TreeItemLocator locator;
    return InsertSiblingItem(anchor, name, image, userData, after, locator);
}

// Changes the chosen fields of one item in place; a Leave value, or no name, keeps a field as it
// is. Both refusals come before the first write, so 0 means the item was not altered.
int32_t TreeItemStore::SetItem(int32_t index, const std::optional<Text>& name, int32_t image,
    int64_t userData, int32_t state, int32_t check, int64_t extra, TreeItemLocator& locator, bool noRelayout)
{
    int32_t marker = -1;
    if (!Readable(index, locator, marker))
        return 0;
    if (name && NameHoldsMarker(StoredName(*name)))
        return 0;
    // Writes to single fields need this too, as builders may be reading the same buffer.
    ReleaseSnapshot();
    if (name) {
        const QStringView stored = StoredName(*name);
        const bool cachesCurrent = CachesCurrent();
        const int32_t start = qMax(0, locator[0]);
        const int32_t oldBytes = marker - start;
        const int32_t newBytes = int32_t(stored.size() * 2);
        ItemBuffer.replace(start, oldBytes, reinterpret_cast<const char*>(stored.data()), newBytes);
        // The header follows the name, so the field positions below depend on this shift: a name
        // going from 3 to 5 UTF-16 units moves them 4 bytes.
        marker += newBytes - oldBytes;
        // A name of equal length moves no record, so the change counter and the caches stay as
        // they are.
        if (newBytes != oldBytes) {
            NoteChange();
            CachesAfterResize(cachesCurrent, index, newBytes - oldBytes);
        }
    }
    const int64_t header = int64_t(marker) + MarkerLength;
    if (image != LeaveImage)
        WriteInt32(ItemBuffer, header + kImageOffset, image);
    if (userData != LeaveUserData)
        WriteInt64(ItemBuffer, header + kUserDataOffset, userData);
    if (state != LeaveState) {
        const uint8_t old = ReadByte(ItemBuffer, header + kStateOffset);
        const uint8_t now = state == ToggleState ? ToggledState(old) : uint8_t(state);
        WriteByte(ItemBuffer, header + kStateOffset, now);
        if (IsExpandedState(old) != IsExpandedState(now))
            UpdateRowsAfterExpandFlip(index, IsExpandedState(now));
    }
    if (check != LeaveCheck) {
        uint8_t now = uint8_t(check);
        // Stepping goes 0, 1, 0 in mode 2 and 0, 1, 2, 0 otherwise; a value of 3 is not changed by
        // stepping.
        if (check == StepCheck) {
            const uint8_t old = ReadByte(ItemBuffer, header + kCheckOffset);
            const int32_t highest = CheckMode == 2 ? 1 : 2;
            now = old == 3 ? 3 : (old + 1 <= highest ? uint8_t(old + 1) : 0);
        }
        WriteByte(ItemBuffer, header + kCheckOffset, now);
    }
    if (HasExtra() && extra != LeaveExtra)
        WriteInt64(ItemBuffer, header + ExtraOffset(PerItemColours != 0), extra);
    if (!noRelayout && AutoRedraw)
        Relayout(-1);
    return 1;
}

int32_t TreeItemStore::SetItem(int32_t index, const std::optional<Text>& name, int32_t image,
    int64_t userData, int32_t state, int32_t check, int64_t extra)
{
    TreeItemLocator locator;
    return SetItem(index, name, image, userData, state, check, extra, locator, false);
}

int32_t TreeItemStore::SetItemImage(int32_t index, int32_t image, TreeItemLocator& locator, bool noRelayout)
{
    return SetItem(
        index, std::nullopt, image, LeaveUserData, LeaveState, LeaveCheck, LeaveExtra, locator, noRelayout);
}

int32_t TreeItemStore::SetItemImage(int32_t index, int32_t image)
{
    TreeItemLocator locator;
    return SetItemImage(index, image, locator, false);
}

int32_t TreeItemStore::SetExpanded(int32_t index, bool expand, bool toggle, TreeItemLocator& locator)
{
    int32_t marker = -1;
    if (!Readable(index, locator, marker))
        return 0;
    ReleaseSnapshot();
    const int64_t at = int64_t(marker) + MarkerLength + kStateOffset;
    const uint8_t old = ReadByte(ItemBuffer, at);
    uint8_t now = ToggledState(old);
    if (!toggle)
        now = uint8_t((expand ? 2 : 0) + (old == 1 || old == 3 ? 1 : 0));
    // Only the expanded part is replaced: old 1 becomes 3 when expanding, and old 3 becomes 1 when
    // collapsing.
    WriteByte(ItemBuffer, at, now);
    if (IsExpandedState(old) != IsExpandedState(now))
        UpdateRowsAfterExpandFlip(index, IsExpandedState(now));
    if (AutoRedraw)
        Relayout(-1);
    return 1;
}

int32_t TreeItemStore::SetExpanded(int32_t index, bool expand, bool toggle)
{
    TreeItemLocator locator;
    return SetExpanded(index, expand, toggle, locator);
}

// Splices the rows below an item that was expanded or collapsed into or out
// of a current row list, instead of rebuilding it.
void TreeItemStore::UpdateRowsAfterExpandFlip(int32_t index, bool expanded)
{
    // Rows spliced into a list made for an older change could land at stale offsets.
    if (VisibleRowListKey != changeCount_)
        return;
    const int32_t offset = FindRowOffset(index);
    if (offset < 0) {
        // Inside a collapsed item: the next relayout rebuilds.
        VisibleRowListKey = -1;
        return;
    }
    TreeItemLocator locator;
    ByteBuffer rows;
    const int32_t count = CollectVisibleRows(index, locator, rows);
    if (count <= 0)
        return;
    // Rows take 6 bytes, and the item's own row stays. For a row at offset 12 with 3 rows below
    // it, expanding inserts at 18 and collapsing removes bytes 18 to 35.
    if (expanded) {
        VisibleRowList.insert(offset + 6, rows);
        VisibleRowCount += count;
    } else {
        VisibleRowList.remove(offset + 6, qsizetype(count) * 6);
        VisibleRowCount -= count;
    }
}

void TreeItemStore::SelectItem(int32_t index)
{
    SelectedItem = index >= 0 && index < ItemCount ? index : -1;
    if (AutoRedraw) {
        Relayout(-1);
        TreeItemLocator locator;
        EnsureVisible(SelectedItem, locator);
    }
    GetSelectedItem();
    // Fires even if the same item is selected again. The cause belongs to one selection, so it is
    // reset after being reported.
    FireSelectionChanged(SelectedItem, SelectionCause, 0);
    SelectionCause = 0;
}

void TreeItemStore::EnsureVisible(int32_t index, TreeItemLocator& locator)
{
    if (!Located(index, locator)) {
        Relayout(-1);
        return;
    }
    // Expand the collapsed ancestors from the top down, so each one's rows
    // are spliced into the row list while it is itself visible.
    for (const WalkedRecord& ancestor : AncestorsOf(index, locator)) {
        // The toggle rewrites one byte and moves no record, so the positions collected for the
        // remaining ancestors stay right.
        TreeItemLocator ancestorLocator = LocatorOf(ancestor);
        const uint8_t state = ReadByte(ItemBuffer, int64_t(ancestor.marker) + MarkerLength + kStateOffset);
        if (!IsExpandedState(state))
            SetItem(ancestor.index, std::nullopt, LeaveImage, LeaveUserData, ToggleState, LeaveCheck,
                LeaveExtra, ancestorLocator, true);
    }
    // The loop held back its relayouts, so this single one covers all the ancestors it expanded.
    RevealItemRow(index);
}

void TreeItemStore::RevealItemRow(int32_t)
{
    Relayout(-1);
}
