#pragma once
// The note store: binds the note tree and the recycle tree to the folder
// store on disk. Every node has a text file (absent while its text is empty),
// a metadata file and, with children, a folder, all below StoreRoot ("元库\");
// deleted nodes wait below RecycleRoot ("回收库\"); each tree keeps its order,
// expansion and selection in a view file "树视图.tree".
//
// Nothing here may lose, hide or overwrite a note: every file is written
// through the atomic write, a failed write is reported and leaves the cache
// as the disk is, and node operations never write over another node's files.
// An operation that moves node files and changes a view is one FilesChange:
// its record is written before the first file moves, and the next start
// finishes an operation that a kill cut short (files_change.cpp).
#include "platform/event_slot.h"
#include "platform/files.h"
#include "platform/object_protocol.h"
#include "platform/runtime_types.h"
#include "treebox/tree_item_store.h"

#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

// A non-owning reference to a tree box (the drawn control or its window-free
// store); the note store never creates or destroys the trees.
class FolderReadAhead;

class rg_TovrinShuXingKuangCanKao : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinShuXingKuangCanKao, PlatformObject)
public:
    intptr_t Reference = 0; // a TreeItemStore*; meaningful within one run only

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Reference", Reference);
    }
    TreeItemStore* Get() const { return reinterpret_cast<TreeItemStore*>(Reference); }
    void Set(TreeItemStore* tree) { Reference = reinterpret_cast<intptr_t>(tree); }
};

class rg_ShuBiJiLei : public PlatformObject {
    PLATFORM_CLASS(rg_ShuBiJiLei, PlatformObject)
public:
    // Indexes of OperationTexts.
    enum OperationText : int32_t {
        TextCut = 0,
        TextCutFrom,
        TextRecycleTree,
        TextCopy,
        TextCopyFrom,
        TextEmptyRecycle,
        TextBeforePath,
        TextNowPath,
        TextCutNode,
        TextCopiedNode,
        TextChangedNoPaste,
        TextBrokenNoPaste,
        TextPasteTarget,
        TextOverlap,
        TextSameNameChild,
        TextSameNameChoices,
        TextPasteFailed,
        TextSelectToDelete,
        TextThisNode,
        TextContains,
        TextDeleteChildren,
        TextPermanentMode,
        TextConfirmPermanent,
        TextBackupFailed,
        TextDeleteViewFailed,
        TextDeleteFilesFailed,
        TextNoteStem,
        TextNameTaken,
        TextRenameFailed,
        TextMoveFilesFailed,
        TextMoveLeftFailed,
        TextMoveRightFailed,
        TextPasteContentFailed,
        TextNotesViewDamaged,
        TextRecycleViewDamaged,
        TextDamagedViewKeptAs,
        TextNamesSkipped,
        TextMoreNamesSkipped,
        TextLinkLeftAlone,
        TextRootNotFolder,
        TextMetaSetAside,
        TextChangeUnfinished,
        TextChangeStillUnfinished,
        TextDamagedRecordKept,
        TextNoteWaitsForChange,
        TextOtherFileSystem,
        TextRenameNotMade,
        TextReason,
        TextChangeNotMade,
        OperationTextCount
    };
    static const std::array<const char16_t*, OperationTextCount> OperationTextKeys;

    // Metadata keys.
    static const Text MetaTypeKey; // "类型"
    static const Text MetaSelStartKey; // "选择起始位置"
    static const Text MetaSelEndKey; // "选择结束位置"
    static constexpr int32_t CachedTextLimit = 102400;
    // A note's text file last changed less than this long before the store
    // read or wrote it is read again when its note is saved; an older one is
    // known by its stamp (FileStamp) and not read again while that holds.
    // Longer than the coarsest file clock the store may meet (two seconds).
    int64_t SettledFileMs = 2500;

    rg_ShuBiJiLei();

