// Cut, copy and paste, and moving nodes up, down, left and right, with the
// files each leaves on disk.
#include "tests/notestore/store_fixture.h"

using PasteMove = StoreFixture;

namespace {

// 根 (top) with 甲 (children 一 and 二), 乙 and ReadMe; a second top-level 别处.
void BuildTree(rg_ShuBiJiLei& store)
{
    store.AddNode(QStringLiteral("根"), 0, -1, 0);
    store.AddNode(QStringLiteral("甲"), 2, 0, 0);
    store.AddNode(QStringLiteral("一"), 0, 1, 0);
    store.AddNode(QStringLiteral("二"), 1, 1, 0);
    store.AddNode(QStringLiteral("乙"), 0, 0, 0);
    store.AddNode(QStringLiteral("ReadMe"), 0, 0, 0);
    store.AddNode(QStringLiteral("别处"), 0, -1, 0);
    for (const auto& [path, text] :
        QList<std::pair<QString, QString>> { { "根\\甲", "甲文" }, { "根\\甲\\一", "一文" },
            { "根\\甲\\二", "二文" }, { "根\\乙", "乙文" }, { "根\\ReadMe", "读我" } }) {
        Text p = path;
        store.SaveNodeText(text, p);
    }
    store.SaveTreeViews(1);
}

} // namespace

TEST_F(PasteMove, UpAndDownReorderWithoutFiles)
{
    BuildTree(*store_);
    const QStringList files = FilesBelow(QStringLiteral("元库"));
    notes_->SelectItem(4); // 乙
    store_->MoveNode(-1, 0);
    EXPECT_EQ(Shape(*notes_),
        QStringList({ "0:根:0", "1:乙:1", "1:甲:6", "2:一:1", "2:二:3", "1:ReadMe:1", "0:别处:0" }));
    EXPECT_EQ(notes_->GetSelectedItem(), 1);
    store_->MoveNode(-1, 0);
    EXPECT_EQ(prompts_->beeps, 1);
    store_->MoveNode(-1, 1);
    EXPECT_EQ(notes_->GetSelectedItem(), 4);
    EXPECT_EQ(notes_->GetItemText(4), QStringLiteral("乙"));
    notes_->SelectItem(5);
    store_->MoveNode(-1, 1);
    EXPECT_EQ(prompts_->beeps, 2);
    EXPECT_EQ(FilesBelow(QStringLiteral("元库")), files);
}

