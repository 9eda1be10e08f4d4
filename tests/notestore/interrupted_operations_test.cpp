// Node operations stopped between any two of their steps on disk (a forked
// child kills itself after its n-th file step, for every n), full disks, and
// the views that purges and reorders must write at once. After every stop the
// next start shows each note once, under one name, with its files.
#include "tests/notestore/store_fixture.h"
#include "tests/support/process_stand_ins.h"

#include <QDirIterator>
#include <QMultiMap>
#include <QSet>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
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

// The steps after which an operation's record lies on disk.
int stepsSeen = 0;
QString recordFile;
QList<int> recordSteps;

void NoteRecordStep()
{
    ++stepsSeen;
    if (QFileInfo::exists(recordFile))
        recordSteps.append(stepsSeen);
}

// 根 with 甲 (一, and 二 with 三) and 乙; a second top-level 别处. Every node
// has a text of its own, longer than a full disk below takes, so that a text
// copied instead of moved is cut short.
const QStringList kPaths = { "根", "根\\甲", "根\\甲\\一", "根\\甲\\二", "根\\甲\\二\\三", "根\\乙", "别处" };

QString TextOf(const QString& path)
{
    return path.section(u'\\', -1) + QStringLiteral("的笔记") + QString(40, u'长');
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

    // The two roots whose folders a fault makes refuse changes.
    QStringList StoreFolders() const
    {
        return { Native(QStringLiteral("元库")), Native(QStringLiteral("回收库")) };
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

    // Both trees' shapes, to compare and show.
    std::string Trees() const
    {
        return (Shape(*notes_).join(u' ') + QStringLiteral(" | ") + Shape(*recycle_).join(u' '))
            .toStdString();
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
        EXPECT_EQ(Bytes(QStringLiteral("元库/根/甲/二/三.txt")), Utf16Bytes(TextOf(QStringLiteral("三"))));
        EXPECT_EQ(Bytes(QStringLiteral("元库/根/甲.txt")), Utf16Bytes(TextOf(QStringLiteral("甲"))));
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
    Put(QStringLiteral("回收库/1700000000000/旧.txt"), Utf16Bytes(QStringLiteral("回收库里的旧笔记")));
    Put(QStringLiteral("回收库/1700000000000/旧.json"), Utf16Bytes(QStringLiteral("{\"类型\":0}")));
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
    EXPECT_EQ(Bytes(QStringLiteral("元库/别处/旧.txt")), Utf16Bytes(QStringLiteral("回收库里的旧笔记")));
    EXPECT_FALSE(Exists(QStringLiteral("回收库/1700000000000")));
}

namespace {

// Faults that begin after a given file step of an operation: a disk that
// takes no more, and the store's folders set to mode 555, so that a rename
// that failed cannot be undone either.
int stepsBeforeFault = 0;
std::function<void()> startFaults;

void FaultAfterStep()
{
    if (stepsBeforeFault > 0 && --stepsBeforeFault == 0)
        startFaults();
}

// The faults begin after the given file step of the next operation.
void ArmFaults(int step, std::optional<FileSizeLimit>& fullDisk, const QStringList& folders)
{
    startFaults = [&fullDisk, folders] {
        fullDisk.emplace(64);
        for (const QString& folder : folders)
            SetFolderModes(folder, 0555);
    };
    stepsBeforeFault = step;
    AfterFileStep = FaultAfterStep;
}

// Whether the armed faults began; no later step starts them.
bool DisarmFaults()
{
    AfterFileStep = nullptr;
    const bool began = stepsBeforeFault == 0;
    stepsBeforeFault = 0;
    return began;
}

void LiftFaults(std::optional<FileSizeLimit>& fullDisk, const QStringList& folders)
{
    fullDisk.reset();
    for (const QString& folder : folders)
        SetFolderModes(folder, 0755);
}

// Every note text file's bytes below a folder, by relative path.
QMap<QString, QByteArray> TextFilesBelow(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (path.endsWith(QStringLiteral(".txt")) && it.fileName() != rg_ShuBiJiLei::ChangeRecordName
            && f.open(QIODevice::ReadOnly))
            files.insert(path.mid(root.size()), f.readAll());
    }
    return files;
}

} // namespace

// A file step that fails while the store's folders refuse every change (a
// full disk, and folders of mode 555): the renames made so far cannot be put
// back either. The operation is then undone whole and says so, or its record
// stays, the message says that the next start finishes it, and the next start
// does; a record is never dropped while the store is split. A rename the
// folders refuse is never made as a copy, which the disk would leave cut
// short where the record looks for the moved entry.
TEST_F(InterruptedOperations, AStepThatCannotBeUndoneIsFinishedAtTheNextStart)
{
    PermissionsHeld bind;
    if (!FoldersOf555RefuseChanges(programNative_))
        GTEST_SKIP() << "folders of mode 555 take changes here";
    // A failed backup or copy is not followed by a delete for good or a paste
    // without content: the question is answered No.
    auto prompts = prompts_;
    const rg_ShuBiJiLei texts;
    RegisterNoteStoreMessageBox([prompts, &texts](const Text& text, uint32_t flags, const Text&, int32_t) {
        prompts->questions.append(text);
        if (text.contains(texts.OperationTexts[rg_ShuBiJiLei::TextBackupFailed])
            || text.contains(texts.OperationTexts[rg_ShuBiJiLei::TextPasteFailed]))
            return 7;
        return (flags & 0x0F) == 3 || (flags & 0x0F) == 4 ? 6 : 1;
    });
    std::optional<FileSizeLimit> fullDisk;
    QSet<QByteArray> wholeTexts;
    for (const QString& path : kPaths)
        wholeTexts.insert(Utf16Bytes(TextOf(path)));
    int recordsKept = 0;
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
        const auto fresh = [&] {
            std::filesystem::remove_all(work.toStdString());
            std::filesystem::copy(
                start.toStdString(), work.toStdString(), std::filesystem::copy_options::recursive);
            UseFolder(work);
            Restart();
        };
        // The trees before and after the operation made without a fault.
        fresh();
        const std::string before = Trees();
        scenario.run(*store_, *notes_, *recycle_);
        Restart();
        const std::string done = Trees();
        ASSERT_NE(before, done);

        bool faulted = true;
        for (int step = 1; step < 60 && faulted; ++step) {
            const std::string when = std::string(scenario.name) + " faults from step " + std::to_string(step);
            fresh();
            prompts_->questions.clear();
            prompts_->tips.clear();
            ArmFaults(step, fullDisk, StoreFolders());
            scenario.run(*store_, *notes_, *recycle_);
            faulted = DisarmFaults();

            const auto told = [&](rg_ShuBiJiLei::OperationText which) {
                const Text text = store_->OperationTexts[which];
                return !prompts_->questions.filter(text).isEmpty() || !prompts_->tips.filter(text).isEmpty();
            };
            const bool kept = Exists(QStringLiteral("临时数据/树操作记录.txt"));
            const bool toBeFinished = told(rg_ShuBiJiLei::TextChangeUnfinished);
            // An operation undone says so with the system's reason.
            const bool saidUndone
                = !prompts_->questions
                       .filter(QStringLiteral("\r\n") + store_->OperationTexts[rg_ShuBiJiLei::TextReason])
                       .isEmpty();
            EXPECT_EQ(kept, toBeFinished) << when;
            EXPECT_FALSE(saidUndone && toBeFinished) << when;
            if (kept) {
                ++recordsKept;
                // While the faults last no other operation takes the
                // record's place.
                const QByteArray record = Bytes(QStringLiteral("临时数据/树操作记录.txt"));
                prompts_->questions.clear();
                Text newPath;
                EXPECT_EQ(store_->RenameNode(QStringLiteral("别处"), QStringLiteral("彼处"),
                              FindPath(*notes_, QStringLiteral("别处")), newPath),
                    0)
                    << when;
                EXPECT_EQ(Bytes(QStringLiteral("临时数据/树操作记录.txt")), record) << when;
                EXPECT_TRUE(told(rg_ShuBiJiLei::TextChangeStillUnfinished)) << when;
                // A note whose files the change moves reads its text where
                // it lies, and is not written.
                for (int32_t i = 0; i < notes_->ItemCount; ++i) {
                    Text path = notes_->GetItemPath(i);
                    if (!store_->WaitingChangeNames(path))
                        continue;
                    const Text text = store_->ReadNodeText(path, 0);
                    EXPECT_TRUE(std::any_of(kPaths.cbegin(), kPaths.cend(),
                        [&](const QString& note) { return TextOf(note) == text; }))
                        << path.toStdString() << " reads " << text.toStdString() << " " << when;
                    prompts_->questions.clear();
                    EXPECT_EQ(store_->SaveNodeText(text + QStringLiteral("。"), path), -1) << when;
                    EXPECT_TRUE(told(rg_ShuBiJiLei::TextNoteWaitsForChange)) << when;
                }
                EXPECT_EQ(Bytes(QStringLiteral("临时数据/树操作记录.txt")), record) << when;
            }
            LiftFaults(fullDisk, StoreFolders());
            // A move is one rename or none, and a copy that failed is gone:
            // no text lies on disk cut short, to be taken for a note's.
            const QMap<QString, QByteArray> files = TextFilesBelow(programNative_);
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                EXPECT_TRUE(wholeTexts.contains(it.value()))
                    << it.key().toStdString() << " cut short " << when;
            if (kept) {
                // The next start finishes the change in a copy; here, with
                // room again, the next read of a note does.
                const QString copy = work + QStringLiteral(" 副本");
                std::filesystem::remove_all(copy.toStdString());
                std::filesystem::copy(
                    work.toStdString(), copy.toStdString(), std::filesystem::copy_options::recursive);
                Text other = QStringLiteral("别处");
                store_->ReadNodeText(other, 0);
                EXPECT_FALSE(Exists(QStringLiteral("临时数据"))) << when;
                EXPECT_EQ(Trees(), done) << when;
                Restart();
                CheckAfterStop(scenario, when + " finished without a restart");
                EXPECT_EQ(Trees(), done) << when;
                UseFolder(copy);
            }
            Restart();
            CheckAfterStop(scenario, when);
            const std::string now = Trees();
            if (toBeFinished)
                EXPECT_EQ(now, done) << when;
            else if (saidUndone)
                EXPECT_EQ(now, before) << when;
            else
                EXPECT_TRUE(now == before || now == done) << when;
            if (HasFailure())
                return;
        }
        EXPECT_FALSE(faulted);
    }
    // The faults did leave changes that could not be undone.
    EXPECT_GT(recordsKept, 0);
    RecordProperty("records_kept", recordsKept);
}

