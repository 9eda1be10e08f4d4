// Loading the note tree and the recycle tree from their view files, the
// rebuild from the folders when the note tree's view is missing or damaged,
// the sample tree of a new store, and saving the views when they changed.
#include "notestore/folder_read_ahead.h"
#include "notestore/note_store.h"

#include "core/files/encodings.h"
#include "core/files/file_helpers.h"
#include "core/files/node_name.h"
#include "core/texts/text_utils.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "platform/message_loop.h"
#include "treebox/item_record.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <thread>
#include <unordered_set>
#include <vector>

using namespace item_record;

namespace {

constexpr int32_t kViewHeaderSize = 8;

// Text a reader would accept: no replacement characters, no control
// characters but tab, line breaks and form feed, no unassigned code points,
// no lone surrogates.
bool IsPlausibleText(const Text& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == 0xFFFD)
            return false;
        if (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n' && u != 0x0C)
            return false;
        if (u >= 0x7F && u < 0xA0)
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
            continue;
        }
        if (c.isLowSurrogate())
            return false;
        if (c.category() == QChar::Other_NotAssigned)
            return false;
    }
    return true;
}

void AppendViewHeader(ByteBuffer& image, int32_t count, int32_t selection)
{
    AppendInt32(image, count);
    AppendInt32(image, selection);
}

void SortAsFolderListing(TextArray& names)
{
    std::sort(names.begin(), names.end(), [](const Text& a, const Text& b) { return ListsBefore(a, b); });
}

// A name as a notice shows it: control characters as their pictures.
Text Printable(const Text& name)
{
    Text shown = name;
    for (QChar& c : shown) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            c = QChar(char16_t(0x2400 + u));
        else if (u == 0x7F)
            c = QChar(char16_t(0x2421));
        else if (u > 0x7F && u < 0xA0)
            c = QChar(char16_t(0xFFFD));
    }
    return shown;
}

// A notice lists this many lines at most, and then how many there are:
// the message box does not scroll.
constexpr qsizetype kNoticeLinesShown = 20;
constexpr int32_t kPumpEveryEntries = 5000;

// A write killed half-way leaves its temporary file "<name>.XXXXXX" beside
// the target.
bool IsWriteLeftover(const QString& name)
{
    static const QRegularExpression leftover(QStringLiteral("\\.(txt|json|tree|orig)\\.[A-Za-z0-9]{6}$"));
    // Most names end otherwise: the cheap look first.
    return name.size() > 7 && name[name.size() - 7] == u'.' && leftover.match(name).hasMatch();
}

} // namespace

// ---- Saving ----

int32_t rg_ShuBiJiLei::SaveTreeViews(int32_t withRecycle)
{
    // While a change waits, the views on disk are the ones its record puts
    // in place (or, at the next start, may undo to); the trees are written
    // once it is made.
    TryWaitingChangeAgain();
    if (changeWaits_)
        return 1;
    int32_t result = 1;
    if (TreeItemStore* tree = Notes()) {
        const int32_t h = ItemBufferHash(tree->ItemBuffer);
        const int32_t s = tree->GetSelectedItem();
        if (h != NoteTreeHash || s != NoteTreeSelection) {
            const Text path = StoreRoot + ViewFileName;
            BeforeStoreChange.Fire(this);
            if (WriteStoreFile(path, tree->SaveView())) {
                NoteTreeHash = h;
                NoteTreeSelection = s;
            } else {
                ReportWriteFailure(path);
                result = 0;
            }
        }
    }
    TreeItemStore* recycle = Recycle();
    if (withRecycle == 1 && recycle != nullptr) {
        const int32_t h = ItemBufferHash(recycle->ItemBuffer);
        if (h != RecycleTreeHash) {
            const Text path = RecycleRoot + ViewFileName;
            if (WriteStoreFile(path, recycle->SaveView())) {
                RecycleTreeHash = h;
            } else {
                ReportWriteFailure(path);
                result = 0;
            }
        }
    }
    return result;
}

