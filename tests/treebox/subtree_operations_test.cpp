/*
 * Runs the operations that copy, insert, remove, swap, move or shift whole subtrees on small fixed
 * trees. A typical test fills a box, calls one operation, and compares its return value, the names
 * and levels in list order, and often the selection. Refused calls are checked too, mostly by
 * showing that the tree stayed as it was. Some tests build the index caches first and then check
 * whether an operation kept them right or marked them stale. A locator used for several calls is
 * cleared in between.
 */
#include "tree_fixtures.h"

namespace {

// 0 A
//   1 B
//     2 C
//   3 D
// 4 E
//   5 F
const std::vector<ItemSpec> kTree
    = { { "A", 0 }, { "B", 1 }, { "C", 2 }, { "D", 1 }, { "E", 0 }, { "F", 1 } };

std::vector<Text> Names(std::initializer_list<const char*> names)
{
    std::vector<Text> result;
    for (const char* name : names)
        result.push_back(Text(name));
    return result;
}

} // namespace

TEST(SubtreeOperations, ExtractCountsAndCopiesRecords)
{
    TreeItemStore box;
    Fill(box, kTree);
    int32_t count = 0;
    TreeItemLocator locator;
    const ByteBuffer leaf = box.ExtractSubtree(2, count, locator);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(box.CountRecords(leaf), 1);
    locator.clear();
    const ByteBuffer subtree = box.ExtractSubtree(0, count, locator);
    EXPECT_EQ(count, 4);
    // A, B, C and D are the first four records. With one-letter names each takes 36 bytes, so the
    // copy must equal the first 144 bytes of the buffer, levels included.
    EXPECT_EQ(subtree, box.ItemBuffer.left(4 * 36));
    locator.clear();
    // The tree ends at 5, so 6 names no item: the result is empty and the count is -1, not 0.
    EXPECT_TRUE(box.ExtractSubtree(6, count, locator).isEmpty());
    EXPECT_EQ(count, -1);
}

TEST(SubtreeOperations, ShiftRecordLevelsKeepsRelativeDepth)
{
    TreeItemStore box;
    ByteBuffer records = RecordsOf(Levels({ 3, 4, 4, 5 }));
    // The first record goes from level 3 to 1, and the others move by the same -2.
    box.ShiftRecordLevels(records, 1);
    Fill(box, {});
    // The records are put straight into the buffer so that LevelsOf can read them back; no
    // insertion takes part.
    box.ItemBuffer = records;
    EXPECT_EQ(LevelsOf(box), (std::vector<int32_t> { 1, 2, 2, 3 }));
}

TEST(SubtreeOperations, InsertAtEveryPosition)
{
    // One insertion into a fresh kTree: where it is anchored, the position code, the index
    // expected for X, and the levels of all eight items afterwards.
    struct Case {
        int32_t anchor;
        int32_t position;
        int32_t result;
        std::vector<int32_t> levels;
    };
    // The records X (level 3) and Y (level 4) go into kTree.
    const Case cases[] = {
        { -1, 0, 6, { 0, 1, 2, 1, 0, 1, 0, 1 } }, { -1, 2, 6, { 0, 1, 2, 1, 0, 1, 0, 1 } },
        { -1, 1, 0, { 0, 1, 0, 1, 2, 1, 0, 1 } }, { -1, 7, 0, { 0, 1, 0, 1, 2, 1, 0, 1 } },
        { 0, 0, 4, { 0, 1, 2, 1, 1, 2, 0, 1 } }, // last child of A: after A's subtree
        { 0, 1, 1, { 0, 1, 2, 1, 2, 1, 0, 1 } }, // first child: before B
        { 0, 2, 4, { 0, 1, 2, 1, 0, 1, 0, 1 } }, // next sibling: after A's subtree
        { 1, 3, 1, { 0, 1, 2, 1, 2, 1, 0, 1 } }, // previous sibling of B
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.anchor << " " << c.position);
        TreeItemStore box;
        Fill(box, kTree);
        ByteBuffer records = RecordsOf({ { "X", 3 }, { "Y", 4 } });
        EXPECT_EQ(box.InsertSubtree(c.anchor, records, -1, c.position, false), c.result);
        EXPECT_EQ(LevelsOf(box), c.levels);
        EXPECT_EQ(box.GetItemText(c.result), "X");
        EXPECT_EQ(box.ItemCount, 8);
    }
}