// A rename of a parent whose text cannot follow its folder (a full disk whose
// folders refuse changes) waits for its record to be replayed. Meanwhile the
// renamed note reads its text where it still lies and is never written: a
// text written under the new name would make the replay pass over the move
// and split the note. Once the disk takes changes again, the next read or
// write of any note, or the next tree operation, finishes the rename at once,
// and a text read while it waited is not written over the moved file.
TEST_F(InterruptedOperations, AWaitingChangeIsFinishedByTheNextNoteOrTreeOperation)
{
    PermissionsHeld bind;
    if (!FoldersOf555RefuseChanges(programNative_))
        GTEST_SKIP() << "folders of mode 555 take changes here";
    struct Trigger {
        const char* name;
        std::function<void(rg_ShuBiJiLei&, TreeItemStore&)> run;
    };
    const QList<Trigger> triggers = {
        { "reading another note",
            [](rg_ShuBiJiLei& store, TreeItemStore&) {
                Text path = QStringLiteral("别处");
                EXPECT_EQ(store.ReadNodeText(path, 0), TextOf(QStringLiteral("别处")));
            } },
        { "saving another note",
            [](rg_ShuBiJiLei& store, TreeItemStore&) {
                Text path = QStringLiteral("别处");
                EXPECT_EQ(store.SaveNodeText(TextOf(QStringLiteral("别处")) + QStringLiteral("。"), path), 1);
            } },
        { "renaming another note",
            [](rg_ShuBiJiLei& store, TreeItemStore& notes) {
                Text newPath;
                EXPECT_EQ(store.RenameNode(QStringLiteral("别处"), QStringLiteral("彼处"),
                              FindPath(notes, QStringLiteral("别处")), newPath),
                    1);
            } },
    };
    const QString base = programNative_;
    const Text renamed = QStringLiteral("根\\丁");
    const QString record = QStringLiteral("临时数据/树操作记录.txt");
    std::optional<FileSizeLimit> fullDisk;
    const auto liftFaults = [&] { LiftFaults(fullDisk, StoreFolders()); };
    for (const Trigger& trigger : triggers) {
        SCOPED_TRACE(trigger.name);
        // The first fault that leaves the rename unfinished: the folder has
        // moved, the text and the metadata have not.
        for (int step = 1;; ++step) {
            ASSERT_LT(step, 20) << "no fault left the rename unfinished";
            UseFolder(base + u' ' + QString::fromUtf8(trigger.name) + u' ' + QString::number(step));
            QDir().mkpath(programNative_);
            MakeStore();
            BuildTree(*store_);
            ArmFaults(step, fullDisk, StoreFolders());
            Text newPath;
            store_->RenameNode(QStringLiteral("甲"), QStringLiteral("丁"),
                FindPath(*notes_, QStringLiteral("根\\甲")), newPath);
            DisarmFaults();
            if (Exists(record))
                break;
            liftFaults();
        }
        ASSERT_TRUE(Exists(QStringLiteral("元库/根/丁")));
        ASSERT_TRUE(Exists(QStringLiteral("元库/根/甲.txt")));
        ASSERT_GE(FindPath(*notes_, renamed), 0);

        // While the faults last: the renamed note reads its text where it
        // lies, and a text typed there is not written.
        const QByteArray recordBytes = Bytes(record);
        Text path = renamed;
        const Text read = store_->ReadNodeText(path, 0);
        EXPECT_EQ(read, TextOf(QStringLiteral("根\\甲")));
        path = renamed;
        prompts_->questions.clear();
        EXPECT_EQ(store_->SaveNodeText(read + QStringLiteral("打的字"), path), -1);
        path = renamed;
        EXPECT_EQ(store_->WriteNodeMeta(QStringLiteral("{\"类型\":2,\"选择起始位置\":1}"), path), -1);
        EXPECT_EQ(
            prompts_->questions.filter(store_->OperationTexts[rg_ShuBiJiLei::TextNoteWaitsForChange]).size(),
            2);
        EXPECT_FALSE(Exists(QStringLiteral("元库/根/丁.txt")));
        EXPECT_FALSE(Exists(QStringLiteral("元库/根/丁.json")));
        EXPECT_EQ(Bytes(record), recordBytes);
        // The record names the renamed note and the notes below it.
        for (const auto& [note, named] : { std::pair { "根\\丁", true }, std::pair { "根\\丁\\二\\三", true },
                 std::pair { "根", false }, std::pair { "根\\乙", false }, std::pair { "别处", false } }) {
            Text notePath = QString::fromUtf8(note);
            EXPECT_EQ(store_->WaitingChangeNames(notePath), named) << note;
        }

        // Room again: the next operation finishes the rename, no restart.
        liftFaults();
        trigger.run(*store_, *notes_);
        EXPECT_FALSE(Exists(QStringLiteral("临时数据")));
        EXPECT_EQ(Bytes(QStringLiteral("元库/根/丁.txt")), Utf16Bytes(TextOf(QStringLiteral("根\\甲"))));
        EXPECT_TRUE(Exists(QStringLiteral("元库/根/丁.json")));
        for (const char* gone : { "元库/根/甲", "元库/根/甲.txt", "元库/根/甲.json" })
            EXPECT_FALSE(Exists(QString::fromUtf8(gone))) << gone;
        // The text read while the rename waited is not written over the
        // moved file; one read since is.
        path = renamed;
        EXPECT_EQ(store_->SaveNodeText(read + QStringLiteral("打的字"), path), -1);
        EXPECT_EQ(Bytes(QStringLiteral("元库/根/丁.txt")), Utf16Bytes(TextOf(QStringLiteral("根\\甲"))));
        path = renamed;
        EXPECT_EQ(store_->ReadNodeText(path, 0), TextOf(QStringLiteral("根\\甲")));
        EXPECT_EQ(store_->SaveNodeText(read + QStringLiteral("打的字"), path), 1);

        // The next start finds the trees as they were shown, each note once.
        const QStringList shown = Shape(*notes_);
        Restart();
        EXPECT_EQ(Shape(*notes_), shown);
        const QMap<QString, int> texts = ListedTexts(trigger.name);
        EXPECT_EQ(texts.value(read + QStringLiteral("打的字")), 1);
        for (const QString child : { "根\\甲\\一", "根\\甲\\二", "根\\甲\\二\\三" })
            EXPECT_EQ(texts.value(TextOf(child)), 1) << child.toStdString();
        EXPECT_EQ(texts.size(), kPaths.size());
        if (HasFailure())
            return;
    }
}

