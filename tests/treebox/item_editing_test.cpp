// Inserting single items, SetItem, expanding and collapsing, selecting and
// the visible-row list.
#include "tree_fixtures.h"

namespace {

// Keeps every SelectionChanged event as item, cause and the last argument, in the order raised.
// The handler holds this object's address, so the object must stay where it is while the box can
// raise events.
struct SelectionEvents {
    explicit SelectionEvents(TreeItemStore& box)
    {
        box.SelectionChanged.Bind([this](TreeItemStore*, int32_t item, int32_t cause, int32_t same) {
            events.push_back({ item, cause, same });
            return 0;
        });
    }
    std::vector<std::array<int32_t, 3>> events;
};

// Row list entries for items, closed with 03 04.
ByteBuffer Rows(const IntArray& items)
{
    // Items 0 and 4 give 03 04 00000000 03 04 04000000 03 04, that is 14 bytes. No items give the
    // closing 03 04 alone.
    ByteBuffer rows;
    for (int32_t item : items) {
        rows.append("\x03\x04", 2);
        item_record::AppendInt32(rows, item);
    }
    rows.append("\x03\x04", 2);
    return rows;
}

} // namespace

TEST(ItemInsert, ChildItems)
{
    TreeItemStore box;
    EXPECT_EQ(box.InsertChildItem(-1, "A", 0, 0, false), 0);
    EXPECT_EQ(box.InsertChildItem(-1, "Z", 0, 0, false), 1);
    EXPECT_EQ(box.InsertChildItem(-1, "first", 0, 0, true), 0); // at offset 0, level 0
    // A record begins with its name in UTF-16, so the buffer's first ten bytes are the five
    // characters of the newest top item.
    EXPECT_EQ(box.ItemBuffer.left(10), ByteBuffer(reinterpret_cast<const char*>(u"first"), 10));
    // On a leaf, first or last child is the same place.
    EXPECT_EQ(box.InsertChildItem(1, "B", 0, 0, false), 2);
    EXPECT_EQ(box.InsertChildItem(1, "b0", 0, 0, true), 2);
    EXPECT_EQ(box.InsertChildItem(2, "c", 0, 0, true), 3);
    // A parent with 3 descendants: the last child goes after them.
    EXPECT_EQ(box.InsertChildItem(1, "last", 0, 0, false), 1 + 4);
    EXPECT_EQ(NamesOf(box), (std::vector<Text> { "first", "A", "b0", "c", "B", "last", "Z" }));
    EXPECT_EQ(LevelsOf(box), (std::vector<int32_t> { 0, 0, 1, 2, 1, 1, 0 }));
    // The item count is one past the last valid parent. The insertion is refused with -1 and
    // nothing is added.
    EXPECT_EQ(box.InsertChildItem(box.ItemCount, "x", 0, 0, false), -1);
    EXPECT_EQ(box.ItemCount, 7);
}

TEST(ItemInsert, SiblingItems)
{
    TreeItemStore box;
    Fill(box, { { "A", 0 }, { "B", 1 }, { "C", 2 }, { "D", 0 } });
    EXPECT_EQ(box.InsertSiblingItem(1, "before", 0, 0, false), 1); // takes the anchor's index
    // B moved from 1 to 2 by the insertion before it. Its subtree is B and C, so the sibling after
    // it goes to 4, not 3.
    EXPECT_EQ(box.InsertSiblingItem(2, "after", 0, 0, true), 4); // after B's subtree
    EXPECT_EQ(NamesOf(box), (std::vector<Text> { "A", "before", "B", "C", "after", "D" }));
    EXPECT_EQ(LevelsOf(box), (std::vector<int32_t> { 0, 1, 1, 2, 1, 0 }));
    // An anchor past the end appends at the last record's level.
    EXPECT_EQ(box.InsertSiblingItem(box.ItemCount, "end", 0, 0, true), 6);
    EXPECT_EQ(box.GetItemLevel(6), 0);
    EXPECT_EQ(box.InsertSiblingItem(-1, "top", 0, 0, true), 7);
    EXPECT_EQ(box.GetItemLevel(7), 0);
    // A filled locator's level is kept within the order of levels.
    TreeItemLocator deep { 0, 0, 9 };
    EXPECT_EQ(box.InsertSiblingItem(99, "deep", 0, 0, true, deep), 8);
    EXPECT_EQ(box.GetItemLevel(8), 1);
}