TEST(SubtreeOperations, InsertRefusals)
{
    TreeItemStore box;
    Fill(box, kTree);
    int32_t relayouts = 0;
    // Counts relayouts through the virtual call and still lets the base class do its work.
    struct Counting : TreeItemStore {
        int32_t* count = nullptr;
        void Relayout(int32_t top) override
        {
            ++*count;
            TreeItemStore::Relayout(top);
        }
    } counting;
    // Must be set before anything can trigger a relayout, since the override writes through this
    // pointer. The count is not reset after Fill, so the 1 expected below also shows that Fill
    // adds nothing to it.
    counting.count = &relayouts;
    Fill(counting, kTree);
    ByteBuffer records = RecordsOf({ { "X", 0 } });
    // A position outside 0 to 3 with an anchor inserts nothing, but relays out.
    EXPECT_EQ(counting.InsertSubtree(0, records, 1, 7, false), -1);
    EXPECT_EQ(relayouts, 1);
    // The last argument turns the relayout off, so the same refused call leaves the count at 1.
    EXPECT_EQ(counting.InsertSubtree(0, records, 1, 7, true), -1);
    EXPECT_EQ(relayouts, 1);
    // An anchor past the last item, and broken or foreign records, are refused.
    EXPECT_EQ(box.InsertSubtree(6, records, 1, 0, false), -1);
    // Three bytes short, so the record is incomplete.
    ByteBuffer cut = records.left(records.size() - 3);
    EXPECT_EQ(box.InsertSubtree(0, cut, 1, 0, false), -1);
    ByteBuffer foreign = RecordsOf({ { "X", 0 } }, true, true);
    EXPECT_EQ(box.InsertSubtree(0, foreign, 1, 0, false), -1);
    EXPECT_EQ(box.ItemCount, 6);
    // The count passed in is not trusted: the records are counted.
    ByteBuffer two = RecordsOf({ { "X", 0 }, { "Y", 1 } });
    // Two records are passed with a count of 1. Both must arrive: the first at index 6, behind the
    // six old items, and the total becomes 8.
    EXPECT_EQ(box.InsertSubtree(-1, two, 1, 0, false), 6);
    EXPECT_EQ(box.ItemCount, 8);
    EXPECT_EQ(box.GetItemCount(-1), 8);
}

TEST(SubtreeOperations, InsertKeepsTheSelectionOnItsItem)
{
    TreeItemStore box;
    Fill(box, kTree);
    box.SelectedItem = 3;
    ByteBuffer records = RecordsOf({ { "X", 0 }, { "Y", 1 } });
    box.InsertSubtree(1, records, -1, 3, false);
    // Two records go in before B, at index 1, so D moves from 3 to 5 and the selection with it.
    EXPECT_EQ(box.SelectedItem, 5);
    EXPECT_EQ(box.GetItemText(5), "D");
}

TEST(SubtreeOperations, RemoveRenumbersOrClearsTheSelection)
{
    struct Case {
        int32_t selected;
        int32_t removed;
        int32_t after;
    };
    // Removing item 1 takes B and its child C. Selection 5 becomes 3, a selection on either of the
    // two is cleared, and 0 and -1 stay. In the last case F is removed while it is selected.
    const Case cases[]
        = { { 5, 1, 3 }, { 2, 1, -1 }, { 1, 1, -1 }, { 0, 1, 0 }, { -1, 1, -1 }, { 5, 5, -1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << " " << c.removed);
        TreeItemStore box;
        Fill(box, kTree);
        box.SelectedItem = c.selected;
        std::vector<int32_t> events;
        box.SelectionChanged.Bind([&](TreeItemStore*, int32_t item, int32_t, int32_t) {
            events.push_back(item);
            return 0;
        });
        TreeItemLocator locator;
        EXPECT_EQ(box.RemoveSubtree(c.removed, locator, false, false), c.removed == 1 ? 2 : 1);
        EXPECT_EQ(box.SelectedItem, c.after);
        // Exactly one event per removal, even where the selected number did not change.
        EXPECT_EQ(events, std::vector<int32_t> { c.after });
    }
    TreeItemStore box;
    Fill(box, kTree);
    int32_t events = 0;
    box.SelectionChanged.Bind([&](TreeItemStore*, int32_t, int32_t, int32_t) { return ++events; });
    TreeItemLocator locator;
    // With the last two arguments true the removal sends no event. Two items are left, so index 2
    // below is out of range and removes nothing.
    EXPECT_EQ(box.RemoveSubtree(0, locator, true, true), 4);
    EXPECT_EQ(NamesOf(box), Names({ "E", "F" }));
    EXPECT_EQ(events, 0);
    locator.clear();
    EXPECT_EQ(box.RemoveSubtree(2, locator, false, false), 0);
    EXPECT_EQ(events, 0);
}

