// Loading the trees from their view files, the rebuild from the folders, the
// sample tree of a new store, and saving the views.
#include "tests/notestore/store_fixture.h"

#include "treebox/item_record.h"

#include <fcntl.h>
#include <unistd.h>

using TreeViews = StoreFixture;

namespace {

int32_t Int32At(const QByteArray& bytes, int offset)
{
    return item_record::ReadInt32(bytes, offset);
}

// A view image of records given as (level, name).
QByteArray ViewOf(const QList<std::pair<int32_t, QString>>& items, int32_t selection)
{
    QByteArray records;
    for (const auto& [level, name] : items)
        item_record::AppendNewRecordSized(
            records, name, level, 0, 0, TreeItemStore::GetItemHeaderSize(true, true), true);
    QByteArray image;
    item_record::AppendInt32(image, int32_t(items.size()));
    item_record::AppendInt32(image, selection);
    return image + records;
}

} // namespace

TEST_F(TreeViews, EmptyFolderGetsTheSampleTree)
{
    store_->LoadNoteTree();
    EXPECT_EQ(Shape(*notes_),
        QStringList({ "0:Calvenor:0", "1:文本:1", "1:MD:5", "1:网页:3", "1:文本2:2", "2:子文本:1", "2:子MD:5",
            "1:MD2:6", "2:子文本:1", "2:子网页:3" }));
    EXPECT_EQ(notes_->GetSelectedItem(), 9);
    const QStringList files = FilesBelow(QStringLiteral("元库"));
    EXPECT_EQ(files.filter(QStringLiteral(".json")).size(), 10);
    EXPECT_EQ(files.filter(QStringLiteral(".txt")).size(), 0);
    EXPECT_EQ(files.size(), 11); // and the view
    EXPECT_EQ(Bytes(QStringLiteral("元库/Calvenor/MD.json")), Utf16Bytes(QStringLiteral("{\"类型\":2}")));
    EXPECT_EQ(
        Bytes(QStringLiteral("元库/Calvenor/MD2/子网页.json")), Utf16Bytes(QStringLiteral("{\"类型\":1}")));
    const QByteArray view = Bytes(QStringLiteral("元库/树视图.tree"));
    EXPECT_EQ(Int32At(view, 0), 10);
    EXPECT_EQ(Int32At(view, 4), 9);
    EXPECT_EQ(view.mid(8), notes_->ItemBuffer);

    // The next start reads the view.
    Restart();
    EXPECT_EQ(notes_->ItemCount, 10);
    EXPECT_EQ(notes_->GetSelectedItem(), 9);
    EXPECT_EQ(recycle_->ItemCount, 0);
}

