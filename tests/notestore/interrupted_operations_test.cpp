// Node operations stopped between any two of their steps on disk (a forked
// child kills itself after its n-th file step, for every n), full disks, and
// the views that purges and reorders must write at once. After every stop the
// next start shows each note once, under one name, with its files.
#include "tests/notestore/store_fixture.h"
#include "tests/support/process_stand_ins.h"

#include <QDirIterator>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int stepsLeft = 0;

void KillAtStep()
{
    if (--stepsLeft == 0)
        raise(SIGKILL);
}

// 根 with 甲 (一, and 二 with 三) and 乙; a second top-level 别处. Every node
// has a text of its own.
const QStringList kPaths = { "根", "根\\甲", "根\\甲\\一", "根\\甲\\二", "根\\甲\\二\\三", "根\\乙", "别处" };

QString TextOf(const QString& path)
{
    return path.section(u'\\', -1) + QStringLiteral("的笔记");
}

void BuildTree(rg_ShuBiJiLei& store)
{
    store.AddNode(QStringLiteral("根"), 0, -1, 0);
    store.AddNode(QStringLiteral("甲"), 2, 0, 0);
    store.AddNode(QStringLiteral("一"), 0, 1, 0);
    store.AddNode(QStringLiteral("二"), 1, 1, 0);
    store.AddNode(QStringLiteral("三"), 0, 3, 0);
    store.AddNode(QStringLiteral("乙"), 0, 0, 0);
    store.AddNode(QStringLiteral("别处"), 0, -1, 0);
    for (const QString& path : kPaths) {
        Text p = path;
        store.SaveNodeText(TextOf(path), p);
    }
    store.SaveTreeViews(1);
}

// What may become of the texts of the subtree an operation works on.
enum class Outcome {
    Once, // moved, renamed, deleted into the recycle store or restored
    OnceOrTwiceWhole, // copied: the copy is there whole or not at all
    OnceOrGoneWhole, // deleted for good: the subtree is there whole or gone
};

struct Scenario {
    const char* name;
    QStringList subtree; // the paths whose texts the operation carries
    Outcome outcome;
    std::function<void(rg_ShuBiJiLei&, TreeItemStore&, TreeItemStore&)> setUp; // before the copy of the store
    std::function<void(rg_ShuBiJiLei&, TreeItemStore&, TreeItemStore&)> run;
};

int32_t FindPath(TreeItemStore& tree, const QString& path)
{
    for (int32_t i = 0; i < tree.ItemCount; ++i) {
        if (tree.GetItemPath(i) == path)
            return i;
    }
    return -1;
}

void DeleteIntoRecycle(rg_ShuBiJiLei& store, TreeItemStore& notes, TreeItemStore&)
{
    notes.SelectItem(FindPath(notes, QStringLiteral("根\\甲")));
    store.DeleteNode(0);
}

const QStringList kSubtree = { "根\\甲", "根\\甲\\一", "根\\甲\\二", "根\\甲\\二\\三" };