namespace {

// The ways a record can come to harm on disk, each applied to a record that
// a kill left.
struct RecordDamage {
    const char* name;
    std::function<QByteArray(const QByteArray&)> apply;
};

QList<RecordDamage> RecordDamages()
{
    const auto bodyLines = [](const QByteArray& record) {
        QList<QByteArray> lines = record.split('\n');
        lines.removeLast(); // after the last line break
        return lines;
    };
    return {
        { "emptied", [](const QByteArray&) { return QByteArray(); } },
        { "cut after its head line",
            [](const QByteArray& record) { return record.left(record.indexOf('\n') + 1); } },
        { "without its end line",
            [](const QByteArray& record) {
                return record.left(record.lastIndexOf('\n', record.size() - 2) + 1);
            } },
        { "cut in half", [](const QByteArray& record) { return record.left(record.size() / 2); } },
        { "one path byte changed",
            [](const QByteArray& record) {
                // The last byte of the first line's first path.
                const qsizetype firstTab = record.indexOf('\t');
                QByteArray changed = record;
                changed[record.indexOf('\t', firstTab + 1) - 1] ^= 1;
                return changed;
            } },
        { "lines reordered",
            [bodyLines](const QByteArray& record) {
                QList<QByteArray> lines = bodyLines(record);
                lines.swapItemsAt(1, lines.size() - 2); // the first step and the last
                return lines.join('\n') + '\n';
            } },
    };
}

} // namespace

