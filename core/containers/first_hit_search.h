#pragma once
// Tests positions 0, 1, 2, ... on a pool of worker threads and finds the
// first one, in order, whose test passes. The owner makes positions ready in
// order, a batch at a time, so that it can prepare the subjects on its own
// thread while the workers test those made ready before. Workers take chunks
// of positions oldest first and skip whatever lies past a hit already found,
// so a hit near the start ends the search early.
//
// The owner's thread makes positions ready, closes, stops and reads the
// answer; the test and OnFinished run on the workers.
#include "core/containers/thread_pool.h"

#include <atomic>
#include <functional>

class FirstHitSearch {
public:
    // Runs on the workers, several at once: it may only read what stays
    // unchanged while the search runs, and write what no other position does.
    using Test = std::function<bool(int32_t position)>;

    FirstHitSearch(Test test, int32_t threads, int32_t chunkSize);
    FirstHitSearch(const FirstHitSearch&) = delete;
    FirstHitSearch& operator=(const FirstHitSearch&) = delete;
    // Stops the search and waits for its workers.
    ~FirstHitSearch();

    // Called on a worker when the search has finished (at most once; it may
    // also come when Finished was already true as Close returned). Set before
    // the first MakeReady.
    std::function<void()> OnFinished;

    // Positions below count may be tested from now on; count only grows.
    void MakeReady(int32_t count);
    // No position comes after those made ready.
    void Close();
    // The first hit found so far, or -1: positions past it need not be made
    // ready. After Finished, the answer.
    int32_t HitSoFar() const;
    // True once the search is closed and every position before the first
    // hit (every position when there is none) has been tested.
    bool Finished() const;
    // Ends the search: tests that run now finish, no other starts, and the
    // search never finishes.
    void Stop();

private:
    static constexpr int32_t NoHit = INT32_MAX;

    void AddChunksBelow(int32_t end);
    void RunChunk(int64_t chunk);

    Test test_;
    const int32_t threads_;
    const int32_t chunkSize_;
    rg_TovrinXianChengChiLei pool_;
    bool started_ = false; // owner's thread only
    std::atomic<int32_t> ready_ { 0 }; // positions below it may be tested
    std::atomic<int32_t> added_ { 0 }; // chunks handed to the pool
    std::atomic<int32_t> done_ { 0 }; // chunks the workers are through with
    std::atomic<bool> closed_ { false };
    std::atomic<int32_t> stopped_ { 0 }; // the pool's stop flag
    std::atomic<int32_t> hit_ { NoHit };
};