QList<Scenario> Scenarios()
{
    const auto none = [](rg_ShuBiJiLei&, TreeItemStore&, TreeItemStore&) {};
    return {
        { "rename of a parent", kSubtree, Outcome::Once, none,
            [](rg_ShuBiJiLei& store, TreeItemStore& notes, TreeItemStore&) {
                Text newPath;
                store.RenameNode(
                    QStringLiteral("甲"), QStringLiteral("丁"), FindPath(notes, "根\\甲"), newPath);
            } },
        { "cut and paste of a subtree", kSubtree, Outcome::Once, none,
            [](rg_ShuBiJiLei& store, TreeItemStore& notes, TreeItemStore&) {
                notes.SelectItem(FindPath(notes, "根\\甲"));
                store.MarkNodeForPaste(0);
                store.PasteNode(0, FindPath(notes, "别处"));
            } },
        { "copy and paste of a subtree", kSubtree, Outcome::OnceOrTwiceWhole, none,
            [](rg_ShuBiJiLei& store, TreeItemStore& notes, TreeItemStore&) {
                notes.SelectItem(FindPath(notes, "根\\甲"));
                store.MarkNodeForPaste(1);
                store.PasteNode(0, FindPath(notes, "别处"));
            } },
        { "move of a subtree to the left", { "根\\甲\\二", "根\\甲\\二\\三" }, Outcome::Once, none,
            [](rg_ShuBiJiLei& store, TreeItemStore& notes, TreeItemStore&) {
                notes.SelectItem(FindPath(notes, "根\\甲\\二"));
                store.MoveNode(-1, 2);
            } },
        { "delete into the recycle store", kSubtree, Outcome::Once, none, DeleteIntoRecycle },
        { "delete for good", kSubtree, Outcome::OnceOrGoneWhole, none,
            [](rg_ShuBiJiLei& store, TreeItemStore& notes, TreeItemStore&) {
                notes.SelectItem(FindPath(notes, "根\\甲"));
                store.DeleteNode(1);
            } },
        { "restore from the recycle store", kSubtree, Outcome::Once, DeleteIntoRecycle,
            [](rg_ShuBiJiLei& store, TreeItemStore& notes, TreeItemStore& recycle) {
                recycle.SelectItem(0);
                store.MarkRecycleNodeForPaste(0);
                store.PasteNode(0, FindPath(notes, "别处"));
            } },
        { "purge of a recycle entry", kSubtree, Outcome::OnceOrGoneWhole, DeleteIntoRecycle,
            [](rg_ShuBiJiLei& store, TreeItemStore&, TreeItemStore& recycle) {
                recycle.SelectItem(0);
                store.PurgeRecycled(0);
            } },
        { "emptying the recycle store", kSubtree, Outcome::OnceOrGoneWhole, DeleteIntoRecycle,
            [](rg_ShuBiJiLei& store, TreeItemStore&, TreeItemStore&) { store.PurgeRecycled(1); } },
    };
}

class InterruptedOperations : public StoreFixture {
protected:
    void UseFolder(const QString& native)
    {
        programNative_ = native;
        program_ = ToProgramPath(native) + u'\\';
    }

    // The text files of every listed item of both trees; an item without its
    // metadata file (a ghost) or with an empty text fails at once.
    QMap<QString, int> ListedTexts(const std::string& when)
    {
        QMap<QString, int> texts;
        const auto take = [&](const Text& base, const QString& shown) {
            EXPECT_TRUE(FileExists(base + QStringLiteral(".json")))
                << shown.toStdString() << " has no files " << when;
            const QByteArray bytes = ReadWholeFile(base + QStringLiteral(".txt"));
            const QString text
                = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
            EXPECT_FALSE(text.isEmpty()) << shown.toStdString() << " is empty " << when;
            ++texts[text];
        };
        for (int32_t i = 0; i < notes_->ItemCount; ++i)
            take(store_->StoreRoot + notes_->GetItemPath(i), notes_->GetItemPath(i));
        for (int32_t i = 0; i < recycle_->ItemCount; ++i)
            take(store_->RecycleRoot + store_->GetRecycleItemPath(i),
                QStringLiteral("回收 ") + recycle_->GetItemPath(i));
        return texts;
    }

