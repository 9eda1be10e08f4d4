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
//
// The record goes only while the store is whole: every step made, or every
// step undone. A step that fails and cannot be undone either (a full disk
// whose folders also refuse changes) leaves the record; the store tries it
// again before each read or write of a note and each tree operation, and
// the next start finishes it at the latest. Until then the notes whose files
// it moves are never written. A record is replayed only when it reads whole
// (its end line seals it with a digest) and names only steps of the forms
// the operations write, no path through a link; any other is kept aside with
// the change folders, and the user is told where, since they may hold notes
// on their way.
#include "notestore/note_store.h"

#include "core/files/file_helpers.h"
#include "platform/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

const Text rg_ShuBiJiLei::ChangeRecordName = QStringLiteral("树操作记录.txt");
const Text rg_ShuBiJiLei::ChangeFolderPrefix = QStringLiteral("树操作-");

namespace {

const QByteArray kRecordHead = "notes-store-change 2\n";
const QByteArray kRecordEnd = "end\t";
const QString kNotesStaged = QStringLiteral("notes.tree");
const QString kRecycleStaged = QStringLiteral("recycle.tree");

// The record's last line: the SHA-1 digest of every byte before it, so that a
// record cut short, reordered or changed in a byte is never taken for whole.
QByteArray RecordSeal(const QByteArray& body)
{
    return kRecordEnd + QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex() + '\n';
}

bool IsDigits(QStringView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Which of a node's entries a path names by its ending: ".txt", ".json", or
// nothing (its folder).
QString EntrySuffix(const Text& path)
{
    for (const QString& suffix : { QStringLiteral(".txt"), QStringLiteral(".json") }) {
        if (path.endsWith(suffix))
            return suffix;
    }
    return QString();
}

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

Text rg_ShuBiJiLei::FileSystemPlaceOf(const Text& path) const
{
    const Text base = ProgramBase();
    Text place = path;
    while (place.endsWith(u'\\'))
        place.chop(1);
    for (;;) {
        const qsizetype cut = place.lastIndexOf(u'\\');
        if (base.isEmpty() || cut < base.size() || !place.startsWith(base))
            return place;
        const Text parent = place.left(cut);
        if (!OnOneMount(parent, place))
            return place;
        place = parent;
    }
}

bool rg_ShuBiJiLei::RenameCrossesFileSystems(const Text& from, const Text& to)
{
    if (OnOneMount(from, to))
        return false;
    ReportError(OperationTexts[TextOtherFileSystem] + QStringLiteral("\r\n")
        + ShownPath(FileSystemPlaceOf(from)) + QStringLiteral("\r\n") + ShownPath(FileSystemPlaceOf(to)));
    return true;
}

bool rg_ShuBiJiLei::ReplaceFile(const Text& from, const Text& to)
{
    // One rename that takes the place of an existing file at once.
    stepFailure_.clear();
    if (!IsInsideRoots(from, false) || !IsInsideRoots(to, false) || PassesThroughLink(from)
        || PassesThroughLink(to))
        return false;
    QDir().mkpath(QFileInfo(ToNativePath(to)).absolutePath());
    const bool replaced = RenamePath(from, to, true);
    if (!replaced)
        stepFailure_ = qt_error_string(errno);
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

void rg_ShuBiJiLei::DiscardChangeFolder(const FilesChange& change)
{
    DeleteFolderTree(change.Folder);
    QDir().rmdir(ToNativePath(TempRoot));
}

bool rg_ShuBiJiLei::RefuseWhileChangeLeft()
{
    // A record below TempRoot is a change that waits; a new change would
    // write its own record in its place. Where the disk takes changes again,
    // the waiting one is finished here first.
    ReplayWaitingChange();
    if (!ChangeRecordLeft())
        return false;
    ReportError(OperationTexts[TextChangeStillUnfinished] + ShownPath(TempRoot + ChangeRecordName));
    return true;
}

rg_ShuBiJiLei::ChangeResult rg_ShuBiJiLei::CommitFilesChange(FilesChange& change)
{
    const Text record = TempRoot + ChangeRecordName;
    const Text base = ProgramBase();
    QList<std::pair<Text, Text>> views; // staged, final
    if (change.NotesView)
        views.append({ change.Folder + u'\\' + kNotesStaged, StoreRoot + ViewFileName });
    if (change.RecycleView)
        views.append({ change.Folder + u'\\' + kRecycleStaged, RecycleRoot + ViewFileName });
    const auto treeOf
        = [this](const Text& final) { return final.startsWith(StoreRoot) ? Notes() : Recycle(); };
    // Given up with the store as it was. What was not made is for the
    // operation to tell, with the reason: the files of the change are the
    // program's own, and none of them is named.
    const auto undone = [&] {
        changeFailed_ = true;
        DiscardChangeFolder(change);
        RestoreTrees(change);
        return ChangeResult::Undone;
    };
    // Given up after the change told the user why.
    const auto told = [&](const Text& text) {
        ReportError(text);
        change.Told = true;
        return undone();
    };
    // A write below TempRoot that failed names TempRoot itself when a file
    // stands in its place (a link there was named when it was met); else the
    // operation gives the system's reason.
    const auto writeFailed = [&] {
        Text temp = TempRoot;
        temp.chop(1);
        if (PathExists(temp) && !FolderExists(temp) && !IsSymbolicLink(temp))
            return told(OperationTexts[TextRootNotFolder] + ShownPath(temp));
        change.Reason = stepFailure_;
        return undone();
    };
    const auto takeFingerprints = [&] {
        if (change.NotesView) {
            NoteTreeHash = ItemBufferHash(Notes()->ItemBuffer);
            NoteTreeSelection = Notes()->GetSelectedItem();
        }
        if (change.RecycleView)
            RecycleTreeHash = ItemBufferHash(Recycle()->ItemBuffer);
    };
    // Neither made nor undone: the trees show the change as the record, kept
    // with the change's folder, lets the next start finish it.
    const auto unfinished = [&](const Text& failed) {
        changeFailed_ = true;
        ReportError(OperationTexts[TextChangeUnfinished] + ShownPath(failed));
        KeepWaiting(change.Moves, true);
        takeFingerprints();
        return ChangeResult::Unfinished;
    };

    // The new views, whole, beside the old ones' place.
    for (const auto& [staged, final] : views) {
        if (!WriteStoreFile(staged, treeOf(final)->SaveView()))
            return writeFailed();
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
    // The record: every path below the program folder, one step a line, and
    // the seal. Nothing moves through a link (the link is named once).
    QByteArray text = kRecordHead;
    for (const auto& [from, to] : change.Moves) {
        if (!from.startsWith(base) || !to.startsWith(base) || !IsInsideRoots(from, false)
            || !IsInsideRoots(to, false) || PassesThroughLink(from) || PassesThroughLink(to))
            return told(OperationTexts[TextMoveFilesFailed] + ShownPath(from));
        text += "move\t" + from.mid(base.size()).toUtf8() + '\t' + to.mid(base.size()).toUtf8() + '\n';
    }
    for (const auto& [staged, final] : views)
        text += "view\t" + staged.mid(base.size()).toUtf8() + '\t' + final.mid(base.size()).toUtf8() + '\n';
    text += RecordSeal(text);
    // A rename cannot leave its file system (another disk mounted below the
    // program folder): a change that would need one is given up before
    // anything moves, with a message that names the two places rather than
    // the first file that would fail.
    for (const auto& [from, to] : change.Moves) {
        if (RenameCrossesFileSystems(from, to)) {
            change.Told = true;
            return undone();
        }
    }
    for (const auto& [staged, final] : views) {
        if (RenameCrossesFileSystems(staged, final)) {
            change.Told = true;
            return undone();
        }
    }
    // A record is written only in the form the next start replays.
    if (!ReadChangeRecord(text))
        return told(OperationTexts[TextMoveFilesFailed]
            + ShownPath(change.Moves.isEmpty() ? record : change.Moves.first().first));
    if (!WriteStoreFile(record, text))
        return writeFailed();

    // The files, one rename each.
    qsizetype done = 0;
    for (; done < change.Moves.size(); ++done) {
        if (!MoveOnePath(change.Moves[done].first, change.Moves[done].second))
            break;
    }
    // Puts back the renames made, last first. It stops at one that fails, so
    // that the renames still made are the record's first ones, which the next
    // start completes.
    const auto undoMoves = [&] {
        for (; done > 0; --done) {
            if (!MoveOnePath(change.Moves[done - 1].second, change.Moves[done - 1].first))
                return false;
        }
        return true;
    };
    if (done < change.Moves.size()) {
        const Text failed = change.Moves[done].first;
        change.Reason = stepFailure_;
        if (!undoMoves() || !DeleteStoreFile(record))
            return unfinished(failed);
        return undone();
    }
    // The views; one that cannot be put in place undoes the whole change.
    qsizetype placed = 0;
    for (; placed < views.size(); ++placed) {
        if (!ReplaceFile(views[placed].first, views[placed].second))
            break;
    }
    if (placed < views.size()) {
        const Text failed = views[placed].second;
        change.Reason = stepFailure_;
        if (!undoMoves())
            return unfinished(failed);
        // A view put in place goes back to the old one only once its new one
        // is staged again, so that the record still finishes the change.
        for (qsizetype i = 0; i < placed; ++i) {
            const auto& [staged, final] = views[i];
            const bool notes = final.startsWith(StoreRoot);
            if (!WriteStoreFile(staged, treeOf(final)->SaveView())
                || !WriteStoreFile(final, notes ? change.NotesBefore : change.RecycleBefore))
                return unfinished(failed);
        }
        if (!DeleteStoreFile(record))
            return unfinished(failed);
        return undone();
    }
    DeleteStoreFile(record);
    takeFingerprints();
    // What is left in the change's folder is on its way out.
    DiscardChangeFolder(change);
    return ChangeResult::Done;
}

void rg_ShuBiJiLei::TellNotMade(const FilesChange& change, const Text& headline)
{
    if (!change.Told)
        ReportError(headline + ReasonLine(change));
}

Text rg_ShuBiJiLei::ReasonLine(const FilesChange& change) const
{
    if (change.Reason.isEmpty())
        return Text();
    return QStringLiteral("\r\n") + OperationTexts[TextReason] + change.Reason;
}

bool rg_ShuBiJiLei::IsRecordMove(const Text& from, const Text& to, const Text& folder) const
{
    // Where a path lies, and its parts below that place: a node's entry below
    // StoreRoot; a recycle entry's folder, or a node's entry in one, below
    // RecycleRoot; or something in the change's own folder.
    enum class Place { None, Store, Recycle, Change };
    const auto place = [&](const Text& path, QStringList& parts) {
        if (!IsInsideRoots(path, false))
            return Place::None;
        for (const auto& [root, kind] : { std::pair { StoreRoot, Place::Store },
                 std::pair { RecycleRoot, Place::Recycle }, std::pair { folder + u'\\', Place::Change } }) {
            if (!path.startsWith(root))
                continue;
            parts = path.mid(root.size()).split(u'\\');
            if (kind != Place::Change && parts.size() == 1 && parts.first() == ViewFileName)
                return Place::None; // a view is never moved
            // Below the store and below a recycle entry: node names only, the
            // last one with the ending of the node's entry.
            for (qsizetype i = kind == Place::Store ? 0 : 1; kind != Place::Change && i < parts.size(); ++i) {
                const QString& name = parts[i];
                if (!IsStoreNodeName(name)
                    && (i + 1 < parts.size() || !IsStoreNodeName(name.chopped(EntrySuffix(name).size()))))
                    return Place::None;
            }
            return kind;
        }
        return Place::None;
    };
    QStringList a;
    QStringList b;
    const Place source = place(from, a);
    const Place target = place(to, b);
    const bool sameName = !a.isEmpty() && !b.isEmpty() && a.last() == b.last();
    // An entry of a recycle entry: its stamp, then the node's path.
    const bool entryNode = source == Place::Recycle && a.size() >= 2 && IsDigits(a.first());
    bool form = false;
    switch (source) {
    case Place::Store: // rename, move, cut and paste; delete, into an entry or for good
        form = target == Place::Store
            || (target == Place::Recycle && b.size() == 2 && IsDigits(b.first()) && sameName)
            || (target == Place::Change && b.size() == 1 && sameName);
        break;
    case Place::Recycle: // restore; purge of an entry, of a node in one, of all
        form = (entryNode && target == Place::Store)
            || (target == Place::Change && b.size() == 1 && sameName && (entryNode || a.size() == 1));
        break;
    case Place::Change: // a copy made in the change's folder, pasted
        form = target == Place::Store && a.size() == 2 && a.first() == QStringLiteral("copy") && sameName;
        break;
    case Place::None:
        break;
    }
    if (!form)
        return false;
    // Both name the same entry of a node; a node whose own name ends like a
    // file (a folder "a.txt" renamed to "b") is told by its folder on disk.
    if (EntrySuffix(from) == EntrySuffix(to))
        return true;
    return (!PathExists(from) || FolderExists(from)) && (!PathExists(to) || FolderExists(to));
}

std::optional<rg_ShuBiJiLei::ChangeSteps> rg_ShuBiJiLei::ReadChangeRecord(const ByteBuffer& bytes) const
{
    // Whole: the head, lines, and the seal of exactly these bytes.
    if (!bytes.startsWith(kRecordHead) || !bytes.endsWith('\n'))
        return std::nullopt;
    const qsizetype endLine = bytes.lastIndexOf("\n" + kRecordEnd) + 1;
    if (endLine < kRecordHead.size() || bytes.mid(endLine) != RecordSeal(bytes.left(endLine)))
        return std::nullopt;
    const Text base = ProgramBase();
    ChangeSteps steps;
    QList<QByteArray> lines = bytes.mid(kRecordHead.size(), endLine - kRecordHead.size()).split('\n');
    lines.removeLast(); // after the last line break
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 3)
            return std::nullopt;
        const QString from = QString::fromUtf8(parts[1]);
        const QString to = QString::fromUtf8(parts[2]);
        if (from.isEmpty() || to.isEmpty() || from.toUtf8() != parts[1] || to.toUtf8() != parts[2])
            return std::nullopt;
        // Every move comes before the views.
        if (parts[0] == "move" && steps.Views.isEmpty())
            steps.Moves.append({ base + from, base + to });
        else if (parts[0] == "view")
            steps.Views.append({ base + from, base + to });
        else
            return std::nullopt;
    }
    // The views come from the change's own folder onto the two view files,
    // each at most once; that folder is the one the moves may use.
    if (steps.Views.isEmpty() || steps.Views.size() > 2)
        return std::nullopt;
    const Text& first = steps.Views.first().first;
    const Text folder = first.left(first.lastIndexOf(u'\\'));
    const Text folderName = folder.mid(TempRoot.size());
    if (!folder.startsWith(TempRoot) || !folderName.startsWith(ChangeFolderPrefix)
        || !IsDigits(QStringView(folderName).mid(ChangeFolderPrefix.size())))
        return std::nullopt;
    const std::pair<Text, Text> notesView { folder + u'\\' + kNotesStaged, StoreRoot + ViewFileName };
    const std::pair<Text, Text> recycleView { folder + u'\\' + kRecycleStaged, RecycleRoot + ViewFileName };
    for (qsizetype i = 0; i < steps.Views.size(); ++i) {
        if ((steps.Views[i] != notesView && steps.Views[i] != recycleView)
            || (i == 1 && steps.Views[1] == steps.Views[0]))
            return std::nullopt;
    }
    // Nothing is moved or put in place through a link, so a record that
    // names a path through one could never be finished. Each folder on the
    // way is looked at once.
    const CheckedFoldersScope checkedFolders;
    for (const auto& [from, to] : steps.Moves) {
        if (!IsRecordMove(from, to, folder) || LiesBehindLink(from) || LiesBehindLink(to))
            return std::nullopt;
    }
    for (const auto& [staged, final] : steps.Views) {
        if (LiesBehindLink(staged) || LiesBehindLink(final))
            return std::nullopt;
    }
    return steps;
}

bool rg_ShuBiJiLei::ChangeRecordLeft() const
{
    const Text record = TempRoot + ChangeRecordName;
    return PathExists(record) || IsSymbolicLink(record);
}

std::optional<rg_ShuBiJiLei::ChangeSteps> rg_ShuBiJiLei::ReadChangeRecordFile() const
{
    const Text record = TempRoot + ChangeRecordName;
    if (LiesBehindLink(record))
        return std::nullopt;
    const std::optional<ByteBuffer> bytes = ReadPlainFile(record);
    return bytes ? ReadChangeRecord(*bytes) : std::nullopt;
}

void rg_ShuBiJiLei::RecoverInterruptedChange()
{
    const Text record = TempRoot + ChangeRecordName;
    if (!ChangeRecordLeft()) {
        RemoveChangeFolders();
        return;
    }
    const std::optional<ChangeSteps> steps = ReadChangeRecordFile();
    if (!steps) {
        KeepDamagedRecord(record);
        return;
    }
    const Text failed = ReplayChangeSteps(*steps, true);
    if (!failed.isEmpty()) {
        // The record and its folder wait for the next start.
        ReportError(OperationTexts[TextChangeUnfinished] + ShownPath(failed));
        KeepWaiting(steps->Moves, false);
        return;
    }
    DeleteStoreFile(record);
    RemoveChangeFolders();
}

Text rg_ShuBiJiLei::ReplayChangeSteps(const ChangeSteps& steps, bool mayUndo)
{
    // Renames already made are passed over; the rest are made now.
    qsizetype done = 0;
    Text failed;
    for (; done < steps.Moves.size(); ++done) {
        const auto& [from, to] = steps.Moves[done];
        if (PathExists(from) && !PathExists(to) && !MoveOnePath(from, to)) {
            failed = from;
            break;
        }
    }
    if (failed.isEmpty()) {
        for (const auto& [staged, final] : steps.Views) {
            if (FileExists(staged) && !ReplaceFile(staged, final))
                return final;
        }
        return Text();
    }
    // No view lists the change yet: the files go back to where the old
    // views list them.
    if (!mayUndo
        || !std::all_of(steps.Views.cbegin(), steps.Views.cend(),
            [](const std::pair<Text, Text>& view) { return FileExists(view.first); }))
        return failed;
    for (qsizetype i = done - 1; i >= 0; --i) {
        const auto& [from, to] = steps.Moves[i];
        if (PathExists(to) && !PathExists(from) && !MoveOnePath(to, from))
            return failed;
    }
    return Text();
}

void rg_ShuBiJiLei::KeepWaiting(const QList<std::pair<Text, Text>>& moves, bool shown)
{
    changeWaits_ = true;
    waitingShown_ = shown;
    waitingMoves_ = moves;
}

bool rg_ShuBiJiLei::FinishWaitingChange()
{
    TryWaitingChangeAgain();
    return !changeWaits_;
}

bool rg_ShuBiJiLei::ReplayWaitingChange()
{
    if (!changeWaits_)
        return true;
    // The trees of a start that could not finish the change show the views
    // as they were: a replay now would leave them behind the files.
    if (!waitingShown_)
        return false;
    if (ChangeRecordLeft()) {
        // Only forward: the trees show the change, so it is made, never undone.
        if (PassesThroughLink(TempRoot + ChangeRecordName))
            return false;
        const std::optional<ChangeSteps> steps = ReadChangeRecordFile();
        if (!steps || !ReplayChangeSteps(*steps, false).isEmpty()
            || !DeleteStoreFile(TempRoot + ChangeRecordName))
            return false;
        RemoveChangeFolders();
    }
    changeWaits_ = false;
    waitingMoves_.clear();
    // What was read of the moved files meanwhile is read again; the views
    // take the trees as they are now (a selection or an added note since).
    NodeTextCache.clear();
    NodeMetaCache.clear();
    knownTextFiles_.clear();
    largeKnownKey_.clear();
    NoteTreeHash = 0;
    RecycleTreeHash = 0;
    SaveTreeViews(1);
    return true;
}

void rg_ShuBiJiLei::TryWaitingChangeAgain()
{
    if (!changeWaits_ || !waitingShown_ || busy_)
        return;
    StoreOperationGuard guard(*this);
    ReplayWaitingChange();
}

bool rg_ShuBiJiLei::NamedByWaitingChange(const Text& key) const
{
    if (!changeWaits_)
        return false;
    const auto atOrBelow
        = [](const Text& path, const Text& place) { return path == place || path.startsWith(place + u'\\'); };
    for (const auto& [from, to] : waitingMoves_) {
        for (const Text& entry : { key, key + QStringLiteral(".txt"), key + QStringLiteral(".json") }) {
            if (atOrBelow(entry, from) || atOrBelow(entry, to))
                return true;
        }
    }
    return false;
}

bool rg_ShuBiJiLei::WaitingChangeNames(Text& path)
{
    const std::optional<Text> key = KeyOf(path);
    return key && NamedByWaitingChange(*key);
}

Text rg_ShuBiJiLei::WaitingPlaceOf(const Text& file) const
{
    if (PathExists(file))
        return file;
    for (const auto& [from, to] : waitingMoves_) {
        for (const auto& [here, there] : { std::pair { from, to }, std::pair { to, from } }) {
            if (file != here && !file.startsWith(here + u'\\'))
                continue;
            const Text place = there + file.mid(here.size());
            if (PathExists(place))
                return place;
        }
    }
    return file;
}

TextArray rg_ShuBiJiLei::ChangeFolders() const
{
    TextArray folders;
    const QDir temp(ToNativePath(TempRoot));
    for (const QString& name : temp.entryList(
             QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        if (name.startsWith(ChangeFolderPrefix))
            folders.append(TempRoot + name);
    }
    return folders;
}

void rg_ShuBiJiLei::KeepDamagedRecord(const Text& record)
{
    // Nothing of the record is replayed and nothing deleted: it goes aside,
    // the change folders stay as they are (they may hold notes on their way
    // in or out), and one notice names them all. A record that is a link, or
    // lies behind a link in the detour folder's place, goes aside by a rename
    // of that link itself, which follows nothing.
    const Text link = FirstLinkBelow(ProgramBase(), record);
    const Text entry = link.isEmpty() ? record : link;
    const Text aside = DamagedCopyPath(entry);
    bool kept = false;
    if (link.isEmpty()) {
        kept = MoveOnePath(record, aside);
    } else {
        kept = RenamePath(link, aside, false);
        ForgetCheckedFolders();
    }
    Text notice
        = OperationTexts[TextDamagedRecordKept] + QStringLiteral("\r\n") + ShownPath(kept ? aside : entry);
    for (const Text& folder : ChangeFolders())
        notice += QStringLiteral("\r\n") + ShownPath(folder);
    ReportError(notice);
}

void rg_ShuBiJiLei::RemoveChangeFolders()
{
    // Staged copies and views of a change that never got its record, and
    // files that were on their way out: none is a note of either tree. While
    // a damaged record is kept, the folders are kept with it.
    const QDir temp(ToNativePath(TempRoot));
    if (!temp.exists())
        return;
    const QString kept = ChangeRecordName + QStringLiteral(".damaged-");
    if (!temp.entryList(QStringList { kept + u'*' }, QDir::AllEntries | QDir::Hidden | QDir::System)
             .isEmpty())
        return;
    for (const Text& folder : ChangeFolders())
        DeleteFolderTree(folder);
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