    // ---- Members, in stream order of their own kind ----
    rg_TovrinShuXingKuangCanKao NoteTree;
    rg_TovrinShuXingKuangCanKao RecycleTree;
    int32_t PasteMarkSource = 0; // 0 note tree, 1 recycle tree
    int32_t PasteMarkMode = 0; // 0 cut, 1 copy
    Text PasteMarkPath;
    int32_t PasteMarkIndex = -1; // -1: nothing marked
    TextArray OperationTexts;
    // A notice's list: heading, then the first lines, then how many there
    // are in all when not every one is shown.
    Text NoticeList(const Text& heading, const TextArray& lines) const;
    TextToIntMap RebuildPathIndex;
    Text RootNodeName;
    Text StoreRoot;
    Text RecycleRoot;
    Text TempRoot;
    Text ViewFileName;
    int32_t NoteTreeHash = 0;
    int32_t NoteTreeSelection = 0;
    int32_t RecycleTreeHash = 0;
    TextToTextMap NodeTextCache;
    TextToTextMap NodeMetaCache;

    // While set, the store's notices wait in HeldNotices instead of being
    // shown (the window holds those of the load until it is on screen).
    int32_t HoldNotices = 0;
    TextArray HeldNotices;
    // Shows the held notices and empties the list.
    void ShowHeldNotices();

    // Raised with the store; the handler's result is handed back.
    EventSlot<rg_ShuBiJiLei*> BeforeNodeFilesChange;
    EventSlot<rg_ShuBiJiLei*, const Text&> AfterNodeFilesChange;
    // Raised before anything below StoreRoot is written, deleted or moved;
    // the handler returns once the store may change. A backup that copies
    // the store holds changes back this way until its copy is read.
    EventSlot<rg_ShuBiJiLei*> BeforeStoreChange;

    void DescribeFields(FieldList& f) override;
    // Only the same instance equals itself.
    bool IsEqual(const PlatformObject& other) const override { return this == &other; }

    // ---- Construction ----
    void InitOperationTexts();
    // The three roots below the program folder (a "\"-ending path; empty: the
    // program's own folder).
    void InitStorePaths(const Text& programFolder = Text());
    TreeItemStore* Notes() const { return NoteTree.Get(); }
    TreeItemStore* Recycle() const { return RecycleTree.Get(); }

    int32_t RaiseBeforeNodeFilesChange();
    int32_t RaiseAfterNodeFilesChange(const Text& path);

    // ---- Node files and caches ----
    static int32_t TextHash(QStringView text);
    static int32_t ItemBufferHash(const ByteBuffer& buffer);
    Text GetCurrentNodePath();
    Text ReadNodeText(Text& path, int32_t noCache);
    // The node texts as ReadNodeText with caching off gives them, for a
    // search on other threads: the cache as it is when taken, the files for
    // the rest. Reading touches neither the store nor its cache.
    class TextSnapshot {
    public:
        // The text of the node at path (not empty); any thread.
        Text Read(const Text& path) const;

    private:
        friend class rg_ShuBiJiLei;
        Text root_;
        Text base_;
        TextToTextMap cache_;
    };
    TextSnapshot TakeTextSnapshot() const;
    // 1 written or deleted, 0 nothing to do, -1 the write failed (reported;
    // the cache keeps the stored text).
    int32_t SaveNodeText(const Text& text, Text& path);
    // SaveNodeText with a text, and WriteNodeMeta with a meta, the two
    // files written together: the text flushed to disk itself, the
    // metadata's bytes handed to the disk before that flush, then the text
    // put in place and the metadata after it. A text that fails before its
    // write leaves the metadata alone; one whose write fails is the only
    // failure reported. SaveNodeText's result (0 without a text);
    // metaResult, when given, gets WriteNodeMeta's.
    int32_t SaveNodeTextAndMeta(const Text* text, const Text* meta, Text& path, int32_t* metaResult);
    // Whether the node's text file is there (a node with an empty text has none).
    bool NodeTextFileExists(Text& path);
    // Whether a symbolic link lies on the way to the node's text file (or is
    // that file): the store never writes through it.
    bool NodeTextThroughLink(Text& path);
    // Whether that link leads out of the program folder: the store does not
    // read the text either.
    bool NodeTextLinksOutside(Text& path);
    int32_t StoredNodeTextHash(Text& path);
    Text ReadNodeMeta(Text& path);
    // 1 written, 0 unchanged, -1 failed (reported).
    int32_t WriteNodeMeta(const Text& meta, Text& path);
    int32_t StoredNodeMetaHash(Text& path);
    static int32_t NodeMetaGetInt(const Text& meta, const Text& key);
    static Text NodeMetaSetInt(const Text& meta, const Text& key, int32_t value);
    void PurgeNodeCaches(const Text& text);

