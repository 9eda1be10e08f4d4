// A child process that keeps saving notes, metadata and views is killed with
// SIGKILL at random moments, again and again. Afterwards every note is one
// whole version of its text, no leftover of a write remains after the next
// load, and the tree loads.
#include "tests/notestore/store_fixture.h"
#include "tests/notestore/store_kill_rounds.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <csignal>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// A forked child goes on with the objects the parent loaded and ends only by
// the kill (or _exit), so it never joins threads that exist only in the parent.
using StoreCrash = StoreFixture;

namespace {

constexpr int kKills = 120;
constexpr int kOperationKills = 60;
constexpr int kNodes = 10; // the sample tree

// Version k of node i's text: a head naming both, then a body whose length
// changes with k, so that a torn or mixed write can never pass for a version.
QString Version(int node, int k)
{
    const QString head = QStringLiteral("节点%1 第%2版\r\n").arg(node).arg(k);
    const QString line = QStringLiteral("The quick brown fox 敏捷的棕色狐狸 %1 %2\r\n").arg(node).arg(k);
    return head + line.repeated(20 + (k * 7 + node) % 180);
}

QRegularExpressionMatch MatchHead(const QString& text)
{
    static const QRegularExpression head(QStringLiteral("^节点(\\d+) 第(\\d+)版\r\n"));
    return head.match(text);
}

bool IsSomeVersion(int node, const QString& text)
{
    const QRegularExpressionMatch m = MatchHead(text);
    if (!m.hasMatch() || m.captured(1).toInt() != node)
        return false;
    return text == Version(node, m.captured(2).toInt());
}

// The version of a text IsSomeVersion accepted.
int VersionOf(const QString& text)
{
    return MatchHead(text).captured(2).toInt();
}

// The version a node's selection record names; nothing when the record is
// no whole JSON object.
std::optional<int> RecordedVersion(const QByteArray& bytes)
{
    const QString text
        = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    const QJsonDocument record = QJsonDocument::fromJson(text.toUtf8());
    if (bytes.size() % 2 != 0 || !record.isObject())
        return std::nullopt;
    return record.object().value(rg_ShuBiJiLei::MetaSelStartKey).toInt();
}

int CountLeftovers(const QString& root)
{
    static const QRegularExpression leftover(QStringLiteral("\\.(txt|json|tree)\\.[A-Za-z0-9]{6}$"));
    int n = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        n += leftover.match(it.fileName()).hasMatch() ? 1 : 0;
    }
    return n;
}

} // namespace

