// A child process that keeps saving notes, metadata and views is killed with
// SIGKILL at random moments, again and again. Afterwards every note is one
// whole version of its text, no leftover of a write remains after the next
// load, and the tree loads.
#include "tests/notestore/store_fixture.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using StoreCrash = StoreFixture;

namespace {

constexpr int kKills = 200;
constexpr int kNodes = 10; // the sample tree

// Version k of node i's text: a head naming both, then a body whose length
// changes with k, so that a torn or mixed write can never pass for a version.
QString Version(int node, int k)
{
    const QString head = QStringLiteral("节点%1 第%2版\r\n").arg(node).arg(k);
    const QString line = QStringLiteral("The quick brown fox 敏捷的棕色狐狸 %1 %2\r\n").arg(node).arg(k);
    return head + line.repeated(20 + (k * 7 + node) % 180);
}

bool IsSomeVersion(int node, const QString& text)
{
    static const QRegularExpression head(QStringLiteral("^节点(\\d+) 第(\\d+)版\r\n"));
    const QRegularExpressionMatch m = head.match(text);
    if (!m.hasMatch() || m.captured(1).toInt() != node)
        return false;
    return text == Version(node, m.captured(2).toInt());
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
        ASSERT_EQ(store_->SaveNodeText(Version(i, 0), p), 1);
    }
    QRandomGenerator random(20261212);
    int leftoversSeen = 0;
    for (int kill = 1; kill <= kKills; ++kill) {
        const int firstVersion = kill * 100000;
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child: a store of its own on the same folder, saving forever.
            MakeStore();
            store_->LoadNoteTree();
            for (int k = firstVersion;; ++k) {
                const int node = k % kNodes;
                Text p = paths[node];
                store_->SaveNodeText(Version(node, k), p);
                store_->WriteNodeMeta(
                    rg_ShuBiJiLei::NodeMetaSetInt(store_->ReadNodeMeta(p), rg_ShuBiJiLei::MetaSelStartKey, k),
                    p);
                if (k % 3 == 0) {
                    notes_->SetExpanded(k % kNodes, false, true);
                    notes_->SelectItem(k % kNodes);
                    store_->SaveTreeViews(0);
                }
            }
        }
        usleep(useconds_t(random.bounded(2000, 25000)));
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
        }
        EXPECT_EQ(FilesBelow(QStringLiteral("元库")).filter(QStringLiteral(".damaged")).size(), 0);
    }
    RecordProperty("leftovers_removed", leftoversSeen);
}