    // ---- Copying and deleting node files ----
    int32_t CopyNodeFiles(const Text& sourceBase, const Text& targetBase);
    int32_t DeleteNodeFiles(const Text& base);
    void DeleteChildFolder(const Text& folder);

    // ---- Loading and saving the trees ----
    void LoadNoteTree();
    // 1 when every view that changed was written (or none changed), 0 when a
    // write failed (reported; the fingerprint keeps the stored view).
    int32_t SaveTreeViews(int32_t withRecycle);

    // ---- Adding and renaming ----
    static int32_t LeafImage(int64_t type);
    static int32_t ParentImage(int64_t type);
    Text MakeDefaultNodeName(int32_t anchor, int32_t position);
    // The new index; -1 when the name is refused.
    int32_t AddNode(const Text& name, int32_t type, int32_t anchor, int32_t position);
    int32_t AddNodeAtSelection(int32_t type, int32_t position);
    // On success the item takes the new name here and the view is saved.
    int32_t RenameNode(const Text& oldName, const Text& newName, int32_t item, Text& newPath);
    int32_t RenameNodeFiles(const Text& oldBase, const Text& newBase);

    // ---- Moving, cut/copy/paste, deleting ----
    void MoveNode(int32_t item, int32_t direction);
    void MarkNodeForPaste(int32_t mode);
    void MarkRecycleNodeForPaste(int32_t mode);
    Text GetCutMenuCaption(int32_t recycleMenu);
    Text GetCopyMenuCaption(int32_t recycleMenu);
    void PasteNode(int32_t position, int32_t target);
    int32_t DeleteNode(int32_t permanent);
    void PurgeRecycled(int32_t all);
    Text GetRecycleEntryStamp(int32_t item);
    Text GetRecycleItemPath(int32_t item);

    // ---- Helpers shared by the operations ----
    // A name that can be one file and folder name of the store.
    static bool IsStoreNodeName(QStringView name);
    static Text FoldAsciiCase(QStringView text);
    static bool SameNodeName(QStringView a, QStringView b);
    // A fresh RecycleStamp: now in Unix milliseconds, above every stamp
    // handed out before.
    Text NewRecycleStamp();
    // True while an operation runs; a second one asked for meanwhile is refused.
    bool IsBusy() const { return busy_; }

    // A change whose step failed and could not be undone waits with its
    // record (see CommitFilesChange). The store tries it again before a note
    // is read or written, before each tree operation and before the views
    // are saved; until it is made, the notes whose files it moves are read
    // where their files lie and never written. True when no change waits
    // (any more). A change left by the start waits for the next start: the
    // trees then show the views as they were.
    bool FinishWaitingChange();
    // Whether the record of the waiting change names the node's files (its
    // text, metadata or folder, or a folder they lie in).
    bool WaitingChangeNames(Text& path);
    // The files of a store path with "\" turned into the path of the file system's folder tree.
    bool IsInsideRoots(const Text& path, bool allowRoot) const;

    // Names below TempRoot: the record of the change in progress, and the
    // prefix of each change's own folder (staged copies, new views, files on
    // their way out). Nothing else lies there.
    static const Text ChangeRecordName;
    static const Text ChangeFolderPrefix;

private:
    friend class StoreOperationGuard;

