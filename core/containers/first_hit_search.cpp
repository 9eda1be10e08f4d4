#include "core/containers/first_hit_search.h"

#include <algorithm>

// Chunk k holds positions k * chunkSize_ up to the next chunk or ready_. A
// chunk goes to the pool only when all its positions are ready (or the search
// is closed), so a worker that takes it, under the pool's task lock, also
// sees the subjects the owner prepared before making them ready.
//
// Finishing: the owner counts the chunks it adds (added_), the workers count
// those they are through with (done_). The worker whose count reaches added_
// after Close has set closed_ calls OnFinished; when the workers were through
// before closed_ was set, Finished is already true when Close returns (and a
// worker may still call OnFinished).

FirstHitSearch::FirstHitSearch(Test test, int32_t threads, int32_t chunkSize)
    : test_(std::move(test))
    , threads_(std::max(1, threads))
    , chunkSize_(std::max(1, chunkSize))
{
    pool_.ColumnCount = 2;
    pool_.SeedRandomPerThread = 0;
    pool_.StopFlagAddress = int64_t(reinterpret_cast<intptr_t>(&stopped_));
    pool_.RunTask2.Bind([this](rg_TovrinXianChengChiLei*, int64_t chunk, int64_t) {
        RunChunk(chunk);
        return 0;
    });
}

FirstHitSearch::~FirstHitSearch()
{
    Stop();
}

void FirstHitSearch::MakeReady(int32_t count)
{
    if (closed_ || count <= ready_)
        return;
    ready_ = count;
    AddChunksBelow(count - count % chunkSize_);
}

void FirstHitSearch::Close()
{
    if (closed_)
        return;
    AddChunksBelow(ready_);
    closed_ = true;
}

void FirstHitSearch::AddChunksBelow(int32_t end)
{
    // Chunks that start past a hit are never needed.
    if (const int32_t hit = hit_; hit != NoHit)
        end = std::min(end, hit + 1);
    int32_t added = added_;
    const int32_t before = added;
    while (int64_t(added) * chunkSize_ < end) {
        // Counted before the pool can hand it out: a worker through with it
        // must never see done_ pass added_.
        added_ = added + 1;
        pool_.AddTask(added, Text(), Text(), Text());
        ++added;
    }
    if (!started_ && added > before && !stopped_) {
        started_ = true;
        pool_.Start(threads_);
    }
}

int32_t FirstHitSearch::HitSoFar() const
{
    const int32_t hit = hit_;
    return hit == NoHit ? -1 : hit;
}

bool FirstHitSearch::Finished() const
{
    return closed_ && !stopped_ && done_ == added_;
}

void FirstHitSearch::Stop()
{
    stopped_ = 1;
    pool_.StopWorkers();
}

void FirstHitSearch::RunChunk(int64_t chunk)
{
    const int64_t begin = chunk * chunkSize_;
    const int64_t end = std::min<int64_t>(begin + chunkSize_, ready_.load());
    for (int64_t position = begin; position < end; ++position) {
        if (stopped_ || position > hit_)
            break;
        if (!test_(int32_t(position)))
            continue;
        int32_t hit = hit_;
        while (position < hit && !hit_.compare_exchange_weak(hit, int32_t(position))) { }
        break;
    }
    // In this order: once closed_ reads true, added_ is final; while it
    // reads false, Close has yet to look at done_ and will see this chunk.
    const int32_t done = done_.fetch_add(1) + 1;
    if (closed_ && done == added_ && !stopped_ && OnFinished)
        OnFinished();
}
