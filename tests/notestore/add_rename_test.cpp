// Adding nodes with their default names and icons, and renaming their files.
#include "tests/notestore/store_fixture.h"
#include "tests/support/process_stand_ins.h"

#include <functional>
#include <optional>

using AddRename = StoreFixture;

TEST_F(AddRename, DefaultNamesAndIcons)
{
    EXPECT_EQ(store_->AddNodeAtSelection(0, 0), 0);
    EXPECT_EQ(notes_->GetItemText(0), QStringLiteral("Calvenor"));
    EXPECT_EQ(store_->AddNodeAtSelection(2, 0), 1);
    EXPECT_EQ(notes_->GetItemText(1), QStringLiteral("Calvenor二"));
    for (int i = 0; i < 7; ++i)
        store_->AddNodeAtSelection(0, 2);
    EXPECT_EQ(notes_->GetItemText(8), QStringLiteral("Calvenor九"));
    EXPECT_EQ(store_->AddNodeAtSelection(0, 0), 9);
    EXPECT_EQ(notes_->GetItemText(9), QStringLiteral("Calvenor一十"));
    EXPECT_EQ(store_->AddNodeAtSelection(0, 0), 10);
    EXPECT_EQ(notes_->GetItemText(10), QStringLiteral("Calvenor一十一"));
    // Position 3 without a selection: the first item of the tree.
    EXPECT_EQ(store_->AddNodeAtSelection(1, 3), 0);
    EXPECT_EQ(notes_->GetItemText(0), QStringLiteral("Calvenor一十二"));
    EXPECT_EQ(notes_->GetItemImage(0), 0);

    // Children: "笔记" and the item count; a top-level anchor keeps icon 0, a
    // deeper Markdown leaf becomes a parent.
    notes_->SelectItem(0);
    const int32_t child = store_->AddNodeAtSelection(2, 0);
    EXPECT_EQ(notes_->GetItemText(child), QStringLiteral("笔记12"));
    EXPECT_EQ(notes_->GetItemImage(child), 5);
    EXPECT_EQ(notes_->GetItemImage(0), 0);
    notes_->SelectItem(child);
    const int32_t grandchild = store_->AddNodeAtSelection(1, 1);
    EXPECT_EQ(notes_->GetItemText(grandchild), QStringLiteral("笔记13"));
    EXPECT_EQ(notes_->GetItemImage(grandchild), 3);
    EXPECT_EQ(notes_->GetItemImage(child), 6);
    EXPECT_EQ(Bytes(QStringLiteral("元库/Calvenor一十二/笔记12/笔记13.json")),
        Utf16Bytes(QStringLiteral("{\"类型\":1}")));
}

TEST_F(AddRename, DefaultNamesAreUniqueAmongSiblings)
{
    store_->AddNode(QStringLiteral("顶"), 0, -1, 0);
    store_->AddNode(QStringLiteral("笔记7"), 0, 0, 0);
    for (int i = 0; i < 5; ++i)
        store_->AddNode(QStringLiteral("其他%1").arg(i), 0, 0, 0);
    ASSERT_EQ(notes_->ItemCount, 7);
    notes_->SelectItem(2);
    EXPECT_EQ(store_->MakeDefaultNodeName(2, 0), QStringLiteral("笔记7")); // a child of 其他0
    EXPECT_EQ(store_->MakeDefaultNodeName(2, 2), QStringLiteral("笔记8")); // 7 is a sibling's
    store_->AddNode(QStringLiteral("别的顶"), 0, -1, 0);
    store_->AddNode(QStringLiteral("子"), 0, 7, 0);
    ASSERT_EQ(notes_->ItemCount, 9);
    notes_->SelectItem(7);
    EXPECT_EQ(store_->MakeDefaultNodeName(8, 0), QStringLiteral("笔记9"));
    notes_->SelectItem(0);
    EXPECT_EQ(notes_->GetItemText(store_->AddNodeAtSelection(0, 0)), QStringLiteral("笔记9"));
    // Files on disk that no node owns keep their name from a new node.
    Put(QStringLiteral("元库/Calvenor二.txt"), Utf16Bytes(QStringLiteral("遗留")));
    notes_->SelectItem(-1);
    EXPECT_EQ(notes_->GetItemText(store_->AddNodeAtSelection(0, 0)), QStringLiteral("Calvenor三"));
    EXPECT_EQ(Bytes(QStringLiteral("元库/Calvenor二.txt")), Utf16Bytes(QStringLiteral("遗留")));
}