    // Renames of node files and the views that go with them, made as a unit.
    struct FilesChange {
        QList<std::pair<Text, Text>> Moves; // full paths, applied in order
        bool NotesView = false;
        bool RecycleView = false;
        ByteBuffer NotesBefore; // the trees as they were, put back on failure
        ByteBuffer RecycleBefore;
        Text Folder; // TempRoot + ChangeFolderPrefix + stamp; deleted when done
        bool HoldsCopies = false; // copies made in Folder, flushed before the record
        // Once the change was given up: the system's reason for the file step
        // that failed, for the operation's one message; or Told, when the
        // change said itself why (another file system, a record it would not
        // write). Neither for a step refused at a link, which was named.
        Text Reason;
        bool Told = false;
    };
    FilesChange BeginFilesChange(bool notesView, bool recycleView);
    // Adds the renames of a node's three entries that exist.
    void AddNodeMoves(FilesChange& change, const Text& fromBase, const Text& toBase) const;
    // What became of a change: made whole; undone whole, with the files, the
    // trees and the views as they were before; or neither, when a step failed
    // and the renames made could not be put back: the trees then show the
    // change, and its record and folder stay for the next start, which
    // finishes it. A change left unfinished, or undone for a reason of its
    // own, tells the user; one undone because a file step failed leaves its
    // reason to the operation's message (TellNotMade).
    enum class ChangeResult { Done, Undone, Unfinished };
    // Writes the new views beside, the record, moves the files, puts the views
    // in place and drops the record.
    ChangeResult CommitFilesChange(FilesChange& change);
    // The one message of an operation whose change was undone: what was not
    // made (headline), and the system's reason; nothing when the change told
    // the user itself.
    void TellNotMade(const FilesChange& change, const Text& headline);
    // The line of the message that gives the system's reason; empty without one.
    Text ReasonLine(const FilesChange& change) const;
    void RestoreTrees(const FilesChange& change);
    // Deletes the change's own folder, and TempRoot when nothing else is left.
    void DiscardChangeFolder(const FilesChange& change);
    // True, after telling the user, while a record lies below TempRoot: the
    // change it names waits (it is tried again first), and another change
    // would take its record's place.
    bool RefuseWhileChangeLeft();
    // Finishes (or, where it cannot, undoes) the change a kill interrupted,
    // and removes the leftovers of changes below TempRoot.
    void RecoverInterruptedChange();
    // The steps of a record that reads whole (its seal matches) and names only
    // steps of the forms the operations write; nothing otherwise.
    struct ChangeSteps {
        QList<std::pair<Text, Text>> Moves;
        QList<std::pair<Text, Text>> Views; // staged, final
    };
    std::optional<ChangeSteps> ReadChangeRecord(const ByteBuffer& bytes) const;
    // Whether a record (a file or a link) lies below TempRoot.
    bool ChangeRecordLeft() const;
    // The record below TempRoot read as a plain file of its own, never
    // through a link; nothing when it cannot be replayed for what it is.
    std::optional<ChangeSteps> ReadChangeRecordFile() const;
    // Makes the steps of a record that are still to do; where one fails and
    // mayUndo, puts back the renames made while no view lists the change
    // yet. Empty when the change is whole (made, or undone); else the path
    // of the step that failed.
    Text ReplayChangeSteps(const ChangeSteps& steps, bool mayUndo);
    // The change left waiting: its renames, and whether the trees show its
    // result (a change of this run), so that a replay now leaves them right.
    void KeepWaiting(const QList<std::pair<Text, Text>>& moves, bool shown);
    // Tries the waiting change again unless an operation is under way;
    // ReplayWaitingChange is the try itself, within an operation.
    void TryWaitingChangeAgain();
    bool ReplayWaitingChange();
    bool NamedByWaitingChange(const Text& key) const;
    // Where a file named by the waiting change lies now: at the other end of
    // its rename when it is not at its own place yet.
    Text WaitingPlaceOf(const Text& file) const;
    // A file of a note named by the waiting change, read where it lies now.
    Text ReadWaitingFile(const Text& file);
    // Whether a rename is one an operation writes, with folder the change's own.
    bool IsRecordMove(const Text& from, const Text& to, const Text& folder) const;
    // A record that cannot be replayed goes aside with every change folder
    // left as it is, and one notice names them.
    void KeepDamagedRecord(const Text& record);
    TextArray ChangeFolders() const;
    void RemoveChangeFolders();
    bool ReplaceFile(const Text& from, const Text& to);
    // True, after telling the user, when the rename from one path to the
    // other would have to leave its file system; the message names the two
    // places (FileSystemPlaceOf).
    bool RenameCrossesFileSystems(const Text& from, const Text& to);
    // The outermost folder below the program folder on the way down to path
    // that lies on path's file system: the store's folder itself, unless a
    // file system is mounted further down.
    Text FileSystemPlaceOf(const Text& path) const;
    Text ProgramBase() const;
    void TidyRecycleTree();

