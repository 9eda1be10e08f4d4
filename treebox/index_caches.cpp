// The four background index caches: requests, builders on worker threads and
// the hand-over of finished builds to the box's own thread.
//
// Most changes keep current caches in step themselves (cache_updates.cpp);
// the builders run after loads, bulk builds and the changes that reorder
// records. A builder never touches the box's item buffer object or cache
// members. It reads the bytes of the buffer shared into snapshot_ (no copy)
// and leaves its entries in its cache's work slot. The box's thread takes
// them over, when it next asks whether a cache is usable, only while the
// change counter still equals the snapshot's; a build for an older change is
// dropped. Before the box changes its buffer it ends the share
// (ReleaseSnapshot): running passes stop at their next look at the cancel
// flag, so the change never copies the buffer.
#include "treebox/tree_item_store.h"

#include <chrono>

using namespace item_record;

struct TreeItemStore::CacheWork {
    std::mutex lock;
    std::optional<BuiltIndex> built; // a finished build waiting for the box's thread
    int64_t builtKey = -1;
    int64_t doneKey = -1; // the snapshot this cache's builders last built in full
};

namespace {

constexpr IndexCacheKind kTaskOrder[] = { IndexCacheKind::ItemOffsets, IndexCacheKind::SubtreeEnds,
    IndexCacheKind::Parents, IndexCacheKind::Siblings };

size_t SlotOf(IndexCacheKind kind)
{
    return size_t(kind) - 1;
}

} // namespace

TreeItemStore::TreeItemStore()
{
    for (auto& work : work_)
        work = std::make_unique<CacheWork>();
    TaskPool.RunTask.Bind([this](rg_TovrinXianChengChiLei*, int64_t task, int64_t, int64_t, const Text&,
                              const Text&, const Text&) {
        if (task >= 1 && task <= 4)
            RunBuilder(IndexCacheKind(task));
        return 0;
    });
}

TreeItemStore::~TreeItemStore()
{
    StopIndexBuilders();
}

TreeIndexCache& TreeItemStore::CacheOf(IndexCacheKind kind)
{
    switch (kind) {
    case IndexCacheKind::ItemOffsets:
        return ItemOffsetCache;
    case IndexCacheKind::SubtreeEnds:
        return SubtreeEndCache;
    case IndexCacheKind::Parents:
        return ParentIndexCache;
    case IndexCacheKind::Siblings:
        break;
    }
    return SiblingIndexCache;
}

int32_t TreeItemStore::StartIndexTasks()
{
    AdoptBuiltCaches();
    const bool poolRuns = TaskPool.TargetThreadCount.load() > 0;
    if (UseTaskPool == 1 && !poolRuns)
        TaskPool.Start(4);
    else if (UseTaskPool != 1 && poolRuns)
        TaskPool.Start(0);
    bool launch[4] = {};
    bool any = false;
    for (IndexCacheKind kind : kTaskOrder) {
        TreeIndexCache& cache = CacheOf(kind);
        if (cache.Key == changeCount_)
            continue;
        cache.Valid = 0;
        cache.Key = changeCount_;
        if (ItemBuffer.isEmpty())
            continue; // nothing to build: the cache stays unusable and readers scan
        launch[SlotOf(kind)] = true;
        any = true;
    }
    if (!any)
        return 1;
    if (snapshot_.Key != changeCount_) {
        ReleaseSnapshot();
        // ReleaseSnapshot marks unfinished caches stale; these start now.
        for (IndexCacheKind kind : kTaskOrder) {
            if (launch[SlotOf(kind)])
                CacheOf(kind).Key = changeCount_;
        }
        std::lock_guard<std::mutex> locked(shareLock_);
        snapshot_ = IndexSnapshot { ItemBuffer, ItemCount, HeaderSize, changeCount_ };
    }
    for (IndexCacheKind kind : kTaskOrder) {
        if (launch[SlotOf(kind)])
            LaunchBuilder(kind);
    }
    return 1;
}

void TreeItemStore::ReleaseSnapshot()
{
    {
        std::unique_lock<std::mutex> locked(shareLock_);
        if (snapshot_.Key < 0)
            return;
        cancelPasses_.store(true);
        shareFree_.wait(locked, [this] { return shareUsers_ == 0; });
        snapshot_ = IndexSnapshot(); // the buffer's last share ends on this thread
        cancelPasses_.store(false);
    }
    AdoptBuiltCaches();
    for (IndexCacheKind kind : kTaskOrder) {
        TreeIndexCache& cache = CacheOf(kind);
        if (cache.Valid == 0)
            cache.Key = -1;
    }
}

void TreeItemStore::InvalidateCaches()
{
    for (IndexCacheKind kind : kTaskOrder) {
        TreeIndexCache& cache = CacheOf(kind);
        cache.Valid = 0;
        cache.Key = -1;
    }
    VisibleRowListKey = -1;
    NoteChange();
}

bool TreeItemStore::IsCacheUsable(TreeIndexCache& cache)
{
    AdoptBuiltCaches();
    return cache.Valid == 1 && cache.Key == changeCount_;
}