// A kill leaves a record, which then comes to harm. A record that does not
// read whole and well-formed is never replayed nor deleted: it is kept aside
// with the change's folders, the tree loads as usual, and one notice names
// what was kept. Every note is listed whole or lies in a folder the notice
// names, and no file of a note is gone. Each stop that leaves a record takes
// two of the harms in turn, so that every operation meets each of them.
TEST_F(InterruptedOperations, ADamagedRecordIsKeptAsideWithItsFoldersAndNamed)
{
    const QString base = programNative_;
    const QList<RecordDamage> damages = RecordDamages();
    int damagedStarts = 0;
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        const QString start = base + QStringLiteral(" 起点 ") + QString::fromUtf8(scenario.name);
        const QString killed = base + QStringLiteral(" 停下 ") + QString::fromUtf8(scenario.name);
        const QString work = base + QStringLiteral(" 损坏 ") + QString::fromUtf8(scenario.name);
        UseFolder(start);
        QDir().mkpath(start);
        MakeStore();
        BuildTree(*store_);
        scenario.setUp(*store_, *notes_, *recycle_);
        store_->SaveTreeViews(1);
        // The steps after which the record lies on disk, from a run that
        // stops nowhere; a kill is made after each of them.
        const auto copyStart = [&] {
            std::filesystem::remove_all(killed.toStdString());
            std::filesystem::copy(
                start.toStdString(), killed.toStdString(), std::filesystem::copy_options::recursive);
            UseFolder(killed);
            Restart();
        };
        copyStart();
        stepsSeen = 0;
        recordSteps.clear();
        recordFile = Native(QStringLiteral("临时数据/树操作记录.txt"));
        AfterFileStep = NoteRecordStep;
        scenario.run(*store_, *notes_, *recycle_);
        AfterFileStep = nullptr;
        int recordStops = 0;
        for (const int step : recordSteps) {
            copyStart();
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
            ASSERT_TRUE(WIFSIGNALED(status));
            const QByteArray record = Bytes(QStringLiteral("临时数据/树操作记录.txt"));
            ASSERT_FALSE(record.isEmpty());
            ++recordStops;
            for (const qsizetype harm :
                { (2 * recordStops - 2) % damages.size(), (2 * recordStops - 1) % damages.size() }) {
                const RecordDamage& damage = damages[harm];
                const std::string when = std::string(scenario.name) + " stopped at step "
                    + std::to_string(step) + ", record " + damage.name;
                std::filesystem::remove_all(work.toStdString());
                std::filesystem::copy(
                    killed.toStdString(), work.toStdString(), std::filesystem::copy_options::recursive);
                UseFolder(work);
                const QByteArray damaged = damage.apply(record);
                ASSERT_NE(damaged, record) << when;
                Put(QStringLiteral("临时数据/树操作记录.txt"), damaged);
                const QStringList folders
                    = QDir(Native(QStringLiteral("临时数据")))
                          .entryList(QStringList { QStringLiteral("树操作-*") }, QDir::Dirs);
                QMap<QString, QStringList> folderFiles;
                for (const QString& folder : folders)
                    folderFiles.insert(folder, FilesBelow(QStringLiteral("临时数据/") + folder));
                const QMap<QString, QByteArray> textsBefore = TextFilesBelow(programNative_);
                prompts_->questions.clear();
                Restart();
                ++damagedStarts;

                // One notice names the record kept aside and every folder kept.
                const QStringList notices = prompts_->questions.filter(
                    store_->OperationTexts[rg_ShuBiJiLei::TextDamagedRecordKept]);
                ASSERT_EQ(notices.size(), 1) << when;
                EXPECT_FALSE(Exists(QStringLiteral("临时数据/树操作记录.txt"))) << when;
                const QStringList aside
                    = QDir(Native(QStringLiteral("临时数据")))
                          .entryList(QStringList { QStringLiteral("树操作记录.txt.damaged-*") });
                ASSERT_EQ(aside.size(), 1) << when;
                EXPECT_EQ(Bytes(QStringLiteral("临时数据/") + aside.first()), damaged) << when;
                EXPECT_TRUE(notices.first().contains(ShownPath(store_->TempRoot + aside.first()))) << when;
                QStringList namedFolders;
                for (const QString& folder : folders) {
                    EXPECT_EQ(FilesBelow(QStringLiteral("临时数据/") + folder), folderFiles.value(folder))
                        << when;
                    EXPECT_TRUE(notices.first().contains(ShownPath(store_->TempRoot + folder))) << when;
                    namedFolders.append(QStringLiteral("/临时数据/") + folder + u'/');
                }
                // No file of a note is gone or changed.
                const QMap<QString, QByteArray> textsAfter = TextFilesBelow(programNative_);
                QMultiMap<QByteArray, QString> where;
                for (auto it = textsAfter.cbegin(); it != textsAfter.cend(); ++it)
                    where.insert(it.value(), it.key());
                for (auto it = textsBefore.cbegin(); it != textsBefore.cend(); ++it)
                    EXPECT_TRUE(where.contains(it.value())) << it.key().toStdString() << " gone " << when;
                // Every note is listed whole (its text is the text of a listed
                // item), or lies in a folder the notice names.
                QSet<QByteArray> listed;
                const auto take = [&](const Text& nodeBase) {
                    listed.insert(ReadWholeFile(nodeBase + QStringLiteral(".txt")));
                };
                for (int32_t i = 0; i < notes_->ItemCount; ++i)
                    take(store_->StoreRoot + notes_->GetItemPath(i));
                for (int32_t i = 0; i < recycle_->ItemCount; ++i)
                    take(store_->RecycleRoot + store_->GetRecycleItemPath(i));
                for (const QString& path : kPaths) {
                    const QByteArray text = Utf16Bytes(TextOf(path));
                    bool named = false;
                    for (const QString& file : where.values(text)) {
                        for (const QString& folder : namedFolders)
                            named = named || file.startsWith(folder);
                    }
                    EXPECT_TRUE(listed.contains(text) || named) << path.toStdString() << " lost " << when;
                }
                if (HasFailure())
                    return;
            }
        }
        EXPECT_GE(recordStops, 3);
    }
    EXPECT_GT(damagedStarts, 0);
}