    bool busy_ = false;
    // The open note is saved before an operation moves files (the handler of
    // BeforeNodeFilesChange). A write that fails there is told once the
    // operation is over, unless a change of it was not made: the
    // operation's own message then gives the reason, and the note is as it was.
    bool savingBeforeChange_ = false;
    TextArray saveFailuresHeld_;
    bool changeFailed_ = false;
    // The system's reason for the store's last file step that failed; empty
    // when the store refused the step itself (a link, a place outside its
    // folders).
    Text stepFailure_;
    int64_t lastStamp_ = 0;
    bool changeWaits_ = false;
    bool waitingShown_ = false;
    QList<std::pair<Text, Text>> waitingMoves_;
    // Notes whose text was read while a change named them: that text may
    // answer files that have moved since, so it is not written until the
    // note is read again.
    TextSet readWhileWaiting_;
    TextSet unreadableText_; // keys whose text file exists but could not be read
    // What the store knows of a note's text file as it last read or wrote
    // it, by key: the file's stamp, so that a save tells the file is still
    // that one without reading it, whether its length was odd, and its text.
    struct KnownTextFile {
        FileStamp stamp;
        bool oddLength = false;
        Text text;
    };
    std::unordered_map<Text, KnownTextFile> knownTextFiles_;
    // The one key there whose text is too long for the cache; empty for none.
    Text largeKnownKey_;
    TextArray
        skippedByRebuild_; // entries of the folders the rebuild could not list, as the notice shows them
    // Metadata files the rebuild wrote over, each with the copy of its
    // damaged bytes kept beside, as the notice shows them.
    TextArray metaSetAside_;
    TextSet namedLinks_; // links already named to the user
    // While the rebuild runs: the folders read ahead for it, and the
    // metadata read ahead, by key, which ReadMetaAt takes once its own link
    // check passed.
    FolderReadAhead* readAhead_ = nullptr;
    std::unordered_map<Text, ByteBuffer> metaReadAhead_;