TEST_F(TreeViews, RebuildFromFoldersWithLegacyFiles)
{
    // A: text and metadata, and a folder with B (text only, UTF-16LE without mark).
    Put(QStringLiteral("元库/A.txt"), Utf16Bytes(QStringLiteral("甲的内容")));
    Put(QStringLiteral("元库/A.json"), Utf16Bytes(QStringLiteral("{\"类型\":2,\"选择起始位置\":3}")));
    Put(QStringLiteral("元库/A/B.txt"), Utf16Bytes(QStringLiteral("千一一\n")));
    // A UTF-8 text without metadata.
    Put(QStringLiteral("元库/说明.txt"), QStringLiteral("中文说明 UTF-8").toUtf8());
    // An old folder note: its text in .dirtxt (UTF-8), a child in the folder.
    Put(QStringLiteral("元库/旧/.dirtxt"), QStringLiteral("旧的文件夹笔记").toUtf8());
    Put(QStringLiteral("元库/旧/子.json"), Utf16Bytes(QStringLiteral("{\"类型\":1}")));
    // A folder whose name has a dot, beside its files.
    Put(QStringLiteral("元库/Plan.old.txt"), Utf16Bytes(QStringLiteral("plan")));
    Put(QStringLiteral("元库/Plan.old.json"), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
    Put(QStringLiteral("元库/Plan.old/Step.json"), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
    // Only metadata.
    Put(QStringLiteral("元库/空.json"), Utf16Bytes(QStringLiteral("{\"类型\":1}")));
    // Names no node may have, a hidden folder, a leftover of a killed save.
    Put(QStringLiteral("元库/a:b.txt"), Utf16Bytes(QStringLiteral("x")));
    Put(QStringLiteral("元库/.hidden/X.txt"), Utf16Bytes(QStringLiteral("x")));
    Put(QStringLiteral("元库/A.txt.Ab12Cd"), QByteArray("half"));
    // A link back up the tree is not followed.
    ASSERT_TRUE(QFile::link(Native(QStringLiteral("元库")), Native(QStringLiteral("元库/A/回环"))));

    store_->LoadNoteTree();
    QStringList shape = Shape(*notes_);
    std::sort(shape.begin(), shape.end());
    QStringList expected
        = { "0:A:0", "1:B:1", "0:旧:0", "1:子:3", "0:Plan.old:0", "1:Step:1", "0:说明:0", "0:空:0" };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shape, expected);
    // Folders first, then files.
    EXPECT_LT(Find(*notes_, "旧"), Find(*notes_, "说明"));
    EXPECT_EQ(notes_->GetItemData(Find(*notes_, "A")), 2);

    EXPECT_EQ(
        Bytes(QStringLiteral("元库/A.json")), Utf16Bytes(QStringLiteral("{\"类型\":2,\"选择起始位置\":3}")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/A/B.json")), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/A/B.txt")), Utf16Bytes(QStringLiteral("千一一\n"))); // untouched
    EXPECT_EQ(Bytes(QStringLiteral("元库/说明.txt")), Utf16Bytes(QStringLiteral("中文说明 UTF-8")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/说明.txt.orig")), QStringLiteral("中文说明 UTF-8").toUtf8());
    EXPECT_EQ(Bytes(QStringLiteral("元库/旧.txt")), Utf16Bytes(QStringLiteral("旧的文件夹笔记")));
    EXPECT_FALSE(Exists(QStringLiteral("元库/旧/.dirtxt")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/旧/.dirtxt.orig")), QStringLiteral("旧的文件夹笔记").toUtf8());
    EXPECT_FALSE(Exists(QStringLiteral("元库/A.txt.Ab12Cd")));
    EXPECT_TRUE(Exists(QStringLiteral("元库/a:b.txt"))); // not a node, but never deleted

    Text path = QStringLiteral("A\\B");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("千一一\n"));
    path = QStringLiteral("旧");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("旧的文件夹笔记"));

    // The rebuilt tree was written; the next start reads it.
    const QByteArray view = Bytes(QStringLiteral("元库/树视图.tree"));
    EXPECT_EQ(Int32At(view, 0), 8);
    Restart();
    EXPECT_EQ(notes_->ItemCount, 8);
}

TEST_F(TreeViews, TextWithoutAConfidentReadingIsLeftAsItIs)
{
    // Bytes no encoding reads as plausible text: kept as they are, and beside.
    const QByteArray noise("\x01\x02\xFF\xFE\x00\x00\x7F\x80\x81", 9);
    Put(QStringLiteral("元库/噪声.txt"), noise);
    store_->LoadNoteTree();
    EXPECT_EQ(Bytes(QStringLiteral("元库/噪声.txt")), noise);
    EXPECT_EQ(Bytes(QStringLiteral("元库/噪声.txt.orig")), noise);
    EXPECT_EQ(notes_->ItemCount, 1);
}

TEST_F(TreeViews, DamagedOrHostileViewsAreKeptAsideAndTheTreeRebuilt)
{
    const QList<std::pair<QString, QByteArray>> cases = {
        { "seven bytes", QByteArray("\x01\x00\x00\x00\x00\x00\x00", 7) },
        { "one byte", QByteArray("\x05", 1) },
        { "count too large", ViewOf({ { 0, "笔记" } }, 0).replace(0, 1, "\x05") },
        { "cut short", ViewOf({ { 0, "笔记" } }, 0).chopped(3) },
        { "climbs out", ViewOf({ { 0, ".." }, { 1, "外面" } }, 0) },
        { "separator", ViewOf({ { 0, "a\\..\\..\\b" } }, 0) },
        { "slash", ViewOf({ { 0, "a/b" } }, 0) },
        { "colon", ViewOf({ { 0, "x:y" } }, 0) },
        { "control", ViewOf({ { 0, QStringLiteral("a\x01") } }, 0) },
        { "empty name", ViewOf({ { 0, "" } }, 0) },
        { "dot", ViewOf({ { 0, "." } }, 0) },
        { "over-long", ViewOf({ { 0, QString(300, u'长') } }, 0) },
        { "same files twice", ViewOf({ { 0, "XYZ" }, { 1, "子" }, { 0, "XYZ" } }, 0) },
        { "level jump", ViewOf({ { 0, "a" }, { 2, "b" } }, 0) },
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what.toStdString());
        QDir(Native(QStringLiteral("元库"))).removeRecursively();
        Put(QStringLiteral("元库/真的笔记.txt"), Utf16Bytes(QStringLiteral("内容")));
        Put(QStringLiteral("元库/真的笔记.json"), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
        Put(QStringLiteral("元库/树视图.tree"), bytes);
        MakeStore();
        store_->LoadNoteTree();
        EXPECT_EQ(Shape(*notes_), QStringList({ "0:真的笔记:0" }));
        const QStringList kept
            = QDir(Native(QStringLiteral("元库"))).entryList({ QStringLiteral("树视图.tree.damaged-*") });
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(Bytes(QStringLiteral("元库/") + kept[0]), bytes);
        EXPECT_EQ(Int32At(Bytes(QStringLiteral("元库/树视图.tree")), 0), 1);
        EXPECT_FALSE(QFileInfo::exists(folder_.NativePathOf(QStringLiteral("外面.txt"))));
    }
}

TEST_F(TreeViews, ViewOfEightBytesWithNoItemsIsAnEmptyTree)
{
    Put(QStringLiteral("元库/树视图.tree"), ViewOf({}, -1));
    store_->LoadNoteTree();
    EXPECT_EQ(notes_->ItemCount, 0);
}

TEST_F(TreeViews, SaveWritesOnlyChangedViews)
{
    store_->LoadNoteTree();
    const QString view = QStringLiteral("元库/树视图.tree");
    EXPECT_EQ(store_->SaveTreeViews(1), 1);
    EXPECT_FALSE(Exists(QStringLiteral("回收库/树视图.tree"))); // empty recycle tree, unchanged
    QFile::remove(Native(view));
    notes_->SelectItem(3);
    EXPECT_EQ(store_->SaveTreeViews(0), 1);
    EXPECT_EQ(Int32At(Bytes(view), 4), 3);
    QFile::remove(Native(view));
    EXPECT_EQ(store_->SaveTreeViews(0), 1);
    EXPECT_FALSE(Exists(view)); // unchanged: not written
    notes_->SetExpanded(0, false, true);
    EXPECT_EQ(store_->SaveTreeViews(0), 1);
    EXPECT_TRUE(Exists(view));
}

TEST_F(TreeViews, RecycleViewIsLoadedAndADamagedOneKeptAside)
{
    store_->LoadNoteTree();
    notes_->SelectItem(1);
    ASSERT_EQ(store_->DeleteNode(0), 1);
    Restart();
    EXPECT_EQ(recycle_->ItemCount, 1);
    EXPECT_EQ(recycle_->GetItemText(0), QStringLiteral("文本"));

    // Two entries of one name: each has its own folder.
    store_->AddNode(QStringLiteral("文本"), 0, 0, 0);
    notes_->SelectItem(Find(*notes_, QStringLiteral("Calvenor\\文本")));
    ASSERT_EQ(store_->DeleteNode(0), 1);
    Restart();
    EXPECT_EQ(Shape(*recycle_), QStringList({ "0:文本:1", "0:文本:1" }));
    EXPECT_NE(store_->GetRecycleEntryStamp(0), store_->GetRecycleEntryStamp(1));

    // A damaged view is kept aside; the entries' folders are listed again
    // rather than left unseen in the recycle store.
    Put(QStringLiteral("回收库/树视图.tree"), ViewOf({ { 0, ".." } }, 0));
    Restart();
    EXPECT_EQ(Shape(*recycle_), QStringList({ "0:文本:0", "0:文本:0" }));
    EXPECT_EQ(
        QDir(Native(QStringLiteral("回收库"))).entryList({ QStringLiteral("树视图.tree.damaged-*") }).size(),
        1);
}

TEST_F(TreeViews, NodesTheViewDoesNotListAreAddedBack)
{
    // The view knows 甲 only; 乙 (with a child) and 甲's child 丙 were
    // written after it, as when the program ended before the view was saved.
    Put(QStringLiteral("元库/甲.json"), Utf16Bytes(QStringLiteral("{\"类型\":2}")));
    Put(QStringLiteral("元库/树视图.tree"), ViewOf({ { 0, "甲" } }, 0));
    Put(QStringLiteral("元库/乙.txt"), Utf16Bytes(QStringLiteral("乙的笔记")));
    Put(QStringLiteral("元库/乙/子.txt"), Utf16Bytes(QStringLiteral("子的笔记")));
    Put(QStringLiteral("元库/甲/丙.json"), Utf16Bytes(QStringLiteral("{\"类型\":1}")));
    // Neither a leftover of a killed write nor a kept original is a node.
    Put(QStringLiteral("元库/甲/丙.json.x1Y2z3"), QByteArray("half"));
    Put(QStringLiteral("元库/乙.txt.orig"), QByteArray("old"));
    store_->LoadNoteTree();
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:甲:0", "1:丙:3", "0:乙:0", "1:子:1" }));
    EXPECT_FALSE(Exists(QStringLiteral("元库/甲/丙.json.x1Y2z3")));
    EXPECT_TRUE(Exists(QStringLiteral("元库/乙.txt.orig")));
    Text path = QStringLiteral("乙\\子");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("子的笔记"));
    // Written back at once.
    Restart();
    EXPECT_EQ(notes_->ItemCount, 4);
}

TEST_F(TreeViews, NamesDifferingOnlyInCaseOnDiskKeepTheirView)
{
    // A case-sensitive file system can hold both; both are notes.
    Put(QStringLiteral("元库/Abc.txt"), Utf16Bytes(QStringLiteral("大写")));
    Put(QStringLiteral("元库/abc.txt"), Utf16Bytes(QStringLiteral("小写")));
    store_->LoadNoteTree();
    EXPECT_EQ(notes_->ItemCount, 2);
    notes_->SelectItem(1);
    store_->SaveTreeViews(0);
    Restart();
    EXPECT_EQ(notes_->ItemCount, 2);
    EXPECT_EQ(notes_->GetSelectedItem(), 1);
    EXPECT_TRUE(QDir(Native(QStringLiteral("元库"))).entryList({ QStringLiteral("*.damaged-*") }).isEmpty());
}

namespace {

QStringList KeptViews(const QString& folder)
{
    return QDir(folder).entryList(
        { QStringLiteral("树视图.tree.damaged-*") }, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

TEST_F(TreeViews, ViewNamesThatAreNotWellFormedAreListedUnderTheirFileNames)
{
    // A view entry "p"+U+D800 has its files under "p"+U+FFFD (EF BF BD on
    // disk): the entry is listed under that name and keeps its text.
    const QString onDisk = QStringLiteral("p\uFFFD");
    Put(QStringLiteral("元库/") + onDisk + QStringLiteral(".txt"), Utf16Bytes(QStringLiteral("正文")));
    Put(QStringLiteral("元库/") + onDisk + QStringLiteral(".json"),
        Utf16Bytes(QStringLiteral("{\"类型\":0}")));
    Put(QStringLiteral("元库/乙.json"), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
    Put(QStringLiteral("元库/树视图.tree"), ViewOf({ { 0, "乙" }, { 0, Units({ u'p', 0xD800 }) } }, 1));
    store_->LoadNoteTree();
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:乙:0", "0:" + onDisk + ":0" }));
    EXPECT_EQ(notes_->GetSelectedItem(), 1);
    Text path = notes_->GetItemPath(1);
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("正文"));
    EXPECT_TRUE(KeptViews(Native(QStringLiteral("元库"))).isEmpty());

    // Two entries that name that one file: the view is set aside and the
    // tree rebuilt, where the file is one node.
    Put(QStringLiteral("元库/树视图.tree"),
        ViewOf({ { 0, Units({ u'p', 0xD800 }) }, { 0, Units({ u'p', 0xDC00 }) }, { 0, "乙" } }, 0));
    Restart();
    QStringList shape = Shape(*notes_);
    std::sort(shape.begin(), shape.end());
    EXPECT_EQ(shape, QStringList({ "0:" + onDisk + ":0", "0:乙:0" }));
    EXPECT_EQ(KeptViews(Native(QStringLiteral("元库"))).size(), 1);
    path = onDisk;
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("正文"));
    // The recycle tree's view is checked the same way.
    Put(QStringLiteral("回收库/树视图.tree"), ViewOf({ { 0, Units({ u'x', 0xDC00 }) } }, -1));
    QDir().mkpath(Native(QStringLiteral("回收库/1700000000000")));
    Put(QStringLiteral("回收库/1700000000000/x\uFFFD.txt"), Utf16Bytes(QStringLiteral("回收的")));
    Restart();
    ASSERT_GE(recycle_->ItemCount, 1);
    EXPECT_EQ(recycle_->GetItemText(0), QStringLiteral("x\uFFFD"));
}

TEST_F(TreeViews, FolderNodeTextInAnOlderEncodingIsConvertedWithTheOriginalKept)
{
    // A folder node without metadata and without ".dirtxt" whose text file
    // is UTF-8 or GBK: converted like a leaf's, the original bytes beside.
    const QList<std::pair<QByteArray, QString>> cases = {
        { QStringLiteral("旧的文件夹笔记，UTF-8 编码").toUtf8(),
            QStringLiteral("旧的文件夹笔记，UTF-8 编码") },
        { QByteArray::fromHex("6162D6D0CEC40D0A"), QStringLiteral("ab中文\r\n") },
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        QDir(Native(QStringLiteral("元库"))).removeRecursively();
        Put(QStringLiteral("元库/甲.txt"), bytes);
        Put(QStringLiteral("元库/甲/子.json"), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
        MakeStore();
        store_->LoadNoteTree();
        EXPECT_EQ(Shape(*notes_), QStringList({ "0:甲:0", "1:子:1" }));
        EXPECT_EQ(Bytes(QStringLiteral("元库/甲.txt")), Utf16Bytes(text));
        EXPECT_EQ(Bytes(QStringLiteral("元库/甲.txt.orig")), bytes);
        Text path = QStringLiteral("甲");
        EXPECT_EQ(store_->ReadNodeText(path, 0), text);
    }
}

TEST_F(TreeViews, RebuiltSiblingsAreSortedByNameIgnoringCase)
{
    // Sorted as the Windows file system lists a folder: code units compared
    // after upper-casing, so "_" (after "Z") follows the letters. Folders
    // first, then text files, then nodes that have only metadata.
    for (const QString& folder : QStringList { "b", "_x", "C", "A", "ä", "d" })
        QDir().mkpath(Native(QStringLiteral("元库/") + folder));
    for (const QString& name : QStringList { "z", "_w", "Y", "x", "abc", "Abc", "M2", "m1" })
        Put(QStringLiteral("元库/") + name + QStringLiteral(".txt"), Utf16Bytes(name));
    for (const QString& name : QStringList { "q", "P", "o" })
        Put(QStringLiteral("元库/") + name + QStringLiteral(".json"),
            Utf16Bytes(QStringLiteral("{\"类型\":0}")));
    for (const QString& name : QStringList { "3", "1", "2" })
        Put(QStringLiteral("元库/b/") + name + QStringLiteral(".txt"), Utf16Bytes(name));
    store_->LoadNoteTree();
    const QStringList rebuilt
        = { "0:A:0", "0:b:0", "1:1:1", "1:2:1", "1:3:1", "0:C:0", "0:d:0", "0:_x:0", "0:ä:0", "0:Abc:0",
              "0:abc:0", "0:m1:0", "0:M2:0", "0:x:0", "0:Y:0", "0:z:0", "0:_w:0", "0:o:0", "0:P:0", "0:q:0" };
    EXPECT_EQ(Shape(*notes_), rebuilt);

    // Nodes the view does not list come back in the same order, after it.
    Put(QStringLiteral("元库/树视图.tree"), ViewOf({ { 0, "b" } }, 0));
    Restart();
    QStringList expected = rebuilt;
    expected.removeAll(QStringLiteral("0:b:0"));
    for (const QString& child : QStringList { "1:1:1", "1:2:1", "1:3:1" })
        expected.removeAll(child);
    expected.prepend(QStringLiteral("0:b:0"));
    expected.insert(1, QStringLiteral("1:1:1"));
    expected.insert(2, QStringLiteral("1:2:1"));
    expected.insert(3, QStringLiteral("1:3:1"));
    EXPECT_EQ(Shape(*notes_), expected);
}

TEST_F(TreeViews, NestedFoldersAreRebuiltInOrderWithEveryNodesType)
{
    // Folders read ahead on other threads are taken in the rebuild's own
    // order: each node in its place, with the type its metadata gives and
    // the metadata files as they were.
    QStringList expected;
    QMap<QString, QByteArray> metas;
    for (int t = 0; t < 4; ++t) {
        const QString top = QStringLiteral("T%1").arg(t);
        expected.append(QStringLiteral("0:%1:0").arg(top));
        for (int s = 0; s < 5; ++s) {
            const QString sub = top + QStringLiteral("/s%1").arg(s);
            metas[sub] = Utf16Bytes(QStringLiteral("{\"类型\":2}"));
            expected.append(QStringLiteral("1:s%1:6").arg(s));
            for (int l = 0; l < 4; ++l) {
                metas[sub + QStringLiteral("/L%1").arg(l)]
                    = Utf16Bytes(QStringLiteral("{\"类型\":%1}").arg(l % 3));
                expected.append(QStringLiteral("2:L%1:%2").arg(l).arg(l % 3 == 0 ? 1 : l % 3 == 1 ? 3 : 5));
            }
        }
    }
    for (auto it = metas.cbegin(); it != metas.cend(); ++it)
        Put(QStringLiteral("元库/") + it.key() + QStringLiteral(".json"), it.value());
    store_->LoadNoteTree();
    EXPECT_EQ(Shape(*notes_), expected);
    for (auto it = metas.cbegin(); it != metas.cend(); ++it)
        EXPECT_EQ(Bytes(QStringLiteral("元库/") + it.key() + QStringLiteral(".json")), it.value())
            << it.key().toStdString();
    EXPECT_EQ(Bytes(QStringLiteral("元库/T0.json")), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
    EXPECT_EQ(
        FilesBelow(QStringLiteral("元库")).size(), metas.size() + 4 + 1); // the tops' metadata, the view
}

TEST_F(TreeViews, ExtensionsInAnyCaseAreTheNodesOwnFiles)
{
    Put(QStringLiteral("元库/A.TXT"), Utf16Bytes(QStringLiteral("大写扩展名")));
    Put(QStringLiteral("元库/A.JSON"), Utf16Bytes(QStringLiteral("{\"类型\":2}")));
    Put(QStringLiteral("元库/F/B.Txt"), Utf16Bytes(QStringLiteral("子节点的内容")));
    Put(QStringLiteral("元库/仅元数据.Json"), Utf16Bytes(QStringLiteral("{\"类型\":1}")));
    // A case-sensitive file system can hold both spellings: the store's own
    // is the node's, the other is named and left alone.
    Put(QStringLiteral("元库/C.txt"), Utf16Bytes(QStringLiteral("小写")));
    Put(QStringLiteral("元库/C.TXT"), Utf16Bytes(QStringLiteral("大写")));
    store_->LoadNoteTree();
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:F:0", "1:B:1", "0:A:0", "0:C:0", "0:仅元数据:0" }));
    EXPECT_EQ(notes_->GetItemData(Find(*notes_, "A")), 2);
    EXPECT_EQ(notes_->GetItemData(Find(*notes_, "仅元数据")), 1);
    Text path = QStringLiteral("A");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("大写扩展名"));
    path = QStringLiteral("F\\B");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("子节点的内容"));
    path = QStringLiteral("C");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("小写"));
    EXPECT_EQ(Bytes(QStringLiteral("元库/C.TXT")), Utf16Bytes(QStringLiteral("大写")));
    ASSERT_EQ(prompts_->questions.size(), 1);
    EXPECT_TRUE(prompts_->questions[0].contains(QStringLiteral("元库/C.TXT")));

    // Deleting the node takes its files, whatever their spelling was.
    notes_->SelectItem(Find(*notes_, "A"));
    ASSERT_EQ(store_->DeleteNode(0), 1);
    EXPECT_TRUE(QDir(Native(QStringLiteral("元库"))).entryList({ QStringLiteral("A.*") }).isEmpty());

    // With a view: the node it lists opens its file.
    Put(QStringLiteral("元库/D.TXT"), Utf16Bytes(QStringLiteral("视图中的节点")));
    Put(QStringLiteral("元库/D.Json"), Utf16Bytes(QStringLiteral("{\"类型\":2}")));
    Put(QStringLiteral("元库/树视图.tree"), ViewOf({ { 0, "D" } }, 0));
    Restart();
    path = QStringLiteral("D");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("视图中的节点"));
    EXPECT_EQ(store_->NodeMetaGetInt(store_->ReadNodeMeta(path), rg_ShuBiJiLei::MetaTypeKey), 2);

    // In the recycle store: restoring the entry brings its text along.
    notes_->SelectItem(Find(*notes_, "D"));
    ASSERT_EQ(store_->DeleteNode(0), 1);
    const QString entry = QStringLiteral("回收库/") + store_->GetRecycleEntryStamp(Find(*recycle_, "D"));
    ASSERT_TRUE(
        QFile::rename(Native(entry + QStringLiteral("/D.txt")), Native(entry + QStringLiteral("/D.TXT"))));
    Restart();
    recycle_->SelectItem(Find(*recycle_, "D"));
    store_->MarkRecycleNodeForPaste(0);
    store_->PasteNode(2, 0);
    path = QStringLiteral("D");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("视图中的节点"));
}

