// The rows of the tree without drawing them: the list of visible rows (items
// not hidden inside a collapsed ancestor) in display order, and counting the
// records of a byte range.
#include "treebox/tree_item_store.h"

#include <QtEndian>

#include <climits>
#include <cstring>

using namespace item_record;

namespace {

// Row entries written into room made beforehand: one row per item at most.
class RowWriter {
public:
    RowWriter(ByteBuffer& rows, int32_t mostRows)
        : rows_(rows)
        , start_(rows.size())
    {
        // Each row takes 6 bytes, two marker bytes and a four-byte index, so three rows reserve 20
        // bytes with the closing pair. The write pointer is taken only after the resize, which may
        // move the bytes; nothing else may grow the buffer until Finish.
        rows.resize(start_ + qsizetype(mostRows) * 6 + 2); // and the closing 03 04
        at_ = rows.data() + start_;
    }
    void Add(int32_t item)
    {
        at_[0] = 3;
        at_[1] = 4;
        const int32_t little = qToLittleEndian(item);
        std::memcpy(at_ + 2, &little, 4);
        at_ += 6;
    }
    // Gives back the room no row took.
    void Finish() { rows_.truncate(at_ - rows_.data()); }

private:
    ByteBuffer& rows_;
    qsizetype start_;
    char* at_;
};

} // namespace

void TreeItemStore::Relayout(int32_t topItem)
{
    // With redraw off the list stays as it was, and its key still tells the next refresh that it
    // is out of date.
    if (!AutoRedraw)
        return;
    if (!IndexTasksOff)
        StartIndexTasks();
    if (topItem >= 0)
        TopItem = topItem;
    RefreshVisibleRowList();
}

void TreeItemStore::RefreshVisibleRowList()
{
    if (VisibleRowListKey == changeCount_)
        return;
    VisibleRowListKey = changeCount_;
    TreeItemLocator locator;
    ByteBuffer unused;
    VisibleRowCount = CollectVisibleRows(-1, locator, unused);
}

// Walks the items in pre-order, by the subtree-end cache when it is usable and by scanning the
// records otherwise; both ways give the same rows. The state of start itself is not read, which is
// why its children count as shown even while it is collapsed.
int32_t TreeItemStore::CollectVisibleRows(int32_t start, TreeItemLocator& locator, ByteBuffer& out)
{
    const bool wholeList = start < 0;
    ByteBuffer& rows = wholeList ? VisibleRowList : out;
    int32_t first = 0;
    int32_t end = ItemCount; // the first item after the rows' range
    int32_t from = 0;
    if (wholeList) {
        rows.truncate(0); // keeps the room of the list before
    } else {
        SubtreeRange range;
        const int32_t descendants = GetSubtreeRange(start, locator, range, false);
        if (descendants <= 0)
            return 0;
        first = start + 1;
        end = first + descendants;
        from = range[0];
    }
    int32_t count = 0;
    RowWriter writer(rows, end - first);
    if (NavigationCachesUsable(SubtreeEndCache)) {
        // Collapsed subtrees are skipped in one step.
        for (int32_t item = first; item < end;) {
            writer.Add(item);
            ++count;
            const int32_t last = CachedRecordEnd(item);
            // The header closes the record, so stepping back HeaderSize - 1 bytes from the
            // record's last byte reaches the header's first.
            const uint8_t state = ReadByte(ItemBuffer, int64_t(last) - HeaderSize + 1 + kStateOffset);
            const int32_t subtreeEnd = ReadInt32(SubtreeEndCache.Entries, int64_t(item) * 4);
            // The cached end is the subtree's last item: a collapsed item 4 ending at 7 continues
            // at 8. A leaf, or an end not past the item, moves on by one, so the loop always
            // advances.
            item = IsExpandedState(state) || subtreeEnd <= item ? item + 1 : subtreeEnd + 1;
        }
    } else {
        RecordWalker walk(ItemBuffer, HeaderSize, from);
        int32_t hiddenBelow = INT_MAX; // records deeper than this lie inside a collapsed item
        for (int32_t item = first; item < end && walk.Next(); ++item) {
            const int32_t level = walk.Level();
            if (level > hiddenBelow)
                continue;
            // A record no deeper than the collapsed item lies outside it. With levels 0, 1, 2, 1
            // and the second item collapsed, the rows are items 0, 1 and 3.
            hiddenBelow = INT_MAX;
            writer.Add(item);
            ++count;
            if (!IsExpandedState(ReadByte(ItemBuffer, int64_t(walk.HeaderStart()) + kStateOffset)))
                hiddenBelow = level;
        }
    }
    writer.Finish();
    if (wholeList)
        rows.append("\x03\x04", 2);
    return count;
}

int32_t TreeItemStore::FindRowOffset(int32_t item) const
{
    const char* rows = VisibleRowList.constData();
    const qsizetype size = VisibleRowList.size();
    // An entry matches only with the next marker pair behind it, hence 8 bytes per test; the
    // closing pair serves the last row.
    for (qsizetype at = 0; at + 8 <= size; at += 6) {
        if (ReadInt32(rows, int32_t(size), at + 2) == item && rows[at] == 3 && rows[at + 1] == 4
            && rows[at + 6] == 3 && rows[at + 7] == 4)
            return int32_t(at);
    }
    return -1;
}

int32_t TreeItemStore::GetRowNumber(int32_t item) const
{
    const int32_t offset = FindRowOffset(item);
    // Rows count from 1: offset 12 is row 3. An item without a row also gives 1.
    return (offset < 0 ? 0 : offset / 6) + 1;
}

int32_t TreeItemStore::CountItemsInRange(const TreeItemLocator& range)
{
    if (range.size() < 2 || range[1] < 0)
        return 0;
    if (IsCacheUsable(ItemOffsetCache)) {
        const int32_t first = ItemIndexFromOffset(range[0], 0, false);
        // A range reaching the buffer's end has no record after it; the lookup then gives
        // ItemCount, which still makes the difference right.
        const int32_t after = ItemIndexFromOffset(range[1] + 1, first, false);
        if (first < 0 || first >= ItemCount || after < first || after > ItemCount)
            return 0;
        return after - first;
    }
    int32_t count = 0;
    RecordWalker walk(ItemBuffer, HeaderSize, range[0]);
    while (walk.Next() && walk.Marker() <= range[1])
        ++count;
    return count;
}

void TreeItemStore::Clear()
{
    // Must come before the buffer changes, as builders may still be reading its bytes.
    ReleaseSnapshot();
    ItemBuffer.clear();
    ItemCount = 0;
    TopItem = 0;
    SelectedItem = -1;
    VisibleRowListKey = -1;
    NoteChange();
    ResetVerticalScroll();
    Relayout(-1);
}
