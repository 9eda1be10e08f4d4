// Locating items, navigation and reading fields, each once by scanning and
// once from the index caches.
#include "tree_fixtures.h"

namespace {

// 0 A
//   1 B
//     2 C
//   3 D
// 4 E
//   5 F
// 6 G
const std::vector<ItemSpec> kTree
    = { { "A", 0 }, { "B", 1 }, { "C", 2 }, { "D", 1 }, { "E", 0 }, { "F", 1 }, { "G", 0 } };

// Records are 2 + 4 + 30 bytes with one-letter names.
constexpr int32_t kRecord = 36;

// Record i fills the inclusive byte range 36 * i to 36 * i + 35, so item 2 at level 2 is { 72,
// 107, 2 }. This holds only while every name before and in the record is one UTF-16 unit long.
TreeItemLocator LocatorOf(int32_t i, int32_t level)
{
    return { i * kRecord, (i + 1) * kRecord - 1, level };
}

// Each TEST_P runs twice on the same tree: with false the queries scan the records, with true they
// answer from the caches. Apart from one parent marker the expected values are shared, so a
// difference between the two ways fails one of the runs.
class TreeQueries : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Set before Fill, because the scanning run needs the offset cache to be unusable; with
        // ready caches both runs would test the same way.
        box.IndexTasksOff = 1;
        Fill(box, kTree);
        if (GetParam()) {
            // A fatal failure in SetUp keeps the test body from running, so a cached run cannot
            // pass by quietly scanning instead.
            ASSERT_TRUE(UseCaches(box));
        } else {
            ASSERT_FALSE(box.IsCacheUsable(box.ItemOffsetCache));
        }
    }
    TreeItemStore box;
};

// Runs every navigation query of item i once; the damaged-buffer tests only
// ask that none of them reads outside the records.
void RunNavigationQueries(TreeItemStore& box, int32_t i)
{
    box.GetItemCount(i);
    IntArray children;
    box.ListChildItems(i, children);
    box.GetParentItem(i);
    box.GetTopAncestor(i, true);
    box.GetPreviousSibling(i);
    box.GetNextSibling(i);
    box.GetItemPath(i);
    TreeItemLocator locator;
    ByteBuffer rows;
    box.CollectVisibleRows(i, locator, rows);
}

} // namespace

// The parameter becomes the last part of the test name, as in
// ScanAndCache/TreeQueries.Readers/Cached, which tells at once which way failed.
INSTANTIATE_TEST_SUITE_P(ScanAndCache, TreeQueries, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "Cached" : "Scanning"; });

TEST_P(TreeQueries, StructureQueries)
{
    // The tables are indexed by item, and -1 stands for "none". D (3) has parent 0 although B and
    // C lie between them, and the next sibling of E (4) is 6 because its child F is stepped over.
    const int32_t parents[] = { -1, 0, 1, 0, -1, 4, -1 };
    const int32_t previous[] = { -1, -1, -1, 1, 0, -1, 4 };
    const int32_t next[] = { 4, 3, -1, -1, 6, -1, -1 };
    // Descendants of any depth count: A has 3 because its grandchild C is included, while its
    // direct children are only B and D.
    const int32_t descendants[] = { 3, 1, 0, 0, 1, 0, 0 };
    const int32_t tops[] = { 0, 0, 0, 0, 4, 4, 6 };
    for (int32_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(box.GetParentItem(i), parents[i]);
        EXPECT_EQ(box.GetPreviousSibling(i), previous[i]);
        EXPECT_EQ(box.GetNextSibling(i), next[i]);
        EXPECT_EQ(box.GetItemCount(i), descendants[i]);
        EXPECT_EQ(box.HasChildren(i), descendants[i] > 0 ? 1 : 0);
        EXPECT_EQ(box.GetTopAncestor(i, true), tops[i]);
        // With false an item at level 0 is not its own ancestor and gives -1; deeper items give
        // the same answer with either flag.
        EXPECT_EQ(box.GetTopAncestor(i, false), kTree[size_t(i)].level == 0 ? -1 : tops[i]);
    }
    IntArray top;
    // As a parent, -1 stands for the root of the tree, so this lists the top-level items.
    EXPECT_EQ(box.ListChildItems(-1, top), 3);
    EXPECT_EQ(top, (IntArray { 0, 4, 6 }));
    IntArray children;
    QList<TreeItemLocator> locators;
    TreeItemLocator locator;
    EXPECT_EQ(box.ListChildItems(0, children, locator, &locators), 2);
    EXPECT_EQ(children, (IntArray { 1, 3 }));
    // The locators run parallel to the child indexes: B is bytes 36 to 71 and D is bytes 108 to
    // 143, both at level 1.
    EXPECT_EQ(locators, (QList<TreeItemLocator> { LocatorOf(1, 1), LocatorOf(3, 1) }));
    EXPECT_EQ(box.ListChildItems(2, children), 0);
    EXPECT_EQ(box.GetItemCount(-1), 7);
}