TEST(SubtreeOperations, SwapSubtreesOfDifferentSizes)
{
    TreeItemStore box;
    Fill(box, kTree);
    box.SelectedItem = 2;
    EXPECT_EQ(box.SwapSiblingItems(0, 4), 1);
    EXPECT_EQ(NamesOf(box), Names({ "E", "F", "A", "B", "C", "D" }));
    EXPECT_EQ(LevelsOf(box), (std::vector<int32_t> { 0, 1, 0, 1, 2, 1 }));
    // The number is kept and not the item: 2 was C before the swap and is A now.
    EXPECT_EQ(box.SelectedItem, 2);
    // Exchanging with the other's depth.
    EXPECT_EQ(box.SwapSiblingItems(1, 3), 1);
    EXPECT_EQ(NamesOf(box), Names({ "E", "B", "C", "A", "F", "D" }));
    EXPECT_EQ(LevelsOf(box), (std::vector<int32_t> { 0, 1, 2, 0, 1, 1 }));
    // Equal, -1, out of range and overlapping subtrees are refused.
    EXPECT_EQ(box.SwapSiblingItems(1, 1), 0);
    EXPECT_EQ(box.SwapSiblingItems(-1, 1), 0);
    EXPECT_EQ(box.SwapSiblingItems(1, 9), 0);
    // C lies inside B's subtree here, and in the next call inside E's. Exchanging an item with
    // part of itself has no meaning.
    EXPECT_EQ(box.SwapSiblingItems(1, 2), 0);
    EXPECT_EQ(box.SwapSiblingItems(0, 2), 0);
    EXPECT_EQ(NamesOf(box), Names({ "E", "B", "C", "A", "F", "D" }));
}

TEST(SubtreeOperations, SwapMarksTheCachesStale)
{
    TreeItemStore box;
    Fill(box, { { "A", 0 }, { "B", 1 }, { "C", 0 }, { "D", 1 } });
    ASSERT_TRUE(UseCaches(box));
    box.AutoRedraw = 0;
    EXPECT_EQ(box.SwapSiblingItems(0, 2), 1);
    EXPECT_FALSE(box.IsCacheUsable(box.ParentIndexCache));
    // The caches were built for the old order, so these answers have to come from the records: C
    // and D now stand first, with D at 1 under C.
    EXPECT_EQ(box.GetParentItem(1), 0);
    EXPECT_EQ(box.GetItemText(1), "D");
}

