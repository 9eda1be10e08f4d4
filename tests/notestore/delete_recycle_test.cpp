// Deleting into the recycle store and for good, restoring by cut and paste,
// and purging recycle entries.
#include "tests/notestore/store_fixture.h"

#include "treebox/item_record.h"

using DeleteRecycle = StoreFixture;

namespace {

// A store with top-level 项目 holding 甲 (with children 一, 二, 三) and 乙.
void BuildProjects(rg_ShuBiJiLei& store)
{
    store.AddNode(QStringLiteral("项目"), 0, -1, 0);
    store.AddNode(QStringLiteral("甲"), 2, 0, 0);
    store.AddNode(QStringLiteral("一"), 0, 1, 0);
    store.AddNode(QStringLiteral("二"), 1, 1, 0);
    store.AddNode(QStringLiteral("三"), 0, 1, 0);
    store.AddNode(QStringLiteral("乙"), 0, 0, 0);
    for (const auto& [path, text] : QList<std::pair<QString, QString>> {
             { "项目\\甲", "甲文" }, { "项目\\甲\\二", "二文" }, { "项目\\乙", "乙文" } }) {
        Text p = path;
        store.SaveNodeText(text, p);
    }
    store.SaveTreeViews(1);
}

} // namespace

TEST_F(DeleteRecycle, LeafGoesToTheRecycleStoreWithoutAQuestion)
{
    BuildProjects(*store_);
    int before = 0;
    int after = 0;
    store_->BeforeNodeFilesChange.Bind([&](rg_ShuBiJiLei*) { return ++before, 0; });
    store_->AfterNodeFilesChange.Bind(
        [&](rg_ShuBiJiLei*, const Text& path) { return ++after, int(path.size()); });
    notes_->SelectItem(5); // 乙, the last item
    EXPECT_EQ(store_->DeleteNode(0), 1);
    EXPECT_TRUE(prompts_->questions.isEmpty());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(notes_->GetSelectedItem(), 4);
    EXPECT_FALSE(Exists(QStringLiteral("元库/项目/乙.txt")));
    ASSERT_EQ(recycle_->ItemCount, 1);
    EXPECT_EQ(recycle_->GetItemText(0), QStringLiteral("乙"));
    EXPECT_EQ(recycle_->GetItemImage(0), 1);
    const Text stamp = store_->GetRecycleEntryStamp(0);
    EXPECT_GT(stamp.toLongLong(), 1600000000000LL);
    EXPECT_EQ(Bytes(QStringLiteral("回收库/") + stamp + QStringLiteral("/乙.txt")),
        Utf16Bytes(QStringLiteral("乙文")));
    EXPECT_TRUE(Exists(QStringLiteral("回收库/") + stamp + QStringLiteral("/乙.json")));
    EXPECT_TRUE(Exists(QStringLiteral("回收库/树视图.tree")));
}

TEST_F(DeleteRecycle, QuestionsForChildrenAndPermanentMode)
{
    BuildProjects(*store_);
    notes_->SelectItem(1);
    prompts_->answers = { 2 }; // Cancel
    EXPECT_EQ(store_->DeleteNode(0), 0);
    ASSERT_EQ(prompts_->questions.size(), 1);
    EXPECT_EQ(prompts_->questions[0], QStringLiteral("本节点\"甲\"包含3个子节点，确定全部删除吗？"));
    EXPECT_EQ(notes_->ItemCount, 6);

    prompts_->answers = { 2 };
    EXPECT_EQ(store_->DeleteNode(1), 0);
    EXPECT_EQ(prompts_->questions[1],
        QStringLiteral("本节点\"甲\"包含3个子节点，确定全部删除吗？\r\n\r\n（注意：当前是彻底删除模式，一旦确"
                       "定无法恢复）"));

    int before = 0;
    store_->BeforeNodeFilesChange.Bind([&](rg_ShuBiJiLei*) { return ++before, 0; });
    notes_->SelectItem(5);
    EXPECT_EQ(store_->DeleteNode(1), 1);
    EXPECT_EQ(prompts_->questions[2], QStringLiteral("确定要彻底删除本节点吗？\r\n\r\n乙"));
    EXPECT_EQ(before, 0);
    EXPECT_EQ(recycle_->ItemCount, 0);
    EXPECT_FALSE(Exists(QStringLiteral("回收库")));

    notes_->SelectItem(-1);
    EXPECT_EQ(store_->DeleteNode(0), 0);
    EXPECT_EQ(prompts_->questions.last(), QStringLiteral("请选择一个笔记节点再删除"));
}