// A record that reads whole but names steps the program never writes (a view
// put over a note's text, a note moved into a folder that is not the change's
// own) is not replayed either: it is kept aside and named, and every note
// stays where it is.
TEST_F(InterruptedOperations, ARecordOfStepsTheProgramNeverWritesIsNotReplayed)
{
    BuildTree(*store_);
    const QByteArray view = "view\t临时数据\\树操作-1\\notes.tree\t元库\\树视图.tree\n";
    const QList<std::pair<const char*, QByteArray>> records {
        { "a view over a note's text", "view\t元库\\根\\乙.txt\t元库\\根\\甲.txt\n" },
        { "a note into another change's folder",
            "move\t元库\\根\\乙.txt\t临时数据\\树操作-2\\乙.txt\n" + view },
        { "a note into the detour folder itself", "move\t元库\\根\\乙.txt\t临时数据\\乙.txt\n" + view },
        { "a note's text into a folder's place", "move\t元库\\根\\乙.txt\t元库\\别处\n" + view },
        { "a view file moved", "move\t元库\\树视图.tree\t临时数据\\树操作-1\\树视图.tree\n" + view },
        { "the notes view put in the recycle view's place",
            "view\t临时数据\\树操作-1\\notes.tree\t回收库\\树视图.tree\n" },
    };
    const QMap<QString, QByteArray> textsBefore = TextFilesBelow(programNative_);
    const QStringList shape = Shape(*notes_);
    for (const auto& [what, lines] : records) {
        Put(QStringLiteral("临时数据/树操作-1/notes.tree"), Bytes(QStringLiteral("元库/树视图.tree")));
        Put(QStringLiteral("临时数据/树操作-2/notes.tree"), Bytes(QStringLiteral("元库/树视图.tree")));
        Put(QStringLiteral("临时数据/树操作记录.txt"), SealedRecord(lines));
        prompts_->questions.clear();
        Restart();
        EXPECT_EQ(TextFilesBelow(programNative_).values(), textsBefore.values()) << what;
        EXPECT_EQ(Shape(*notes_), shape) << what;
        EXPECT_EQ(
            prompts_->questions.filter(store_->OperationTexts[rg_ShuBiJiLei::TextDamagedRecordKept]).size(),
            1)
            << what;
        EXPECT_FALSE(Exists(QStringLiteral("临时数据/树操作记录.txt"))) << what;
        EXPECT_TRUE(Exists(QStringLiteral("临时数据/树操作-1/notes.tree"))) << what;
        EXPECT_TRUE(Exists(QStringLiteral("临时数据/树操作-2/notes.tree"))) << what;
        QDir(Native(QStringLiteral("临时数据"))).removeRecursively();
    }
}

