/*
 * Checks the four index caches of a tree box (item offsets, parents, siblings, subtree ends),
 * which answer queries without a scan of the record buffer. Background builders fill them, on
 * threads of their own or on a pool, while the box's thread may go on editing. A test therefore
 * starts or requests a build and waits for it before it looks at the entries. The rule behind the
 * tests is that a usable cache answers for the items as they are now; otherwise the queries have
 * to scan. The last tests run edits and destruction against builders that are still at work.
 */
#include "tree_fixtures.h"

#include <QRandomGenerator>

#include <thread>

namespace {

// Packs the values as the caches hold them, one 32-bit entry per item with nothing between, so
// that whole caches can be compared as bytes.
ByteBuffer Ints(const std::vector<int32_t>& values)
{
    ByteBuffer bytes;
    for (int32_t value : values)
        item_record::AppendInt32(bytes, value);
    return bytes;
}

} // namespace

TEST(IndexCaches, EmptyBoxBuildsNothing)
{
    TreeItemStore box;
    box.StartIndexTasks();
    box.WaitForIndexTasks();
    EXPECT_FALSE(box.IsCacheUsable(box.ItemOffsetCache));
    // The key equals the current change count, yet the cache is not usable: a matching key alone
    // is not enough, Valid must be set too.
    EXPECT_EQ(box.ItemOffsetCache.Key, box.ChangeCount());
    EXPECT_EQ(box.ItemOffsetCache.Valid, 0);
    EXPECT_EQ(box.GetItemCount(-1), 0);
}

TEST(IndexCaches, ContentsOfSmallTrees)
{
    struct Case {
        std::vector<int32_t> levels;
        std::vector<int32_t> parents, previous, next, ends;
    };
    // No parent and no previous sibling are -1, but no next sibling and no descendants are 0,
    // which is free for this because item 0 can be neither. In the levels 0 1 2 1 0, item 0 has
    // next sibling 4 and last descendant 3, item 1 has 3 and 2, and the rest have 0 for both.
    const Case cases[] = {
        { { 0 }, { -1 }, { -1 }, { 0 }, { 0 } },
        { { 0, 1, 2, 1, 0 }, { -1, 0, 1, 0, -1 }, { -1, -1, -1, 1, 0 }, { 4, 3, 0, 0, 0 },
            { 3, 2, 0, 0, 0 } },
        { { 0, 1, 2, 0 }, { -1, 0, 1, -1 }, { -1, -1, -1, 0 }, { 3, 0, 0, 0 }, { 2, 2, 0, 0 } },
        { { 0, 1, 1, 2, 3, 0 }, { -1, 0, 0, 2, 3, -1 }, { -1, -1, 1, -1, -1, 0 }, { 5, 2, 0, 0, 0, 0 },
            { 4, 0, 4, 4, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.levels));
        TreeItemStore box;
        Fill(box, Levels(c.levels));
        ASSERT_TRUE(UseCaches(box));
        EXPECT_EQ(box.ParentIndexCache.Entries, Ints(c.parents));
        EXPECT_EQ(box.SiblingIndexCache.Entries, Ints(c.previous));
        EXPECT_EQ(box.SiblingIndexCache.NextEntries, Ints(c.next));
        EXPECT_EQ(box.SubtreeEndCache.Entries, Ints(c.ends));
    }
}

TEST(IndexCaches, ItemOffsetsAndLookupByOffset)
{
    TreeItemStore box;
    box.ExtraValueField = 1;
    box.HeaderSize = 38;
    Fill(box, { { "A", 0 }, { "B", 0 } });
    ASSERT_TRUE(UseCaches(box));
    // Each entry is 03 04 and a 32-bit offset, and a last 03 04 closes the list. With the header
    // of 38 the first record takes 2 + 4 + 38 = 44 bytes, so B starts at 2c.
    EXPECT_EQ(Hex(box.ItemOffsetCache.Entries), "03 04 00 00 00 00 03 04 2c 00 00 00 03 04");
    EXPECT_EQ(box.ItemIndexFromOffset(44, 0, false), 1);
    // An offset past the last record's start gives the item count, here 2, and not -1.
    EXPECT_EQ(box.ItemIndexFromOffset(45, 0, false), 2);
    EXPECT_EQ(box.GetCachedItemOffset(1), 44);
    EXPECT_EQ(box.GetCachedItemOffset(2), -1);
    EXPECT_EQ(box.GetCachedParent(-1), -1);
}

