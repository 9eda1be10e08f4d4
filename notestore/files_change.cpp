// Node operations as one unit on disk. A node's files are three entries (its
// text, its metadata and its child folder), and an operation may move several
// nodes and change both views; a kill between two of these steps must never
// leave a note half moved, listed twice, or listed without its files.
//
// Each operation therefore changes the trees in memory first, writes their new
// views into a folder of its own below TempRoot, and then writes a small record
// of the renames it is about to make and of the views to put in place. Only
// then do the files move, each by one rename, and the views are renamed over
// the old ones; the record goes last. A start that finds the record makes the
// renames that are still to do and puts the views in place, so the operation
// is either not begun (no record yet) or finished. Copies are made whole in
// the operation's folder before the record names them, and files to delete
// are renamed into that folder and deleted after the record is gone, so a
// kill never leaves a part of a copy or of a delete where a note is listed.
#include "notestore/note_store.h"

#include "core/files/file_helpers.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

const Text rg_ShuBiJiLei::ChangeRecordName = QStringLiteral("树操作记录.txt");
const Text rg_ShuBiJiLei::ChangeFolderPrefix = QStringLiteral("树操作-");

namespace {

const QByteArray kRecordHead = "notes-store-change 1\n";
const QByteArray kRecordEnd = "end\n";

} // namespace

Text rg_ShuBiJiLei::ProgramBase() const
{
    // The folder that holds the three roots; the record names paths below it,
    // so that a program folder moved as a whole still finds its record.
    Text root = StoreRoot;
    while (root.endsWith(u'\\'))
        root.chop(1);
    const qsizetype cut = root.lastIndexOf(u'\\');
    return cut < 0 ? Text() : root.left(cut + 1);
}

bool rg_ShuBiJiLei::ReplaceFile(const Text& from, const Text& to)
{
    // One rename that takes the place of an existing file at once.
    if (!IsInsideRoots(from, false) || !IsInsideRoots(to, false) || PassesThroughLink(from)
        || PassesThroughLink(to))
        return false;
    const QString nativeTo = ToNativePath(to);
    QDir().mkpath(QFileInfo(nativeTo).absolutePath());
    const bool replaced = std::rename(QFile::encodeName(ToNativePath(from)).constData(),
                              QFile::encodeName(nativeTo).constData())
        == 0;
    FileStepDone();
    return replaced;
}

rg_ShuBiJiLei::FilesChange rg_ShuBiJiLei::BeginFilesChange(bool notesView, bool recycleView)
{
    FilesChange change;
    change.NotesView = notesView && Notes() != nullptr;
    change.RecycleView = recycleView && Recycle() != nullptr;
    if (change.NotesView)
        change.NotesBefore = Notes()->SaveView();
    if (change.RecycleView)
        change.RecycleBefore = Recycle()->SaveView();
    change.Folder = TempRoot + ChangeFolderPrefix + NewRecycleStamp();
    return change;
}

void rg_ShuBiJiLei::AddNodeMoves(FilesChange& change, const Text& fromBase, const Text& toBase) const
{
    for (const QString& suffix : { QString(), QStringLiteral(".txt"), QStringLiteral(".json") }) {
        if (PathExists(fromBase + suffix))
            change.Moves.append({ fromBase + suffix, toBase + suffix });
    }
}

void rg_ShuBiJiLei::RestoreTrees(const FilesChange& change)
{
    if (change.NotesView)
        Notes()->LoadView(change.NotesBefore, false);
    if (change.RecycleView)
        Recycle()->LoadView(change.RecycleBefore, false);
}