TEST_F(AddRename, HostileNamesAreRefusedAtEveryEntry)
{
    store_->AddNode(QStringLiteral("好"), 0, -1, 0);
    const QStringList bad = { "", ".", "..", "a/b", "a\\b", "x:y", QStringLiteral("tab\there"),
        QStringLiteral("nl\n"), QString(QChar(0x7F)), QString(251, u'a'), QString(100, u'长'),
        QStringLiteral("a?"), QString::fromUtf16(u"\u0201\u0403") };
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(store_->AddNode(name, 0, -1, 0), -1);
        Text newPath;
        EXPECT_EQ(store_->RenameNode(QStringLiteral("好"), name, 0, newPath), 0);
    }
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:好:0" }));
    EXPECT_EQ(FilesBelow(QString()), QStringList({ QStringLiteral("元库/好.json") }));
    // Names at the limit pass.
    EXPECT_GE(store_->AddNode(QString(250, u'a'), 0, -1, 0), 0);
    EXPECT_GE(store_->AddNode(QString(83, u'长'), 0, -1, 0), 0);
}

TEST_F(AddRename, RenameMovesTheFilesAndRefusesClashes)
{
    store_->AddNode(QStringLiteral("ABC"), 2, -1, 0);
    store_->AddNode(QStringLiteral("子"), 0, 0, 0);
    store_->AddNode(QStringLiteral("xYz"), 0, -1, 0);
    Text path = QStringLiteral("ABC");
    store_->SaveNodeText(QStringLiteral("正文"), path);
    path = QStringLiteral("ABC\\子");
    store_->SaveNodeText(QStringLiteral("子的正文"), path);

    // A clash with a sibling, A-Z folded, is refused with the tip.
    Text newPath;
    EXPECT_EQ(store_->RenameNode(QStringLiteral("ABC"), QStringLiteral("XYZ"), 0, newPath), 0);
    ASSERT_EQ(prompts_->tips.size(), 1);
    EXPECT_EQ(prompts_->tips[0], QStringLiteral("同级节点已经存在相同名称：xYz"));
    // Empty or unchanged: nothing, no tip.
    EXPECT_EQ(store_->RenameNode(QStringLiteral("ABC"), QString(), 0, newPath), 0);
    EXPECT_EQ(store_->RenameNode(QStringLiteral("ABC"), QStringLiteral("ABC"), 0, newPath), 0);
    EXPECT_EQ(prompts_->tips.size(), 1);

    // A case-only rename moves the files in place.
    EXPECT_EQ(store_->RenameNode(QStringLiteral("ABC"), QStringLiteral("abc"), 0, newPath), 1);
    EXPECT_EQ(newPath, QStringLiteral("abc"));
    EXPECT_EQ(notes_->GetItemText(0), QStringLiteral("abc"));
    EXPECT_EQ(FilesBelow(QStringLiteral("元库")),
        QStringList({ "abc.json", "abc.txt", "abc/子.json", "abc/子.txt", "xYz.json", "树视图.tree" }));

    // A child is renamed below its parent; the cache follows.
    path = QStringLiteral("abc\\子");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("子的正文"));
    EXPECT_EQ(store_->RenameNode(QStringLiteral("子"), QStringLiteral("孩子"), 1, newPath), 1);
    EXPECT_EQ(newPath, QStringLiteral("abc\\孩子"));
    EXPECT_EQ(store_->ReadNodeText(newPath, 0), QStringLiteral("子的正文"));
    path = QStringLiteral("abc\\子");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QString());

    // The view names the new name at once.
    Restart();
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:abc:0", "1:孩子:1", "0:xYz:0" }));
}