// ---- Loading ----

void rg_ShuBiJiLei::RemoveStoreLeftovers(const Text& root)
{
    // A write killed half-way leaves its temporary file beside the target;
    // the target itself is still whole. The same walk gives node files
    // spelled ".TXT" or ".JSON" the store's spelling, so that a restore from
    // the recycle store takes them along. Every folder is walked, hidden ones
    // too; a linked folder is not entered.
    if (!FolderExists(root))
        return;
    const std::function<void(const Text&)> walk = [&](const Text& folder) {
        FolderListing listing;
        ListFolder(folder, listing);
        for (const FolderEntry& entry : listing.Entries) {
            if (entry.IsFolder) {
                if (!entry.IsLink)
                    walk(folder + entry.Name + u'\\');
            } else if (IsWriteLeftover(entry.Name)) {
                QFile::remove(ToNativePath(folder + entry.Name));
            } else {
                NodeFileInStoreSpelling(folder, entry.Name);
            }
        }
    };
    walk(root.endsWith(u'\\') ? root : root + u'\\');
}

Text rg_ShuBiJiLei::DamagedCopyPath(const Text& path) const
{
    const Text stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    Text aside = path + QStringLiteral(".damaged-") + stamp;
    for (int32_t n = 2; PathExists(aside); ++n)
        aside = path + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    return aside;
}

Text rg_ShuBiJiLei::KeepDamagedView(const Text& path)
{
    // The damaged file stays beside, under a name of its own, for a look later.
    const Text aside = DamagedCopyPath(path);
    return MoveOnePath(path, aside) ? aside : Text();
}

bool rg_ShuBiJiLei::IsKeptViewFolder(const Text& folder, const Text& name) const
{
    // A view that was a folder, set aside or not, is no node's folder.
    return folder == StoreRoot
        && (name == ViewFileName || name.startsWith(ViewFileName + QStringLiteral(".damaged-")));
}

bool rg_ShuBiJiLei::CheckViewNames(ByteBuffer& image, const TreeItemStore& tree, bool entries) const
{
    // Every name must be one store file name, and no two children of one
    // node may bear the same name, or the view would let a node reach
    // outside the store or share another node's files. Names that differ
    // only in the case of A-Z are let through: the rebuild lists such folders
    // of a case-sensitive file system as two nodes, and refusing them here
    // would throw that view away at every start.
    // A name with an unpaired surrogate (from a view written before such
    // names were refused) is read as the file system stored its files, with
    // U+FFFD in its place: the entry keeps reaching its own files, and two
    // entries that named one file meet below as siblings of one name.
    std::vector<std::unordered_set<Text>> siblings;
    QList<std::pair<int32_t, Text>> storedNames; // name offset, name as on disk
    RecordWalker walk(image, tree.HeaderSize, kViewHeaderSize);
    int32_t previous = -1;
    while (walk.NextStart() < image.size()) {
        if (!walk.Next() || !walk.HeaderComplete())
            return false;
        const int32_t level = walk.Level();
        if (level < 0 || level > previous + 1)
            return false;
        Text name = NameAt(image.constData(), walk.Start(), walk.Marker());
        if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSurrogate(); })) {
            const Text stored = NameAsStoredOnDisk(name);
            if (stored != name) {
                storedNames.append({ walk.Start(), stored });
                name = stored;
            }
        }
        if (!IsStoreNodeName(name))
            return false;
        siblings.resize(size_t(level) + 1);
        if (level > previous)
            siblings[size_t(level)].clear();
        // The recycle tree's entries each have a folder of their own, so two
        // entries may bear one name.
        if (!siblings[size_t(level)].insert(name).second && !(entries && level == 0))
            return false;
        previous = level;
    }
    // The same number of code units: no record moves.
    for (const auto& [offset, stored] : storedNames)
        image.replace(
            offset, stored.size() * 2, reinterpret_cast<const char*>(stored.utf16()), stored.size() * 2);
    return true;
}