TEST_F(TreeViews, NamesTheRebuildRefusesAreNamedAndTheirFilesLeft)
{
    Put(QStringLiteral("元库/好.txt"), Utf16Bytes(QStringLiteral("好的笔记")));
    const QList<std::pair<QString, QString>> refused = {
        // (file below 元库, as the notice shows it)
        { QStringLiteral("c\x01.txt"), QStringLiteral("c\u2401.txt") },
        { QString(251, u'a') + QStringLiteral(".txt"), QString(251, u'a') + QStringLiteral(".txt") },
        { QStringLiteral(".txt"), QStringLiteral(".txt") },
        { QStringLiteral("x\\y.txt"), QStringLiteral("x\\y.txt") },
        { QStringLiteral("d\x02/子.txt"), QStringLiteral("d\u2402") },
    };
    for (const auto& [file, shown] : refused)
        Put(QStringLiteral("元库/") + file, Utf16Bytes(QStringLiteral("跳过的")));
    // A name whose bytes are not UTF-8.
    const QByteArray notUtf8 = QFile::encodeName(Native(QStringLiteral("元库"))) + "/b\xFF.txt";
    {
        const int fd = ::open(notUtf8.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x\0", 2), 2);
        ::close(fd);
    }
    const QStringList before = FilesBelow(QStringLiteral("元库"));
    store_->LoadNoteTree();
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:好:0" }));
    ASSERT_EQ(prompts_->questions.size(), 1);
    const QString notice = prompts_->questions[0];
    for (const auto& [file, shown] : refused)
        EXPECT_TRUE(notice.contains(QStringLiteral("元库/") + shown)) << shown.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("元库/b\uFFFD.txt"))) << notice.toStdString();
    // Every file stays where it was; only the sound node got metadata.
    QStringList after = FilesBelow(QStringLiteral("元库"));
    after.removeAll(QStringLiteral("好.json"));
    after.removeAll(QStringLiteral("树视图.tree"));
    EXPECT_EQ(after, before);
    EXPECT_EQ(::access(notUtf8.constData(), F_OK), 0);

    // The next start reads the view and says nothing more.
    prompts_->questions.clear();
    Restart();
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:好:0" }));
    EXPECT_TRUE(prompts_->questions.isEmpty());
    ::unlink(notUtf8.constData()); // no path of the temporary folder's clean-up names it
}