TEST_F(AddRename, RenameNeverWritesOverFilesAndRollsBackAHalfMove)
{
    store_->AddNode(QStringLiteral("甲"), 0, -1, 0);
    store_->AddNode(QStringLiteral("子"), 0, 0, 0);
    Text path = QStringLiteral("甲");
    store_->SaveNodeText(QStringLiteral("甲的正文"), path);
    // Files under the new name that no node owns are never written over.
    Put(QStringLiteral("元库/乙.txt"), Utf16Bytes(QStringLiteral("失落的笔记")));
    Text newPath;
    EXPECT_EQ(store_->RenameNode(QStringLiteral("甲"), QStringLiteral("乙"), 0, newPath), 0);
    EXPECT_EQ(Bytes(QStringLiteral("元库/乙.txt")), Utf16Bytes(QStringLiteral("失落的笔记")));
    EXPECT_EQ(notes_->GetItemText(0), QStringLiteral("甲"));

    // The text file cannot move (its name would be too long for the file
    // system while the folder's is not): the folder moved first goes back.
    QFile::remove(Native(QStringLiteral("元库/乙.txt")));
    const Text longBase = store_->StoreRoot + QString(252, u'a');
    EXPECT_EQ(store_->RenameNodeFiles(store_->StoreRoot + QStringLiteral("甲"), longBase), 0);
    EXPECT_TRUE(Exists(QStringLiteral("元库/甲/子.json")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/甲.txt")), Utf16Bytes(QStringLiteral("甲的正文")));
    EXPECT_TRUE(Exists(QStringLiteral("元库/甲.json")));
    EXPECT_FALSE(Exists(QStringLiteral("元库/") + QString(252, u'a')));
}

TEST_F(AddRename, NamesThatAreNotWellFormedUtf16AreRefused)
{
    // A lone surrogate is stored on disk as EF BF BD, the bytes of U+FFFD:
    // "p"+U+D800, "p"+U+DC00 and "p"+U+FFFD would all name one file.
    store_->AddNode(Units({ u'p', 0xFFFD }), 0, -1, 0);
    store_->AddNode(QStringLiteral("好"), 0, -1, 0);
    Text path = Units({ u'p', 0xFFFD });
    ASSERT_EQ(store_->SaveNodeText(QStringLiteral("第一篇"), path), 1);
    const QStringList files = FilesBelow(QString());
    for (const QString& name : { Units({ u'p', 0xD800 }), Units({ u'p', 0xDC00 }), Units({ 0xDC00, 0xD800 }),
             Units({ u'a', 0xD83D, u'b' }), Units({ 0xDE00 }) }) {
        SCOPED_TRACE(name.toUtf8().toHex().toStdString());
        EXPECT_EQ(store_->AddNode(name, 0, -1, 0), -1);
        Text newPath;
        EXPECT_EQ(store_->RenameNode(QStringLiteral("好"), name, 1, newPath), 0);
        // A typed path is a way in too.
        path = name;
        EXPECT_EQ(store_->SaveNodeText(QStringLiteral("第二篇"), path), 0);
    }
    EXPECT_EQ(Shape(*notes_), QStringList({ QStringLiteral("0:p\uFFFD:0"), "0:好:0" }));
    EXPECT_EQ(FilesBelow(QString()), files);
    EXPECT_EQ(Bytes(QStringLiteral("元库/p\uFFFD.txt")), Utf16Bytes(QStringLiteral("第一篇")));

    // A surrogate pair is one well-formed character.
    EXPECT_GE(store_->AddNode(Units({ u'p', 0xD83D, 0xDE00 }), 0, -1, 0), 0);

    // Siblings compare by the names their files have on disk.
    EXPECT_TRUE(rg_ShuBiJiLei::SameNodeName(Units({ u'p', 0xD800 }), Units({ u'p', 0xFFFD })));
    EXPECT_TRUE(rg_ShuBiJiLei::SameNodeName(Units({ u'P', 0xD800 }), Units({ u'p', 0xDC00 })));
    EXPECT_FALSE(rg_ShuBiJiLei::SameNodeName(Units({ 0xD83D, 0xDE00 }), Units({ 0xFFFD, 0xFFFD })));
    EXPECT_FALSE(rg_ShuBiJiLei::SameNodeName(Units({ 0xD83D, 0xDE00 }), Units({ 0xD83D, 0xDE01 })));
}

// A rename that fails says why once: a name that cannot be a note's (or
// whose files are there already) gets the name tip; a rename the disk
// refuses gets one message that it was not made, with the system's reason,
// and no tip that blames a valid name.
TEST_F(AddRename, AFailedRenameBlamesTheNameOnlyWhenTheNameIsTheReason)
{
    PermissionsHeld bind;
    const bool foldersRefuse = FoldersOf555RefuseChanges(programNative_);
    struct Case {
        const char* what;
        QString newName;
        std::function<void()> setUp; // just before the rename
        std::function<void()> tearDown; // just after it
        QString tip; // the tip shown, or none
        QString message; // the beginning of the store's message, or none
    };
    std::optional<FileSizeLimit> fullDisk;
    const QString renameFailed = store_->OperationTexts[rg_ShuBiJiLei::TextRenameFailed];
    const QString notRenamed = store_->OperationTexts[rg_ShuBiJiLei::TextRenameNotMade]
        + QStringLiteral("根/甲\r\n") + store_->OperationTexts[rg_ShuBiJiLei::TextReason];
    const QString parent = Native(QStringLiteral("元库/根"));
    const auto none = [] {};
    QList<Case> cases = {
        { "a name no file may have", QStringLiteral("丁?"), none, none, renameFailed + QStringLiteral("丁?"),
            QString() },
        { "files of no note under the name", QStringLiteral("丁"),
            [this] { Put(QStringLiteral("元库/根/丁.txt"), Utf16Bytes(QStringLiteral("失落的笔记"))); },
            [this] { QFile::remove(Native(QStringLiteral("元库/根/丁.txt"))); },
            renameFailed + QStringLiteral("丁"), QString() },
        { "a sibling of the name", QStringLiteral("乙"), none, none,
            QStringLiteral("同级节点已经存在相同名称：乙"), QString() },
        { "a full disk", QStringLiteral("丁"), [&] { fullDisk.emplace(64); }, [&] { fullDisk.reset(); },
            QString(), notRenamed + qt_error_string(EFBIG) },
    };
    if (foldersRefuse)
        cases.append(
            { "a folder that refuses changes", QStringLiteral("丁"), [&] { SetFolderModes(parent, 0555); },
                [&] { SetFolderModes(parent, 0755); }, QString(), notRenamed + qt_error_string(EACCES) });
    RecordProperty("refusing_folder_case", foldersRefuse ? "run" : "left out: mode 555 takes changes here");

    ASSERT_EQ(store_->AddNode(QStringLiteral("根"), 0, -1, 0), 0);
    ASSERT_GE(store_->AddNode(QStringLiteral("乙"), 0, 0, 0), 0);
    ASSERT_GE(store_->AddNode(QStringLiteral("甲"), 0, 0, 0), 0);
    ASSERT_GE(store_->AddNode(QStringLiteral("子"), 0, Find(*notes_, QStringLiteral("根\\甲")), 0), 0);
    const int32_t item = Find(*notes_, QStringLiteral("根\\甲"));
    Text path = QStringLiteral("根\\甲");
    ASSERT_EQ(store_->SaveNodeText(QStringLiteral("甲的笔记"), path), 1);
    ASSERT_EQ(store_->SaveTreeViews(1), 1);
    const QStringList shape = Shape(*notes_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts_->questions.clear();
        prompts_->tips.clear();
        const QStringList files = FilesBelow(QStringLiteral("元库"));
        Text newPath;
        c.setUp();
        const int32_t result = store_->RenameNode(QStringLiteral("甲"), c.newName, item, newPath);
        c.tearDown();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Shape(*notes_), shape);
        EXPECT_EQ(FilesBelow(QStringLiteral("元库")), files);
        if (c.tip.isEmpty()) {
            EXPECT_TRUE(prompts_->tips.isEmpty()) << prompts_->tips.join(u'\n').toStdString();
        } else {
            EXPECT_EQ(prompts_->tips, QStringList { c.tip });
        }
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts_->questions.isEmpty()) << prompts_->questions.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(prompts_->questions.size(), 1) << prompts_->questions.join(u'\n').toStdString();
            EXPECT_TRUE(prompts_->questions.first().startsWith(c.message))
                << prompts_->questions.first().toStdString();
        }
    }
}

