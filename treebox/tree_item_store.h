#pragma once
// The tree box's items and everything done with them that needs no window:
// the item buffer (every item as one record, in pre-order), locating items,
// navigation queries, inserts and updates, expanding, collapsing and
// selecting, subtree operations, item paths, the view image and the four
// background index caches. The tree box control draws and takes input on top
// of this class; the note store and the tests use it directly.
//
// Items are addressed by their index in pre-order; -1 is no item or, where
// said, the invisible root above the top level. Queries give -1 (or 0, 255 or
// an empty text) instead of failing. Everything runs on the thread that owns
// the box, except the cache builders, which read a share of the buffer.
#include "core/containers/run_once_latch.h"
#include "core/containers/thread_pool.h"
#include "platform/event_slot.h"
#include "platform/runtime_types.h"
#include "treebox/index_cache_builders.h"
#include "treebox/item_record.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// One index cache: its entries, whether they hold a finished build, and the
// change of the box they belong to.
struct TreeIndexCache {
    ByteBuffer Entries;
    ByteBuffer NextEntries; // the sibling cache's next siblings; unused by the others
    int32_t Valid = 0;
    int32_t PassFlag = 0;
    // The box's change counter the entries were, or are being, built for; -1 stale.
    int64_t Key = -1;
    rg_TovrinDuiLieWeiYiLei Latch; // one builder per cache at a time
};

class TreeItemStore {
public:
    // Values of SetItem that leave their field unchanged, and the special ones.
    static constexpr int32_t LeaveImage = INT32_MIN;
    static constexpr int64_t LeaveUserData = INT32_MIN; // the 32-bit minimum, widened
    static constexpr int32_t LeaveState = 255;
    static constexpr int32_t ToggleState = 254;
    static constexpr int32_t LeaveCheck = 255;
    static constexpr int32_t StepCheck = 254;
    static constexpr int64_t LeaveExtra = INT64_MIN;

    TreeItemStore();
    TreeItemStore(const TreeItemStore&) = delete;
    TreeItemStore& operator=(const TreeItemStore&) = delete;
    // Stops and joins every cache builder before the members go.
    virtual ~TreeItemStore();

    // ---- Members (public as the box's properties; set the two record options
    // and HeaderSize together, before the box holds records) ----
    ByteBuffer ItemBuffer; // all records in pre-order
    int32_t ItemCount = 0;
    ByteBuffer ItemMarker = ByteBuffer(item_record::kMarker, item_record::kMarkerLength);
    int32_t MarkerLength = item_record::kMarkerLength;
    int32_t PerItemColours = 1;
    int32_t ExtraValueField = 0;
    int32_t HeaderSize = item_record::HeaderSize(true, false);
    int32_t UserDataWidth = 8;
    int32_t SelectedItem = -1;
    int32_t SelectionCause = 0; // passed with SelectionChanged by SelectItem, then reset to 0
    int32_t AutoRedraw = 1; // relayout after each change
    int32_t CheckMode = 2; // 2: check steps 0-1; otherwise 0-1-2
    int32_t TopItem = 0; // the item shown in the first row
    int32_t IndexTasksOff = 0; // nonzero keeps relayout from starting the index tasks
    int32_t UseTaskPool = 0; // build the caches on TaskPool's four workers, not a thread each
    rg_TovrinXianChengChiLei TaskPool; // runs index tasks 1 to 4 while UseTaskPool is 1
    // The visible rows: 03 04 and the int32 item index per row, then 03 04.
    ByteBuffer VisibleRowList;
    int64_t VisibleRowListKey = -1; // change counter the list was built for; -1 stale
    int32_t VisibleRowCount = 0;
    TreeIndexCache ItemOffsetCache;
    TreeIndexCache ParentIndexCache;
    TreeIndexCache SiblingIndexCache;
    TreeIndexCache SubtreeEndCache;

    // Raised with the box, the selected item (-1 none), the cause (0 the
    // program, 1 left press, 2 keyboard, 3 right press) and the same-item flag.
    EventSlot<TreeItemStore*, int32_t, int32_t, int32_t> SelectionChanged;

    // Advanced by every change that can move records, add or remove them or
    // change their levels or names; the caches and the row list are keyed by it.
    int64_t ChangeCount() const { return changeCount_; }

    // Replaces the items with whole records in pre-order, in the item format
    // (as item_record::AppendNewRecordSized makes them for this box's header
    // size), in one pass. The first record must be at level 0 and no level
    // may rise more than one step; otherwise nothing changes and the answer
    // is false. The selection becomes selected (-1 when it names no item); no
    // event is raised.
    bool BuildFromRecords(const ByteBuffer& records, int32_t selected);
    bool BuildFromRecords(ByteBuffer&& records, int32_t selected);