TEST_F(PasteMove, LeftAndRightMoveTheFiles)
{
    BuildTree(*store_);
    int before = 0;
    int after = 0;
    store_->BeforeNodeFilesChange.Bind([&](rg_ShuBiJiLei*) { return ++before, 0; });
    store_->AfterNodeFilesChange.Bind([&](rg_ShuBiJiLei*, const Text&) { return ++after, 0; });

    // 二 (third level) left: its parent 甲 keeps 一, so keeps its icon.
    notes_->SelectItem(3);
    store_->MoveNode(-1, 2);
    EXPECT_EQ(Shape(*notes_),
        QStringList({ "0:根:0", "1:甲:6", "2:一:1", "1:二:3", "1:乙:1", "1:ReadMe:1", "0:别处:0" }));
    EXPECT_EQ(notes_->GetSelectedItem(), 3);
    EXPECT_EQ(Bytes(QStringLiteral("元库/根/二.txt")), Utf16Bytes(QStringLiteral("二文")));
    EXPECT_FALSE(Exists(QStringLiteral("元库/根/甲/二.txt")));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);

    // 一 left as its parent's only child: the parent becomes a leaf, its folder goes.
    notes_->SelectItem(2);
    store_->MoveNode(-1, 2);
    EXPECT_EQ(Shape(*notes_),
        QStringList({ "0:根:0", "1:甲:5", "1:一:1", "1:二:3", "1:乙:1", "1:ReadMe:1", "0:别处:0" }));
    EXPECT_FALSE(Exists(QStringLiteral("元库/根/甲")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/根/一.txt")), Utf16Bytes(QStringLiteral("一文")));

    // 一 right into 甲 again.
    notes_->SelectItem(2);
    store_->MoveNode(-1, 3);
    EXPECT_EQ(Shape(*notes_),
        QStringList({ "0:根:0", "1:甲:6", "2:一:1", "1:二:3", "1:乙:1", "1:ReadMe:1", "0:别处:0" }));
    EXPECT_EQ(Bytes(QStringLiteral("元库/根/甲/一.txt")), Utf16Bytes(QStringLiteral("一文")));
    EXPECT_FALSE(Exists(QStringLiteral("元库/根/一.txt")));

    // A second-level node left becomes top level with icon 0, right after its
    // former parent's subtree; the former parent keeps icon 0 and folder.
    notes_->SelectItem(4); // 乙
    store_->MoveNode(-1, 2);
    EXPECT_EQ(notes_->GetItemText(5), QStringLiteral("乙"));
    EXPECT_EQ(notes_->GetItemLevel(5), 0);
    EXPECT_EQ(notes_->GetItemImage(5), 0);
    EXPECT_EQ(Bytes(QStringLiteral("元库/乙.txt")), Utf16Bytes(QStringLiteral("乙文")));
    EXPECT_TRUE(Exists(QStringLiteral("元库/根")));

    // A top-level node right into a top-level sibling: the sibling keeps 0,
    // the node gets its leaf icon.
    store_->MoveNode(-1, 3);
    EXPECT_EQ(notes_->GetItemText(5), QStringLiteral("乙"));
    EXPECT_EQ(notes_->GetItemLevel(5), 1);
    EXPECT_EQ(notes_->GetItemImage(5), 1);
    EXPECT_EQ(notes_->GetItemImage(0), 0);
    EXPECT_EQ(Bytes(QStringLiteral("元库/根/乙.txt")), Utf16Bytes(QStringLiteral("乙文")));
    EXPECT_FALSE(Exists(QStringLiteral("元库/乙.txt")));

    // Impossible: top-level left, first child right.
    notes_->SelectItem(0);
    store_->MoveNode(-1, 2);
    notes_->SelectItem(2);
    store_->MoveNode(-1, 3);
    EXPECT_EQ(prompts_->beeps, 2);

    // The view follows every move.
    const QStringList shape = Shape(*notes_);
    Restart();
    EXPECT_EQ(Shape(*notes_), shape);
}

TEST_F(PasteMove, MovesNeverWriteOverANodeOfTheSameName)
{
    BuildTree(*store_);
    store_->AddNode(QStringLiteral("乙"), 0, 1, 0); // 甲 gets a child named 乙 too
    Text path = QStringLiteral("根\\甲\\乙");
    store_->SaveNodeText(QStringLiteral("甲下的乙"), path);
    const int32_t inner = Find(*notes_, QStringLiteral("根\\甲\\乙"));
    notes_->SelectItem(inner);
    const QStringList shape = Shape(*notes_);
    store_->MoveNode(-1, 2);
    EXPECT_EQ(Shape(*notes_), shape);
    EXPECT_EQ(prompts_->questions.last(), QStringLiteral("同级节点已经存在相同名称：乙"));
    EXPECT_EQ(Bytes(QStringLiteral("元库/根/乙.txt")), Utf16Bytes(QStringLiteral("乙文")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/根/甲/乙.txt")), Utf16Bytes(QStringLiteral("甲下的乙")));
}

TEST_F(PasteMove, CutAndPasteMovesFilesAndCopyDuplicates)
{
    BuildTree(*store_);
    notes_->SelectItem(1); // 甲 with two children
    store_->MarkNodeForPaste(0);
    EXPECT_EQ(store_->GetCutMenuCaption(0), QStringLiteral("剪切 | 已剪切自 : 甲"));
    EXPECT_EQ(store_->GetCopyMenuCaption(0), QStringLiteral("复制"));
    store_->PasteNode(0, 6); // as last child of 别处
    EXPECT_EQ(Shape(*notes_),
        QStringList({ "0:根:0", "1:乙:1", "1:ReadMe:1", "0:别处:0", "1:甲:6", "2:一:1", "2:二:3" }));
    EXPECT_EQ(notes_->GetSelectedItem(), 4);
    EXPECT_EQ(Bytes(QStringLiteral("元库/别处/甲/二.txt")), Utf16Bytes(QStringLiteral("二文")));
    EXPECT_FALSE(Exists(QStringLiteral("元库/根/甲")));
    EXPECT_FALSE(Exists(QStringLiteral("元库/根/甲.txt")));
    EXPECT_EQ(store_->GetCutMenuCaption(0), QStringLiteral("剪切"));

    // Copy 乙 under 别处\甲: both copies exist.
    notes_->SelectItem(1);
    store_->MarkNodeForPaste(1);
    EXPECT_EQ(store_->GetCopyMenuCaption(0), QStringLiteral("复制 | 已复制自 : 乙"));
    store_->PasteNode(1, 4);
    EXPECT_EQ(notes_->GetItemText(5), QStringLiteral("乙"));
    EXPECT_EQ(notes_->GetSelectedItem(), 5);
    EXPECT_EQ(Bytes(QStringLiteral("元库/别处/甲/乙.txt")), Utf16Bytes(QStringLiteral("乙文")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/根/乙.txt")), Utf16Bytes(QStringLiteral("乙文")));
    EXPECT_EQ(store_->PasteMarkIndex, -1);

    const QStringList shape = Shape(*notes_);
    Restart();
    EXPECT_EQ(Shape(*notes_), shape);
}

TEST_F(PasteMove, SameNameChildAsksAndRenamesWithAStamp)
{
    BuildTree(*store_);
    notes_->SelectItem(5); // ReadMe
    store_->MarkNodeForPaste(1);
    prompts_->answers = { 7 }; // No: select the existing one
    notes_->SelectItem(-1);
    store_->PasteNode(0, 0);
    EXPECT_TRUE(prompts_->questions.last().startsWith(
        QStringLiteral("粘贴到的节点『根』\r\n在子节点列表中发现同名节点「readme」\r\n")));
    EXPECT_EQ(notes_->GetSelectedItem(), 5);
    EXPECT_EQ(store_->PasteMarkIndex, 5); // kept

    prompts_->answers = { 6 }; // Yes
    store_->PasteNode(0, 0);
    const int32_t copy = notes_->GetSelectedItem();
    const Text name = notes_->GetItemText(copy);
    EXPECT_TRUE(name.startsWith(QStringLiteral("readme_"))) << name.toStdString();
    EXPECT_EQ(Bytes(QStringLiteral("元库/根/") + name + QStringLiteral(".txt")),
        Utf16Bytes(QStringLiteral("读我")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/根/ReadMe.txt")), Utf16Bytes(QStringLiteral("读我")));
}

TEST_F(PasteMove, CutUnderItsOwnParentOnlyReorders)
{
    BuildTree(*store_);
    const QStringList files = FilesBelow(QStringLiteral("元库"));
    notes_->SelectItem(5); // ReadMe
    store_->MarkNodeForPaste(0);
    store_->PasteNode(0, 0); // first child of its own parent
    EXPECT_EQ(Shape(*notes_),
        QStringList({ "0:根:0", "1:ReadMe:1", "1:甲:6", "2:一:1", "2:二:3", "1:乙:1", "0:别处:0" }));
    EXPECT_EQ(FilesBelow(QStringLiteral("元库")), files);
    notes_->SelectItem(1);
    store_->MarkNodeForPaste(0);
    store_->PasteNode(2, 5); // after 乙
    EXPECT_EQ(notes_->GetItemText(5), QStringLiteral("ReadMe"));
    EXPECT_EQ(FilesBelow(QStringLiteral("元库")), files);
}

TEST_F(PasteMove, OverlapTurnsIntoACopyAndStaleMarksAreRefused)
{
    BuildTree(*store_);
    notes_->SelectItem(1); // 甲
    store_->MarkNodeForPaste(0);
    prompts_->answers = { 1 };
    store_->PasteNode(0, 2); // into its own child 一
    EXPECT_TRUE(prompts_->questions.last().endsWith(
        QStringLiteral("两者发生交叠，是否继续粘贴？如果确定粘贴，将改为拷贝式粘贴。")));
    EXPECT_EQ(notes_->GetItemPath(3), QStringLiteral("根\\甲\\一\\甲"));
    EXPECT_EQ(Bytes(QStringLiteral("元库/根/甲/一/甲/二.txt")), Utf16Bytes(QStringLiteral("二文")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/根/甲/二.txt")), Utf16Bytes(QStringLiteral("二文")));
    EXPECT_FALSE(Exists(QStringLiteral("临时数据")));
    EXPECT_EQ(store_->PasteMarkIndex, -1);

    // A mark whose node moved is refused and cleared.
    notes_->SelectItem(Find(*notes_, QStringLiteral("根\\乙")));
    store_->MarkNodeForPaste(0);
    notes_->SelectItem(Find(*notes_, QStringLiteral("根\\ReadMe")));
    store_->MoveNode(-1, 0);
    store_->PasteNode(0, 0);
    EXPECT_TRUE(prompts_->questions.last().startsWith(QStringLiteral("剪切的节点(")));
    EXPECT_TRUE(prompts_->questions.last().contains(
        QStringLiteral("已变动，无法粘贴！\r\n\r\n之前路径『根\\乙』\r\n现在路径『根\\ReadMe』")));
    EXPECT_EQ(store_->PasteMarkIndex, -1);
}

TEST_F(PasteMove, PasteNeverWritesOverFilesNoNodeOwns)
{
    BuildTree(*store_);
    Put(QStringLiteral("元库/别处/乙.txt"), Utf16Bytes(QStringLiteral("失落的笔记")));
    notes_->SelectItem(4);
    store_->MarkNodeForPaste(0);
    prompts_->answers = { 2 }; // Cancel
    store_->PasteNode(0, 6);
    EXPECT_EQ(Bytes(QStringLiteral("元库/别处/乙.txt")), Utf16Bytes(QStringLiteral("失落的笔记")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/根/乙.txt")), Utf16Bytes(QStringLiteral("乙文")));
    EXPECT_EQ(notes_->ItemCount, 7);
}

TEST_F(PasteMove, OneOperationAtATime)
{
    BuildTree(*store_);
    notes_->SelectItem(4);
    store_->MarkNodeForPaste(0);
    // While the question of a paste is open, a delete asked for is refused.
    Put(QStringLiteral("元库/别处/乙.txt"), Utf16Bytes(QStringLiteral("x")));
    int32_t nested = -2;
    RegisterNoteStoreMessageBox([&](const Text&, uint32_t, const Text&, int32_t) {
        nested = store_->DeleteNode(1);
        return 2;
    });
    store_->PasteNode(0, 6);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(notes_->ItemCount, 7);
    EXPECT_EQ(prompts_->beeps, 1);
}