TEST_F(TreeViews, DamagedViewThatIsAFolderIsNotListedAsANode)
{
    Put(QStringLiteral("元库/真的笔记.txt"), Utf16Bytes(QStringLiteral("内容")));
    Put(QStringLiteral("元库/树视图.tree/里面.txt"), Utf16Bytes(QStringLiteral("不是笔记")));
    store_->LoadNoteTree();
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:真的笔记:0" }));
    const QStringList kept = KeptViews(Native(QStringLiteral("元库")));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(Bytes(QStringLiteral("元库/") + kept[0] + QStringLiteral("/里面.txt")),
        Utf16Bytes(QStringLiteral("不是笔记")));
    Restart();
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:真的笔记:0" }));
}

TEST_F(TreeViews, DamagedViewSetAsideIsReportedNamingTheKeptCopy)
{
    Put(QStringLiteral("元库/真的笔记.txt"), Utf16Bytes(QStringLiteral("内容")));
    Put(QStringLiteral("元库/树视图.tree"), ViewOf({ { 0, "a/b" } }, 0));
    store_->LoadNoteTree();
    const QStringList kept = KeptViews(Native(QStringLiteral("元库")));
    ASSERT_EQ(kept.size(), 1);
    ASSERT_EQ(prompts_->questions.size(), 1);
    EXPECT_TRUE(prompts_->questions[0].contains(Native(QStringLiteral("元库/") + kept[0])))
        << prompts_->questions[0].toStdString();

    // The recycle tree's too.
    prompts_->questions.clear();
    Put(QStringLiteral("回收库/树视图.tree"), QByteArray("\x05", 1));
    Restart();
    const QStringList keptRecycle = KeptViews(Native(QStringLiteral("回收库")));
    ASSERT_EQ(keptRecycle.size(), 1);
    ASSERT_EQ(prompts_->questions.size(), 1);
    EXPECT_TRUE(prompts_->questions[0].contains(Native(QStringLiteral("回收库/") + keptRecycle[0])))
        << prompts_->questions[0].toStdString();

    // A sound view says nothing.
    prompts_->questions.clear();
    Restart();
    EXPECT_TRUE(prompts_->questions.isEmpty());
}