void TreeItemStore::AdoptBuiltCaches()
{
    if (!builtPending_.exchange(false))
        return;
    for (IndexCacheKind kind : kTaskOrder) {
        TreeIndexCache& cache = CacheOf(kind);
        CacheWork& work = *work_[SlotOf(kind)];
        std::lock_guard<std::mutex> locked(work.lock);
        if (!work.built)
            continue;
        if (work.builtKey == changeCount_ && cache.Key == changeCount_) {
            cache.Entries = std::move(work.built->Entries);
            cache.NextEntries = std::move(work.built->NextEntries);
            cache.Valid = 1;
        }
        work.built.reset();
    }
}

int32_t TreeItemStore::GetCachedItemOffset(int32_t index) const
{
    if (index < 0 || index >= ItemCount)
        return -1;
    return ReadInt32(ItemOffsetCache.Entries, int64_t(index) * 6 + 2);
}

int32_t TreeItemStore::GetCachedParent(int32_t index) const
{
    if (index < 0 || index >= ItemCount)
        return -1;
    return ReadInt32(ParentIndexCache.Entries, int64_t(index) * 4);
}

int32_t TreeItemStore::ItemIndexFromOffset(int32_t offset, int32_t, bool) const
{
    const int32_t entries = int32_t(qMin<qsizetype>(ItemCount, (ItemOffsetCache.Entries.size() - 2) / 6));
    int32_t low = 0;
    int32_t high = entries - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const int32_t start = ReadInt32(ItemOffsetCache.Entries, int64_t(middle) * 6 + 2);
        if (start == offset)
            return middle;
        if (start < offset)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return ItemCount;
}

void TreeItemStore::LaunchBuilder(IndexCacheKind kind)
{
    if (UseTaskPool == 1 && TaskPool.TargetThreadCount.load() > 0) {
        TaskPool.AddTask(int64_t(kind), Text(), Text(), Text());
        return;
    }
    // Threads that have ended are joined here, the rest when the box goes.
    for (auto it = builderThreads_.begin(); it != builderThreads_.end();) {
        if ((*it)->finished.load()) {
            (*it)->thread.join();
            it = builderThreads_.erase(it);
        } else {
            ++it;
        }
    }
    auto worker = std::make_unique<BuilderThread>();
    BuilderThread* started = worker.get();
    started->thread = std::thread([this, kind, started] {
        RunBuilder(kind);
        started->finished.store(true);
    });
    builderThreads_.push_back(std::move(worker));
}

void TreeItemStore::RunBuilder(IndexCacheKind kind)
{
    TreeIndexCache& cache = CacheOf(kind);
    CacheWork& work = *work_[SlotOf(kind)];
    rg_TovrinDuiLieWeiYiLei& latch = cache.Latch;
    // A builder of this cache is running: it takes up the new request.
    if (!latch.TryBegin())
        return;
    auto shouldStop
        = [&] { return stopping_.load() || cancelPasses_.load() || latch.RepeatRequested.load() != 0; };
    while (!stopping_.load()) {
        IndexSource source;
        int64_t key = -1;
        {
            std::lock_guard<std::mutex> locked(shareLock_);
            std::lock_guard<std::mutex> slot(work.lock);
            if (snapshot_.Key >= 0 && !cancelPasses_.load() && snapshot_.Key != work.doneKey) {
                source = IndexSource { snapshot_.Items.constData(), int32_t(snapshot_.Items.size()),
                    snapshot_.ItemCount, snapshot_.HeaderSize };
                key = snapshot_.Key;
                ++shareUsers_;
            }
        }
        if (key >= 0) {
            BuiltIndex built;
            const bool complete = BuildIndexEntries(kind, source, shouldStop, built);
            // The build is in its slot before the share ends, so that
            // ReleaseSnapshot finds every finished one. A pass cut short
            // leaves doneKey, so that a later pass builds that snapshot again.
            if (complete) {
                std::lock_guard<std::mutex> slot(work.lock);
                work.built = std::move(built);
                work.builtKey = key;
                work.doneKey = key;
                builtPending_.store(true);
            }
            std::lock_guard<std::mutex> locked(shareLock_);
            if (--shareUsers_ == 0)
                shareFree_.notify_all();
        }
        if (latch.TakeRepeatRequest())
            continue;
        latch.End();
        // A request that came between the last look and End starts one more pass.
        if (latch.TakeRepeatRequest() && latch.TryBegin())
            continue;
        return;
    }
    latch.End();
}

void TreeItemStore::WaitForIndexTasks()
{
    for (auto& worker : builderThreads_)
        worker->thread.join();
    builderThreads_.clear();
    while (TaskPool.TargetThreadCount.load() > 0) {
        {
            MutexLocker locked(TaskPool.TaskLock);
            if (TaskPool.TaskValues.isEmpty() && TaskPool.BusyCount.load() == 0)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TreeItemStore::StopIndexBuilders()
{
    // Builders look at the flag between items; the pool waits for a running
    // task and hands out no more.
    stopping_.store(true);
    TaskPool.StopWorkers();
    for (auto& worker : builderThreads_)
        worker->thread.join();
    builderThreads_.clear();
}