TEST(ItemInsert, SelectionStaysOnItsItem)
{
    TreeItemStore box;
    Fill(box, Levels({ 0, 0, 0 }));
    box.SelectedItem = 1;
    // The new item goes in front, so the selected index rises from 1 to 2 to stay on the item
    // named 1. The second insertion lands at 4, behind the selection, which must not move.
    box.InsertChildItem(-1, "x", 0, 0, true);
    EXPECT_EQ(box.SelectedItem, 2);
    box.InsertSiblingItem(3, "y", 0, 0, true);
    EXPECT_EQ(box.SelectedItem, 2);
    EXPECT_EQ(box.GetItemText(box.SelectedItem), "1");
}

TEST(SetItem, LeaveValuesAndSpecialValues)
{
    TreeItemStore box;
    box.ExtraValueField = 1;
    // The extra value is stored just when the header has room for it, so the larger size is set
    // before the first record is made.
    box.HeaderSize = 38;
    box.InsertChildItem(-1, "name", 5, 6, false);
    const ByteBuffer before = box.ItemBuffer;
    // No name and the default arguments leave every field alone, yet the call succeeds with 1. The
    // 0 at the end of this test is for an item that does not exist.
    EXPECT_EQ(box.SetItem(0, std::nullopt), 1);
    EXPECT_EQ(box.ItemBuffer, before);
    // The 32-bit minimum leaves the user data; the 64-bit minimum is a value.
    EXPECT_EQ(box.SetItem(0, std::nullopt, TreeItemStore::LeaveImage, INT64_MIN), 1);
    EXPECT_EQ(box.GetItemData(0), INT64_MIN);
    EXPECT_EQ(box.GetItemImage(0), 5);
    EXPECT_EQ(box.SetItem(0, std::nullopt, 7, TreeItemStore::LeaveUserData, TreeItemStore::LeaveState,
                  TreeItemStore::LeaveCheck, 1234567890123LL),
        1);
    EXPECT_EQ(box.GetItemImage(0), 7);
    EXPECT_EQ(box.GetItemData(0), INT64_MIN);
    EXPECT_EQ(box.GetItemExtra(0), 1234567890123LL);
    // An empty name is a name.
    EXPECT_EQ(box.SetItem(0, Text("")), 1);
    EXPECT_EQ(box.GetItemText(0), Text());
    EXPECT_EQ(box.SetItem(3, Text("x")), 0);
}

TEST(SetItem, ANameOfAnotherLengthMovesTheHeader)
{
    TreeItemStore box;
    Fill(box, { { "A", 0 }, { "B", 0 } });
    // The name grows from 2 to 12 bytes, so item 0's header and the whole of item 1 move by 10.
    // Both images are read back to show that the fields moved with their names; item 1's is the
    // one Fill gave it.
    EXPECT_EQ(box.SetItem(0, Text("长一些的名字"), 42), 1);
    EXPECT_EQ(box.GetItemText(0), "长一些的名字");
    EXPECT_EQ(box.GetItemImage(0), 42);
    EXPECT_EQ(box.GetItemText(1), "B");
    EXPECT_EQ(box.GetItemImage(1), 1);
}

