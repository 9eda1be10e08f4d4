// Symbolic links in the store: a link found where a note, its folder or an
// old folder text should be is left as it is and named to the user; nothing
// is written, copied, moved or deleted through it, and nothing is read
// through one that leads out of the program folder.
#include "tests/notestore/store_fixture.h"

#include <QCryptographicHash>
#include <QDirIterator>

namespace {

class StoreLinks : public StoreFixture {
protected:
    TempFolder outside_;

    QString Outside(const QString& relative) const { return outside_.NativePathOf(relative); }
    void PutOutside(const QString& relative, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(Outside(relative)).absolutePath());
        QFile f(Outside(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Every file below the outside folder with a digest of its bytes.
    QStringList OutsideState() const
    {
        QStringList out;
        QDirIterator it(outside_.NativePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            QFile f(it.filePath());
            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            out.append(it.filePath().mid(outside_.NativePath().size())
                + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
        }
        out.sort();
        return out;
    }
    void Link(const QString& relative, const QString& target)
    {
        QDir().mkpath(QFileInfo(Native(relative)).absolutePath());
        ASSERT_TRUE(QFile::link(target, Native(relative)));
    }
    bool IsLink(const QString& relative) const { return QFileInfo(Native(relative)).isSymLink(); }
    // Whether a notice named the path (relative to the program folder).
    // Named in a notice, in the form the user sees paths in.
    bool Named(const QString& relative) const
    {
        const QString path = Native(relative);
        for (const QString& question : prompts_->questions) {
            if (question.endsWith(path))
                return true;
        }
        return false;
    }
    // Every file below the program folder, links not followed.
    QStringList ProgramFiles() const
    {
        QStringList out;
        QDirIterator it(programNative_, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(it.next().mid(programNative_.size()));
        return out;
    }
};

} // namespace

TEST_F(StoreLinks, ALinkedNodeFolderIsNeverWrittenReadCopiedOrDeletedThrough)
{
    // The view lists A and its child B; A's folder is a link to a folder
    // outside that holds files named like B's.
    ASSERT_EQ(store_->AddNode(QStringLiteral("A"), 0, -1, 0), 0);
    ASSERT_EQ(store_->AddNode(QStringLiteral("B"), 0, 0, 0), 1);
    notes_->SelectItem(1);
    ASSERT_EQ(store_->SaveTreeViews(1), 1);
    ASSERT_TRUE(QDir(Native(QStringLiteral("元库/A"))).removeRecursively());
    PutOutside(QStringLiteral("B.txt"), Utf16Bytes(QStringLiteral("外面的文件")));
    Link(QStringLiteral("元库/A"), outside_.NativePath());
    const QStringList outsideBefore = OutsideState();
    Restart();
    ASSERT_EQ(Shape(*notes_), QStringList({ "0:A:0", "1:B:1" }));

    // Reading B would read the outside file.
    Text path = QStringLiteral("A\\B");
    EXPECT_TRUE(store_->NodeTextThroughLink(path));
    EXPECT_EQ(store_->ReadNodeText(path, 0), Text());
    // The window saves the open note's selection and text at close.
    path = QStringLiteral("A\\B");
    EXPECT_EQ(store_->WriteNodeMeta(QStringLiteral("{\"类型\":0,\"选择起始位置\":1}"), path), -1);
    path = QStringLiteral("A\\B");
    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("新的"), path), -1);
    // A child added below A.
    EXPECT_EQ(store_->AddNode(QStringLiteral("C"), 0, 0, 0), -1);
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:A:0", "1:B:1" }));
    // A copy of A or of B pasted at the top level.
    notes_->SelectItem(0);
    store_->MarkNodeForPaste(1);
    store_->PasteNode(2, 0);
    notes_->SelectItem(1);
    store_->MarkNodeForPaste(1);
    store_->PasteNode(2, 0);
    // B and then A deleted into the recycle store, and for good.
    notes_->SelectItem(Find(*notes_, QStringLiteral("A\\B")));
    store_->DeleteNode(0);
    notes_->SelectItem(Find(*notes_, QStringLiteral("A")));
    store_->DeleteNode(0);
    store_->DeleteNode(1);

    EXPECT_EQ(OutsideState(), outsideBefore);
    EXPECT_TRUE(IsLink(QStringLiteral("元库/A")));
    for (const QString& file : ProgramFiles())
        EXPECT_FALSE(file.endsWith(QStringLiteral("B.txt"))) << file.toStdString();
    EXPECT_TRUE(Named(QStringLiteral("元库/A")));
    // Once, though every step above met it.
    EXPECT_EQ(prompts_->questions.filter(store_->OperationTexts[rg_ShuBiJiLei::TextLinkLeftAlone]).size(), 1);
}

// A rename through a linked folder (the note's own folder, or its parent's)
// moves nothing: the link is named once, and the message names the entry
// that was not moved as the system writes paths.
TEST_F(StoreLinks, ARenameThroughALinkedFolderNamesThePathAsTheSystemWritesIt)
{
    ASSERT_EQ(store_->AddNode(QStringLiteral("A"), 0, -1, 0), 0);
    ASSERT_EQ(store_->AddNode(QStringLiteral("B"), 0, 0, 0), 1);
    ASSERT_EQ(store_->SaveTreeViews(1), 1);
    ASSERT_TRUE(QDir(Native(QStringLiteral("元库/A"))).removeRecursively());
    PutOutside(QStringLiteral("B.txt"), Utf16Bytes(QStringLiteral("外面的文件")));
    PutOutside(QStringLiteral("B.json"), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
    Link(QStringLiteral("元库/A"), outside_.NativePath());
    const QStringList outsideBefore = OutsideState();
    Restart();
    ASSERT_EQ(Shape(*notes_), QStringList({ "0:A:0", "1:B:1" }));
    const QStringList filesBefore = ProgramFiles();
    const Text moveFailed = store_->OperationTexts[rg_ShuBiJiLei::TextMoveFilesFailed];
    struct Case {
        const char* what;
        int32_t item;
        QString name;
        QString notMoved; // below the program folder
    };
    const Case cases[] = {
        { "the note's folder a link", 0, QStringLiteral("A"), QStringLiteral("元库/A") },
        { "its parent's folder a link", 1, QStringLiteral("B"), QStringLiteral("元库/A/B.txt") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype told = prompts_->questions.size();
        prompts_->tips.clear();
        Text newPath;
        EXPECT_EQ(store_->RenameNode(c.name, c.name + QStringLiteral("2"), c.item, newPath), 0);
        const QStringList messages = prompts_->questions.mid(told);
        EXPECT_TRUE(messages.contains(moveFailed + Native(c.notMoved))) << messages.join(u'\n').toStdString();
        for (const QString& message : messages)
            EXPECT_FALSE(message.contains(u'\\')) << message.toStdString();
        EXPECT_TRUE(prompts_->tips.isEmpty()) << prompts_->tips.join(u'\n').toStdString();
    }
    EXPECT_EQ(Shape(*notes_), QStringList({ "0:A:0", "1:B:1" }));
    EXPECT_EQ(ProgramFiles(), filesBefore);
    EXPECT_EQ(OutsideState(), outsideBefore);
    // The link itself is named, once.
    EXPECT_TRUE(Named(QStringLiteral("元库/A")));
    EXPECT_EQ(prompts_->questions.filter(store_->OperationTexts[rg_ShuBiJiLei::TextLinkLeftAlone]).size(), 1);
}

TEST_F(StoreLinks, ANoteFileThatIsALinkIsNeverWrittenThrough)
{
    // C's text leads out of the program folder, D's metadata too, and E's
    // text to another note's text inside the store.
    for (const char* name : { "C", "D", "E", "F" })
        ASSERT_GE(store_->AddNode(QString::fromUtf8(name), 0, -1, 0), 0);
    ASSERT_EQ(store_->SaveTreeViews(1), 1);
    PutOutside(QStringLiteral("c.txt"), Utf16Bytes(QStringLiteral("外面的文字")));
    PutOutside(QStringLiteral("d.json"), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
    Put(QStringLiteral("元库/F.txt"), Utf16Bytes(QStringLiteral("F的文字")));
    Link(QStringLiteral("元库/C.txt"), Outside(QStringLiteral("c.txt")));
    ASSERT_TRUE(QFile::remove(Native(QStringLiteral("元库/D.json"))));
    Link(QStringLiteral("元库/D.json"), Outside(QStringLiteral("d.json")));
    Link(QStringLiteral("元库/E.txt"), Native(QStringLiteral("元库/F.txt")));
    const QStringList outsideBefore = OutsideState();
    Restart();

    Text path = QStringLiteral("C");
    EXPECT_EQ(store_->ReadNodeText(path, 0), Text()) << "read through a link that leaves";
    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("新C"), path), -1);
    path = QStringLiteral("D");
    EXPECT_EQ(store_->WriteNodeMeta(QStringLiteral("{\"类型\":0,\"选择起始位置\":2}"), path), -1);
    path = QStringLiteral("E");
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("F的文字")); // stays inside: read
    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("新E"), path), -1);
    path = QStringLiteral("E");
    EXPECT_EQ(store_->SaveNodeText(Text(), path), -1);