TEST(SubtreeOperations, MoveTowardsStartAndEnd)
{
    TreeItemStore box;
    // 0 a, 1 b, 2 c (child d), 4 e, 5 f
    const std::vector<ItemSpec> flat
        = { { "a", 0 }, { "b", 0 }, { "c", 0 }, { "d", 1 }, { "e", 0 }, { "f", 0 } };
    Fill(box, flat);
    EXPECT_EQ(box.MoveSubtree(5, 2, false), 1);
    EXPECT_EQ(NamesOf(box), Names({ "a", "b", "f", "c", "d", "e" }));
    // A successful move selects the moved item, here f at its new index. The checks after each
    // later move follow the same rule.
    EXPECT_EQ(box.SelectedItem, 2);
    EXPECT_EQ(box.MoveSubtree(3, 0, true), 1); // c with d after a
    EXPECT_EQ(NamesOf(box), Names({ "a", "c", "d", "b", "f", "e" }));
    EXPECT_EQ(box.SelectedItem, 1);
    // The target place is 5 in the old order, behind f. c and d leave two places before it, so c
    // lands at 5 - 2 = 3.
    EXPECT_EQ(box.MoveSubtree(1, 4, true), 1); // towards the end, after f
    EXPECT_EQ(NamesOf(box), Names({ "a", "b", "f", "c", "d", "e" }));
    EXPECT_EQ(box.SelectedItem, 3);
    EXPECT_EQ(box.MoveSubtree(0, 5, false), 1); // before e
    EXPECT_EQ(NamesOf(box), Names({ "b", "f", "c", "d", "a", "e" }));
    EXPECT_EQ(box.SelectedItem, 4);
    // Already in place.
    EXPECT_EQ(box.MoveSubtree(2, 1, true), 0);
    EXPECT_EQ(box.MoveSubtree(1, 2, false), 0);
    EXPECT_EQ(NamesOf(box), Names({ "b", "f", "c", "d", "a", "e" }));
}

TEST(SubtreeOperations, MoveRefusesOverlapAndBrokenLevels)
{
    TreeItemStore box;
    std::vector<ItemSpec> tree = kTree;
    // A last top-level item, which the final refusal below needs as something to move.
    tree.push_back({ "G", 0 });
    Fill(box, tree);
    box.SelectedItem = 5;
    EXPECT_EQ(box.MoveSubtree(0, 2, false), 0); // into itself
    EXPECT_EQ(box.MoveSubtree(2, 0, false), 0); // before its own ancestor
    EXPECT_EQ(box.MoveSubtree(-1, 0, false), 0);
    EXPECT_EQ(box.MoveSubtree(0, 0, false), 0);
    EXPECT_EQ(box.MoveSubtree(0, 9, false), 0);
    EXPECT_EQ(box.MoveSubtree(5, 0, false), 0); // the tree would start at level 1
    EXPECT_EQ(box.MoveSubtree(6, 2, false), 0); // C (level 2) would follow G (level 0)
    EXPECT_EQ(NamesOf(box), Names({ "A", "B", "C", "D", "E", "F", "G" }));
    EXPECT_EQ(box.SelectedItem, 5);
}

TEST(SubtreeOperations, MoveKeepsTheCachesRightAndRevealsTheItem)
{
    TreeItemStore box;
    Fill(box, { { "A", 0 }, { "B", 1 }, { "C", 1 }, { "D", 0 } });
    ASSERT_TRUE(UseCaches(box));
    box.AutoRedraw = 0;
    EXPECT_EQ(box.MoveSubtree(2, 1, false), 1);
    // The order inside A changes but no item gets another parent, so the caches can be kept in
    // step without a new build.
    EXPECT_TRUE(CachesMatchABuild(box));
    EXPECT_EQ(NamesOf(box), Names({ "A", "C", "B", "D" }));
    EXPECT_EQ(box.GetNextSibling(1), 2);
    // The move opens A, so that the moved and now selected C is visible.
    EXPECT_EQ(box.GetItemState(0), 2);
}

// A move that puts a subtree right before a deeper item takes that item in
// as its child: the caches cannot follow and are built again.
TEST(SubtreeOperations, AMoveThatTakesInItemsRebuildsTheCaches)
{
    TreeItemStore box;
    Fill(box, { { "A", 0 }, { "B", 1 }, { "C", 0 } });
    ASSERT_TRUE(UseCaches(box));
    box.AutoRedraw = 0;
    EXPECT_EQ(box.MoveSubtree(2, 1, false), 1);
    EXPECT_EQ(NamesOf(box), Names({ "A", "C", "B" }));
    EXPECT_FALSE(box.IsCacheUsable(box.ParentIndexCache));
    // B is at level 1 behind C at level 0, so C has become its parent. This is asked once while
    // the caches are stale and again after they are rebuilt; both must give 1.
    EXPECT_EQ(box.GetParentItem(2), 1);
    ASSERT_TRUE(UseCaches(box));
    EXPECT_TRUE(CachesMatchABuild(box));
    EXPECT_EQ(box.GetParentItem(2), 1);
}