TEST_F(DeleteRecycle, LastChildOfASecondLevelNodeAndTwoDeletesInOneMillisecond)
{
    BuildProjects(*store_);
    // Delete 一, 二, 三 in quick succession: three entries, three folders.
    for (int i = 0; i < 3; ++i) {
        notes_->SelectItem(2);
        ASSERT_EQ(store_->DeleteNode(0), 1);
    }
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:项目:0", "1:甲:5", "1:乙:1" }));
    EXPECT_FALSE(Exists(QStringLiteral("元库/项目/甲"))); // empty child folder gone
    EXPECT_EQ(QDir(Native(QStringLiteral("回收库"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
    QSet<QString> stamps;
    for (int i = 0; i < 3; ++i)
        stamps.insert(store_->GetRecycleEntryStamp(i));
    EXPECT_EQ(stamps.size(), 3);
    // The last child of a top-level node: icon and folder stay.
    notes_->SelectItem(1);
    ASSERT_EQ(store_->DeleteNode(0), 1);
    notes_->SelectItem(1);
    ASSERT_EQ(store_->DeleteNode(0), 1);
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:项目:0" }));
    EXPECT_TRUE(Exists(QStringLiteral("元库/项目")));
}

TEST_F(DeleteRecycle, RestoreByCutAndPasteAndPurge)
{
    BuildProjects(*store_);
    notes_->SelectItem(1); // 甲 with three children
    ASSERT_EQ(store_->DeleteNode(0), 1);
    notes_->SelectItem(1); // 乙
    ASSERT_EQ(store_->DeleteNode(0), 1);
    ASSERT_EQ(Shape(*recycle_), QStringList({ "0:甲:6", "1:一:1", "1:二:3", "1:三:1", "0:乙:1" }));
    const Text stampA = store_->GetRecycleEntryStamp(0);
    const Text stampB = store_->GetRecycleEntryStamp(4);
    EXPECT_EQ(store_->GetRecycleItemPath(2), stampA + QStringLiteral("\\甲\\二"));

    // Restore a node from inside an entry: only its files leave the entry.
    recycle_->SelectItem(2);
    store_->MarkRecycleNodeForPaste(0);
    EXPECT_EQ(store_->GetCutMenuCaption(1), QStringLiteral("剪切 | 已剪切自回收树 : 二"));
    store_->PasteNode(0, 0);
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:项目:0", "1:二:3" }));
    EXPECT_EQ(notes_->GetSelectedItem(), 1);
    Text path = QStringLiteral("项目\\二");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("二文"));
    EXPECT_FALSE(Exists(QStringLiteral("回收库/") + stampA + QStringLiteral("/甲/二.txt")));
    EXPECT_TRUE(Exists(QStringLiteral("回收库/") + stampA + QStringLiteral("/甲/一.json")));
    EXPECT_EQ(store_->GetCutMenuCaption(1), QStringLiteral("剪切"));

    // Restore a whole entry: its folder goes.
    recycle_->SelectItem(3); // 乙
    store_->MarkRecycleNodeForPaste(0);
    store_->PasteNode(2, 0);
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:项目:0", "1:二:3", "0:乙:0" }));
    EXPECT_FALSE(Exists(QStringLiteral("回收库/") + stampB));
    path = QStringLiteral("乙");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("乙文"));

    // Purge the last children inside an entry: the entry keeps its folder.
    recycle_->SelectItem(1);
    store_->PurgeRecycled(0);
    recycle_->SelectItem(1);
    store_->PurgeRecycled(0);
    EXPECT_EQ(Shape(*recycle_), QStringList({ "0:甲:5" }));
    EXPECT_FALSE(Exists(QStringLiteral("回收库/") + stampA + QStringLiteral("/甲")));
    EXPECT_TRUE(Exists(QStringLiteral("回收库/") + stampA + QStringLiteral("/甲.txt")));
    // Purge a whole entry, then empty the store.
    recycle_->SelectItem(0);
    store_->PurgeRecycled(0);
    EXPECT_FALSE(Exists(QStringLiteral("回收库/") + stampA));
    notes_->SelectItem(2);
    ASSERT_EQ(store_->DeleteNode(0), 1);
    prompts_->answers = { 1 };
    store_->PurgeRecycled(1);
    EXPECT_EQ(prompts_->questions.last(), QStringLiteral("确定要清空回收库的所有节点吗？此操作无法恢复！"));
    EXPECT_EQ(recycle_->ItemCount, 0);
    EXPECT_FALSE(Exists(QStringLiteral("回收库")));
}

TEST_F(DeleteRecycle, FailedCopyIntoTheRecycleStoreAsksAndKeepsTheNode)
{
    BuildProjects(*store_);
    // The recycle store cannot be made: a file stands in its place.
    Put(QStringLiteral("回收库"), QByteArray("x"));
    notes_->SelectItem(5);
    prompts_->answers = { 7 }; // No
    EXPECT_EQ(store_->DeleteNode(0), 0);
    EXPECT_EQ(prompts_->questions.last(),
        QStringLiteral("删除前备份本地文件失败，是否继续删除？继续删除将无法恢复。\r\n原因：")
            + qt_error_string(ENOTDIR));
    EXPECT_EQ(notes_->ItemCount, 6);
    EXPECT_EQ(Bytes(QStringLiteral("元库/项目/乙.txt")), Utf16Bytes(QStringLiteral("乙文")));
}

// Regression: the purge wrote the recycle view while nothing was selected and
// moved the selection afterwards; the fingerprint leaves the recycle
// selection out, so no later save wrote it, and after a restart nothing was
// selected. The view the purge writes holds the selection it leaves.
TEST_F(DeleteRecycle, APurgeWritesTheRecycleViewWithTheSelectionItLeaves)
{
    BuildProjects(*store_);
    notes_->SelectItem(1); // 甲 with three children
    ASSERT_EQ(store_->DeleteNode(0), 1);
    notes_->SelectItem(1); // 乙
    ASSERT_EQ(store_->DeleteNode(0), 1);
    ASSERT_EQ(Shape(*recycle_), QStringList({ "0:甲:6", "1:一:1", "1:二:3", "1:三:1", "0:乙:1" }));
    const struct {
        const char* what;
        int32_t purged;
        QString selectedAfter;
    } steps[] = {
        { "an item inside an entry", 1, QStringLiteral("二") },
        { "a whole entry", 0, QStringLiteral("乙") },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        recycle_->SelectItem(step.purged);
        store_->PurgeRecycled(0);
        ASSERT_EQ(recycle_->GetSelectedItem(), step.purged);
        EXPECT_EQ(recycle_->GetItemText(step.purged), step.selectedAfter);
        const QByteArray view = Bytes(QStringLiteral("回收库/树视图.tree"));
        ASSERT_GE(view.size(), 8);
        EXPECT_EQ(item_record::ReadInt32(view, 4), step.purged);
        EXPECT_EQ(store_->SaveTreeViews(1), 1);
        Restart();
        ASSERT_EQ(recycle_->GetSelectedItem(), step.purged);
        EXPECT_EQ(recycle_->GetItemText(step.purged), step.selectedAfter);
    }
}

// A restore writes the recycle view with the selection it leaves there, as a
// purge does: a later save of the views, which leaves an unchanged recycle
// tree alone, would not write it.
TEST_F(DeleteRecycle, ARestoreWritesTheRecycleViewWithTheSelectionItLeaves)
{
    BuildProjects(*store_);
    notes_->SelectItem(1); // 甲 with three children
    ASSERT_EQ(store_->DeleteNode(0), 1);
    notes_->SelectItem(1); // 乙
    ASSERT_EQ(store_->DeleteNode(0), 1);
    ASSERT_EQ(Shape(*recycle_), QStringList({ "0:甲:6", "1:一:1", "1:二:3", "1:三:1", "0:乙:1" }));
    recycle_->SelectItem(2); // 二, inside 甲
    store_->MarkRecycleNodeForPaste(0);
    store_->PasteNode(0, 0);
    ASSERT_EQ(recycle_->ItemCount, 4);
    ASSERT_EQ(recycle_->GetSelectedItem(), 2);
    EXPECT_EQ(recycle_->GetItemText(2), QStringLiteral("三"));
    const QByteArray view = Bytes(QStringLiteral("回收库/树视图.tree"));
    ASSERT_GE(view.size(), 8);
    EXPECT_EQ(item_record::ReadInt32(view, 4), 2);
    EXPECT_EQ(store_->SaveTreeViews(1), 1);
    Restart();
    ASSERT_EQ(recycle_->GetSelectedItem(), 2);
    EXPECT_EQ(recycle_->GetItemText(2), QStringLiteral("三"));
}