TEST_P(TreeQueries, BadIndexesGiveTheFailureValues)
{
    // 7 is the first index past the end. -1 is left out because GetItemCount and ListChildItems
    // accept it as the root.
    for (int32_t bad : { -2, 7, 100 }) {
        SCOPED_TRACE(bad);
        TreeItemLocator locator;
        EXPECT_EQ(box.LocateItem(bad, locator, -1), 0);
        EXPECT_TRUE(locator.isEmpty());
        // The nines are a mark: if a failing call wrote to the range, the comparison below would
        // show it.
        SubtreeRange range { 9, 9, 9 };
        EXPECT_EQ(box.GetSubtreeRange(bad, locator, range, true), -1);
        EXPECT_EQ(range, (SubtreeRange { 9, 9, 9 }));
        EXPECT_EQ(box.GetItemCount(bad), -1);
        EXPECT_EQ(box.HasChildren(bad), 0);
        EXPECT_EQ(box.GetParentItem(bad), -1);
        EXPECT_EQ(box.GetTopAncestor(bad, true), -1);
        EXPECT_EQ(box.GetItemText(bad), Text());
        EXPECT_EQ(box.GetItemLevel(bad), -1);
        EXPECT_EQ(box.GetItemImage(bad), -1);
        // The failure value differs by reader: 0 for the user data, 255 for the state, -1 for most
        // others. A user data of 0 therefore does not tell a missing item from a stored 0.
        EXPECT_EQ(box.GetItemData(bad), 0);
        EXPECT_EQ(box.GetItemState(bad), 255);
        EXPECT_EQ(box.GetItemForeColour(bad, locator), -1);
        EXPECT_EQ(box.GetItemExtra(bad), -1);
    }
    IntArray children;
    // -1 means that the parent does not exist; an existing item without children gives 0.
    EXPECT_EQ(box.ListChildItems(7, children), -1);
}

TEST_P(TreeQueries, LocatorsAndRanges)
{
    TreeItemLocator locator;
    ASSERT_EQ(box.LocateItem(2, locator, -1), 1);
    EXPECT_EQ(locator, LocatorOf(2, 2));
    // Continuing from a located item.
    ASSERT_EQ(box.LocateItem(5, locator, 2), 1);
    // The locator is both input and output: it went in describing item 2, where the search
    // started, and comes back as { 180, 215, 1 }.
    EXPECT_EQ(locator, LocatorOf(5, 1));
    // A start index not below the wanted one finds nothing.
    TreeItemLocator from = LocatorOf(5, 1);
    EXPECT_EQ(box.LocateItem(4, from, 5), 0);

    SubtreeRange range;
    // Cleared because it still describes item 5, and a filled locator can win over the index, as
    // the last check of this test shows.
    locator.clear();
    EXPECT_EQ(box.GetSubtreeRange(0, locator, range, false), 3);
    // Without the item itself the range starts at B (36) and ends with the last byte of D (143).
    // With the item it starts at 0 and the count rises from 3 to 4.
    EXPECT_EQ(range, (SubtreeRange { kRecord, 4 * kRecord - 1, 1 }));
    EXPECT_EQ(box.GetSubtreeRange(0, locator, range, true), 4);
    EXPECT_EQ(range, (SubtreeRange { 0, 4 * kRecord - 1, 1 }));
    // The last record has no descendants.
    locator.clear();
    EXPECT_EQ(box.GetSubtreeRange(6, locator, range, false), 0);
    // An empty range has the end -1, and its start is where a descendant would begin: 252, just
    // past the last record.
    EXPECT_EQ(range, (SubtreeRange { 7 * kRecord, -1, 1 }));
    EXPECT_EQ(box.GetSubtreeRange(6, locator, range, true), 1);
    EXPECT_EQ(range, (SubtreeRange { 6 * kRecord, 7 * kRecord - 1, 1 }));
    // Both ends are inclusive, so { 0, 143 } holds four records of 36 bytes.
    EXPECT_EQ(box.CountItemsInRange(TreeItemLocator { 0, 4 * kRecord - 1 }), 4);
    EXPECT_EQ(box.CountItemsInRange(TreeItemLocator { 0, -1 }), 0);

    // A filled locator is trusted: it names another record than the index.
    TreeItemLocator other = LocatorOf(2, 2);
    // The index says A, but the locator describes C and decides. A caller that reuses a locator
    // must clear it before asking for another item.
    EXPECT_EQ(box.GetItemText(0, other), "C");
}