// Regression: with the view damaged, the rebuild wrote over damaged metadata
// (keeping a copy beside) and the notice named only the view, so a note's type
// changed to plain text without a word. The notice names every note whose
// metadata was set aside, with its kept copy.
TEST_F(TreeViews, RebuildNamesEveryNoteWhoseMetadataWasSetAside)
{
    store_->LoadNoteTree(); // the sample tree
    const QList<std::pair<QString, QByteArray>> damaged = {
        { QStringLiteral("Calvenor/网页"), Utf16Bytes(QStringLiteral("{\"类型\":1}")).left(10) },
        { QStringLiteral("Calvenor/MD2/子网页"), Utf16Bytes(QStringLiteral("不是JSON")) },
    };
    for (const auto& [node, bytes] : damaged)
        Put(QStringLiteral("元库/") + node + QStringLiteral(".json"), bytes);
    Put(QStringLiteral("元库/树视图.tree"), Bytes(QStringLiteral("元库/树视图.tree")).left(60));
    Restart();
    EXPECT_EQ(notes_->ItemCount, 10);
    ASSERT_EQ(prompts_->questions.size(), 1);
    const Text notice = prompts_->questions[0];
    EXPECT_TRUE(notice.startsWith(store_->OperationTexts[rg_ShuBiJiLei::TextNotesViewDamaged]));
    for (const auto& [node, bytes] : damaged) {
        SCOPED_TRACE(node.toStdString());
        const QString folder = QFileInfo(node).path();
        const QString name = QFileInfo(node).fileName();
        const QStringList kept = QDir(Native(QStringLiteral("元库/") + folder))
                                     .entryList({ name + QStringLiteral(".json.damaged-*") }, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(Bytes(QStringLiteral("元库/") + folder + u'/' + kept[0]), bytes);
        const Text file = store_->StoreRoot + Text(node).replace(u'/', u'\\') + QStringLiteral(".json");
        const Text copy = store_->StoreRoot + Text(folder).replace(u'/', u'\\') + u'\\' + kept[0];
        EXPECT_TRUE(notice.contains(ShownPath(file) + QStringLiteral("\r\n")
            + store_->OperationTexts[rg_ShuBiJiLei::TextDamagedViewKeptAs] + ShownPath(copy)))
            << notice.toStdString();
    }
    // Sound metadata is not named.
    EXPECT_FALSE(notice.contains(QStringLiteral("文本.json"))) << notice.toStdString();

    // Nothing was set aside at the next start: nothing is named.
    prompts_->questions.clear();
    Restart();
    EXPECT_TRUE(prompts_->questions.isEmpty());
}