    // The window opens these notes read-only.
    for (const auto& [note, linked] : { std::pair { "C", true }, std::pair { "D", false },
             std::pair { "E", true }, std::pair { "F", false } }) {
        path = QString::fromUtf8(note);
        EXPECT_EQ(store_->NodeTextThroughLink(path), linked) << note;
    }

    EXPECT_EQ(OutsideState(), outsideBefore);
    EXPECT_EQ(Bytes(QStringLiteral("元库/F.txt")), Utf16Bytes(QStringLiteral("F的文字")));
    for (const char* file : { "元库/C.txt", "元库/D.json", "元库/E.txt" }) {
        EXPECT_TRUE(IsLink(QString::fromUtf8(file))) << file;
        EXPECT_TRUE(Named(QString::fromUtf8(file))) << file;
    }
}

TEST_F(StoreLinks, TheRebuildLeavesLinkedFoldersAndOldFolderTextsAsTheyAre)
{
    // No view: the tree is rebuilt from the folders. 旧's old folder text
    // and 链's folder lead out; 文's text too.
    PutOutside(QStringLiteral("secret"), QByteArray("outside text"));
    PutOutside(QStringLiteral("folder/X.json"), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
    Put(QStringLiteral("元库/旧/子.json"), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
    Link(QStringLiteral("元库/旧/.dirtxt"), Outside(QStringLiteral("secret")));
    Link(QStringLiteral("元库/链"), Outside(QStringLiteral("folder")));
    Link(QStringLiteral("元库/文.txt"), Outside(QStringLiteral("secret")));
    const QStringList outsideBefore = OutsideState();
    store_->LoadNoteTree();

    EXPECT_EQ(OutsideState(), outsideBefore);
    EXPECT_TRUE(IsLink(QStringLiteral("元库/旧/.dirtxt")));
    EXPECT_TRUE(IsLink(QStringLiteral("元库/链")));
    EXPECT_TRUE(IsLink(QStringLiteral("元库/文.txt")));
    EXPECT_FALSE(Exists(QStringLiteral("元库/旧.txt")));
    EXPECT_FALSE(Exists(QStringLiteral("元库/旧/.dirtxt.orig")));
    EXPECT_FALSE(Exists(QStringLiteral("元库/文.txt.orig")));
    for (const char* link : { "元库/旧/.dirtxt", "元库/链", "元库/文.txt" })
        EXPECT_TRUE(Named(QString::fromUtf8(link))) << link;
    EXPECT_EQ(Find(*notes_, QStringLiteral("链")), -1);
    EXPECT_GE(Find(*notes_, QStringLiteral("旧\\子")), 0);
}

TEST_F(StoreLinks, TheRebuildReadsNoMetadataThroughALinkThatLeadsOut)
{
    // The metadata files are read ahead of the rebuild; one that is a link
    // out of the program folder, or lies in a folder that is one, is still
    // neither read nor written, and named.
    PutOutside(QStringLiteral("meta.json"), Utf16Bytes(QStringLiteral("{\"类型\":2}")));
    PutOutside(QStringLiteral("folder/乙.json"), Utf16Bytes(QStringLiteral("{\"类型\":2}")));
    Put(QStringLiteral("元库/甲.txt"), Utf16Bytes(QStringLiteral("甲")));
    Link(QStringLiteral("元库/甲.json"), Outside(QStringLiteral("meta.json")));
    Put(QStringLiteral("元库/夹/丙.json"), Utf16Bytes(QStringLiteral("{\"类型\":2}")));
    Link(QStringLiteral("元库/夹/链"), Outside(QStringLiteral("folder")));
    const QStringList outsideBefore = OutsideState();
    store_->LoadNoteTree();

    EXPECT_EQ(OutsideState(), outsideBefore);
    EXPECT_TRUE(IsLink(QStringLiteral("元库/甲.json")));
    EXPECT_TRUE(Named(QStringLiteral("元库/甲.json")));
    EXPECT_TRUE(Named(QStringLiteral("元库/夹/链")));
    const int32_t linked = Find(*notes_, QStringLiteral("甲"));
    ASSERT_GE(linked, 0);
    EXPECT_EQ(notes_->GetItemData(linked), 0); // not the type outside
    const int32_t inside = Find(*notes_, QStringLiteral("夹\\丙"));
    ASSERT_GE(inside, 0);
    EXPECT_EQ(notes_->GetItemData(inside), 2);
    EXPECT_EQ(Find(*notes_, QStringLiteral("夹\\链")), -1);
}

TEST_F(StoreLinks, AStoreRootThatIsAFileOrALinkIsLeftAloneAndNamed)
{
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const QList<Case> cases {
        { "元库 a file", [this] { Put(QStringLiteral("元库"), "user's own file"); } },
        { "元库 a link",
            [this] {
                PutOutside(QStringLiteral("store/A.json"), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
                Link(QStringLiteral("元库"), Outside(QStringLiteral("store")));
            } },
    };
    for (const Case& c : cases) {
        prompts_->questions.clear();
        QFile::remove(Native(QStringLiteral("元库")));
        c.make();
        const QStringList outsideBefore = OutsideState();
        const QByteArray bytesBefore = Bytes(QStringLiteral("元库"));
        MakeStore();
        store_->HoldNotices = 1;
        store_->LoadNoteTree();
        store_->HoldNotices = 0;
        EXPECT_EQ(notes_->ItemCount, 0) << c.what;
        EXPECT_TRUE(prompts_->questions.isEmpty()) << c.what << ": held until the window shows";
        ASSERT_EQ(store_->HeldNotices.size(), 1) << c.what;
        store_->ShowHeldNotices();
        EXPECT_TRUE(Named(QStringLiteral("元库"))) << c.what;
        // A note added meanwhile is refused, the view never written.
        EXPECT_EQ(store_->AddNode(QStringLiteral("新"), 0, -1, 0), -1) << c.what;
        EXPECT_EQ(store_->SaveTreeViews(1), 1) << c.what;
        EXPECT_EQ(OutsideState(), outsideBefore) << c.what;
        EXPECT_EQ(Bytes(QStringLiteral("元库")), bytesBefore) << c.what;
    }
}

// "临时数据", where every tree operation makes its change, as a file or as a
// link: it is named once the window shows, as "元库" is, and left as it is;
// the tree loads, and an operation that then fails names it, not the view.
TEST_F(StoreLinks, ADetourFolderThatIsAFileOrALinkIsNamedAndLeftAlone)
{
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const QList<Case> cases {
        { "临时数据 a file", [this] { Put(QStringLiteral("临时数据"), "user's own file"); } },
        { "临时数据 a link", [this] { Link(QStringLiteral("临时数据"), Outside(QString())); } },
    };
    ASSERT_EQ(store_->AddNode(QStringLiteral("甲"), 0, -1, 0), 0);
    ASSERT_EQ(store_->AddNode(QStringLiteral("乙"), 0, 0, 0), 1);
    Text path = QStringLiteral("甲\\乙");
    ASSERT_EQ(store_->SaveNodeText(QStringLiteral("乙的笔记"), path), 1);
    ASSERT_EQ(store_->SaveTreeViews(1), 1);
    const QStringList files = FilesBelow(QStringLiteral("元库"));
    for (const Case& c : cases) {
        prompts_->questions.clear();
        prompts_->tips.clear();
        c.make();
        const QStringList outsideBefore = OutsideState();
        const QByteArray bytesBefore = Bytes(QStringLiteral("临时数据"));
        MakeStore();
        store_->HoldNotices = 1;
        store_->LoadNoteTree();
        store_->HoldNotices = 0;
        EXPECT_EQ(Shape(*notes_), QStringList({ "0:甲:0", "1:乙:1" })) << c.what;
        EXPECT_TRUE(prompts_->questions.isEmpty()) << c.what << ": held until the window shows";
        ASSERT_EQ(store_->HeldNotices.size(), 1) << c.what;
        store_->ShowHeldNotices();
        EXPECT_TRUE(Named(QStringLiteral("临时数据"))) << c.what;

        // A rename and a move fail without touching a file, and say where.
        prompts_->questions.clear();
        Text newPath;
        EXPECT_EQ(store_->RenameNode(QStringLiteral("乙"), QStringLiteral("丙"), 1, newPath), 0) << c.what;
        notes_->SelectItem(1);
        store_->MoveNode(-1, 2);
        EXPECT_EQ(Shape(*notes_), QStringList({ "0:甲:0", "1:乙:1" })) << c.what;
        EXPECT_EQ(FilesBelow(QStringLiteral("元库")), files) << c.what;
        EXPECT_EQ(OutsideState(), outsideBefore) << c.what;
        EXPECT_EQ(Bytes(QStringLiteral("临时数据")), bytesBefore) << c.what;
        for (const QString& question : prompts_->questions)
            EXPECT_FALSE(question.contains(store_->ViewFileName)) << c.what << ": " << question.toStdString();
        if (QFileInfo(Native(QStringLiteral("临时数据"))).isFile()) {
            EXPECT_EQ(prompts_->questions.filter(QStringLiteral("临时数据")).size(), 2) << c.what;
        }
        QFile::remove(Native(QStringLiteral("临时数据")));
    }
}

// A change record that cannot be replayed for a link (the record a link, the
// detour folder a link to a folder that holds a record, a move through a
// link) could never be finished, and would hold every tree operation back at
// every start. It is kept aside as a damaged record is, the link renamed and
// never followed, the notice names it, and the tree works again at that
// start and the next.
TEST_F(StoreLinks, ARecordThatCannotBeReplayedForALinkIsKeptAsideAndTheTreeWorksAgain)
{
    const QByteArray view = "view\t临时数据\\树操作-1\\notes.tree\t元库\\树视图.tree\n";
    // 乙 renamed to 戊, were the record followed.
    const QByteArray rename = "move\t元库\\根\\乙.txt\t元库\\根\\戊.txt\n" + view;
    struct Case {
        const char* what;
        QString kept; // the entry that goes aside, below the program folder
        std::function<void(const QByteArray& notesView)> make;
    };
    const QList<Case> cases {
        { "the record a link", QStringLiteral("临时数据/树操作记录.txt"),
            [&](const QByteArray& notesView) {
                PutOutside(QStringLiteral("a/record"), SealedRecord(rename));
                Put(QStringLiteral("临时数据/树操作-1/notes.tree"), notesView);
                Link(QStringLiteral("临时数据/树操作记录.txt"), Outside(QStringLiteral("a/record")));
            } },
        { "临时数据 a link to a folder that holds a record", QStringLiteral("临时数据"),
            [&](const QByteArray& notesView) {
                PutOutside(QStringLiteral("b/树操作记录.txt"), SealedRecord(rename));
                PutOutside(QStringLiteral("b/树操作-1/notes.tree"), notesView);
                Link(QStringLiteral("临时数据"), Outside(QStringLiteral("b")));
            } },
        { "a move into a linked folder, its view in place already", QStringLiteral("临时数据/树操作记录.txt"),
            [&](const QByteArray&) {
                QDir().mkpath(Outside(QStringLiteral("c")));
                Link(QStringLiteral("元库/链"), Outside(QStringLiteral("c")));
                Put(QStringLiteral("临时数据/树操作记录.txt"),
                    SealedRecord("move\t元库\\根\\乙.txt\t元库\\链\\乙.txt\n" + view));
            } },
    };
    const Text keptText = store_->OperationTexts[rg_ShuBiJiLei::TextDamagedRecordKept];
    const auto toldWaiting = [this] {
        for (const rg_ShuBiJiLei::OperationText which :
            { rg_ShuBiJiLei::TextChangeUnfinished, rg_ShuBiJiLei::TextChangeStillUnfinished }) {
            if (!prompts_->questions.filter(store_->OperationTexts[which]).isEmpty())
                return true;
        }
        return false;
    };
    // A case that fails stops there; the next case still runs.
    const auto check = [&](const Case& c) {
        QDir(programNative_).removeRecursively();
        MakeStore();
        ASSERT_EQ(store_->AddNode(QStringLiteral("根"), 0, -1, 0), 0);
        ASSERT_EQ(store_->AddNode(QStringLiteral("乙"), 0, 0, 0), 1);
        Text path = QStringLiteral("根\\乙");
        ASSERT_EQ(store_->SaveNodeText(QStringLiteral("乙的笔记"), path), 1);
        ASSERT_EQ(store_->SaveTreeViews(1), 1);
        c.make(Bytes(QStringLiteral("元库/树视图.tree")));
        const QByteArray text = Bytes(QStringLiteral("元库/根/乙.txt"));
        const QStringList outsideBefore = OutsideState();
        const QStringList filesBefore = ProgramFiles();
        const bool wasLink = IsLink(c.kept);
        prompts_->questions.clear();
        Restart();

        // One notice names the entry kept aside; nothing waits.
        const QStringList notices = prompts_->questions.filter(keptText);
        ASSERT_EQ(notices.size(), 1) << prompts_->questions.join(u'\n').toStdString();
        EXPECT_FALSE(toldWaiting()) << prompts_->questions.join(u'\n').toStdString();
        const QFileInfo kept(Native(c.kept));
        EXPECT_FALSE(kept.exists() || kept.isSymLink());
        const QStringList aside = kept.dir().entryList(
            QStringList { kept.fileName() + QStringLiteral(".damaged-*") }, QDir::AllEntries | QDir::System);
        ASSERT_EQ(aside.size(), 1);
        const QString asidePath = kept.dir().filePath(aside.first());
        EXPECT_TRUE(notices.first().contains(asidePath)) << notices.first().toStdString();
        EXPECT_EQ(QFileInfo(asidePath).isSymLink(), wasLink); // renamed itself
        // Nothing was followed, deleted or moved but the entry kept aside.
        EXPECT_EQ(OutsideState(), outsideBefore);
        const QString asideRelative = asidePath.mid(programNative_.size());
        QStringList filesNow = ProgramFiles();
        for (const QString& file : filesBefore) {
            QString now = file;
            if (now == u'/' + c.kept || now.startsWith(u'/' + c.kept + u'/'))
                now.replace(0, c.kept.size() + 1, asideRelative);
            EXPECT_TRUE(filesNow.contains(now)) << file.toStdString() << " gone";
        }
        EXPECT_EQ(Bytes(QStringLiteral("元库/根/乙.txt")), text);

        // The tree works again: a rename now, and another at the next start.
        Text newPath;
        prompts_->questions.clear();
        EXPECT_EQ(store_->RenameNode(QStringLiteral("乙"), QStringLiteral("丙"), 1, newPath), 1)
            << prompts_->questions.join(u'\n').toStdString();
        EXPECT_EQ(Bytes(QStringLiteral("元库/根/丙.txt")), text);
        Restart();
        EXPECT_TRUE(prompts_->questions.filter(keptText).isEmpty());
        EXPECT_FALSE(toldWaiting()) << prompts_->questions.join(u'\n').toStdString();
        ASSERT_EQ(Shape(*notes_), QStringList({ "0:根:0", "1:丙:1" }));
        EXPECT_EQ(store_->RenameNode(QStringLiteral("丙"), QStringLiteral("乙"), 1, newPath), 1)
            << prompts_->questions.join(u'\n').toStdString();
        EXPECT_EQ(Bytes(QStringLiteral("元库/根/乙.txt")), text);
        EXPECT_TRUE(QFileInfo(asidePath).exists() || QFileInfo(asidePath).isSymLink());
        EXPECT_EQ(OutsideState(), outsideBefore);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        check(c);
    }
}