// The open note is saved before a rename moves files (BeforeNodeFilesChange).
// A write that fails there is told once the rename is made; when the rename
// is not made either, its one message stands for both: the reason is the
// same, and the note is as it was.
TEST_F(AddRename, ASaveThatFailsBeforeARenameIsToldOnlyWhenTheRenameIsMade)
{
    ASSERT_EQ(store_->AddNode(QStringLiteral("根"), 0, -1, 0), 0);
    ASSERT_GE(store_->AddNode(QStringLiteral("乙"), 0, 0, 0), 0);
    ASSERT_GE(store_->AddNode(QStringLiteral("甲"), 0, 0, 0), 0);
    ASSERT_EQ(store_->SaveTreeViews(1), 1);
    // The open note's metadata cannot be written: a folder lies in its place.
    ASSERT_TRUE(QFile::remove(Native(QStringLiteral("元库/根/乙.json"))));
    QDir().mkpath(Native(QStringLiteral("元库/根/乙.json/占位")));
    int saves = 0;
    store_->BeforeNodeFilesChange.Bind([&](rg_ShuBiJiLei* store) {
        ++saves;
        Text open = QStringLiteral("根\\乙");
        return store->WriteNodeMeta(QStringLiteral("{\"类型\":0,\"选择起始位置\":3}"), open);
    });
    const QString saveFailed
        = QStringLiteral("写入文件失败，原内容保持不变：") + Native(QStringLiteral("元库/根/乙.json"));
    std::optional<FileSizeLimit> fullDisk;
    struct Case {
        const char* what;
        QString from;
        QString to;
        bool fullDisk;
        QString told;
    };
    const Case cases[] = {
        { "the rename made", QStringLiteral("甲"), QStringLiteral("丙"), false, saveFailed },
        { "the rename not made", QStringLiteral("丙"), QStringLiteral("丁"), true,
            store_->OperationTexts[rg_ShuBiJiLei::TextRenameNotMade] + QStringLiteral("根/丙\r\n")
                + store_->OperationTexts[rg_ShuBiJiLei::TextReason] + qt_error_string(EFBIG) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts_->questions.clear();
        const int savesBefore = saves;
        Text newPath;
        if (c.fullDisk)
            fullDisk.emplace(64);
        const int32_t result
            = store_->RenameNode(c.from, c.to, Find(*notes_, QStringLiteral("根\\") + c.from), newPath);
        fullDisk.reset();
        EXPECT_EQ(result, c.fullDisk ? 0 : 1);
        EXPECT_EQ(saves, savesBefore + 1);
        EXPECT_EQ(prompts_->questions, QStringList { c.told });
    }
    EXPECT_GE(Find(*notes_, QStringLiteral("根\\丙")), 0);
    EXPECT_TRUE(Exists(QStringLiteral("元库/根/丙.json")));
}