    // ---- Locating and reading items ----
    // Fills the locator of item index: from the start (an empty locator) or
    // from the record after the one a filled locator describes, whose index
    // is startIndex. 1 when found.
    int32_t LocateItem(int32_t index, TreeItemLocator& locator, int32_t startIndex);
    // Descendants of the item (plus 1 with includeSelf), and their byte range.
    int32_t GetSubtreeRange(int32_t index, TreeItemLocator& locator, SubtreeRange& range, bool includeSelf);
    // ItemCount for -1; otherwise the number of descendants; -1 for a bad index.
    int32_t GetItemCount(int32_t index, TreeItemLocator& locator);
    int32_t GetItemCount(int32_t index = -1);
    int32_t HasChildren(int32_t index, TreeItemLocator& locator);
    int32_t HasChildren(int32_t index);
    // Appends the children of index (-1: the top level) in order; their number, -1 for a bad index.
    int32_t ListChildItems(int32_t index, IntArray& indexes, TreeItemLocator& locator,
        QList<TreeItemLocator>* childLocators = nullptr);
    int32_t ListChildItems(int32_t index, IntArray& indexes);
    int32_t GetParentItem(
        int32_t index, TreeItemLocator& locator, TreeItemLocator& parentLocator, int32_t& parentMarker);
    int32_t GetParentItem(int32_t index);
    // The offset of the parent's marker; -1 for a top-level item.
    int32_t FindParentRecord(int32_t index, TreeItemLocator& locator);
    int32_t GetTopAncestor(int32_t index, TreeItemLocator& locator, bool orSelf);
    int32_t GetTopAncestor(int32_t index, bool orSelf);
    // parentMarker: the parent's marker offset (-1 none) from a scan, -2 from the caches.
    int32_t GetPreviousSibling(
        int32_t index, TreeItemLocator& locator, TreeItemLocator& siblingLocator, int32_t& parentMarker);
    int32_t GetPreviousSibling(int32_t index);
    int32_t GetNextSibling(
        int32_t index, TreeItemLocator& locator, TreeItemLocator& siblingLocator, int32_t& parentMarker);
    int32_t GetNextSibling(int32_t index);

    Text GetItemText(int32_t index, TreeItemLocator& locator);
    Text GetItemText(int32_t index);
    int32_t GetItemLevel(int32_t index, TreeItemLocator& locator);
    int32_t GetItemLevel(int32_t index);
    int32_t GetItemImage(int32_t index, TreeItemLocator& locator);
    int32_t GetItemImage(int32_t index);
    int32_t GetItemSelectedImage(int32_t index, TreeItemLocator& locator); // -1 unreadable
    int64_t GetItemData(int32_t index, TreeItemLocator& locator); // 0 unreadable
    int64_t GetItemData(int32_t index);
    int32_t GetItemState(int32_t index, TreeItemLocator& locator); // 255 unreadable
    int32_t GetItemState(int32_t index);
    int32_t GetItemCheck(int32_t index, TreeItemLocator& locator); // 255 unreadable
    // -1 when unreadable or without per-item colours.
    int32_t GetItemForeColour(int32_t index, TreeItemLocator& locator);
    int32_t GetItemBackColour(int32_t index, TreeItemLocator& locator);
    // -1 when unreadable; the 64-bit minimum without the extra value field.
    int64_t GetItemExtra(int32_t index, TreeItemLocator& locator);
    int64_t GetItemExtra(int32_t index);
    // The name of the record whose marker starts at the offset.
    Text NameBeforeMarker(int32_t markerOffset);

    // ---- Small operations of the box ----
    // SelectedItem, repaired to -1 when it names no item.
    int32_t GetSelectedItem();
    static int32_t GetItemHeaderSize(bool perItemColours, bool extraValueField);
    // Appends index and record start of every top-level item; their number.
    int32_t ListTopLevelItems(IntArray* indexes, IntArray* offsets = nullptr);
    // Records named exactly name after the one the locator describes (from the
    // first record without one): with matches, all of them and their number;
    // without, the first one's index (filling the locator) or -1.
    int32_t FindItemsByName(
        const Text& name, IntArray* matches, TreeItemLocator* locator, int32_t startIndex);
    int32_t FireSelectionChanged(int32_t item, int32_t cause, int32_t sameItem);

    // ---- Index caches ----
    // Inserts, removals, renames and moves keep current caches in step
    // themselves; other changes leave them stale until the builders ran.
    // Starts a builder for every cache that is not current. Returns 1.
    int32_t StartIndexTasks();
    // Marks the four caches and the row list stale (after in-place rewrites).
    void InvalidateCaches();
    // True when the cache holds a finished build for the current buffer.
    bool IsCacheUsable(TreeIndexCache& cache);
    int32_t GetCachedItemOffset(int32_t index) const;
    int32_t GetCachedParent(int32_t index) const;
    // The item whose record starts at offset, from the offset cache; ItemCount
    // when none does. The cache is ordered, so hint and direction only say
    // where a caller expects it.
    int32_t ItemIndexFromOffset(int32_t offset, int32_t hint, bool backward) const;
    // Waits until no builder runs or waits to run (tests and benchmarks).
    void WaitForIndexTasks();