TEST(SubtreeOperations, ShiftSubtreeLevel)
{
    TreeItemStore box;
    // 0 A, 1 B (child C), 3 D
    Fill(box, { { "A", 0 }, { "B", 0 }, { "C", 1 }, { "D", 0 } });
    TreeItemLocator locator;
    EXPECT_EQ(box.ShiftSubtreeLevel(0, 1, locator), 0); // no previous sibling
    locator.clear();
    // B has a previous sibling but may go only one level deeper, as level 2 right behind A would
    // skip a level.
    EXPECT_EQ(box.ShiftSubtreeLevel(1, 2, locator), 0);
    locator.clear();
    EXPECT_EQ(box.ShiftSubtreeLevel(1, -1, locator), 0); // below 0
    locator.clear();
    EXPECT_EQ(box.ShiftSubtreeLevel(1, 1, locator), 1); // B becomes A's last child
    EXPECT_EQ(LevelsOf(box), (std::vector<int32_t> { 0, 1, 2, 0 }));
    EXPECT_EQ(box.GetParentItem(1), 0);
    locator.clear();
    // C moves up from level 2 to 1 and so changes from B's child to its next sibling.
    EXPECT_EQ(box.ShiftSubtreeLevel(2, -1, locator), 1);
    EXPECT_EQ(LevelsOf(box), (std::vector<int32_t> { 0, 1, 1, 0 }));
    locator.clear();
    EXPECT_EQ(box.ShiftSubtreeLevel(9, 1, locator), 0);
}

TEST(SubtreeOperations, ShiftLeftRefusedWhenItBreaksTheLevels)
{
    TreeItemStore box;
    Fill(box, Levels({ 0, 1, 2, 2 }));
    TreeItemLocator locator;
    EXPECT_EQ(box.ShiftSubtreeLevel(2, -2, locator), 0); // 0 1 0 2 is no tree
    EXPECT_EQ(LevelsOf(box), (std::vector<int32_t> { 0, 1, 2, 2 }));
    locator.clear();
    // Item 3 is a sibling and not part of the shifted subtree, so it keeps level 2 and now hangs
    // below item 2.
    EXPECT_EQ(box.ShiftSubtreeLevel(2, -1, locator), 1); // the next item becomes its child
    EXPECT_EQ(LevelsOf(box), (std::vector<int32_t> { 0, 1, 1, 2 }));
}

TEST(SubtreeOperations, CopySubtreeToAnotherBox)
{
    TreeItemStore notes;
    TreeItemStore recycle;
    for (TreeItemStore* box : { &notes, &recycle }) {
        // Both boxes get the same record layout, which the copy needs: the box with another header
        // size at the end is refused.
        box->ExtraValueField = 1;
        box->HeaderSize = 38;
    }
    Fill(notes, kTree);
    // Gives B a state and an extra value that differ from the filled ones, to show that a copy
    // carries the whole record and not just name and level.
    notes.SetItem(1, std::nullopt, TreeItemStore::LeaveImage, TreeItemStore::LeaveUserData, 3, 1, 77);
    // The result is the index of the copy in the target: 0 in the empty box, then 2 for E behind B
    // and C. B arrives at level 0 with C below it.
    EXPECT_EQ(notes.CopySubtreeTo(1, recycle), 0);
    EXPECT_EQ(NamesOf(recycle), Names({ "B", "C" }));
    EXPECT_EQ(LevelsOf(recycle), (std::vector<int32_t> { 0, 1 }));
    EXPECT_EQ(recycle.GetItemState(0), 3);
    EXPECT_EQ(recycle.GetItemExtra(0), 77);
    EXPECT_EQ(notes.CopySubtreeTo(4, recycle), 2);
    // No item 9 exists, so the result is just the end of the target, 4, and its count stays the
    // same.
    EXPECT_EQ(notes.CopySubtreeTo(9, recycle), 4); // nothing copied
    EXPECT_EQ(recycle.ItemCount, 4);
    EXPECT_EQ(notes.ItemCount, 6);
    TreeItemStore other; // another header size
    EXPECT_EQ(notes.CopySubtreeTo(0, other), -1);
    EXPECT_EQ(other.ItemCount, 0);
}
