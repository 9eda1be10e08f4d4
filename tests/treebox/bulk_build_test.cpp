// Building a whole tree in one pass from pre-order records.
#include "tree_fixtures.h"

// One build is checked from three sides: the queries, the caches, and the bytes a chain of single
// inserts leaves. The old two items must be gone, and the selection passed as the second argument
// must hold for the new items.
TEST(BulkBuild, ReplacesTheItemsAndGivesTheQueriesTheirAnswers)
{
    TreeItemStore box;
    Fill(box, Levels({ 0, 0 }));
    const std::vector<ItemSpec> items = { { "笔记", 0, 2 }, { "a", 1 }, { "b", 2 }, { "c", 1 }, { "d", 0 } };
    ASSERT_TRUE(box.BuildFromRecords(RecordsOf(items), 3));
    EXPECT_EQ(box.ItemCount, 5);
    EXPECT_EQ(box.SelectedItem, 3);
    EXPECT_EQ(NamesOf(box), (std::vector<Text> { "笔记", "a", "b", "c", "d" }));
    EXPECT_EQ(box.GetParentItem(2), 1);
    EXPECT_EQ(box.GetItemPath(2), "笔记\\a\\b");
    // The rows are 笔记, a, c and d. b is under the collapsed a, so it has no row although its
    // grandparent is expanded.
    EXPECT_EQ(box.VisibleRowCount, 4); // 笔记 is expanded, a is not
    ASSERT_TRUE(UseCaches(box));
    EXPECT_TRUE(CachesMatchABuild(box));
    // The same bytes as one insert at a time.
    TreeItemStore inserted;
    // Each insert names its parent by the index it has at that moment. c goes behind 0's whole
    // subtree (a and b) and so lands at 3, which gives the same pre-order as the records.
    inserted.InsertChildItem(-1, "笔记", 0, 0, false);
    inserted.InsertChildItem(0, "a", 1, 10, false);
    inserted.InsertChildItem(1, "b", 2, 20, false);
    inserted.InsertChildItem(0, "c", 3, 30, false);
    inserted.InsertChildItem(-1, "d", 4, 40, false);
    inserted.SetExpanded(0, true, false);
    inserted.SelectedItem = 3;
    EXPECT_EQ(Hex(inserted.SaveView()), Hex(box.SaveView()));
}

TEST(BulkBuild, SelectionOutsideTheItemsBecomesNone)
{
    TreeItemStore box;
    int32_t events = 0;
    box.SelectionChanged.Bind([&](TreeItemStore*, int32_t, int32_t, int32_t) { return ++events; });
    // Two items allow the selections 0 and 1, so 2 becomes -1. The empty buffer after it is a
    // valid tree of no items and is accepted, not refused. Neither build raises SelectionChanged.
    ASSERT_TRUE(box.BuildFromRecords(RecordsOf(Levels({ 0, 1 })), 2));
    EXPECT_EQ(box.SelectedItem, -1);
    ASSERT_TRUE(box.BuildFromRecords(ByteBuffer(), 0));
    EXPECT_EQ(box.ItemCount, 0);
    EXPECT_EQ(box.SelectedItem, -1);
    EXPECT_EQ(events, 0);
}

TEST(BulkBuild, BrokenRecordsAreRefusedWhole)
{
    const ByteBuffer good = RecordsOf(Levels({ 0, 1, 2, 0 }));
    auto withLevel = [&](int32_t item, int32_t level) {
        ByteBuffer changed = good;
        // Each record here is 36 bytes: a one-character name (2), the marker (4) and a header of
        // 30 that begins with the level. Item 2's level is thus at 2 * 36 + 6 = 78.
        item_record::WriteInt32(changed, item * 36 + 6, level);
        return changed;
    };
    struct Case {
        const char* what;
        ByteBuffer records;
    };
    const Case cases[] = {
        { "first level 1", withLevel(0, 1) },
        { "level rising two steps", withLevel(2, 3) },
        { "negative level", withLevel(1, -1) },
        { "cut short", good.left(good.size() - 1) },
        { "bytes after the last record", good + ByteBuffer("\x41\x00", 2) },
        { "no marker", FromHex("41004200") },
        { "another header size", RecordsOf(Levels({ 0, 1 }), true, true) },
    };
    for (const Case& c : cases) {
        TreeItemStore box;
        Fill(box, Levels({ 0, 1 }));
        box.SelectedItem = 1;
        ASSERT_TRUE(UseCaches(box));
        // The saved view is taken before the refused build, so any item or selection already
        // replaced when the fault is found shows as a difference.
        const ByteBuffer before = box.SaveView();
        EXPECT_FALSE(box.BuildFromRecords(c.records, 0)) << c.what;
        EXPECT_EQ(box.SaveView(), before) << c.what;
        EXPECT_TRUE(CachesMatchABuild(box)) << c.what;
    }
}

// The caches are built from the records (by the builders, on the shared
// bytes) after the relayout.
TEST(BulkBuild, LargeTreeInOnePass)
{
    std::vector<ItemSpec> items;
    // After item 0 come groups of ten: item 11 is at level 1 and items 12 to 20 are at level 2, so
    // item 11 has 9 children.
    for (int32_t i = 0; i < 20000; ++i)
        items.push_back({ Text::number(i), i == 0 ? 0 : (i % 10 == 1 ? 1 : 2) });
    const ByteBuffer records = RecordsOf(items);
    TreeItemStore box;
    ASSERT_TRUE(box.BuildFromRecords(ByteBuffer(records), 5));
    EXPECT_EQ(box.ItemBuffer, records);
    box.WaitForIndexTasks();
    EXPECT_TRUE(CachesMatchABuild(box));
    EXPECT_EQ(box.GetItemCount(11), 9);
    // An edit right after stops the builders and changes the same bytes.
    ASSERT_TRUE(box.BuildFromRecords(RecordsOf(items), 5));
    // Every other item is below item 0, so its new last child goes to the very end, at index
    // 20000.
    EXPECT_EQ(box.InsertChildItem(0, "new", 0, 0, false), 20000);
    EXPECT_EQ(box.GetParentItem(20000), 0);
    ASSERT_TRUE(UseCaches(box));
    EXPECT_TRUE(CachesMatchABuild(box));
}