TEST_P(TreeQueries, ParentMarkersAndLocators)
{
    TreeItemLocator locator;
    TreeItemLocator parentLocator;
    int32_t parentMarker = 0;
    EXPECT_EQ(box.GetParentItem(2, locator, parentLocator, parentMarker), 1);
    EXPECT_EQ(parentLocator, LocatorOf(1, 1));
    // The marker is reported as a byte offset: the record of B starts at 36 and its name takes 2
    // bytes, so the marker is at 38.
    EXPECT_EQ(parentMarker, kRecord + 2);
    locator.clear();
    EXPECT_EQ(box.GetParentItem(4, locator, parentLocator, parentMarker), -1);
    // The outputs of the previous call are overwritten with -1 when there is no parent, so no old
    // position stays behind.
    EXPECT_EQ(parentLocator, (TreeItemLocator { -1, -1, -1 }));
    EXPECT_EQ(parentMarker, -1);
    locator.clear();
    // The result is the offset of the parent's marker, not an item index: A starts at 0 and its
    // name takes 2 bytes, which gives 2.
    EXPECT_EQ(box.FindParentRecord(3, locator), 2);
    locator.clear();
    EXPECT_EQ(box.FindParentRecord(4, locator), -1);

    // The first record, and an item right after its parent, have no previous sibling.
    TreeItemLocator sibling;
    locator.clear();
    EXPECT_EQ(box.GetPreviousSibling(0, locator, sibling, parentMarker), -1);
    EXPECT_EQ(parentMarker, -1);
    locator.clear();
    EXPECT_EQ(box.GetPreviousSibling(1, locator, sibling, parentMarker), -1);
    EXPECT_EQ(parentMarker, 2);
    locator.clear();
    EXPECT_EQ(box.GetPreviousSibling(3, locator, sibling, parentMarker), 1);
    EXPECT_EQ(sibling, LocatorOf(1, 1));
    // The one expectation that depends on the way taken: the scan reports the marker of A at 2,
    // the cached answer gives -2. Code that uses this output must cope with both.
    EXPECT_EQ(parentMarker, GetParam() ? -2 : 2);
    // A cousin at the same level is not a next sibling.
    locator.clear();
    // After D comes E at level 0, which ends the children of A. F is at level 1 again but belongs
    // to E, so the search must not run on to it.
    EXPECT_EQ(box.GetNextSibling(3, locator, sibling, parentMarker), -1);
}

TEST_P(TreeQueries, Readers)
{
    TreeItemLocator locator;
    EXPECT_EQ(box.GetItemText(2, locator), "C");
    EXPECT_EQ(box.GetItemLevel(2, locator), 2);
    EXPECT_EQ(box.GetItemImage(2, locator), 2);
    EXPECT_EQ(box.GetItemSelectedImage(2, locator), -1);
    EXPECT_EQ(box.GetItemData(2, locator), 20);
    EXPECT_EQ(box.GetItemState(2, locator), 0);
    EXPECT_EQ(box.GetItemCheck(2, locator), 0);
    EXPECT_EQ(box.GetItemForeColour(2, locator), -1);
    EXPECT_EQ(box.GetItemBackColour(2, locator), -1);
    // INT64_MIN says that the item exists but its record has no such field; a bad index gives -1
    // instead.
    EXPECT_EQ(box.GetItemExtra(2, locator), INT64_MIN); // no extra value field
    // The argument must be the exact offset of a marker: 74 reads the name of item 2, and 75 gives
    // an empty text.
    EXPECT_EQ(box.NameBeforeMarker(2 * kRecord + 2), "C");
    EXPECT_EQ(box.NameBeforeMarker(2 * kRecord + 3), Text());
    // A locator whose last header byte lies before the marker reads nothing.
    TreeItemLocator broken { 2 * kRecord, 2 * kRecord + 1, 2 };
    EXPECT_EQ(box.GetItemText(2, broken), Text());
    EXPECT_EQ(box.GetItemLevel(2, broken), -1);
}