TEST_F(StoreCrash, KilledSavesLeaveEveryNoteWholeAndTheTreeLoads)
{
    store_->LoadNoteTree();
    ASSERT_EQ(notes_->ItemCount, kNodes);
    QStringList paths;
    for (int i = 0; i < kNodes; ++i) {
        paths.append(notes_->GetItemPath(i));
        Text p = paths[i];
        const Text text = Version(i, 0);
        const Text record
            = rg_ShuBiJiLei::NodeMetaSetInt(store_->ReadNodeMeta(p), rg_ShuBiJiLei::MetaSelStartKey, 0);
        int32_t recordResult = 0;
        ASSERT_EQ(store_->SaveNodeTextAndMeta(&text, &record, p, &recordResult), 1);
        ASSERT_EQ(recordResult, 1);
    }
    QRandomGenerator random(20261212);
    int leftoversSeen = 0;
    for (int kill = 1; kill <= kKills; ++kill) {
        const int firstVersion = kill * 100000;
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child goes on with the store the parent has just loaded
            // from the disk, saving forever; it never returns.
            for (int k = firstVersion;; ++k) {
                const int node = (k + kill) % kNodes;
                Text p = paths[node];
                // As the window saves a note: its text and its selection
                // record (naming the version) in one save.
                const Text text = Version(node, k);
                const Text record = rg_ShuBiJiLei::NodeMetaSetInt(
                    store_->ReadNodeMeta(p), rg_ShuBiJiLei::MetaSelStartKey, k);
                store_->SaveNodeTextAndMeta(&text, &record, p, nullptr);
                if (k % 3 == 0) { // the view changes and is written too
                    notes_->SetExpanded(k % kNodes, false, true);
                    notes_->SelectItem(k % kNodes);
                    store_->SaveTreeViews(0);
                }
            }
        }
        // Every twentieth child runs long, so that the children's work shows
        // however busy the machine is.
        usleep(useconds_t(kill % 20 == 0 ? 400000 : random.bounded(5000, 50000)));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself";

        leftoversSeen += CountLeftovers(Native(QStringLiteral("元库")));
        MakeStore();
        store_->LoadNoteTree();
        ASSERT_EQ(notes_->ItemCount, kNodes) << "after kill " << kill;
        EXPECT_EQ(CountLeftovers(Native(QStringLiteral("元库"))), 0);
        for (int i = 0; i < kNodes; ++i) {
            Text p = paths[i];
            const Text text = store_->ReadNodeText(p, 1);
            ASSERT_TRUE(IsSomeVersion(i, text))
                << "node " << i << " after kill " << kill << ": " << text.left(40).toStdString();
            // The record is whole, and never of a later save than the text:
            // the text goes first.
            const std::optional<int> recorded
                = RecordedVersion(ReadWholeFile(store_->StoreRoot + p + QStringLiteral(".json")));
            ASSERT_TRUE(recorded.has_value()) << "node " << i << " after kill " << kill;
            EXPECT_LE(*recorded, VersionOf(text)) << "node " << i << " after kill " << kill;
        }
        EXPECT_EQ(FilesBelow(QStringLiteral("元库")).filter(QStringLiteral(".damaged")).size(), 0);
    }
    RecordProperty("leftovers_removed", leftoversSeen);
    // The children did save: notes are past their first version.
    int advanced = 0;
    for (int i = 0; i < kNodes; ++i) {
        Text p = paths[i];
        advanced += store_->ReadNodeText(p, 1) != Version(i, 0) ? 1 : 0;
    }
    EXPECT_GT(advanced, 0);
}

namespace {

// Every non-empty text of a node listed in the note tree or the recycle tree.
QSet<QString> ListedTexts(rg_ShuBiJiLei& store, TreeItemStore& notes, TreeItemStore& recycle)
{
    QSet<QString> texts;
    for (int32_t i = 0; i < notes.ItemCount; ++i) {
        Text path = notes.GetItemPath(i);
        texts.insert(store.ReadNodeText(path, 1));
    }
    for (int32_t i = 0; i < recycle.ItemCount; ++i) {
        const QByteArray bytes
            = ReadWholeFile(store.RecycleRoot + store.GetRecycleItemPath(i) + QStringLiteral(".txt"));
        texts.insert(
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2));
    }
    texts.remove(QString());
    return texts;
}

} // namespace

