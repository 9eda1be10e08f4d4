/*
 * Run writes a starting store, loads it and takes a first count, then repeats a round: fork,
 * sleep, kill, reload, check. The child starts from the store its parent has just loaded, and all
 * that comes back from it is the files on disk and a short text log of its block operations. From
 * that log the parent works out how often each block may be listed, and compares this with what
 * the reloaded trees and their texts show. What was found then becomes the base of the next round.
 * Notes are recognised by their texts when checked, so names may change freely, while the child
 * finds blocks by name.
 */
#pragma once
// Rounds of a forked child that works on a note store with large subtrees
// ("blocks" of thousands of notes) until it is killed with SIGKILL at a random
// moment: it saves texts, adds, renames, copies, cuts and pastes, deletes into
// the recycle store and for good, restores and purges. After each kill the
// store is loaded as at a start and checked: every listed note has its files,
// every text is whole (an old or a new version), every block is listed whole,
// as many times as the finished operations leave it, and no note is lost or
// emptied. Shared by the store's kill test and its long benchmark run.
#include "core/files/file_helpers.h"
#include "notestore/note_store.h"
#include "notestore/store_prompts.h"
#include "platform/files.h"
#include "tests/support/utf16_bytes.h"
#include "treebox/item_record.h"
#include "widgets/dialog_hooks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace store_kills {

struct Settings {
    int blocks = 1;
    // Numbers run from 0, the top, to notesPerBlock - 1. With 1000, the groups are notes 1, 51,
    // ... 951, which makes 20 groups; the last one holds 48 notes and the others 49.
    int notesPerBlock = 1000; // the block's top, groups of 50, and their notes
    // Limits only when a new copy may start; cuts, restores and moves into the recycle store leave
    // the sum over both trees as it was.
    int maxInstances = 3; // copies of one block listed at once, both trees together
    int kills = 30;
    int shortestMs = 20;
    int longestMs = 600;
    quint32 seed = 20261213;
    int reportEvery = 0; // kills between two progress lines on stderr; 0 none
};

struct Outcome {
    int kills = 0;
    // Restores count here too but have no counter of their own, so this can exceed the sum of the
    // four below.
    int operationsDone = 0; // finished by the children, over all rounds
    int copiesDone = 0;
    int cutsDone = 0;
    // Moves into the recycle store and deletions for good together, since both are logged with the
    // kind 'd'.
    int deletesDone = 0;
    int purgesDone = 0;
    int largestStore = 0; // notes listed in both trees
    QStringList faults; // empty when every check held
};

// The first line names the block and the note, so a file can be traced to its note whatever its
// name or folder has become.
inline QString BlockText(int block, int note)
{
    const QString head = QStringLiteral("块%1-%2 原文\r\n").arg(block).arg(note);
    return head
        + QStringLiteral("一段不会改变的笔记正文 The body of a note that never changes.\r\n").repeated(8);
}

// The length changes with the version: version 0 has 5 body lines, version 89 has 94, and version
// 90 has 5 again. Each line also carries the version, so a cut text or a mix of two versions
// equals no whole one.
inline QString SmallText(const QString& id, int version)
{
    const QString head = QStringLiteral("小%1 第%2版\r\n").arg(id).arg(version);
    return head
        + QStringLiteral("可以改写的小笔记 %1 %2\r\n").arg(id).arg(version).repeated(5 + version % 90);
}

// The note a text belongs to: block and note, or the small note's id.
struct TextOwner {
    // With block at -1 and small empty the text has no known first line, which is also the result
    // for an empty text.
    int block = -1;
    int note = -1;
    QString small;
    bool whole = false;
};

// Reads the owner from the first line, builds the full text that owner should have and compares. A
// text of block 0, note 7 that breaks off after its first line gives block 0, note 7 and whole
// false; one that breaks off inside the first line gives no owner at all.
inline TextOwner OwnerOf(const QString& text)
{
    static const QRegularExpression blockHead(QStringLiteral("^块(\\d+)-(\\d+) 原文\r\n"));
    static const QRegularExpression smallHead(QStringLiteral("^小(\\S+) 第(\\d+)版\r\n"));
    TextOwner owner;
    QRegularExpressionMatch m = blockHead.match(text);
    if (m.hasMatch()) {
        owner.block = m.captured(1).toInt();
        owner.note = m.captured(2).toInt();
        owner.whole = text == BlockText(owner.block, owner.note);
        return owner;
    }
    m = smallHead.match(text);
    if (m.hasMatch()) {
        owner.small = m.captured(1);
        owner.whole = text == SmallText(owner.small, m.captured(2).toInt());
    }
    return owner;
}