    // The node's key (StoreRoot + path; an empty path is the selected node's);
    // ResolvePath tries a waiting change again first.
    std::optional<Text> KeyOf(Text& path);
    std::optional<Text> ResolvePath(Text& path);
    Text ReadMetaAt(const Text& key);
    // keptAs, when given, names the copy of a damaged file written over.
    int32_t WriteMetaAt(const Text& key, const Text& meta, Text* keptAs = nullptr);
    // A file a save writes, planned first and made with the save's other
    // files (MakePlannedWrites): its text and bytes (the text's own), or
    // with remove its deletion; whether that was done. A metadata file
    // keeps where its damaged bytes went (moved: the file itself, put back
    // should the write fail).
    struct PlannedWrite {
        Text file;
        ByteBuffer bytes;
        bool remove = false;
        bool done = false;
        Text text;
        Text aside;
        bool moved = false;
    };
    // The planning steps give 0 when there is nothing to write, -1 when the
    // save failed already (reported), 1 when the write is planned; the
    // finishing steps give the save's result once the write was made (a
    // failure reported, for metadata unless told not to).
    int32_t PlanTextWrite(const Text& key, const Text& text, PlannedWrite& write);
    int32_t FinishTextWrite(const Text& key, const PlannedWrite& write);
    int32_t PlanNodeMetaWrite(const Text& key, const Text& meta, const Text& path, PlannedWrite& write);
    int32_t PlanMetaWrite(const Text& key, const Text& meta, PlannedWrite& write);
    int32_t FinishMetaWrite(const Text& key, const PlannedWrite& write, Text* keptAs, bool report);
    void MakePlannedWrites(const std::vector<PlannedWrite*>& writes);
    bool RebuildFolder(const Text& folder, int32_t level, ByteBuffer& records, int32_t& count);
    void ConvertLegacyFile(const Text& folder, const Text& name);
    // True when the node's text came from the folder's ".dirtxt".
    bool MigrateFolderText(const Text& folder, const Text& name);
    bool KeepOriginalBytes(const Text& path, const ByteBuffer& bytes);
    // Before a node's text file is written over: bytes there that are no
    // clean UTF-16 are kept beside (".orig"); false when that failed. The
    // file's bytes are read unless given.
    bool KeepUndecodedText(const Text& file, const std::optional<ByteBuffer>& bytesRead);
    // A read of a text file: the stamp of the file read and its bytes.
    struct TextFileRead {
        std::optional<FileStamp> stamp;
        ByteBuffer bytes;
    };
    std::optional<Text> ReadTextFileOf(const Text& key, TextFileRead* read = nullptr);
    // Records that the key's text file, at stamp, holds text (nothing known
    // without a stamp). Of texts too long for the cache only the last one
    // recorded stays.
    void KnowTextFile(
        const Text& key, const Text& text, const std::optional<FileStamp>& stamp, bool oddLength);
    // Drops what is known of the text files whose keys contain part.
    void ForgetKnownTextFiles(const Text& part);
    void ReportWriteFailure(const Text& path);
    void ReportError(const Text& text);
    // Names a path the store leaves alone (operation text text and the
    // path), once per run.
    void NameOnce(const Text& path, int32_t text);
    // A symbolic link on the way from the program folder to path: the store
    // never writes, copies, moves or deletes through one, and names each
    // link it meets to the user once. True when there is one.
    bool PassesThroughLink(const Text& path);
    // The same question without naming the link.
    bool LiesBehindLink(const Text& path) const;
    // A read that would leave the program folder through a link (named).
    bool ReadsOutside(const Text& path);
    // A step of the store on one file or folder: refused through a link; a
    // step that fails keeps the system's reason (stepFailure_).
    bool StoreFileStep(const Text& path, const std::function<bool()>& step);
    // The store's own writes and deletes of one file, refused through a link.
    bool WriteStoreFile(const Text& path, const ByteBuffer& bytes);
    bool DeleteStoreFile(const Text& path);
    // The same for a folder the store makes, with every missing parent.
    bool CreateStoreFolder(const Text& path);
    // Whether a root is a real folder or missing; one that is a file or a
    // link is named to the user and left as it is.
    bool RootUsable(const Text& root);
    bool DeleteFolderTree(const Text& folder, bool allowRoot = false);
    bool CopyFolderTree(const Text& source, const Text& target);
    bool CopyOneFile(const Text& source, const Text& target);
    bool MoveOnePath(const Text& from, const Text& to);
    int32_t ChildWithName(TreeItemStore* tree, int32_t parent, QStringView name, int32_t except = -1);
    bool NodeFilesExist(const Text& base) const;
    // The former parent's icon after it lost a child; the child folder that
    // is to go once the change is made, or an empty text.
    Text FixParentAfterRemoval(TreeItemStore* tree, int32_t parent, bool recycle);
    void RemoveStoreLeftovers(const Text& root);
    bool RebuildFromFolders();
    // The path the damaged view was moved to; empty when it could not be moved.
    Text KeepDamagedView(const Text& path);
    // A free name beside path for a damaged file kept for a look later:
    // path + ".damaged-" + now in Unix milliseconds.
    Text DamagedCopyPath(const Text& path) const;
    // Before a node's metadata file is written over: a file there that is no
    // well-formed object keeps its bytes beside; false when that failed.
    // keptAs names the copy; moved tells that the file could only be renamed
    // there (it was unreadable).
    bool KeepDamagedMeta(const Text& file, Text& keptAs, bool& moved);
    // Names with unpaired surrogates are turned into their names on disk in image.
    bool CheckViewNames(ByteBuffer& image, const TreeItemStore& tree, bool entries) const;
    // False when the view is missing or damaged; a damaged one is set aside
    // and setAside holds where it went (empty when it could not be moved).
    bool LoadCheckedView(
        TreeItemStore* tree, const Text& path, bool reselect, bool entries, std::optional<Text>& setAside);
    // Tells in one notice what the load did without being asked: views set
    // aside, metadata files written over, and entries of the folders that
    // the rebuild could not list.
    void ReportLoadNotices(const std::optional<Text>& notesAside, const std::optional<Text>& recycleAside);
    // The name of a node file ending in ".txt" or ".json" in any case, in the
    // store's own spelling; a file spelled otherwise is renamed to it. Empty
    // when it is no node file or the store's spelling names another file.
    Text NodeFileInStoreSpelling(const Text& folder, const Text& file);
    bool IsKeptViewFolder(const Text& folder, const Text& name) const;
    void RecoverUnlistedNodes();
    // The item whose path is path, by one walk over the records; -1 when none.
    static int32_t IndexOfPath(TreeItemStore& tree, const Text& path);
};

// Holds the store's one-operation-at-a-time flag for a scope.
class StoreOperationGuard {
public:
    explicit StoreOperationGuard(rg_ShuBiJiLei& store);
    ~StoreOperationGuard();
    bool Acquired() const { return acquired_; }

private:
    rg_ShuBiJiLei& store_;
    bool acquired_ = false;
};