// Names at the store's limits go through every operation, so the record each
// operation writes reads as one of the program's own: a name whose metadata
// file's name is longer than a node name may be, and names that end like a
// node's text or metadata file (whose folders bear that ending).
TEST_F(InterruptedOperations, NamesAtTheLimitsGoThroughEveryOperation)
{
    for (const QString& name : { QString(250, u'a'), QStringLiteral("甲.txt"), QStringLiteral(".json") }) {
        SCOPED_TRACE(name.toStdString());
        QDir(programNative_).removeRecursively();
        prompts_->questions.clear();
        MakeStore();
        ASSERT_EQ(store_->AddNode(name, 0, -1, 0), 0);
        ASSERT_EQ(store_->AddNode(QStringLiteral("子"), 0, 0, 0), 1);
        ASSERT_EQ(store_->AddNode(QStringLiteral("别处"), 0, -1, 0), 2);
        for (const QString& path : { name, name + QStringLiteral("\\子") }) {
            Text p = path;
            ASSERT_EQ(store_->SaveNodeText(TextOf(path), p), 1);
        }
        Text newPath;
        EXPECT_EQ(store_->RenameNode(name, QStringLiteral("改"), 0, newPath), 1);
        EXPECT_EQ(store_->RenameNode(QStringLiteral("改"), name, 0, newPath), 1);
        notes_->SelectItem(0);
        EXPECT_EQ(store_->DeleteNode(0), 1);
        recycle_->SelectItem(0);
        store_->MarkRecycleNodeForPaste(0);
        store_->PasteNode(0, FindPath(*notes_, QStringLiteral("别处")));
        notes_->SelectItem(FindPath(*notes_, QStringLiteral("别处\\") + name));
        store_->MoveNode(-1, 2);
        // Only the question before a node with children is deleted.
        EXPECT_EQ(prompts_->questions.size(), 1) << prompts_->questions.join(u'\n').toStdString();
        Restart();
        EXPECT_EQ(Shape(*notes_), QStringList({ "0:别处:0", "0:" + name + ":0", "1:子:1" }));
        EXPECT_EQ(recycle_->ItemCount, 0);
        for (const QString& path : { name, name + QStringLiteral("\\子") }) {
            Text p = path;
            EXPECT_EQ(store_->ReadNodeText(p, 1), TextOf(path)) << path.toStdString();
        }
        EXPECT_FALSE(Exists(QStringLiteral("临时数据")));
    }
}