bool rg_ShuBiJiLei::LoadCheckedView(
    TreeItemStore* tree, const Text& path, bool reselect, bool entries, std::optional<Text>& setAside)
{
    if (ReadsOutside(path))
        return false;
    ByteBuffer bytes = ReadWholeFile(path);
    if (bytes.isEmpty()) {
        const QFileInfo info(ToNativePath(path));
        if (info.exists() && (info.isDir() || info.size() > 0))
            setAside = KeepDamagedView(path); // there, but unreadable
        return false;
    }
    if (bytes.size() < kViewHeaderSize || !CheckViewNames(bytes, *tree, entries)
        || !tree->LoadView(bytes, reselect)) {
        setAside = KeepDamagedView(path);
        return false;
    }
    return true;
}

Text rg_ShuBiJiLei::NoticeList(const Text& heading, const TextArray& lines) const
{
    Text text = heading;
    for (qsizetype i = 0; i < lines.size() && i < kNoticeLinesShown; ++i)
        text += QStringLiteral("\r\n") + lines[i];
    if (lines.size() > kNoticeLinesShown)
        text += QStringLiteral("\r\n") + OperationTexts[TextMoreNamesSkipped] + QString::number(lines.size());
    return text;
}

void rg_ShuBiJiLei::ReportLoadNotices(
    const std::optional<Text>& notesAside, const std::optional<Text>& recycleAside)
{
    QStringList parts;
    const auto tellSetAside = [&](const std::optional<Text>& aside, OperationText what) {
        if (!aside)
            return;
        Text part = OperationTexts[what];
        if (!aside->isEmpty())
            part += QStringLiteral("\r\n") + OperationTexts[TextDamagedViewKeptAs] + ShownPath(*aside);
        parts.append(part);
    };
    tellSetAside(notesAside, TextNotesViewDamaged);
    tellSetAside(recycleAside, TextRecycleViewDamaged);
    if (!metaSetAside_.isEmpty()) {
        parts.append(NoticeList(OperationTexts[TextMetaSetAside], metaSetAside_));
        metaSetAside_.clear();
    }
    if (!skippedByRebuild_.isEmpty()) {
        parts.append(NoticeList(OperationTexts[TextNamesSkipped], skippedByRebuild_));
        skippedByRebuild_.clear();
    }
    if (!parts.isEmpty())
        ReportError(parts.join(QStringLiteral("\r\n\r\n")));
}