TEST(TreeItemStore, NewBoxDefaults)
{
    TreeItemStore box;
    EXPECT_EQ(box.SelectedItem, -1);
    EXPECT_EQ(box.ItemCount, 0);
    EXPECT_EQ(box.HeaderSize, 30);
    EXPECT_EQ(box.ItemMarker, FromHex("01020304"));
    EXPECT_EQ(box.MarkerLength, 4);
    EXPECT_EQ(box.CheckMode, 2);
    EXPECT_EQ(box.AutoRedraw, 1);
    EXPECT_EQ(box.UserDataWidth, 8);
    EXPECT_EQ(box.GetSelectedItem(), -1);
    // Each flag adds 8 bytes to a base of 22, giving 22, 30, 30 and 38. The 30 of a new box is the
    // size with one of the two fields.
    EXPECT_EQ(TreeItemStore::GetItemHeaderSize(true, true), 38);
    EXPECT_EQ(TreeItemStore::GetItemHeaderSize(true, false), 30);
    EXPECT_EQ(TreeItemStore::GetItemHeaderSize(false, true), 30);
    EXPECT_EQ(TreeItemStore::GetItemHeaderSize(false, false), 22);
}

TEST(TreeItemStore, EmptyTreeAndEmptyNames)
{
    TreeItemStore box;
    TreeItemLocator locator;
    EXPECT_EQ(box.LocateItem(0, locator, -1), 0);
    // The root exists even in an empty tree, so its counts are 0 and not the failure value -1.
    EXPECT_EQ(box.GetItemCount(-1), 0);
    IntArray children;
    EXPECT_EQ(box.ListChildItems(-1, children), 0);
    EXPECT_TRUE(children.isEmpty());

    // An item with an empty name begins with its marker.
    Fill(box, { { "", 0 }, { "", 1 } });
    EXPECT_EQ(box.ItemBuffer.left(4), FromHex("01020304"));
    // With an empty name the second record starts directly at its marker, right behind the header
    // of the first. Reading the name must stop there and not run back into that header.
    EXPECT_EQ(box.GetItemText(1), Text());
    EXPECT_EQ(box.GetParentItem(1), 0);
    EXPECT_EQ(box.ListChildItems(0, children), 1);
}

TEST(TreeItemStore, SelectionOutOfRangeIsRepaired)
{
    TreeItemStore box;
    Fill(box, Levels({ 0, 0, 0 }));
    box.SelectedItem = 7;
    // Valid indexes are 0 to 2. Reading the selection also writes the corrected -1 back to the
    // field, as the next check shows.
    EXPECT_EQ(box.GetSelectedItem(), -1);
    EXPECT_EQ(box.SelectedItem, -1);
}

TEST(TreeItemStore, TopLevelItems)
{
    TreeItemStore box;
    Fill(box, Levels({ 0, 1, 1, 0, 1 }));
    IntArray indexes;
    IntArray offsets;
    EXPECT_EQ(box.ListTopLevelItems(&indexes, &offsets), 2);
    EXPECT_EQ(indexes, (IntArray { 0, 3 }));
    EXPECT_EQ(offsets, (IntArray { 0, 3 * 36 }));
    // The index array may be null and the offset array left out when only the count is wanted.
    EXPECT_EQ(box.ListTopLevelItems(nullptr), 2);
}