TEST(SetItem, StateAndCheckSteps)
{
    TreeItemStore box;
    Fill(box, Levels({ 0 }));
    // Each pair is a state and what toggling makes of it. The toggle changes the expanded bit (2)
    // and keeps the bold bit (1), so 1 becomes 3 and back; 7 is outside 0 to 3 and stays.
    const int32_t states[][2] = { { 0, 2 }, { 2, 0 }, { 1, 3 }, { 3, 1 }, { 7, 7 } };
    for (const auto& s : states) {
        box.SetItem(0, std::nullopt, TreeItemStore::LeaveImage, TreeItemStore::LeaveUserData, s[0]);
        box.SetItem(0, std::nullopt, TreeItemStore::LeaveImage, TreeItemStore::LeaveUserData,
            TreeItemStore::ToggleState);
        EXPECT_EQ(box.GetItemState(0), s[1]) << s[0];
    }
    auto step = [&] {
        TreeItemLocator locator;
        box.SetItem(0, std::nullopt, TreeItemStore::LeaveImage, TreeItemStore::LeaveUserData,
            TreeItemStore::LeaveState, TreeItemStore::StepCheck, TreeItemStore::LeaveExtra, locator, false);
        return box.GetItemCheck(0, locator);
    };
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(step(), 0); // check mode 2: 0, 1, 0
    // In this mode the check goes round three values: 0, 1, 2, 0. The steps before left it at 0,
    // which is where this round starts.
    box.CheckMode = 1;
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(step(), 0);
    // A check of 3 belongs to neither round, so a step leaves it as it is.
    box.SetItem(0, std::nullopt, TreeItemStore::LeaveImage, TreeItemStore::LeaveUserData,
        TreeItemStore::LeaveState, 3);
    EXPECT_EQ(step(), 3);
}

TEST(SetExpanded, KeepsTheBoldBitAndSplicesTheRowList)
{
    TreeItemStore box;
    // 0 A (collapsed, bold)
    //   1 B (expanded)
    //     2 C
    //   3 D
    // 4 E
    Fill(box, { { "A", 0, 1 }, { "B", 1, 2 }, { "C", 2 }, { "D", 1 }, { "E", 0 } });
    // Builds the row list first, so that the expansion has a current list to splice into.
    box.Relayout(-1);
    EXPECT_EQ(box.VisibleRowList, Rows({ 0, 4 }));
    EXPECT_EQ(box.SetExpanded(0, true, false), 1);
    EXPECT_EQ(box.GetItemState(0), 3);
    // Expanding A brings in C as well, since B kept its expanded state while it was hidden. D
    // follows because it is A's child.
    EXPECT_EQ(box.VisibleRowList, Rows({ 0, 1, 2, 3, 4 }));
    EXPECT_EQ(box.VisibleRowCount, 5);
    EXPECT_EQ(box.GetRowNumber(3), 4);
    EXPECT_EQ(box.SetExpanded(0, false, false), 1);
    EXPECT_EQ(box.GetItemState(0), 1);
    EXPECT_EQ(box.VisibleRowList, Rows({ 0, 4 }));
    EXPECT_EQ(box.VisibleRowCount, 2);
    // Row numbers count from 1, and an item without a row also gives 1. FindRowOffset tells the
    // two apart: it gives -1 for such an item.
    EXPECT_EQ(box.GetRowNumber(2), 1); // not a row
    EXPECT_EQ(box.FindRowOffset(2), -1);
    EXPECT_EQ(box.SetExpanded(9, true, false), 0);
}

TEST(SetExpanded, AHiddenItemMarksTheRowListStale)
{
    TreeItemStore box;
    box.AutoRedraw = 0;
    Fill(box, { { "A", 0 }, { "B", 1 }, { "C", 2 } });
    box.AutoRedraw = 1;
    box.Relayout(-1);
    ASSERT_TRUE(UseCaches(box));
    box.AutoRedraw = 0;
    EXPECT_EQ(box.SetExpanded(1, true, true), 1);
    // B is below the collapsed A and has no row to splice at, so the list is marked stale. The
    // state is changed inside the record and moves nothing, so the offsets stay usable.
    EXPECT_EQ(box.VisibleRowListKey, -1);
    EXPECT_TRUE(box.IsCacheUsable(box.ItemOffsetCache));
    box.AutoRedraw = 1;
    box.Relayout(-1);
    // B is expanded now, but A is still collapsed, so the rebuilt list holds A alone.
    EXPECT_EQ(box.VisibleRowList, Rows({ 0 }));
}

