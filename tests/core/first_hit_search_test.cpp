#include <gtest/gtest.h>

#include "core/containers/first_hit_search.h"
#include "platform/message_loop.h"
#include "tests/support/gate.h"
#include "tests/support/thread_use.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Which positions were tested, from any thread.
class Tested {
public:
    explicit Tested(int32_t count)
        : flags_(size_t(count))
    {
    }
    void Mark(int32_t position) { flags_[size_t(position)] = true; }
    bool Was(int32_t position) const { return flags_[size_t(position)]; }
    int32_t Count() const
    {
        int32_t count = 0;
        for (const auto& flag : flags_)
            count += flag ? 1 : 0;
        return count;
    }

private:
    std::vector<std::atomic<bool>> flags_;
};

// Polls the condition, with time for a loaded machine.
bool PollUntil(const std::function<bool()>& condition, int64_t limitMs = 60000)
{
    const int64_t start = GetTickCount64Ms();
    while (!condition()) {
        if (GetTickCount64Ms() - start > limitMs)
            return false;
        SleepMs(1);
    }
    return true;
}

TEST(FirstHitSearch, FindsTheFirstHitInOrderWhateverTheBatchesThreadsAndChunks)
{
    struct Case {
        const char* name;
        int32_t count;
        std::set<int32_t> hits;
        int32_t threads;
        int32_t chunk;
        int32_t batch; // positions made ready at a time
    };
    const Case cases[] = {
        { "no positions", 0, {}, 4, 8, 1 }, { "no hit", 1000, {}, 4, 8, 100 },
        { "hit at the first position", 1000, { 0, 500 }, 4, 8, 1000 },
        { "hit at the last position", 1000, { 999 }, 4, 8, 7 },
        { "later hits in earlier chunks lose", 1000, { 3, 4, 700, 2 }, 8, 1, 1 },
        { "a hit in a partial last chunk", 10, { 9 }, 3, 4, 10 },
        { "one thread, one chunk", 50, { 17, 30 }, 1, 64, 5 },
        { "hits everywhere", 5000, {}, 4, 16, 333 }, // every position, below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int32_t> hits = c.hits;
        if (std::string(c.name) == "hits everywhere")
            for (int32_t i = 100; i < c.count; ++i)
                hits.insert(i);
        Tested tested(c.count);
        FirstHitSearch search(
            [&](int32_t position) {
                tested.Mark(position);
                return hits.count(position) > 0;
            },
            c.threads, c.chunk);
        for (int32_t ready = 0; ready < c.count;) {
            ready = std::min(c.count, ready + c.batch);
            search.MakeReady(ready);
        }
        search.Close();
        ASSERT_TRUE(PollUntil([&] { return search.Finished(); }));
        const int32_t expected = hits.empty() ? -1 : *hits.begin();
        EXPECT_EQ(search.HitSoFar(), expected);
        // Every position before the answer was tested.
        const int32_t end = expected == -1 ? c.count : expected + 1;
        for (int32_t i = 0; i < end; ++i)
            ASSERT_TRUE(tested.Was(i)) << i;
    }
}

TEST(FirstHitSearch, AnEarlyHitLeavesTheRestUntested)
{
    const int32_t count = 100000;
    Tested tested(count);
    FirstHitSearch search(
        [&](int32_t position) {
            tested.Mark(position);
            return position == 10;
        },
        4, 16);
    // The hit is found among the first positions, however long a loaded
    // machine keeps the worker that tests it from its processor; what is
    // made ready after it is skipped.
    search.MakeReady(1000);
    ASSERT_TRUE(PollUntil([&] { return search.HitSoFar() != -1; }));
    search.MakeReady(count);
    search.Close();
    ASSERT_TRUE(PollUntil([&] { return search.Finished(); }));
    EXPECT_EQ(search.HitSoFar(), 10);
    EXPECT_LT(tested.Count(), 2000);
}

TEST(FirstHitSearch, OnFinishedComesOnceFromAWorkerAfterClose)
{
    Gate gate;
    std::atomic<int32_t> calls { 0 };
    std::atomic<bool> onWorker { false };
    const std::thread::id owner = std::this_thread::get_id();
    FirstHitSearch search(
        [&](int32_t position) {
            if (position == 0)
                gate.Pass();
            return false;
        },
        2, 4);
    search.OnFinished = [&] {
        onWorker = std::this_thread::get_id() != owner;
        ++calls;
    };
    search.MakeReady(40);
    search.Close();
    EXPECT_FALSE(search.Finished()); // position 0 waits at the gate
    gate.Open();
    ASSERT_TRUE(PollUntil([&] { return calls > 0; }));
    EXPECT_TRUE(search.Finished());
    EXPECT_EQ(search.HitSoFar(), -1);
    SleepMs(20);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onWorker);
}

TEST(FirstHitSearch, StopEndsTheSearchAndNoTestStartsAfterIt)
{
    Gate gate;
    std::atomic<int32_t> started { 0 };
    std::atomic<bool> finishedCalled { false };
    FirstHitSearch search(
        [&](int32_t) {
            ++started;
            gate.Pass();
            return false;
        },
        2, 1);
    search.OnFinished = [&] { finishedCalled = true; };
    search.MakeReady(1000);
    search.Close();
    ASSERT_TRUE(PollUntil([&] { return started == 2; })); // both workers wait at the gate
    // The gate opens only once the owner waits inside Stop, however late it
    // comes there (a busy machine may hold it back for long).
    const pid_t owner = gettid();
    std::atomic<bool> stopping { false };
    std::thread opener([&] {
        while (!stopping || !ThreadSleeps(owner))
            SleepMs(1);
        SleepMs(20);
        gate.Open();
    });
    SleepMs(50);
    stopping = true;
    search.Stop(); // waits for the two running tests
    opener.join();
    const int32_t atStop = started;
    EXPECT_LE(atStop, 4);
    SleepMs(20);
    EXPECT_EQ(started, atStop);
    EXPECT_FALSE(search.Finished());
    EXPECT_FALSE(finishedCalled);
}

TEST(FirstHitSearch, TheOwnerPreparesWhileTheWorkersTest)
{
    // The subjects are written by the owner before it makes them ready and
    // read by the workers: no lock beyond the search's own.
    const int32_t count = 20000;
    std::vector<int32_t> subjects(size_t(count), 0);
    FirstHitSearch search([&](int32_t position) { return subjects[size_t(position)] == 7; }, 4, 8);
    for (int32_t i = 0; i < count; ++i) {
        subjects[size_t(i)] = i == count - 3 ? 7 : 1;
        if (i % 100 == 99)
            search.MakeReady(i + 1);
    }
    search.MakeReady(count);
    search.Close();
    ASSERT_TRUE(PollUntil([&] { return search.Finished(); }));
    EXPECT_EQ(search.HitSoFar(), count - 3);
}

} // namespace