    void CheckAfterStop(const Scenario& scenario, const std::string& when)
    {
        const QMap<QString, int> texts = ListedTexts(when);
        for (const QString& path : kPaths) {
            if (!scenario.subtree.contains(path)) {
                EXPECT_EQ(texts.value(TextOf(path)), 1) << path.toStdString() << " " << when;
            }
        }
        const int first = texts.value(TextOf(scenario.subtree.first()));
        for (const QString& path : scenario.subtree)
            EXPECT_EQ(texts.value(TextOf(path)), first)
                << path.toStdString() << " not with its subtree " << when;
        switch (scenario.outcome) {
        case Outcome::Once:
            EXPECT_EQ(first, 1) << when;
            break;
        case Outcome::OnceOrTwiceWhole:
            EXPECT_TRUE(first == 1 || first == 2) << when;
            break;
        case Outcome::OnceOrGoneWhole:
            EXPECT_TRUE(first == 0 || first == 1) << when;
            break;
        }
        EXPECT_EQ(texts.size(), kPaths.size() - (first == 0 ? scenario.subtree.size() : 0)) << when;
        // Nothing of a change is left behind, and no recycle folder is unlisted.
        EXPECT_FALSE(Exists(QStringLiteral("临时数据"))) << when;
        QSet<QString> stamps;
        for (int32_t i = 0; i < recycle_->ItemCount; ++i)
            stamps.insert(store_->GetRecycleEntryStamp(i));
        for (const QString& folder :
            QDir(Native(QStringLiteral("回收库"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            EXPECT_TRUE(stamps.contains(folder))
                << "unlisted recycle folder " << folder.toStdString() << " " << when;
    }
};

} // namespace

TEST_F(InterruptedOperations, EveryStopLeavesEachNoteOnceWithItsFiles)
{
    const QString base = programNative_;
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        const QString start = base + QStringLiteral(" 起点 ") + QString::fromUtf8(scenario.name);
        const QString work = base + QStringLiteral(" 工作 ") + QString::fromUtf8(scenario.name);
        UseFolder(start);
        QDir().mkpath(start);
        MakeStore();
        BuildTree(*store_);
        scenario.setUp(*store_, *notes_, *recycle_);
        store_->SaveTreeViews(1);
        bool finished = false;
        for (int step = 1; step < 200 && !finished; ++step) {
            std::filesystem::remove_all(work.toStdString());
            std::filesystem::copy(
                start.toStdString(), work.toStdString(), std::filesystem::copy_options::recursive);
            UseFolder(work);
            Restart();
            std::fflush(nullptr);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                stepsLeft = step;
                AfterFileStep = KillAtStep;
                scenario.run(*store_, *notes_, *recycle_);
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            finished = WIFEXITED(status);
            Restart();
            CheckAfterStop(scenario,
                std::string(scenario.name) + (finished ? " when done" : " stopped at step ")
                    + (finished ? std::string() : std::to_string(step)));
            if (HasFailure())
                return;
        }
        EXPECT_TRUE(finished);
    }
}

namespace {

ino_t InodeOf(const QString& native)
{
    struct stat info { };
    return ::stat(QFile::encodeName(native).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// A cut and paste, a move and a delete into the recycle store rename the
// files (one step however large the subtree) rather than copy and delete them.
TEST_F(InterruptedOperations, CutPasteAndDeleteRenameTheFilesWithoutCopying)
{
    BuildTree(*store_);
    const ino_t inode = InodeOf(Native(QStringLiteral("元库/根/甲/二/三.txt")));
    ASSERT_NE(inode, 0u);
    notes_->SelectItem(FindPath(*notes_, QStringLiteral("根\\甲")));
    store_->MarkNodeForPaste(0);
    store_->PasteNode(0, FindPath(*notes_, QStringLiteral("别处")));
    EXPECT_EQ(InodeOf(Native(QStringLiteral("元库/别处/甲/二/三.txt"))), inode);

    notes_->SelectItem(FindPath(*notes_, QStringLiteral("别处\\甲")));
    ASSERT_EQ(store_->DeleteNode(0), 1);
    const QString entry = QStringLiteral("回收库/") + store_->GetRecycleEntryStamp(0);
    EXPECT_EQ(InodeOf(Native(entry + QStringLiteral("/甲/二/三.txt"))), inode);
    EXPECT_FALSE(Exists(QStringLiteral("元库/别处/甲")));
}

// A purge and a reorder under the same parent write the changed view at once,
// so that a kill right after keeps them.
TEST_F(InterruptedOperations, PurgeAndReorderWriteTheirViewAtOnce)
{
    BuildTree(*store_);
    notes_->SelectItem(FindPath(*notes_, QStringLiteral("根\\乙")));
    store_->MarkNodeForPaste(0);
    store_->PasteNode(3, FindPath(*notes_, QStringLiteral("根\\甲"))); // before 甲
    ASSERT_EQ(notes_->GetItemText(1), QStringLiteral("乙"));
    EXPECT_EQ(Bytes(QStringLiteral("元库/树视图.tree")), notes_->SaveView());

    notes_->SelectItem(FindPath(*notes_, QStringLiteral("根\\乙")));
    ASSERT_EQ(store_->DeleteNode(0), 1);
    recycle_->SelectItem(0);
    store_->PurgeRecycled(0);
    EXPECT_EQ(recycle_->ItemCount, 0);
    EXPECT_EQ(Bytes(QStringLiteral("回收库/树视图.tree")), recycle_->SaveView());
    MakeStore(); // a kill: nothing more is saved
    store_->LoadNoteTree();
    EXPECT_EQ(recycle_->ItemCount, 0);
}

// A rename whose view cannot be written (a full disk, or something in the
// view file's place) is undone with its files and reports failure.
TEST_F(InterruptedOperations, RenameWhoseViewCannotBeWrittenIsUndone)
{
    for (const bool fullDisk : { true, false }) {
        SCOPED_TRACE(fullDisk ? "full disk" : "view file blocked");
        UseFolder(programNative_ + (fullDisk ? QStringLiteral("满") : QStringLiteral("堵")));
        QDir().mkpath(programNative_);
        MakeStore();
        BuildTree(*store_);
        prompts_->questions.clear();
        prompts_->tips.clear();
        const int32_t item = FindPath(*notes_, QStringLiteral("根\\甲"));
        Text newPath;
        int32_t result = -1;
        if (fullDisk) {
            FileSizeLimit full(64); // less than any view
            ASSERT_TRUE(full.IsActive());
            result = store_->RenameNode(QStringLiteral("甲"), QStringLiteral("丁"), item, newPath);
        } else {
            QFile::remove(Native(QStringLiteral("元库/树视图.tree")));
            QDir().mkpath(Native(QStringLiteral("元库/树视图.tree/占位")));
            result = store_->RenameNode(QStringLiteral("甲"), QStringLiteral("丁"), item, newPath);
        }
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(prompts_->questions.isEmpty()); // the failed write was reported
        EXPECT_EQ(notes_->GetItemText(item), QStringLiteral("甲"));
        EXPECT_EQ(Bytes(QStringLiteral("元库/根/甲/二/三.txt")), Utf16(TextOf(QStringLiteral("三"))));
        EXPECT_EQ(Bytes(QStringLiteral("元库/根/甲.txt")), Utf16(TextOf(QStringLiteral("甲"))));
        EXPECT_FALSE(Exists(QStringLiteral("元库/根/丁")));
        EXPECT_FALSE(Exists(QStringLiteral("元库/根/丁.txt")));
        EXPECT_FALSE(Exists(QStringLiteral("元库/根/丁.json")));
        if (!fullDisk)
            QDir(Native(QStringLiteral("元库/树视图.tree"))).removeRecursively();
        Restart();
        EXPECT_EQ(FindPath(*notes_, QStringLiteral("根\\丁")), -1);
        Text path = QStringLiteral("根\\甲");
        EXPECT_EQ(store_->ReadNodeText(path, 1), TextOf(QStringLiteral("甲")));
    }
}

// A recycle entry's folder that the recycle view does not name (left by a
// delete that an older version of the program did not finish) is listed
// again; an empty one is removed.
TEST_F(InterruptedOperations, UnlistedRecycleFoldersAreListedAgain)
{
    BuildTree(*store_);
    Put(QStringLiteral("回收库/1700000000000/旧.txt"), Utf16(QStringLiteral("回收库里的旧笔记")));
    Put(QStringLiteral("回收库/1700000000000/旧.json"), Utf16(QStringLiteral("{\"类型\":0}")));
    QDir().mkpath(Native(QStringLiteral("回收库/1700000000001")));
    Restart();
    ASSERT_EQ(recycle_->ItemCount, 1);
    EXPECT_EQ(recycle_->GetItemText(0), QStringLiteral("旧"));
    EXPECT_EQ(store_->GetRecycleEntryStamp(0), QStringLiteral("1700000000000"));
    EXPECT_FALSE(Exists(QStringLiteral("回收库/1700000000001")));
    // Restored like any entry.
    recycle_->SelectItem(0);
    store_->MarkRecycleNodeForPaste(0);
    store_->PasteNode(0, FindPath(*notes_, QStringLiteral("别处")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/别处/旧.txt")), Utf16(QStringLiteral("回收库里的旧笔记")));
    EXPECT_FALSE(Exists(QStringLiteral("回收库/1700000000000")));
}