void rg_ShuBiJiLei::LoadNoteTree()
{
    TreeItemStore* tree = Notes();
    if (tree == nullptr)
        return;
    StoreOperationGuard guard(*this);
    // A root that is a file or a link is left as it is: no tree is read from
    // it, rebuilt or written there.
    const bool recycleUsable = RootUsable(RecycleRoot);
    // A change record behind a link in the detour folder's place can never be
    // replayed (nothing is moved through a link) and would hold every tree
    // operation back: the link goes aside with it.
    if (IsSymbolicLink(TempRoot.chopped(1)) && ChangeRecordLeft())
        KeepDamagedRecord(TempRoot + ChangeRecordName);
    const bool tempUsable = RootUsable(TempRoot);
    if (!RootUsable(StoreRoot)) {
        NoteTreeHash = ItemBufferHash(tree->ItemBuffer);
        NoteTreeSelection = tree->GetSelectedItem();
        return;
    }
    // An operation that a kill cut short is finished before any view is read.
    if (tempUsable)
        RecoverInterruptedChange();
    if (recycleUsable)
        RemoveStoreLeftovers(RecycleRoot);

    std::optional<Text> notesAside;
    std::optional<Text> recycleAside;
    skippedByRebuild_.clear();
    metaSetAside_.clear();
    // The note tree's load reads every node's files below the same folders:
    // each folder on the way is checked for links once.
    std::optional<CheckedFoldersScope> checkedFolders(std::in_place);
    if (!LoadCheckedView(tree, StoreRoot + ViewFileName, true, false, notesAside)) {
        RemoveStoreLeftovers(StoreRoot);
        RebuildFromFolders();
        RebuildPathIndex.clear();
        NoteTreeHash = 0;
        NoteTreeSelection = -2; // no stored view: write one
        SaveTreeViews(0);
        if (tree->ItemCount == 0) {
            const int32_t plain = 0;
            const int32_t html = 1;
            const int32_t markdown = 2;
            AddNode(RootNodeName, plain, -1, 0);
            AddNode(QStringLiteral("文本"), plain, 0, 0);
            AddNode(QStringLiteral("MD"), markdown, 0, 0);
            AddNode(QStringLiteral("网页"), html, 0, 0);
            AddNode(QStringLiteral("文本2"), plain, 0, 0);
            AddNode(QStringLiteral("子文本"), plain, 4, 0);
            AddNode(QStringLiteral("子MD"), markdown, 4, 0);
            AddNode(QStringLiteral("MD2"), markdown, 0, 0);
            AddNode(QStringLiteral("子文本"), plain, 7, 0);
            AddNode(QStringLiteral("子网页"), html, 7, 0);
            tree->SelectItem(9);
            SaveTreeViews(0);
        }
    } else {
        RecoverUnlistedNodes();
    }
    checkedFolders.reset();

    if (TreeItemStore* recycle = Recycle(); recycle != nullptr && recycleUsable) {
        if (!LoadCheckedView(recycle, RecycleRoot + ViewFileName, false, true, recycleAside))
            recycle->Clear();
        RecycleTreeHash = ItemBufferHash(recycle->ItemBuffer);
    }
    NoteTreeHash = ItemBufferHash(tree->ItemBuffer);
    NoteTreeSelection = tree->GetSelectedItem();
    if (recycleUsable)
        TidyRecycleTree();
    ReportLoadNotices(notesAside, recycleAside);
}

// ---- Rebuilding from the folders ----

bool rg_ShuBiJiLei::KeepOriginalBytes(const Text& path, const ByteBuffer& bytes)
{
    Text aside = path + QStringLiteral(".orig");
    for (int32_t n = 2; PathExists(aside); ++n)
        aside = path + QStringLiteral(".orig-") + QString::number(n);
    return WriteStoreFile(aside, bytes);
}