    // ---- Rows and layout data ----
    // Without a window: starts the index tasks and brings the row list up to
    // date, while AutoRedraw is on. The control adds layout and drawing.
    virtual void Relayout(int32_t topItem);
    // -1: rebuilds VisibleRowList and gives the number of rows. start >= 0:
    // appends to out the entries of the rows inside start's subtree as if start
    // were expanded, and gives their number.
    int32_t CollectVisibleRows(int32_t start, TreeItemLocator& locator, ByteBuffer& out);
    int32_t FindRowOffset(int32_t item) const;
    int32_t GetRowNumber(int32_t item) const;
    // The number of records whose marker lies in the locator's byte range.
    int32_t CountItemsInRange(const TreeItemLocator& range);
    void Clear();

    // ---- Inserting and changing items ----
    // New item as the parent's last child (first child with asFirst); a
    // negative parent is the top level. The new index, or -1.
    int32_t InsertChildItem(int32_t parent, const Text& name, int32_t image, int64_t userData, bool asFirst,
        TreeItemLocator& locator);
    int32_t InsertChildItem(int32_t parent, const Text& name, int32_t image, int64_t userData, bool asFirst);
    // New item after the anchor's subtree (after) or right before the anchor.
    int32_t InsertSiblingItem(int32_t anchor, const Text& name, int32_t image, int64_t userData, bool after,
        TreeItemLocator& locator);
    int32_t InsertSiblingItem(int32_t anchor, const Text& name, int32_t image, int64_t userData, bool after);
    // Writes every field not given as its Leave value; std::nullopt leaves the name.
    int32_t SetItem(int32_t index, const std::optional<Text>& name, int32_t image, int64_t userData,
        int32_t state, int32_t check, int64_t extra, TreeItemLocator& locator, bool noRelayout);
    int32_t SetItem(int32_t index, const std::optional<Text>& name, int32_t image = LeaveImage,
        int64_t userData = LeaveUserData, int32_t state = LeaveState, int32_t check = LeaveCheck,
        int64_t extra = LeaveExtra);
    int32_t SetItemImage(int32_t index, int32_t image, TreeItemLocator& locator, bool noRelayout);
    int32_t SetItemImage(int32_t index, int32_t image);
    int32_t SetExpanded(int32_t index, bool expand, bool toggle, TreeItemLocator& locator);
    int32_t SetExpanded(int32_t index, bool expand, bool toggle);
    void SelectItem(int32_t index);
    // Expands the item's collapsed ancestors and brings its row into view.
    void EnsureVisible(int32_t index, TreeItemLocator& locator);

    // ---- Subtrees ----
    ByteBuffer ExtractSubtree(int32_t index, int32_t& count, TreeItemLocator& locator);
    // Inserts whole records at a TreeItemInsertPosition (0 last child, 1 first
    // child, 2 next sibling, 3 previous sibling) of the anchor (-1 the top
    // level), shifting their levels in place. The records are counted here;
    // count is not trusted. The index of the first inserted item, or -1.
    int32_t InsertSubtree(
        int32_t anchor, ByteBuffer& records, int32_t count, int32_t position, bool noRelayout);
    int32_t RemoveSubtree(int32_t index, TreeItemLocator& locator, bool noRelayout, bool noSelectionEvent);
    int32_t SwapSiblingItems(int32_t first, int32_t second);
    int32_t MoveSubtree(int32_t source, int32_t target, bool after);
    int32_t ShiftSubtreeLevel(int32_t index, int32_t difference, TreeItemLocator& locator);
    // Appends a copy of the subtree to the destination's top level; the copy's index there.
    int32_t CopySubtreeTo(int32_t index, TreeItemStore& destination);
    int32_t CountRecords(const ByteBuffer& records) const;
    void ShiftRecordLevels(ByteBuffer& records, int32_t level) const;

    // ---- Paths ----
    // The names from the top level down to the item, joined by "\"; -1 the selected item.
    Text GetItemPath(int32_t index);
    // Finds the item a path names, each part among the children of the
    // previous one, and selects it unless noSelect. 1 when found.
    int32_t SelectItemByPath(const Text& path, bool noSelect);