class Rounds {
public:
    Rounds(const QString& programNative, Settings settings)
        : native_(programNative)
        , settings_(settings)
    {
    }

    // Returns after the set number of kills, or after the first check that finds a fault, so the
    // files on disk are still those of the failing round.
    Outcome Run()
    {
        // Nobody is there to press a button, so each message is answered at once from the low four
        // bits of its flags: 0x24 gives 4 and the answer 6, 0x21 gives 1 and the answer 1.
        RegisterNoteStoreMessageBox([](const Text&, uint32_t flags, const Text&, int32_t) {
            return (flags & 0x0F) == 3 || (flags & 0x0F) == 4 ? 6 : 1;
        });
        RegisterNoteStoreBeep([] {});
        RegisterTipBox([](QWidget*, QWidget*, const Text&, int32_t, int32_t, int32_t, int32_t, int32_t) {});
        WriteStartingStore();
        Load();
        QMap<int, int> instances = CountAndCheck(QStringLiteral("at the start"));
        QSet<QString> smallIds = smallIds_;
        // The log lies beside the program folder, not in it, so it is no part of the store being
        // checked.
        const QString logPath = native_ + QStringLiteral("/../kill-log.txt");
        QRandomGenerator random(settings_.seed);
        for (int kill = 1; kill <= settings_.kills && outcome_.faults.isEmpty(); ++kill) {
            // Entries of the round before would be added to the counts a second time.
            QFile::remove(logPath);
            const int log
                = ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            // Text still waiting in stdio buffers would be copied into the child by fork and could
            // be printed twice.
            std::fflush(nullptr);
            const pid_t child = fork();
            if (child < 0) {
                outcome_.faults.append(QStringLiteral("fork failed"));
                break;
            }
            // The child goes on with its own copy of the loaded trees and of the open log; the
            // parent then closes its descriptor, or one would stay open per round.
            if (child == 0)
                Work(kill, log); // never returns
            ::close(log);
            // The upper bound of bounded is exclusive, hence the + 1: 20 and 600 give 20 to 600
            // ms.
            usleep(useconds_t(1000 * random.bounded(settings_.shortestMs, settings_.longestMs + 1)));
            // On a busy machine every child may be killed before it finishes
            // one block operation; the last one is then let finish one first,
            // so that the rounds always check an operation that ended.
            if (kill == settings_.kills
                && outcome_.copiesDone + outcome_.cutsDone + outcome_.deletesDone + outcome_.purgesDone == 0)
                WaitForAFinishedBlockOperation(logPath);
            ::kill(child, SIGKILL);
            // kill only sends the signal. Waiting for the child's end makes sure that it writes
            // nothing more while the store is loaded and checked, and leaves no zombie process.
            int status = 0;
            waitpid(child, &status, 0);
            ++outcome_.kills;

            // What the child finished, and the operation it was in.
            QMap<int, int> expected = instances;
            QMap<int, int> inFlight;
            // Must come before the comparison below: it turns expected from the counts before the
            // round into those after the last finished operation.
            ReadLog(logPath, expected, inFlight);
            Load();
            const QString when = QStringLiteral("after kill %1").arg(kill);
            const QMap<int, int> now = CountAndCheck(when);
            for (int b = 0; b < settings_.blocks; ++b) {
                const int n = now.value(b);
                // An operation cut short must have happened wholly or not at all. With 2 expected
                // and a copy (+1) in flight, 2 and 3 pass, 1 and 4 are faults. A cut, a restore or
                // a move into the recycle store has a delta of 0, so there only the expected count
                // passes.
                if (n != expected.value(b) && n != expected.value(b) + inFlight.value(b))
                    Fault(QStringLiteral("block %1 listed %2 times, %3 expected (%4 in flight) %5")
                              .arg(b)
                              .arg(n)
                              .arg(expected.value(b))
                              .arg(inFlight.value(b))
                              .arg(when));
                // The child deletes or purges a block for good only while another instance is
                // left, so a count of zero is a loss whatever the log says.
                if (n == 0)
                    Fault(QStringLiteral("block %1 gone %2").arg(b).arg(when));
            }
            // The child purges only entries named as blocks, so each small note seen after the
            // last round must turn up again in one of the trees. One whose text was emptied shows
            // here as well, since its id can no longer be read.
            for (const QString& id : smallIds) {
                if (!smallIds_.contains(id))
                    Fault(QStringLiteral("small note %1 lost %2").arg(id, when));
            }
            // Takes what was found, not what was expected: an operation in flight may have gone
            // either way, and the next round has to count from its real result.
            instances = now;
            smallIds = smallIds_;
            if (settings_.reportEvery > 0 && kill % settings_.reportEvery == 0)
                std::fprintf(stderr, "%d kills, %d block operations finished, %d notes listed\n", kill,
                    outcome_.operationsDone, notes_->ItemCount + recycle_->ItemCount);
        }
        QFile::remove(logPath);
        RegisterNoteStoreMessageBox(nullptr);
        RegisterNoteStoreBeep(nullptr);
        RegisterTipBox(nullptr);
        return outcome_;
    }

private:
    Text Program() const { return ToProgramPath(native_) + u'\\'; }