bool rg_ShuBiJiLei::CommitFilesChange(FilesChange& change)
{
    const Text record = TempRoot + ChangeRecordName;
    const Text base = ProgramBase();
    QList<std::pair<Text, Text>> views; // staged, final
    if (change.NotesView)
        views.append({ change.Folder + QStringLiteral("\\notes.tree"), StoreRoot + ViewFileName });
    if (change.RecycleView)
        views.append({ change.Folder + QStringLiteral("\\recycle.tree"), RecycleRoot + ViewFileName });
    const auto giveUp = [&] {
        DeleteStoreFile(record);
        DeleteFolderTree(change.Folder);
        QDir().rmdir(ToNativePath(TempRoot));
        RestoreTrees(change);
    };

    // The new views, whole, beside the old ones' place.
    for (const auto& [staged, final] : views) {
        TreeItemStore* tree = final.startsWith(StoreRoot) ? Notes() : Recycle();
        if (!WriteStoreFile(staged, tree->SaveView())) {
            ReportWriteFailure(final);
            giveUp();
            return false;
        }
    }
    // Copies made in the change's folder reach the disk before the record
    // that renames them into place.
    if (change.HoldsCopies) {
        const int folder = ::open(QFile::encodeName(ToNativePath(change.Folder)).constData(), O_RDONLY);
        if (folder >= 0) {
            ::syncfs(folder);
            ::close(folder);
        }
    }
    // The record: every path below the program folder, one step a line.
    QByteArray text = kRecordHead;
    for (const auto& [from, to] : change.Moves) {
        if (!from.startsWith(base) || !to.startsWith(base) || !IsInsideRoots(from, false)
            || !IsInsideRoots(to, false)) {
            ReportError(OperationTexts[TextMoveFilesFailed] + ShownPath(from));
            giveUp();
            return false;
        }
        text += "move\t" + from.mid(base.size()).toUtf8() + '\t' + to.mid(base.size()).toUtf8() + '\n';
    }
    for (const auto& [staged, final] : views)
        text += "view\t" + staged.mid(base.size()).toUtf8() + '\t' + final.mid(base.size()).toUtf8() + '\n';
    text += kRecordEnd;
    if (!WriteStoreFile(record, text)) {
        ReportWriteFailure(record);
        giveUp();
        return false;
    }

    // The files, one rename each; a failure puts back the ones made.
    qsizetype done = 0;
    for (; done < change.Moves.size(); ++done) {
        if (!MoveOnePath(change.Moves[done].first, change.Moves[done].second))
            break;
    }
    const auto undoMoves = [&] {
        for (qsizetype i = done - 1; i >= 0; --i)
            MoveOnePath(change.Moves[i].second, change.Moves[i].first);
    };
    if (done < change.Moves.size()) {
        ReportError(OperationTexts[TextMoveFilesFailed] + ShownPath(change.Moves[done].first));
        undoMoves();
        giveUp();
        return false;
    }
    // The views; one that cannot be put in place undoes the whole change.
    qsizetype placed = 0;
    for (; placed < views.size(); ++placed) {
        if (!ReplaceFile(views[placed].first, views[placed].second))
            break;
    }
    if (placed < views.size()) {
        ReportWriteFailure(views[placed].second);
        undoMoves();
        for (qsizetype i = 0; i < placed; ++i) {
            const bool notes = views[i].second.startsWith(StoreRoot);
            WriteStoreFile(views[i].second, notes ? change.NotesBefore : change.RecycleBefore);
        }
        giveUp();
        return false;
    }
    DeleteStoreFile(record);
    if (change.NotesView) {
        NoteTreeHash = ItemBufferHash(Notes()->ItemBuffer);
        NoteTreeSelection = Notes()->GetSelectedItem();
    }
    if (change.RecycleView)
        RecycleTreeHash = ItemBufferHash(Recycle()->ItemBuffer);
    // What is left in the change's folder is on its way out.
    DeleteFolderTree(change.Folder);
    QDir().rmdir(ToNativePath(TempRoot));
    return true;
}