TEST(TreeItemStore, FindItemsByName)
{
    TreeItemStore box;
    Fill(box, { { "a", 0 }, { "b", 0 }, { "c", 0 }, { "b", 0 } });
    IntArray matches;
    // With an array the result is the number of matches; without one it is the index of the first
    // match found, here 1 two calls further on.
    EXPECT_EQ(box.FindItemsByName("b", &matches, nullptr, -1), 2);
    EXPECT_EQ(matches, (IntArray { 1, 3 }));
    TreeItemLocator locator;
    EXPECT_EQ(box.FindItemsByName("b", nullptr, &locator, -1), 1);
    EXPECT_EQ(locator, (TreeItemLocator { 36, 71 }));
    // Going on after the first match.
    EXPECT_EQ(box.FindItemsByName("b", nullptr, &locator, 1), 3);
    EXPECT_EQ(box.FindItemsByName("x", nullptr, nullptr, -1), -1);
    // No match gives the count 0 when an array is passed, against -1 without one, and the array
    // loses the two matches it still held.
    EXPECT_EQ(box.FindItemsByName("x", &matches, nullptr, -1), 0);
    EXPECT_TRUE(matches.isEmpty());
}

// An item buffer cut short (written directly, or a truncated file) with the
// item count of the whole tree: every query and change must stay inside the
// bytes, and every record that is still whole must read as before.
TEST(TreeItemStore, TruncatedBufferIsReadSafely)
{
    const ByteBuffer whole = RecordsOf(kTree);
    // The whole buffer is 252 bytes and cut stops at 251, so at least the last record is damaged
    // in each round and the caches must be refused.
    for (int32_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        ScanningBox box;
        box.ItemBuffer = whole.left(cut);
        box.ItemCount = int32_t(kTree.size());
        // Writing to ItemBuffer directly bypasses the methods that change the tree, so caches
        // built for the old bytes have to be dropped by hand.
        box.InvalidateCaches();
        EXPECT_FALSE(UseCaches(box));
        for (int32_t i = -1; i <= box.ItemCount; ++i) {
            // With cut = 100, items 0 and 1 are whole (72 <= 100) and item 2 is not (108 > 100).
            const bool whole = i >= 0 && i < box.ItemCount && (i + 1) * kRecord <= cut;
            const Text name = box.GetItemText(i);
            const int32_t level = box.GetItemLevel(i);
            if (whole) {
                EXPECT_EQ(name, kTree[size_t(i)].name);
                EXPECT_EQ(level, kTree[size_t(i)].level);
            }
            box.GetItemData(i);
            box.GetItemState(i);
            box.GetItemExtra(i);
            box.HasChildren(i);
            RunNavigationQueries(box, i);
            // For i = -1 the offset is -34 and for i = 7 it is 254, so positions on both sides of
            // the buffer are tried.
            box.NameBeforeMarker(i * kRecord + 2);
        }
        // The calls that change the tree come after the reading loop, which compares names and
        // levels with the undamaged tree.
        box.SelectItemByPath("A\\B\\C", true);
        box.SaveView();
        box.SetItem(0, Text("longer name"), 1, 2, TreeItemStore::ToggleState, TreeItemStore::StepCheck, 3);
        box.SetExpanded(3, true, true);
        TreeItemLocator locator;
        box.RemoveSubtree(4, locator, false, true);
        box.InsertChildItem(1, "x", 0, 0, false);
    }
}

// Levels that break the order (written directly into the buffer): the caches
// are never built for them, and queries stay inside the records.
TEST(TreeItemStore, BrokenLevelsAreReadSafely)
{
    // The cases break two rules: the first item must be at level 0, and a level may rise by at
    // most one from item to item. A level below 0 is broken as well.
    const std::vector<std::vector<int32_t>> cases
        = { { 1 }, { 0, 2 }, { 0, -1, 0 }, { 0, 5, 1, 0 }, { 2, 0, 1 } };
    for (const std::vector<int32_t>& levels : cases) {
        SCOPED_TRACE(levels.size());
        TreeItemStore box;
        box.IndexTasksOff = 1;
        Fill(box, Levels(levels));
        EXPECT_FALSE(UseCaches(box));
        for (int32_t i = -1; i <= box.ItemCount; ++i) {
            // Only the levels are wrong; the records themselves are whole, so each name, the
            // item's own number, still reads back.
            EXPECT_EQ(box.GetItemText(i), i >= 0 && i < box.ItemCount ? Text::number(i) : Text());
            RunNavigationQueries(box, i);
            box.SelectItem(i);
        }
        box.SelectItemByPath("0\\1\\2", true);
        box.Relayout(-1);
        // SaveView writes the broken levels as they are, and LoadView refuses them because it
        // checks the structure.
        EXPECT_FALSE(box.LoadView(box.SaveView(), false));
    }
}
