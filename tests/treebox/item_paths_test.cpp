#include "tree_fixtures.h"

namespace {

class ItemPaths : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        box.IndexTasksOff = 1;
        box.AutoRedraw = 0;
        // 0 笔记
        //   1 第一章
        //     2 A
        //   3 B
        // 4 B
        //   5 第一章
        //     6 A
        Fill(box,
            { { "笔记", 0 }, { "第一章", 1 }, { "A", 2 }, { "B", 1 }, { "B", 0 }, { "第一章", 1 },
                { "A", 2 } });
        box.SelectionChanged.Bind([this](TreeItemStore*, int32_t item, int32_t, int32_t) {
            events.push_back(item);
            return 0;
        });
        if (GetParam()) {
            ASSERT_TRUE(UseCaches(box));
        }
    }
    TreeItemStore box;
    std::vector<int32_t> events;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(ScanAndCache, ItemPaths, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "Cached" : "Scanning"; });

TEST_P(ItemPaths, PathOfAnItem)
{
    EXPECT_EQ(box.GetItemPath(0), "笔记");
    EXPECT_EQ(box.GetItemPath(2), "笔记\\第一章\\A");
    EXPECT_EQ(box.GetItemPath(6), "B\\第一章\\A");
    EXPECT_EQ(box.GetItemPath(7), Text());
    EXPECT_EQ(box.GetItemPath(-1), Text()); // nothing selected
    box.SelectedItem = 3;
    EXPECT_EQ(box.GetItemPath(-1), "笔记\\B");
    box.SelectedItem = 9;
    EXPECT_EQ(box.GetItemPath(-1), Text());
    EXPECT_EQ(box.SelectedItem, -1);
}

TEST_P(ItemPaths, SelectByPathLooksAmongChildrenOnly)
{
    EXPECT_EQ(box.SelectItemByPath("笔记\\第一章\\A", false), 1);
    EXPECT_EQ(box.SelectedItem, 2);
    // A one-part path names a top-level item: the child B of 笔记 comes first
    // in the buffer, but the top-level B is meant.
    EXPECT_EQ(box.SelectItemByPath("B", false), 1);
    EXPECT_EQ(box.SelectedItem, 4);
    EXPECT_EQ(box.SelectItemByPath("B\\第一章\\A\\", false), 1); // a trailing separator adds no part
    EXPECT_EQ(box.SelectedItem, 6);
    EXPECT_EQ(events, (std::vector<int32_t> { 2, 4, 6 }));
}

TEST_P(ItemPaths, PathsThatMatchNothingChangeNothing)
{
    box.SelectedItem = 1;
    for (const char* path : { "笔记\\A", "b", "笔记\\第一章\\a", "第一章", "\\笔记", "笔记\\\\A" }) {
        EXPECT_EQ(box.SelectItemByPath(QString::fromUtf8(path), false), 0) << path;
        EXPECT_EQ(box.SelectedItem, 1);
    }
    EXPECT_TRUE(events.empty());
    // Found, but not selected.
    EXPECT_EQ(box.SelectItemByPath("B\\第一章", true), 1);
    EXPECT_EQ(box.SelectedItem, 1);
    EXPECT_TRUE(events.empty());
}

TEST_P(ItemPaths, TheEmptyPathClearsTheSelection)
{
    box.SelectedItem = 1;
    EXPECT_EQ(box.SelectItemByPath(Text(), false), 1);
    EXPECT_EQ(box.SelectedItem, -1);
    EXPECT_EQ(events, std::vector<int32_t> { -1 });
}

TEST(ItemPathsEmptyNames, EmptyNamesLeaveEmptyParts)
{
    TreeItemStore box;
    box.AutoRedraw = 0;
    Fill(box, { { "A", 0 }, { "", 1 }, { "C", 2 }, { "", 3 } });
    EXPECT_EQ(box.GetItemPath(2), "A\\\\C");
    EXPECT_EQ(box.GetItemPath(3), "A\\\\C");
    EXPECT_EQ(box.GetItemPath(1), "A");
    // Two separators in a row match a record with an empty name.
    EXPECT_EQ(box.SelectItemByPath("A\\\\C", true), 1);
}