void rg_ShuBiJiLei::RecoverInterruptedChange()
{
    const Text record = TempRoot + ChangeRecordName;
    const ByteBuffer bytes = ReadsOutside(record) ? ByteBuffer() : ReadWholeFile(record);
    if (FileExists(record) && bytes.startsWith(kRecordHead) && bytes.endsWith(kRecordEnd)) {
        const Text base = ProgramBase();
        QList<std::pair<Text, Text>> moves;
        QList<std::pair<Text, Text>> views;
        bool valid = true;
        const QList<QByteArray> lines = bytes.mid(kRecordHead.size()).split('\n');
        for (const QByteArray& line : lines) {
            if (line.isEmpty() || line == "end")
                continue;
            const QList<QByteArray> parts = line.split('\t');
            if (parts.size() != 3) {
                valid = false;
                break;
            }
            const Text from = base + QString::fromUtf8(parts[1]);
            const Text to = base + QString::fromUtf8(parts[2]);
            valid = valid && IsInsideRoots(from, false) && IsInsideRoots(to, false);
            (parts[0] == "move" ? moves : views).append({ from, to });
        }
        if (valid) {
            // Renames already made are passed over; the rest are made now.
            qsizetype done = 0;
            bool finished = true;
            for (; done < moves.size(); ++done) {
                const auto& [from, to] = moves[done];
                if (PathExists(from) && !PathExists(to) && !MoveOnePath(from, to)) {
                    finished = false;
                    break;
                }
            }
            for (const auto& [staged, final] : views) {
                if (finished && FileExists(staged) && !ReplaceFile(staged, final))
                    finished = false;
            }
            if (!finished) {
                // The files go back to where the old views list them.
                for (qsizetype i = qMin(done, moves.size() - 1); i >= 0; --i) {
                    if (PathExists(moves[i].second) && !PathExists(moves[i].first))
                        MoveOnePath(moves[i].second, moves[i].first);
                }
            }
        }
    }
    DeleteStoreFile(record);
    RemoveChangeFolders();
}

void rg_ShuBiJiLei::RemoveChangeFolders()
{
    // Staged copies and views of a change that never got its record, and
    // files that were on their way out: none is a note of either tree.
    const QDir temp(ToNativePath(TempRoot));
    if (!temp.exists())
        return;
    for (const QString& name :
        temp.entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (name.startsWith(ChangeFolderPrefix))
            DeleteFolderTree(TempRoot + name);
    }
    QDir().rmdir(ToNativePath(TempRoot));
}

void rg_ShuBiJiLei::TidyRecycleTree()
{
    // An entry whose folder is gone has nothing to restore: it goes. A stamp
    // folder that no entry names (a delete of an older version cut short) is
    // listed as an entry again, or removed when it holds nothing.
    TreeItemStore* recycle = Recycle();
    TreeItemStore* notes = Notes();
    if (recycle == nullptr || notes == nullptr)
        return;
    bool changed = false;
    TextSet listedStamps;
    for (int32_t i = recycle->ItemCount - 1; i >= 0; --i) {
        if (recycle->GetItemLevel(i) != 0)
            continue;
        const Text stamp = QString::number(recycle->GetItemExtra(i));
        if (FolderExists(RecycleRoot + stamp)) {
            listedStamps.insert(stamp);
            continue;
        }
        TreeItemLocator locator;
        recycle->RemoveSubtree(i, locator, true, true);
        changed = true;
    }
    const QDir root(ToNativePath(RecycleRoot));
    const bool sameRecords
        = recycle->HeaderSize == notes->HeaderSize && recycle->PerItemColours == notes->PerItemColours;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        bool isStamp = !name.isEmpty();
        const qint64 stamp = name.toLongLong(&isStamp);
        if (!isStamp || listedStamps.count(name) != 0)
            continue;
        const Text folder = RecycleRoot + name + u'\\';
        if (PassesThroughLink(folder))
            continue;
        if (QDir(ToNativePath(folder)).isEmpty()) {
            QDir().rmdir(ToNativePath(RecycleRoot + name));
            continue;
        }
        if (!sameRecords)
            continue;
        ByteBuffer records;
        int32_t count = 0;
        RebuildFolder(folder, 0, records, count);
        if (count == 0)
            continue;
        const int32_t first = recycle->InsertSubtree(-1, records, count, 0, true);
        if (first < 0)
            continue;
        for (int32_t i = first; i < recycle->ItemCount; ++i) {
            if (recycle->GetItemLevel(i) == 0)
                recycle->SetItem(i, std::nullopt, TreeItemStore::LeaveImage, TreeItemStore::LeaveUserData,
                    TreeItemStore::LeaveState, TreeItemStore::LeaveCheck, stamp);
        }
        changed = true;
    }
    if (!changed)
        return;
    recycle->Relayout(-1);
    RecycleTreeHash = 0;
    SaveTreeViews(1);
}