// The child renames, moves, deletes into the recycle store, restores, cuts
// and pastes at random until it is killed. No note that was listed before may
// be missing from both trees afterwards.
TEST_F(StoreCrash, KilledNodeOperationsNeverLoseOrHideANote)
{
    store_->LoadNoteTree();
    for (int32_t i = 0; i < notes_->ItemCount; ++i) {
        Text path = notes_->GetItemPath(i);
        ASSERT_EQ(store_->SaveNodeText(QStringLiteral("初始笔记 %1").arg(i), path), 1);
    }
    QSet<QString> before = ListedTexts(*store_, *notes_, *recycle_);
    ASSERT_EQ(before.size(), 10);
    QRandomGenerator random(7);
    for (int kill = 1; kill <= kOperationKills; ++kill) {
        std::fflush(nullptr);
        // The child tells of its first operation made.
        int made[2];
        ASSERT_EQ(::pipe(made), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(made[0]);
            QRandomGenerator ops { quint32(kill) };
            for (int k = 0;; ++k) {
                const int32_t count = notes_->ItemCount;
                if (count == 0)
                    break;
                const int32_t item = int32_t(ops.bounded(count));
                notes_->SelectItem(item);
                switch (ops.bounded(6)) {
                case 0: {
                    Text newPath;
                    store_->RenameNode(
                        notes_->GetItemText(item), QStringLiteral("改%1_%2").arg(kill).arg(k), item, newPath);
                    break;
                }
                case 1:
                    store_->MoveNode(-1, int32_t(ops.bounded(4)));
                    break;
                case 2:
                    // Keep a few nodes listed, so that every round has work.
                    if (count - 1 - notes_->GetItemCount(item) >= 4)
                        store_->DeleteNode(0);
                    break;
                case 3:
                    if (recycle_->ItemCount > 0) {
                        recycle_->SelectItem(int32_t(ops.bounded(recycle_->ItemCount)));
                        store_->MarkRecycleNodeForPaste(0);
                        store_->PasteNode(int32_t(ops.bounded(4)), int32_t(ops.bounded(count)));
                    }
                    break;
                case 4:
                    store_->MarkNodeForPaste(0);
                    store_->PasteNode(int32_t(ops.bounded(4)), int32_t(ops.bounded(count)));
                    break;
                default: {
                    const int32_t added = store_->AddNodeAtSelection(0, int32_t(ops.bounded(4)));
                    if (added >= 0) {
                        Text path = notes_->GetItemPath(added);
                        store_->SaveNodeText(QStringLiteral("新笔记 %1 %2").arg(kill).arg(k), path);
                        store_->SaveTreeViews(0);
                    }
                    break;
                }
                }
                if (k == 0) {
                    const char one = 1;
                    [[maybe_unused]] const ssize_t told = ::write(made[1], &one, 1);
                }
            }
            _exit(0);
        }
        ::close(made[1]);
        // Every tenth child is killed only once it has made an operation: a
        // loaded machine may hold a child back longer than any fixed time.
        if (kill % 10 == 0) {
            pollfd first { made[0], POLLIN, 0 };
            ::poll(&first, 1, 120000);
        }
        usleep(useconds_t(kill % 10 == 0 ? 600000 : random.bounded(5000, 60000)));
        ::kill(child, SIGKILL);
        ::close(made[0]);
        int status = 0;
        waitpid(child, &status, 0);

        MakeStore();
        store_->LoadNoteTree();
        ASSERT_GT(notes_->ItemCount, 0);
        const QSet<QString> after = ListedTexts(*store_, *notes_, *recycle_);
        for (const QString& text : before)
            ASSERT_TRUE(after.contains(text)) << "lost \"" << text.toStdString() << "\" after kill " << kill;
        before = after;
    }
    // The children did work: new notes were made and nodes renamed.
    bool renamed = false;
    for (int32_t i = 0; i < notes_->ItemCount; ++i)
        renamed = renamed || notes_->GetItemText(i).startsWith(u'改');
    EXPECT_TRUE(
        renamed || !QStringList(before.begin(), before.end()).filter(QStringLiteral("新笔记")).isEmpty());
}

// Copies, cuts, deletes, restores and purges of a block of 500 notes,
// with renames, new notes and text saves around them, killed at random
// moments (the long run of the same rounds is a benchmark program).
TEST_F(StoreCrash, KilledOperationsOnLargeSubtreesListEachNoteOnceAndWhole)
{
    store_kills::Settings settings;
    settings.blocks = 1;
    settings.notesPerBlock = 500;
    settings.kills = 20;
    settings.longestMs = 1200;
    store_kills::Rounds rounds(Native(QStringLiteral("大的笔记库")), settings);
    const store_kills::Outcome outcome = rounds.Run();
    EXPECT_TRUE(outcome.faults.isEmpty()) << outcome.faults.join(u'\n').toStdString();
    EXPECT_EQ(outcome.kills, settings.kills);
    // The children did work on the block.
    EXPECT_GT(outcome.copiesDone + outcome.cutsDone + outcome.deletesDone + outcome.purgesDone, 0);
    RecordProperty("block_operations_done", outcome.operationsDone);
}