void rg_ShuBiJiLei::ConvertLegacyFile(const Text& folder, const Text& name)
{
    // A text file of a node without metadata may come from an older store in
    // another encoding. It is converted only from a reading that gives
    // plausible text, and its original bytes stay beside it either way, so
    // that a wrong guess never destroys the note.
    const Text path = folder + name + QStringLiteral(".txt");
    if (PassesThroughLink(path))
        return;
    const ByteBuffer raw = ReadWholeFile(path);
    if (raw.isEmpty())
        return;
    Text encoding;
    bool hasBom = false;
    Text ansi;
    ByteBuffer utf16;
    LoadTextFileAsUtf16(utf16, path, encoding, hasBom, nullptr, ansi);
    if (encoding == QStringLiteral("UTF-16") && !hasBom)
        return; // already in the store's form
    const Text text
        = QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2);
    if (!KeepOriginalBytes(path, raw))
        return;
    if (text.isEmpty() || !IsPlausibleText(text))
        return;
    WriteStoreFile(path, ByteBuffer(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
}

bool rg_ShuBiJiLei::MigrateFolderText(const Text& folder, const Text& name)
{
    // The text of an older folder note lies in "<folder>\.dirtxt"; it moves
    // into the node's text file. A text file already there is kept beside.
    const Text dirText = folder + name + QStringLiteral("\\.dirtxt");
    if (!FileExists(dirText) || PassesThroughLink(dirText)
        || PassesThroughLink(folder + name + QStringLiteral(".txt")))
        return false;
    const ByteBuffer raw = ReadWholeFile(dirText);
    Text encoding;
    bool hasBom = false;
    const Text text = ReadTextFile(dirText, encoding, hasBom);
    if (!raw.isEmpty() && (text.isEmpty() || !IsPlausibleText(text)))
        return false; // no confident reading: left where it is
    const Text target = folder + name + QStringLiteral(".txt");
    const ByteBuffer existing = ReadWholeFile(target);
    if (!existing.isEmpty() && !KeepOriginalBytes(target, existing))
        return false;
    const ByteBuffer bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if (!text.isEmpty() && !WriteStoreFile(target, bytes))
        return false;
    if (text.isEmpty() && !existing.isEmpty() && !DeleteStoreFile(target))
        return false;
    MoveOnePath(dirText, dirText + QStringLiteral(".orig"));
    return true;
}

Text rg_ShuBiJiLei::NodeFileInStoreSpelling(const Text& folder, const Text& file)
{
    // A file system that ignores case (where a copied store may come from)
    // lets "A.TXT" be the file of node A; here every operation names the
    // file by the node, so it takes the store's spelling, "A.txt".
    for (const QString& extension : { QStringLiteral(".txt"), QStringLiteral(".json") }) {
        if (!file.endsWith(extension, Qt::CaseInsensitive))
            continue;
        if (file.endsWith(extension))
            return file;
        const Text spelled = file.chopped(extension.size()) + extension;
        if (PathExists(folder + spelled) || !MoveOnePath(folder + file, folder + spelled))
            return Text(); // both spellings there: the store's is the node's
        return spelled;
    }
    return Text();
}

bool rg_ShuBiJiLei::RebuildFolder(const Text& folder, int32_t level, ByteBuffer& records, int32_t& count)
{
    TreeItemStore* tree = Notes();
    // One read of the folder gives the sub-folders, the node files and the
    // names no path can hold, and (read ahead) the metadata files' texts.
    FolderReadResult read;
    if (readAhead_ != nullptr)
        read = readAhead_->Take(folder);
    else
        ListFolder(folder, read.Listing);
    for (auto& [name, meta] : read.Metas)
        metaReadAhead_.emplace(folder + name, std::move(meta));
    const FolderListing& listing = read.Listing;
    // A name the store cannot use is named in a notice; its files stay. The
    // name is shown as it is: it may hold the program's separator.
    const auto refuse = [this, &folder](const Text& entry) {
        skippedByRebuild_.append(Printable(ShownPath(folder) + entry));
    };
    // A long listing on the user-interface thread keeps the window alive.
    int32_t looked = 0;
    const auto pump = [&looked] {
        if (++looked % kPumpEveryEntries == 0)
            ProcessPendingMessages();
    };
    TextArray folderNames;
    for (const FolderEntry& entry : listing.Entries) {
        if (!entry.IsFolder || entry.IsHidden)
            continue;
        pump();
        // A linked folder is no node's folder, and may lead back up the tree:
        // it is named and left alone.
        if (entry.IsLink) {
            NameOnce(folder + entry.Name, TextLinkLeftAlone);
            continue;
        }
        if (IsKeptViewFolder(folder, entry.Name))
            continue;
        if (IsStoreNodeName(entry.Name))
            folderNames.append(entry.Name);
        else
            refuse(entry.Name);
    }
    // The text files in the folder's order, then the metadata files.
    TextArray nodeFiles;
    for (const Text& pattern : { QStringLiteral("*.txt"), QStringLiteral("*.json") }) {
        for (const FolderEntry& entry : listing.Entries) {
            if (!entry.IsFolder && MatchesWildcard(entry.Name, pattern)) {
                pump();
                nodeFiles.append(entry.Name);
            }
        }
    }
    TextArray textNames;
    TextArray metaNames;
    for (const Text& entry : nodeFiles) {
        const Text file = NodeFileInStoreSpelling(folder, entry);
        const bool isText = file.endsWith(QStringLiteral(".txt"));
        const Text name = file.isEmpty() ? Text() : file.chopped(isText ? 4 : 5);
        if (!file.isEmpty() && IsStoreNodeName(name))
            (isText ? textNames : metaNames).append(name);
        else
            refuse(entry);
    }
    for (const Text& name : listing.Undecodable)
        refuse(name);
    SortAsFolderListing(folderNames);
    SortAsFolderListing(textNames);
    SortAsFolderListing(metaNames);
    const std::unordered_set<Text> withMeta(metaNames.cbegin(), metaNames.cend());
    std::unordered_set<Text> seen;
    bool any = false;
    const auto addNode = [&](const Text& name, bool isFolder) {
        if (!seen.insert(name).second)
            return;
        const Text key = folder + name;
        if (withMeta.count(name) == 0 && !(isFolder && MigrateFolderText(folder, name)))
            ConvertLegacyFile(folder, name);
        const Text meta = ReadMetaAt(key);
        const int32_t type = NodeMetaGetInt(meta, MetaTypeKey);
        // Damaged metadata is written over, its bytes kept beside; the load
        // names it, for the type may be lost with it.
        Text keptAs;
        WriteMetaAt(key, NodeMetaSetInt(meta, MetaTypeKey, type), &keptAs);
        if (!keptAs.isEmpty())
            metaSetAside_.append(ShownPath(key + QStringLiteral(".json")) + QStringLiteral("\r\n")
                + OperationTexts[TextDamagedViewKeptAs] + ShownPath(keptAs));
        const qsizetype start = records.size();
        AppendNewRecordSized(records, name, level, 0, type, tree->HeaderSize, tree->PerItemColours != 0);
        ++count;
        any = true;
        bool children = false;
        if (isFolder) {
            ByteBuffer& out = records;
            children = RebuildFolder(key + u'\\', level + 1, out, count);
        }
        const int32_t image = level == 0 ? 0 : (children ? ParentImage(type) : LeafImage(type));
        const int64_t marker = start + name.size() * 2;
        WriteInt32(records, marker + kMarkerLength + kImageOffset, image);
    };
    for (const Text& name : folderNames)
        addNode(name, true);
    for (const Text& name : textNames)
        addNode(name, false);
    for (const Text& name : metaNames)
        addNode(name, false);
    return any;
}

bool rg_ShuBiJiLei::RebuildFromFolders()
{
    // The whole item buffer is composed in one pass over the folders and
    // handed to the tree at once, so the rebuild grows with the store.
    // The folders are read ahead on worker threads; the rebuild still
    // checks each file for links, in its own order, before using it.
    TreeItemStore* tree = Notes();
    ByteBuffer records;
    int32_t count = 0;
    {
        FolderReadAhead readAhead(StoreRoot, true);
        readAhead_ = &readAhead;
        RebuildFolder(StoreRoot, 0, records, count);
        readAhead_ = nullptr;
    }
    metaReadAhead_.clear();
    ByteBuffer image;
    image.reserve(kViewHeaderSize + records.size());
    AppendViewHeader(image, count, -1);
    image.append(records);
    tree->AutoRedraw = 0;
    const bool loaded = tree->LoadView(image, false);
    if (!loaded)
        tree->Clear();
    tree->AutoRedraw = 1;
    tree->Relayout(-1);
    return loaded;
}

int32_t rg_ShuBiJiLei::IndexOfPath(TreeItemStore& tree, const Text& path)
{
    RecordWalker walk(tree.ItemBuffer, tree.HeaderSize);
    QStringList names;
    int32_t index = 0;
    while (walk.Next()) {
        names.resize(qMax(0, walk.Level()));
        names.append(NameAt(tree.ItemBuffer.constData(), walk.Start(), walk.Marker()));
        if (names.join(u'\\') == path)
            return index;
        ++index;
    }
    return -1;
}

void rg_ShuBiJiLei::RecoverUnlistedNodes()
{
    // A node whose files are on disk but whose item the view does not list
    // (the program ended between a change of the files and the next save of
    // the view) would stay hidden: it is added back below its folder's node.
    // The same walk removes the leftovers of killed writes.
    TreeItemStore* tree = Notes();
    // The paths the view lists are gathered on a worker thread while the
    // folders are walked here; nothing changes the tree meanwhile.
    std::unordered_set<Text> listed;
    std::thread gather([&] {
        listed.reserve(size_t(tree->ItemCount));
        RecordWalker walk(tree->ItemBuffer, tree->HeaderSize);
        std::vector<Text> paths; // of the current item and its parents, by level
        while (walk.Next()) {
            const size_t level = size_t(qMax(0, walk.Level()));
            paths.resize(std::min(level, paths.size()));
            const Text name = NameAt(tree->ItemBuffer.constData(), walk.Start(), walk.Marker());
            paths.push_back(paths.empty() ? name : paths.back() + u'\\' + name);
            listed.insert(paths.back());
        }
    });
    // What the folders hold, in the order of the rebuild: each folder, then
    // what lies in it, then the folder's text files, then its nodes with
    // only metadata. A group is sorted once its unlisted ones are known:
    // most of a folder is listed (a folder's group is the folder alone).
    struct Found {
        Text relative;
        TextArray names;
    };
    std::vector<Found> found;
    // The folders are listed ahead on worker threads.
    FolderReadAhead readAhead(StoreRoot, false);
    const std::function<void(const Text&)> visit = [&](const Text& relative) {
        const Text folder = StoreRoot + relative;
        const FolderListing listing = readAhead.Take(folder).Listing;
        // Links, hidden entries and what is neither a folder nor a file are
        // left alone.
        TextArray folders;
        TextArray texts;
        TextArray metas;
        for (const FolderEntry& entry : listing.Entries) {
            const QString& name = entry.Name;
            if (entry.IsLink || entry.IsHidden || !(entry.IsFolder || entry.IsPlainFile))
                continue;
            if (entry.IsFolder) {
                if (IsStoreNodeName(name) && !IsKeptViewFolder(folder, name))
                    folders.append(name);
            } else if (IsWriteLeftover(name)) {
                QFile::remove(ToNativePath(folder + name));
            } else if (const Text file = NodeFileInStoreSpelling(folder, name); !file.isEmpty()) {
                const bool isText = file.endsWith(QStringLiteral(".txt"));
                const Text title = file.chopped(isText ? 4 : 5);
                if (IsStoreNodeName(title))
                    (isText ? texts : metas).append(title);
            }
        }
        SortAsFolderListing(folders);
        std::unordered_set<Text> seen;
        for (const Text& name : folders) {
            seen.insert(name);
            found.push_back({ relative, { name } });
            visit(relative + name + u'\\');
        }
        for (const TextArray* names : { &texts, &metas }) {
            Found group { relative, {} };
            for (const Text& name : *names) {
                if (seen.insert(name).second)
                    group.names.append(name);
            }
            found.push_back(std::move(group));
        }
    };
    visit(Text());
    gather.join();
    TextArray unlisted;
    for (const Found& group : found) {
        TextArray lost;
        for (const Text& name : group.names) {
            if (listed.count(group.relative + name) == 0)
                lost.append(name);
        }
        SortAsFolderListing(lost);
        for (const Text& name : lost)
            unlisted.append(group.relative + name);
    }
    if (unlisted.isEmpty())
        return;
    tree->AutoRedraw = 0;
    for (const Text& path : unlisted) {
        const Text parentPath = GetPathFolder(path);
        const int32_t parent = parentPath.isEmpty() ? -1 : IndexOfPath(*tree, parentPath);
        if (!parentPath.isEmpty() && parent < 0)
            continue;
        const int32_t type = NodeMetaGetInt(ReadMetaAt(StoreRoot + path), MetaTypeKey);
        tree->InsertChildItem(parent, GetPathFileName(path), parent == -1 ? 0 : LeafImage(type), type, false);
        if (parent >= 0 && tree->GetItemLevel(parent) >= 1)
            tree->SetItemImage(parent, ParentImage(tree->GetItemData(parent)));
    }
    tree->AutoRedraw = 1;
    tree->Relayout(-1);
    NoteTreeHash = 0;
    SaveTreeViews(0);
}