    // ---- View image: item count, selected index, item buffer ----
    ByteBuffer SaveView();
    // Replaces the items with a checked image. false, with the box unchanged,
    // when the image is damaged or does not fit this box's record layout.
    bool LoadView(const ByteBuffer& image, bool reselect);
    // The same, taking the image over: its bytes become the item buffer
    // without a copy when nobody else shares them.
    bool LoadView(ByteBuffer&& image, bool reselect);

protected:
    // The part of EnsureVisible that scrolls; without a window a relayout.
    virtual void RevealItemRow(int32_t index);
    // Clear and LoadView put the vertical scroll position back to the top.
    virtual void ResetVerticalScroll() { }
    // Rebuilds the row list when the items changed since it was built.
    void RefreshVisibleRowList();

private:
    struct WalkedRecord {
        int32_t index = -1;
        int32_t start = -1;
        int32_t marker = -1;
    };
    struct CacheWork; // a cache's finished build, shared with its builder

    void NoteChange() { ++changeCount_; }
    void AdoptViewRecords(ByteBuffer&& records, int32_t count, int32_t selected, bool reselect);
    // The optional fields, only while HeaderSize has room for them, so that a
    // header size set apart from the options never writes into the next record.
    bool HasColours() const { return PerItemColours && HeaderSize >= item_record::kBackColourOffset + 4; }
    bool HasExtra() const
    {
        return ExtraValueField && HeaderSize >= item_record::ExtraOffset(PerItemColours != 0) + 8;
    }
    bool Located(int32_t index, TreeItemLocator& locator);
    int32_t MarkerOf(const TreeItemLocator& locator) const;
    int32_t ReadableMarker(int32_t index, TreeItemLocator& locator);
    int32_t HeaderInt32(int32_t index, TreeItemLocator& locator, int32_t field, int32_t failure);
    int32_t HeaderByte(int32_t index, TreeItemLocator& locator, int32_t field); // 255 unreadable
    int32_t LevelOf(const TreeItemLocator& locator) const;
    int32_t LevelEndingAt(int32_t lastByte) const;
    int32_t LevelStartingAt(int32_t start) const;
    bool NavigationCachesUsable(TreeIndexCache& cache);
    int32_t CachedRecordEnd(int32_t index) const;
    TreeItemLocator CachedLocator(int32_t index, int32_t level) const;
    std::vector<WalkedRecord> RecordsBefore(int32_t recordStart) const;
    std::vector<WalkedRecord> AncestorsOf(int32_t index, TreeItemLocator& locator);
    TreeItemLocator LocatorOf(const WalkedRecord& record) const;
    int32_t FindChildByName(int32_t parent, QStringView name);
    void InsertRecords(int32_t offset, const ByteBuffer& records, int32_t count, int32_t newIndex);
    // Writes one new record at offset as item newIndex and relays out.
    int32_t InsertNewItem(
        int32_t offset, int32_t newIndex, QStringView name, int32_t level, int32_t image, int64_t userData);
    void UpdateRowsAfterExpandFlip(int32_t index, bool expanded);
    bool Readable(int32_t index, TreeItemLocator& locator, int32_t& marker);

    TreeIndexCache& CacheOf(IndexCacheKind kind);
    // Ends the builders' share of the item buffer before the box changes it,
    // so that the change never copies the buffer: running passes are cut
    // short and waited for, and caches they left unfinished start again at
    // the next StartIndexTasks.
    void ReleaseSnapshot();
    // Whether all four caches answer for the buffer as it is (an empty box
    // counts as current: its caches are empty).
    bool CachesCurrent();
    // Keep current caches in step with a change, after the buffer and
    // ItemCount changed and NoteChange ran; wasCurrent is CachesCurrent()
    // from before the change. A change they cannot follow leaves them stale.
    void CachesAfterInsert(bool wasCurrent, int32_t index, int32_t offset, int32_t count, int32_t bytes);
    void CachesAfterRemove(bool wasCurrent, int32_t index, int32_t count, int32_t bytes);
    void CachesAfterResize(bool wasCurrent, int32_t index, int32_t difference);
    void MarkCachesCurrent(bool current);
    int32_t CachedLevel(int32_t index) const;
    void AdoptBuiltCaches();
    void LaunchBuilder(IndexCacheKind kind);
    void RunBuilder(IndexCacheKind kind);
    void StopIndexBuilders();

    int64_t changeCount_ = 0;

    // Builders: one work slot per cache; own threads are joined before the box goes.
    std::unique_ptr<CacheWork> work_[4];
    std::atomic<bool> builtPending_ { false };
    std::atomic<bool> stopping_ { false };
    // The buffer the builders read, shared with ItemBuffer (no copy). Only
    // this thread touches the shared buffer object itself; builders read its
    // bytes while they are counted in shareUsers_, under shareLock_.
    std::mutex shareLock_;
    std::condition_variable shareFree_;
    IndexSnapshot snapshot_;
    int32_t shareUsers_ = 0;
    std::atomic<bool> cancelPasses_ { false };
    struct BuilderThread {
        std::thread thread;
        std::atomic<bool> finished { false };
    };
    std::list<std::unique_ptr<BuilderThread>> builderThreads_;
};