    // One broken block can give a message for each of its notes. The cap keeps the list readable,
    // and Run only needs to know that it is not empty.
    void Fault(const QString& text)
    {
        if (outcome_.faults.size() < 20)
            outcome_.faults.append(text);
    }

    // Deletes the whole program folder first, so native_ must name a folder used for nothing else.
    // The files are written directly and no tree view is made, which leaves it to the first load
    // to build the tree from the folders.
    void WriteStartingStore()
    {
        QDir(native_).removeRecursively();
        const Text root = Program() + QStringLiteral("元库\\");
        const ByteBuffer meta = Utf16Bytes(QStringLiteral("{\"类型\":0}"));
        const auto put = [&](const Text& path, const QString& text) {
            WriteFileCreatingFolder(root + path + QStringLiteral(".txt"), Utf16Bytes(text));
            WriteFileCreatingFolder(root + path + QStringLiteral(".json"), meta);
        };
        for (int b = 0; b < settings_.blocks; ++b) {
            const Text top = QStringLiteral("块%1").arg(b);
            put(top, BlockText(b, 0));
            for (int j = 1; j < settings_.notesPerBlock; ++j) {
                // Note 51 gives group 1 with remainder 0 and becomes 组1 itself; note 52 becomes
                // 组1\笔记52. A note's children lie in a folder named like the note, next to its .txt
                // and .json files.
                const int group = (j - 1) / 50;
                const Text groupPath = top + QStringLiteral("\\组%1").arg(group);
                if ((j - 1) % 50 == 0)
                    put(groupPath, BlockText(b, j));
                else
                    put(groupPath + QStringLiteral("\\笔记%1").arg(j), BlockText(b, j));
            }
        }
        for (int i = 0; i < 6; ++i)
            put(QStringLiteral("杂项\\小笔记%1").arg(i), SmallText(QString::number(i), 0));
        // The parent of the small notes is itself a small note with its own name as id, so its
        // loss is noticed in the same way.
        put(QStringLiteral("杂项"), SmallText(QStringLiteral("杂项"), 0));
    }

    // The parent's objects still show the state before the fork, as the child changed only its own
    // memory and the files. New objects make sure that the checks see nothing but what is on disk.
    void Load()
    {
        store_ = std::make_unique<rg_ShuBiJiLei>();
        notes_ = std::make_unique<TreeItemStore>();
        recycle_ = std::make_unique<TreeItemStore>();
        for (TreeItemStore* tree : { notes_.get(), recycle_.get() }) {
            tree->PerItemColours = 1;
            tree->ExtraValueField = 1;
            // Has to agree with the two fields switched on above. The record walks in Bases and
            // UpperItems use this size to step through the same buffer.
            tree->HeaderSize = TreeItemStore::GetItemHeaderSize(true, true);
            tree->IndexTasksOff = 1;
        }
        store_->InitStorePaths(Program());
        store_->NoteTree.Set(notes_.get());
        store_->RecycleTree.Set(recycle_.get());
        store_->LoadNoteTree();
    }

    // Two bytes make one UTF-16 unit; an odd last byte is dropped, so 7 bytes give 3 units.
    static QString ReadText(const Text& base)
    {
        const ByteBuffer bytes = ReadWholeFile(base + QStringLiteral(".txt"));
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    }