// Notes move by renames, which cannot cross from one file system to another.
// With "临时数据" on a file system of its own (another disk mounted there),
// where every operation stages its views, no operation can be made; with
// "回收库" on one, nothing goes into or out of the recycle store. Such an
// operation moves nothing and leaves both trees as they were, and its message
// names the two places that lie on different file systems, not a view file
// as if it could not be written.
TEST_F(InterruptedOperations, AStoreFolderOnAnotherFileSystemIsNamedAndNothingMoves)
{
    const QString otherFileSystem = store_->OperationTexts[rg_ShuBiJiLei::TextOtherFileSystem];
    struct Mounted {
        QString folder; // below the program folder
        QStringList madeAsUsual; // the scenarios that do not need a rename across
    };
    const QList<Mounted> mounts = {
        { QStringLiteral("临时数据"), {} },
        { QStringLiteral("回收库"),
            { "rename of a parent", "cut and paste of a subtree", "copy and paste of a subtree",
                "move of a subtree to the left", "delete for good" } },
    };
    const QString base = programNative_;
    int operations = 0;
    for (const Mounted& mounted : mounts) {
        for (const Scenario& scenario : Scenarios()) {
            const std::string when = mounted.folder.toStdString() + " elsewhere: " + scenario.name;
            SCOPED_TRACE(when);
            UseFolder(base + u' ' + mounted.folder + u' ' + QString::fromUtf8(scenario.name));
            QDir().mkpath(programNative_);
            MakeStore();
            BuildTree(*store_);
            scenario.setUp(*store_, *notes_, *recycle_);
            store_->SaveTreeViews(1);
            // The recycle entry the scenario needs lies below the mount: one
            // is made there.
            const bool entryBelowMount
                = mounted.folder == QStringLiteral("回收库") && recycle_->ItemCount > 0;
            const bool fails = !mounted.madeAsUsual.contains(QString::fromUtf8(scenario.name));
            // The checks run in a child, where the folder is mounted.
            const auto mount = [&] {
                if (!MountOwnFileSystemOn(Native(mounted.folder)))
                    return false;
                if (entryBelowMount) {
                    // An entry's folder that no view lists yet is listed at
                    // the start.
                    Put(QStringLiteral("回收库/1700000000000/甲.txt"),
                        Utf16Bytes(TextOf(QStringLiteral("根\\甲"))));
                    Put(QStringLiteral("回收库/1700000000000/甲.json"),
                        Utf16Bytes(QStringLiteral("{\"类型\":2}")));
                }
                return true;
            };
            CheckInChildWithOwnMounts(mount, [&] {
                // A delete into the recycle store that failed is not
                // made for good instead: its question is answered No.
                auto prompts = prompts_;
                const Text backupFailed = store_->OperationTexts[rg_ShuBiJiLei::TextBackupFailed];
                RegisterNoteStoreMessageBox(
                    [prompts, backupFailed](const Text& text, uint32_t flags, const Text&, int32_t) {
                        prompts->questions.append(text);
                        if (text == backupFailed)
                            return 7;
                        return (flags & 0x0F) == 3 || (flags & 0x0F) == 4 ? 6 : 1;
                    });
                Restart();
                if (entryBelowMount) {
                    ASSERT_EQ(recycle_->ItemCount, 1);
                }
                const std::string before = Trees();
                const QStringList notes = FilesBelow(QStringLiteral("元库"));
                const QStringList recycled = FilesBelow(QStringLiteral("回收库"));
                prompts_->questions.clear();
                prompts_->tips.clear();
                scenario.run(*store_, *notes_, *recycle_);
                const QStringList told = prompts_->questions.filter(otherFileSystem);
                for (const QString& question : prompts_->questions) {
                    EXPECT_FALSE(question.contains(store_->ViewFileName)) << question.toStdString();
                    EXPECT_FALSE(question.contains(u'\\')) << question.toStdString();
                }
                EXPECT_TRUE(prompts_->tips.isEmpty()) << prompts_->tips.join(u'\n').toStdString();
                if (!fails) {
                    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
                    EXPECT_NE(Trees(), before);
                    return;
                }
                EXPECT_EQ(Trees(), before);
                EXPECT_EQ(FilesBelow(QStringLiteral("元库")), notes);
                EXPECT_EQ(FilesBelow(QStringLiteral("回收库")), recycled);
                // The folder on the other file system, and the store's
                // folder the operation would have renamed into or out of.
                ASSERT_EQ(told.size(), 1) << prompts_->questions.join(u'\n').toStdString();
                const QStringList roots = { Native(QStringLiteral("元库")), Native(QStringLiteral("回收库")),
                    Native(QStringLiteral("临时数据")) };
                for (const QString& message : told) {
                    const QStringList lines = message.split(QStringLiteral("\r\n"));
                    ASSERT_EQ(lines.size(), 3) << message.toStdString();
                    EXPECT_EQ(lines[0], otherFileSystem);
                    const QStringList places = lines.mid(1);
                    EXPECT_TRUE(places.contains(Native(mounted.folder))) << message.toStdString();
                    for (const QString& place : places)
                        EXPECT_TRUE(roots.contains(place)) << place.toStdString();
                    EXPECT_NE(places[0], places[1]);
                }
                Restart();
                EXPECT_EQ(Trees(), before);
            });
            ++operations;
            if (IsSkipped() || HasFailure())
                return;
        }
    }
    RecordProperty("operations", operations);
}