TEST(IndexCaches, RenamingKeepsTheCachesInStep)
{
    TreeItemStore box;
    Fill(box, { { "A", 0 }, { "B", 1 }, { "C", 0 } });
    ASSERT_TRUE(UseCaches(box));
    // A name of the same length moves no record, so the caches must stay usable without a new
    // build.
    EXPECT_EQ(box.SetItem(1, Text("X")), 1);
    EXPECT_TRUE(box.IsCacheUsable(box.SiblingIndexCache));
    EXPECT_EQ(box.GetItemText(1), "X");
    box.AutoRedraw = 0;
    EXPECT_EQ(box.SetItem(1, Text("longer")), 1);
    EXPECT_TRUE(CachesMatchABuild(box));
    EXPECT_EQ(box.GetNextSibling(0), 2);
    EXPECT_EQ(box.GetItemText(2), "C");
    // C starts after A's 36 bytes and the renamed record: 12 bytes of name, 4 of marker and 30 of
    // header, 82 in all. Before the rename it started at 72.
    EXPECT_EQ(box.GetCachedItemOffset(2), 36 + 12 + 4 + 30);
}

TEST(IndexCaches, InvalidateThenRelayoutRebuilds)
{
    TreeItemStore box;
    Fill(box, Levels({ 0, 1, 1 }));
    ASSERT_TRUE(UseCaches(box));
    box.InvalidateCaches();
    EXPECT_FALSE(box.IsCacheUsable(box.ItemOffsetCache));
    EXPECT_EQ(box.VisibleRowListKey, -1);
    // No StartIndexTasks here: the relayout itself has to start the builders, or the wait would
    // have nothing to wait for.
    box.Relayout(-1);
    box.WaitForIndexTasks();
    EXPECT_TRUE(box.IsCacheUsable(box.ItemOffsetCache));
    EXPECT_TRUE(box.IsCacheUsable(box.SubtreeEndCache));
}

// A removal followed by an insertion of the same size keeps the buffer's
// length; caches keyed by the length alone would then answer for the old tree.
TEST(IndexCaches, SameLengthChangesKeepTheCachesRight)
{
    TreeItemStore box;
    box.AutoRedraw = 0;
    Fill(box, { { "A", 0 }, { "B", 1 }, { "C", 0 } });
    ASSERT_TRUE(UseCaches(box));
    const qsizetype length = box.ItemBuffer.size();
    TreeItemLocator locator;
    // B's 36 bytes go and D's 36 bytes come, leaving A, C, D. The old caches would give item 1 the
    // parent 0 and item 0 one child, where the right answers are -1 and 0.
    box.RemoveSubtree(1, locator, true, true);
    box.InsertChildItem(-1, "D", 0, 0, false);
    ASSERT_EQ(box.ItemBuffer.size(), length);
    EXPECT_TRUE(CachesMatchABuild(box));
    EXPECT_EQ(box.GetParentItem(1), -1);
    EXPECT_EQ(box.GetItemCount(0), 0);
}

TEST(IndexCaches, ABuildForAnOlderChangeIsNeverUsed)
{
    TreeItemStore box;
    box.AutoRedraw = 0;
    std::vector<ItemSpec> items;
    for (int32_t i = 0; i < 20000; ++i)
        items.push_back({ Text::number(i), i % 3 == 0 ? 0 : 1 });
    Fill(box, items);
    box.StartIndexTasks();
    // The new item takes index 1 and moves the later ones up. Item 0 then has three children, and
    // item 5, formerly 4, has parent 4; the tree before the insertion would answer 3.
    box.InsertChildItem(0, "new", 0, 0, true); // while the builders run
    box.WaitForIndexTasks();
    // A build cut short by the insertion is not used. A builder that was
    // through before it (the workers start at once, and on one core may run
    // to the end first) left caches that the insertion kept in step. Either
    // way no usable cache answers for the tree before the insertion.
    EXPECT_TRUE(CachesMatchABuild(box, true));
    EXPECT_EQ(box.GetItemText(1), "new");
    EXPECT_EQ(box.GetItemCount(0), 3);
    ASSERT_TRUE(UseCaches(box));
    EXPECT_EQ(box.GetItemCount(0), 3);
    EXPECT_EQ(box.GetParentItem(5), 4);
}

TEST(IndexCaches, BrokenLevelsNeverMakeACacheUsable)
{
    TreeItemStore box;
    Fill(box, Levels({ 0, 1, 2 }));
    // Written straight into the buffer, past the box's own checks. Level 5 after level 1 skips
    // levels, so no parent can be given for item 2.
    item_record::WriteInt32(box.ItemBuffer, 2 * 36 + 6, 5); // item 2 at level 5
    box.InvalidateCaches();
    box.StartIndexTasks();
    box.WaitForIndexTasks();
    // The offsets do not depend on levels, yet this cache stays unusable too. The name below is
    // then found without it.
    EXPECT_FALSE(box.IsCacheUsable(box.ItemOffsetCache));
    EXPECT_FALSE(box.IsCacheUsable(box.ParentIndexCache));
    EXPECT_EQ(box.GetItemText(2), "2");
}