    // Every item's file base, from one walk over the records.
    QList<Text> Bases(TreeItemStore& tree, bool recycle)
    {
        // The entry at position i belongs to the item with index i, which CheckTree relies on when
        // it passes the same number to the tree.
        QList<Text> bases;
        item_record::RecordWalker walk(tree.ItemBuffer, tree.HeaderSize);
        QStringList names;
        Text stamp;
        int32_t index = 0;
        while (walk.Next()) {
            const int32_t level = qMax(0, walk.Level());
            // names holds the path from the top down to the current item. After 块0, 组0, 笔记2, a
            // record 组1 at level 1 cuts the list to 块0 and gives 块0\组1.
            names.resize(level);
            names.append(item_record::NameAt(tree.ItemBuffer.constData(), walk.Start(), walk.Marker()));
            // Only the top entry of a recycled subtree is asked for its stamp; the items below it
            // lie in the same stamped folder and reuse it.
            if (recycle && level == 0)
                stamp = QString::number(tree.GetItemExtra(index));
            bases.append(recycle ? store_->RecycleRoot + stamp + u'\\' + names.join(u'\\')
                                 : store_->StoreRoot + names.join(u'\\'));
            ++index;
        }
        return bases;
    }

    // Checks one tree's items and gathers the block instances (by their top's
    // text) with every note's text; returns instances per block.
    void CheckTree(TreeItemStore& tree, bool recycle, const QString& when, QMap<int, int>& instances,
        QMap<int, int>& blockNotes)
    {
        const QList<Text> bases = Bases(tree, recycle);
        int32_t i = 0;
        while (i < bases.size()) {
            const Text& base = bases[i];
            const QString shown = base;
            if (!FileExists(base + QStringLiteral(".json")))
                Fault(QStringLiteral("%1 listed without its files %2").arg(shown, when));
            const QString text = ReadText(base);
            const TextOwner owner = OwnerOf(text);
            // An empty text is allowed here, because the child adds a small note first and saves
            // its text in a second step, and the kill may fall between the two. In a block's
            // subtree an empty text is a fault, found by the inner loop.
            if (!text.isEmpty() && !owner.whole)
                Fault(QStringLiteral("%1 holds a broken text %2").arg(shown, when));
            if (owner.block < 0) {
                if (!owner.small.isEmpty())
                    smallIds_.insert(owner.small);
                // Moves on by one item, not past the subtree, so that block tops pasted below 杂项
                // are still visited.
                ++i;
                continue;
            }
            ++blockNotes[owner.block];
            // Notes below a top are consumed by the loop further down, so any other block note met
            // here has lost its top or its place.
            if (owner.note != 0) {
                Fault(QStringLiteral("%1 lies outside a whole block %2").arg(shown, when));
                ++i;
                continue;
            }
            // A block's top: its subtree must be the whole block, each note once.
            ++instances[owner.block];
            const int32_t descendants = tree.GetItemCount(i);
            if (descendants != settings_.notesPerBlock - 1)
                Fault(QStringLiteral("%1 lists %2 of %3 notes %4")
                          .arg(shown)
                          .arg(descendants + 1)
                          .arg(settings_.notesPerBlock)
                          .arg(when));
            // The right number of notes, all of this block and none twice, means that none is
            // missing.
            QSet<int> seen;
            for (int32_t d = i + 1; d <= i + descendants && d < bases.size(); ++d) {
                const Text& inner = bases[d];
                if (!FileExists(inner + QStringLiteral(".json")))
                    Fault(QStringLiteral("%1 listed without its files %2").arg(inner, when));
                const TextOwner note = OwnerOf(ReadText(inner));
                if (!note.whole || note.block != owner.block || note.note == 0 || seen.contains(note.note))
                    Fault(QStringLiteral("%1 is not a whole note of its block %2").arg(inner, when));
                seen.insert(note.note);
                ++blockNotes[owner.block];
            }
            // Steps over the whole subtree: a top at 7 with 999 descendants is followed by item
            // 1007.
            i += descendants + 1;
        }
    }