TEST(SelectItem, RaisesEveryTimeAndExpandsAncestors)
{
    TreeItemStore box;
    SelectionEvents seen(box);
    // 0 A collapsed > 1 B expanded > 2 C collapsed > 3 D
    Fill(box, { { "A", 0 }, { "B", 1, 2 }, { "C", 2 }, { "D", 3 } });
    // Expands A and C, the collapsed ancestors, and leaves the expanded B as it is; a toggle would
    // have closed B.
    box.SelectItem(3);
    EXPECT_EQ(box.SelectedItem, 3);
    EXPECT_EQ(box.GetItemState(0), 2);
    EXPECT_EQ(box.GetItemState(1), 2);
    EXPECT_EQ(box.GetItemState(2), 2);
    EXPECT_EQ(box.VisibleRowList, Rows({ 0, 1, 2, 3 }));
    // A cause applies to one event: the second event carries 2, after which the field is 0 again,
    // as the third event shows. Selecting the same item once more still raises an event.
    box.SelectionCause = 2;
    box.SelectItem(3);
    // Item 5 is past the end of four items, so the selection becomes -1, and that is reported too.
    box.SelectItem(5);
    EXPECT_EQ(box.SelectedItem, -1);
    EXPECT_EQ(seen.events, (std::vector<std::array<int32_t, 3>> { { 3, 0, 0 }, { 3, 2, 0 }, { -1, 0, 0 } }));
    EXPECT_EQ(box.SelectionCause, 0);
}

TEST(SelectItem, WithoutRedrawNothingIsExpanded)
{
    TreeItemStore box;
    box.AutoRedraw = 0;
    Fill(box, { { "A", 0 }, { "B", 1 } });
    box.SelectItem(1);
    EXPECT_EQ(box.SelectedItem, 1);
    EXPECT_EQ(box.GetItemState(0), 0);
}

TEST(EnsureVisible, ExpandsOnlyCollapsedAncestors)
{
    TreeItemStore box;
    Fill(box, { { "A", 0, 0 }, { "B", 1, 3 }, { "C", 2 } });
    TreeItemLocator locator;
    // A goes from 0 to 2. B is already expanded and bold (3) and must keep both bits.
    box.EnsureVisible(2, locator);
    EXPECT_EQ(box.GetItemState(0), 2);
    EXPECT_EQ(box.GetItemState(1), 3);
}

TEST(VisibleRows, ClearLeavesAnEmptyList)
{
    TreeItemStore box;
    Fill(box, Levels({ 0, 1 }));
    box.SelectedItem = 1;
    box.TopItem = 1;
    box.Clear();
    EXPECT_EQ(box.ItemCount, 0);
    EXPECT_TRUE(box.ItemBuffer.isEmpty());
    EXPECT_EQ(box.SelectedItem, -1);
    // The top item goes back to 0, not to -1 as the selection does.
    EXPECT_EQ(box.TopItem, 0);
    EXPECT_EQ(box.VisibleRowList, FromHex("0304"));
    EXPECT_EQ(box.VisibleRowCount, 0);
}

TEST(SetItem, FieldsOutsideTheHeaderSizeAreNeverWritten)
{
    // The extra value switched on without a larger header: records keep the
    // header size, and the extra value is neither written nor read.
    TreeItemStore box;
    box.ExtraValueField = 1;
    box.InsertChildItem(-1, "A", 0, 0, false);
    box.InsertChildItem(-1, "B", 0, 0, false);
    EXPECT_EQ(box.ItemBuffer.size(), 2 * (2 + 4 + 30));
    // The call succeeds although the extra value has no place to go. After the colours it would
    // take header bytes 30 to 37, which in these records are the first eight bytes of B: its name,
    // its marker and the start of its level.
    EXPECT_EQ(box.SetItem(0, std::nullopt, TreeItemStore::LeaveImage, TreeItemStore::LeaveUserData,
                  TreeItemStore::LeaveState, TreeItemStore::LeaveCheck, 5),
        1);
    // The 64-bit minimum is the answer for a record without an extra value.
    EXPECT_EQ(box.GetItemExtra(0), INT64_MIN);
    EXPECT_EQ(box.GetItemText(1), "B");
}