TEST(IndexCaches, ThePoolBuildsWhatThreadsBuild)
{
    TreeItemStore threads;
    TreeItemStore pool;
    pool.UseTaskPool = 1;
    // Both boxes get the same items, so every difference in the entries comes from where the
    // builders ran.
    for (TreeItemStore* box : { &threads, &pool }) {
        Fill(*box, Levels({ 0, 1, 1, 2, 3, 0, 1 }));
        ASSERT_TRUE(UseCaches(*box));
    }
    EXPECT_EQ(pool.TaskPool.TargetThreadCount.load(), 4);
    for (auto member : { &TreeItemStore::ItemOffsetCache, &TreeItemStore::ParentIndexCache,
             &TreeItemStore::SiblingIndexCache, &TreeItemStore::SubtreeEndCache }) {
        EXPECT_EQ((pool.*member).Entries, (threads.*member).Entries);
        EXPECT_EQ((pool.*member).NextEntries, (threads.*member).NextEntries);
    }
    // Switching the pool off stops its workers at the next request.
    pool.UseTaskPool = 0;
    // Without this the finished caches would still be usable and no new request would be made.
    pool.InvalidateCaches();
    ASSERT_TRUE(UseCaches(pool));
    EXPECT_EQ(pool.TaskPool.TargetThreadCount.load(), 0);
}

namespace {

// Edits on this thread while builders run on theirs; ThreadSanitizer watches.
void EditWhileBuildersRun(bool pool)
{
    TreeItemStore box;
    box.UseTaskPool = pool ? 1 : 0;
    std::vector<ItemSpec> items;
    for (int32_t i = 0; i < 3000; ++i)
        items.push_back({ Text::number(i), i == 0 ? 0 : (i % 5 == 0 ? 0 : 1) });
    Fill(box, items);
    QRandomGenerator random(7);
    for (int32_t round = 0; round < 200; ++round) {
        const int32_t item = int32_t(random.bounded(box.ItemCount));
        switch (round % 4) {
        case 0:
            box.InsertChildItem(item, "x", 0, 0, round % 8 == 0);
            break;
        case 1: {
            TreeItemLocator locator;
            box.RemoveSubtree(item, locator, false, true);
            break;
        }
        case 2:
            box.SetItem(item, Text(round % 3 == 0 ? "a" : "bb"));
            break;
        default:
            box.SetExpanded(item, true, true);
            break;
        }
        // Queries take the cached answers whenever a build has landed.
        box.GetParentItem(item < box.ItemCount ? item : 0);
        // A removal may have left the picked index past the end; item 0 is asked for then.
        box.GetItemPath(item < box.ItemCount ? item : 0);
    }
    box.WaitForIndexTasks();
    // The last edits may have cut a build short. The relayout starts one that nothing disturbs,
    // which makes the assertion after it certain to have caches to test.
    box.Relayout(-1);
    box.WaitForIndexTasks();
    ASSERT_TRUE(box.IsCacheUsable(box.ParentIndexCache));
    // Every cached answer matches a scan of the same items.
    ScanningBox scan;
    // The scanning box gets the same bytes but none of the caches, so its answers are independent
    // of the builders.
    scan.ItemBuffer = box.ItemBuffer;
    scan.ItemCount = box.ItemCount;
    // Scanning is slow, so one item in seven is compared. The step shares no factor with the
    // groups of five the tree was made of, so both parents and children come up.
    for (int32_t i = 0; i < box.ItemCount; i += 7) {
        ASSERT_EQ(box.GetParentItem(i), scan.GetParentItem(i)) << i;
        ASSERT_EQ(box.GetItemCount(i), scan.GetItemCount(i)) << i;
        ASSERT_EQ(box.GetNextSibling(i), scan.GetNextSibling(i)) << i;
    }
}

// Has no expectations of its own: a builder that outlives its box shows as a crash, a hang or a
// ThreadSanitizer report. The box is declared inside the loop, so each round ends by destroying it
// just after the builders were started on 50000 items.
void DestroyWhileBuildersRun(bool pool)
{
    for (int32_t round = 0; round < 5; ++round) {
        TreeItemStore box;
        box.UseTaskPool = pool ? 1 : 0;
        std::vector<ItemSpec> items;
        for (int32_t i = 0; i < 50000; ++i)
            items.push_back({ "n", i == 0 ? 0 : 1 });
        Fill(box, items);
        box.StartIndexTasks();
    }
}

} // namespace

TEST(IndexCaches, EditsWhileBuildersRunOnTheirOwnThreads)
{
    EditWhileBuildersRun(false);
}
TEST(IndexCaches, EditsWhileBuildersRunOnThePool)
{
    EditWhileBuildersRun(true);
}
TEST(IndexCaches, DestroyingTheBoxStopsItsOwnThreads)
{
    DestroyWhileBuildersRun(false);
}
TEST(IndexCaches, DestroyingTheBoxStopsThePool)
{
    DestroyWhileBuildersRun(true);
}