    // Both trees add to the same counts and the same set of ids, so a note that went into the
    // recycle store is not taken for lost.
    QMap<int, int> CountAndCheck(const QString& when)
    {
        QMap<int, int> instances;
        QMap<int, int> blockNotes;
        smallIds_.clear();
        CheckTree(*notes_, false, when, instances, blockNotes);
        CheckTree(*recycle_, true, when, instances, blockNotes);
        outcome_.largestStore = qMax(outcome_.largestStore, notes_->ItemCount + recycle_->ItemCount);
        if (QFileInfo::exists(native_ + QStringLiteral("/临时数据")))
            Fault(QStringLiteral("leftovers of a change below 临时数据 %1").arg(when));
        // CheckTree finds entries without files; this is the other direction, folders on disk that
        // no entry refers to.
        QSet<QString> stamps;
        for (int32_t i = 0; i < recycle_->ItemCount; ++i)
            stamps.insert(store_->GetRecycleEntryStamp(i));
        for (const QString& folder :
            QDir(native_ + QStringLiteral("/回收库")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!stamps.contains(folder))
                Fault(QStringLiteral("recycle folder %1 not listed %2").arg(folder, when));
        }
        return instances;
    }

    // "B block delta kind" before an operation on a block, "E block delta
    // kind" with what it did to the block's count; the parent reads both.
    // Until the child's log holds the end of a copy, cut, delete or purge
    // of a block ("E <block> <done> <kind>"), at most a minute.
    static void WaitForAFinishedBlockOperation(const QString& logPath)
    {
        // Restores ('r') are left out, because Run's condition does not count them either. The
        // closing line break is part of the pattern, so a half-written line does not match.
        static const QRegularExpression finished(QStringLiteral("(^|\n)E \\S+ \\S+ [cxdp]\n"));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            QFile file(logPath);
            if (file.open(QIODevice::ReadOnly)
                && finished.match(QString::fromLatin1(file.readAll())).hasMatch())
                return;
            usleep(10000);
        }
    }

    // From a count of 1, the lines "B 0 1 c", "E 0 1 c", "B 0 -1 p" give 2 expected and -1 in
    // flight, so Run accepts 2 or 1. Without a log both maps stay as they are.
    void ReadLog(const QString& path, QMap<int, int>& expected, QMap<int, int>& inFlight)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        int pendingBlock = -1;
        int pendingDelta = 0;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            // Skips the empty piece after the last line break and a last line that was cut short.
            if (parts.size() != 4)
                continue;
            if (parts[0] == "B") {
                pendingBlock = parts[1].toInt();
                pendingDelta = parts[2].toInt();
            } else if (parts[0] == "E") {
                // Adds the change the child measured, not the one announced in the "B" line, so an
                // operation that did nothing adds 0.
                expected[parts[1].toInt()] += parts[2].toInt();
                pendingBlock = -1;
                ++outcome_.operationsDone;
                const char kind = parts[3].at(0);
                outcome_.copiesDone += kind == 'c' ? 1 : 0;
                outcome_.cutsDone += kind == 'x' ? 1 : 0;
                outcome_.deletesDone += kind == 'd' ? 1 : 0;
                outcome_.purgesDone += kind == 'p' ? 1 : 0;
            }
        }
        if (pendingBlock >= 0)
            inFlight[pendingBlock] = pendingDelta;
    }

    // ---- The child ----

    static int BlockOfName(const QString& name)
    {
        static const QRegularExpression blockName(QStringLiteral("^块(\\d+)(_|$)"));
        const QRegularExpressionMatch m = blockName.match(name);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // The top-level items, and those right below 杂项, by one walk over the
    // records (an item looked up by its index is a walk of its own).
    struct Upper {
        int32_t misc = -1;
        QList<int32_t> items;
        QStringList names;
    };
    // The records come in tree order, so an item at level 1 belongs to the last one seen at level
    // 0. inMisc remembers whether that was 杂项, which is found by its exact name.
    Upper UpperItems() const
    {
        Upper upper;
        item_record::RecordWalker walk(notes_->ItemBuffer, notes_->HeaderSize);
        bool inMisc = false;
        for (int32_t index = 0; walk.Next(); ++index) {
            const int32_t level = walk.Level();
            if (level > 1 || (level == 1 && !inMisc))
                continue;
            const QString name
                = item_record::NameAt(notes_->ItemBuffer.constData(), walk.Start(), walk.Marker());
            if (level == 0) {
                inMisc = name == QStringLiteral("杂项");
                if (inMisc)
                    upper.misc = index;
            }
            upper.items.append(index);
            upper.names.append(name);
        }
        return upper;
    }

    // Looked up anew for each use, since adding, moving or deleting items shifts the indices.
    int32_t Misc() const { return UpperItems().misc; }

    // Block tops of the note tree (top level or right below 杂项).
    QList<int32_t> BlockTops() const
    {
        QList<int32_t> tops;
        const Upper upper = UpperItems();
        for (qsizetype i = 0; i < upper.items.size(); ++i) {
            if (BlockOfName(upper.names[i]) >= 0)
                tops.append(upper.items[i]);
        }
        return tops;
    }

    // Counts by name in the trees in memory, without reading files, while the parent counts by the
    // texts on disk. Both trees are included, as in CountAndCheck, so that the two kinds of count
    // can be compared.
    QMap<int, int> ChildCounts() const
    {
        QMap<int, int> counts;
        for (const int32_t top : BlockTops())
            ++counts[BlockOfName(notes_->GetItemText(top))];
        for (int32_t i = 0; i < recycle_->ItemCount; ++i) {
            if (recycle_->GetItemLevel(i) == 0 && BlockOfName(recycle_->GetItemText(i)) >= 0)
                ++counts[BlockOfName(recycle_->GetItemText(i))];
        }
        return counts;
    }

    // Written with one direct call and no buffer in the process: a line that has been written
    // stays in the file when the child is killed right after it.
    static void Say(int log, const QByteArray& line)
    {
        (void)!::write(log, line.constData(), size_t(line.size()));
    }

    // Loops until the signal ends the process, so the child never gets back into Run's checks.
    [[noreturn]] void Work(int kill, int log)
    {
        // Each round gets its own sequence of choices, and the same seed gives the same sequences
        // again; how far a round gets still depends on timing.
        QRandomGenerator ops { quint32(settings_.seed + kill * 7919) };
        // Starts again in each round, so a text may go back to a lower version. The checks accept
        // any version that is whole.
        QMap<QString, int> versions;
        for (int k = 0;; ++k) {
            const int32_t misc = Misc();
            const QList<int32_t> tops = BlockTops();
            const QMap<int, int> counts = ChildCounts();
            // The order matters: "B" is on file before the store is touched and "E" only after run
            // has returned. A kill anywhere between them, even after the work is done, leaves the
            // operation in flight and both results allowed.
            const auto blockOp = [&](int block, int delta, char kind, const std::function<void()>& run) {
                const QByteArray tail = QByteArray(" ") + kind + '\n';
                Say(log, "B " + QByteArray::number(block) + ' ' + QByteArray::number(delta) + tail);
                run();
                // counts was taken before the operation: 2 before and 3 after log a 1, and an
                // operation the store refused logs a 0.
                const int done = ChildCounts().value(block) - counts.value(block);
                Say(log, "E " + QByteArray::number(block) + ' ' + QByteArray::number(done) + tail);
            };
            const int32_t top = tops.isEmpty() ? -1 : tops[int(ops.bounded(qsizetype(tops.size())))];
            const int block = top < 0 ? -1 : BlockOfName(notes_->GetItemText(top));
            switch (ops.bounded(10)) {
            case 0: { // a new version of a small note's text
                IntArray children;
                notes_->ListChildItems(misc, children);
                for (const int32_t child : children) {
                    Text path = notes_->GetItemPath(child);
                    // The id comes from the text because a rename may have changed the name.
                    // Blocks below 杂项 have no small id and are passed over.
                    const TextOwner owner = OwnerOf(store_->ReadNodeText(path, 1));
                    if (!owner.small.isEmpty() && ops.bounded(3) == 0)
                        store_->SaveNodeText(SmallText(owner.small, ++versions[owner.small]), path);
                }
                break;
            }
            case 1: { // a new small note
                notes_->SelectItem(misc);
                const int32_t added = store_->AddNodeAtSelection(0, 0);
                if (added >= 0) {
                    Text path = notes_->GetItemPath(added);
                    // k starts at 0 in each child, so the round's number is needed to keep the id
                    // unique, as in 12_40.
                    store_->SaveNodeText(SmallText(QStringLiteral("%1_%2").arg(kill).arg(k), 0), path);
                    store_->SaveTreeViews(0);
                }
                break;
            }
            case 2: { // a rename anywhere, a block's top among them
                const int32_t item = int32_t(ops.bounded(notes_->ItemCount));
                // 杂项 keeps its name, since UpperItems finds it by that name alone.
                if (item == misc)
                    break;
                const int itemBlock = BlockOfName(notes_->GetItemText(item));
                const bool isTop = tops.contains(item);
                // A block's top keeps its 块 number in front, as BlockOfName needs it to count the
                // block; other notes may take any name. No log line is needed, because a rename
                // changes no count.
                const Text name = isTop ? QStringLiteral("块%1_r%2_%3").arg(itemBlock).arg(kill).arg(k)
                                        : QStringLiteral("改%1_%2").arg(kill).arg(k);
                Text newPath;
                store_->RenameNode(notes_->GetItemText(item), name, item, newPath);
                break;
            }
            case 3: // a copy of a block
                if (top >= 0 && counts.value(block) < settings_.maxInstances) {
                    blockOp(block, 1, 'c', [&] {
                        notes_->SelectItem(top);
                        store_->MarkNodeForPaste(1);
                        store_->PasteNode(ops.bounded(2) == 0 ? 0 : 2, Misc());
                    });
                }
                break;
            case 4: // a block cut and pasted elsewhere
                if (top >= 0) {
                    blockOp(block, 0, 'x', [&] {
                        notes_->SelectItem(top);
                        store_->MarkNodeForPaste(0);
                        // A block at the top level is pasted with 0 and one below 杂项 with 2, so it
                        // changes between the two places where BlockTops looks.
                        store_->PasteNode(notes_->GetItemLevel(top) == 0 ? 0 : 2, Misc());
                    });
                }
                break;
            case 5: // a block into the recycle store
                if (top >= 0) {
                    blockOp(block, 0, 'd', [&] {
                        notes_->SelectItem(top);
                        store_->DeleteNode(0);
                    });
                }
                break;
            case 6: // a block deleted for good, while another copy is left
                // The last instance must stay, as Run reports a block with no instance as gone.
                if (top >= 0 && counts.value(block) > 1) {
                    blockOp(block, -1, 'd', [&] {
                        notes_->SelectItem(top);
                        store_->DeleteNode(1);
                    });
                }
                break;
            case 7: // restore or purge a recycle entry
            case 8: {
                if (recycle_->ItemCount == 0)
                    break;
                IntArray entries;
                recycle_->ListTopLevelItems(&entries);
                const int32_t entry = entries[int(ops.bounded(qsizetype(entries.size())))];
                const int entryBlock = BlockOfName(recycle_->GetItemText(entry));
                recycle_->SelectItem(entry);
                if (ops.bounded(2) == 0) {
                    const auto restore = [&] {
                        store_->MarkRecycleNodeForPaste(0);
                        store_->PasteNode(0, Misc());
                    };
                    // The log holds block counts only, so restoring a small note is done without
                    // an entry.
                    if (entryBlock >= 0)
                        blockOp(entryBlock, 0, 'r', restore);
                    else
                        restore();
                } else if (entryBlock >= 0 && counts.value(entryBlock) > 1) {
                    blockOp(entryBlock, -1, 'p', [&] { store_->PurgeRecycled(0); });
                }
                break;
            }
            default: { // a small note into the recycle store
                IntArray children;
                notes_->ListChildItems(misc, children);
                // Keeps a few notes below 杂项, so that the other cases still have small texts to
                // rewrite.
                if (children.size() > 3) {
                    const int32_t child = children[int(ops.bounded(qsizetype(children.size())))];
                    // Leaves blocks to case 5, which logs them, and takes only notes without
                    // children, so that one note moves at a time.
                    if (BlockOfName(notes_->GetItemText(child)) < 0 && !notes_->HasChildren(child)) {
                        notes_->SelectItem(child);
                        store_->DeleteNode(0);
                    }
                }
                break;
            }
            }
        }
    }

    QString native_;
    Settings settings_;
    Outcome outcome_;
    // Filled anew by each CountAndCheck; Run holds its own copy of the set before, to compare the
    // two.
    QSet<QString> smallIds_;
    std::unique_ptr<rg_ShuBiJiLei> store_;
    std::unique_ptr<TreeItemStore> notes_;
    std::unique_ptr<TreeItemStore> recycle_;
};

} // namespace store_kills
