/*
 * Checks three helpers that keep work from overlapping. The queue passes its items to one event
 * handler, one delivery at a time, and its Busy field makes a call from inside the handler return
 * while the outer call goes on. The latch admits one run at a time and turns refused attempts into
 * a single repeat mark for the runner to take. The keyed tables hold such latches under a lock of
 * their own. Clones copy the data but share the source's lock.
 */
#include <gtest/gtest.h>

#include "core/containers/keyed_lock_tables.h"
#include "core/containers/object_queue.h"
#include "core/containers/run_once_latch.h"

#include <thread>

namespace {

ByteBuffer Bytes(const char* text)
{
    // The length is taken up to the first zero byte, so items with a zero inside are built with an
    // explicit length instead.
    return ByteBuffer(text);
}

// Binds the queue's event to a recorder; `during` runs inside the handler.
void RecordDeliveries(rg_TovrinDuiLieLei& queue, QList<ByteBuffer>& delivered,
    std::function<void(const ByteBuffer&)> during = nullptr)
{
    // The queue and the list are captured by reference and must outlive the binding. `during` is
    // copied, since the parameter is gone once this function returns.
    queue.ItemReady.Bind([&queue, &delivered, during](rg_TovrinDuiLieLei* sender, const ByteBuffer& item) {
        EXPECT_EQ(sender, &queue);
        delivered.append(item);
        if (during)
            during(item);
        return 0;
    });
}

} // namespace

TEST(ObjectQueue, LaterEqualItemsQueuedBeforeTheDeliveryAreDropped)
{
    rg_TovrinDuiLieLei queue;
    QList<ByteBuffer> delivered;
    RecordDeliveries(queue, delivered);
    // Delivering the first "A" drops both later ones; "B" keeps its place.
    for (const char* item : { "A", "B", "A", "A" })
        queue.AppendItem(Bytes(item));
    queue.ProcessItems();
    EXPECT_EQ(delivered, (QList<ByteBuffer> { Bytes("A"), Bytes("B") }));
    EXPECT_TRUE(queue.Items.isEmpty());
    EXPECT_EQ(queue.Busy, 0);
}

TEST(ObjectQueue, ComparesWholeItemsByteForByte)
{
    rg_TovrinDuiLieLei queue;
    QList<ByteBuffer> delivered;
    RecordDeliveries(queue, delivered);
    // "A" is a prefix of "AB", and the two items of three bytes differ only after a zero byte. A
    // comparison that stopped at the zero would take both for "A" and lose them.
    queue.Items = { Bytes("AB"), Bytes("A"), ByteBuffer("A\0B", 3), Bytes("AB"), ByteBuffer("A\0C", 3) };
    queue.ProcessItems();
    EXPECT_EQ(delivered,
        (QList<ByteBuffer> { Bytes("AB"), Bytes("A"), ByteBuffer("A\0B", 3), ByteBuffer("A\0C", 3) }));
}

TEST(ObjectQueue, AnItemAppendedByTheHandlerIsDeliveredInItsTurn)
{
    rg_TovrinDuiLieLei queue;
    QList<ByteBuffer> delivered;
    // Without this flag each delivery of "A" would queue another and ProcessItems would not come
    // to an end.
    bool appended = false;
    RecordDeliveries(queue, delivered, [&](const ByteBuffer& item) {
        if (item == Bytes("A") && !appended) {
            appended = true;
            queue.AppendItem(Bytes("A"));
        }
    });
    for (const char* item : { "A", "B", "A" })
        queue.AppendItem(Bytes(item));
    queue.ProcessItems();
    // Equal items are dropped before the handler runs. The queued third item is gone by then, and
    // the "A" appended by the handler is a new one that survives behind "B".
    EXPECT_EQ(delivered, (QList<ByteBuffer> { Bytes("A"), Bytes("B"), Bytes("A") }));
}

TEST(ObjectQueue, ACallFromInsideTheHandlerReturnsAndTheRunningCallGoesOn)
{
    rg_TovrinDuiLieLei queue;
    QList<ByteBuffer> delivered;
    int nestedCalls = 0;
    RecordDeliveries(queue, delivered, [&](const ByteBuffer& item) {
        if (item == Bytes("1"))
            queue.AppendItem(Bytes("3"));
        ++nestedCalls;
        queue.ProcessItems(); // must neither deliver nor spin
        // The nested call must not clear Busy on its way out, or the outer drain would lose its
        // protection.
        EXPECT_EQ(queue.Busy, 1);
    });
    queue.AppendItem(Bytes("1"));
    queue.AppendItem(Bytes("2"));
    queue.ProcessItems();
    // "3" was appended during the first delivery and is handled by the outer call, after "2".
    EXPECT_EQ(delivered, (QList<ByteBuffer> { Bytes("1"), Bytes("2"), Bytes("3") }));
    // One nested call per delivery; a nested call that delivered would change the order above.
    EXPECT_EQ(nestedCalls, 3);
    EXPECT_EQ(queue.Busy, 0);
}

TEST(ObjectQueue, EmptyQueueOrUnboundEventFiresNothing)
{
    rg_TovrinDuiLieLei queue;
    QList<ByteBuffer> delivered;
    RecordDeliveries(queue, delivered);
    queue.ProcessItems();
    EXPECT_TRUE(delivered.isEmpty());

    rg_TovrinDuiLieLei unbound; // items are dropped silently
    unbound.AppendItem(Bytes("A"));
    unbound.ProcessItems();
    EXPECT_TRUE(unbound.Items.isEmpty());
}

TEST(ObjectQueue, ThreadsAppendAndDrainTogether)
{
    rg_TovrinDuiLieLei queue;
    std::atomic<int> handled { 0 };
    std::atomic<int> inHandler { 0 };
    queue.ItemReady.Bind([&](rg_TovrinDuiLieLei*, const ByteBuffer&) {
        // fetch_add returns the value before the addition, so anything but 0 means another thread
        // is inside the handler.
        EXPECT_EQ(inHandler.fetch_add(1), 0); // one delivery at a time
        handled.fetch_add(1);
        inHandler.fetch_sub(1);
        return 0;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&queue, t] {
            for (int i = 0; i < 200; ++i) {
                // Equal items could be dropped as duplicates and spoil the count. With i below 200
                // the ranges of the threads do not overlap, which gives 4 * 200 = 800 items.
                queue.AppendItem(ByteBuffer::number(t * 1000 + i)); // all distinct
                queue.ProcessItems();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Picks up whatever may still be queued after the threads have ended, for instance when a call
    // returned because another one was draining.
    queue.ProcessItems();
    EXPECT_EQ(handled.load(), 800);
    EXPECT_TRUE(queue.Items.isEmpty());
}

TEST(ObjectQueue, ObjectProtocol)
{
    rg_TovrinDuiLieLei queue;
    queue.Items = { Bytes("x") };
    queue.ItemReady.Bind([](rg_TovrinDuiLieLei*, const ByteBuffer&) { return 0; });
    auto copy = std::static_pointer_cast<rg_TovrinDuiLieLei>(queue.Clone());
    EXPECT_STREQ(copy->ClassName(), "rg_TovrinDuiLieLei");
    EXPECT_EQ(copy->Items, queue.Items);
    // Both queues lock the same mutex object although their item lists are separate.
    EXPECT_TRUE(copy->QueueLock.SharesWith(queue.QueueLock));
    EXPECT_FALSE(copy->ItemReady.IsBound()); // events are not copied
    // Equality is not judged by content: the fresh copy differs, and only the queue itself is
    // equal.
    EXPECT_FALSE(copy->IsEqual(queue));
    EXPECT_TRUE(queue.IsEqual(queue));

    ByteStream stream;
    // Four different bytes show the order in the stream, lowest byte first. The queued item leaves
    // no trace there.
    queue.Busy = 0x01020304;
    queue.SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), QByteArray::fromHex("04030201")); // Busy alone
}

TEST(RunOnceLatch, RefusedRequestsBecomeOneRepeatMark)
{
    rg_TovrinDuiLieWeiYiLei latch;
    // Nothing was refused yet, so there is no mark to take.
    EXPECT_EQ(latch.TakeRepeatRequest(), 0);
    EXPECT_EQ(latch.TryBegin(), 1);
    EXPECT_EQ(latch.TryBegin(), 0);
    EXPECT_EQ(latch.TryBegin(), 0); // two refusals, one mark
    EXPECT_EQ(latch.Running, 1);
    // Taking the mark also clears it, so the second call returns 0 although two attempts were
    // refused.
    EXPECT_EQ(latch.TakeRepeatRequest(), 1);
    EXPECT_EQ(latch.TakeRepeatRequest(), 0);
    latch.End();
    EXPECT_EQ(latch.Running, 0);
    EXPECT_EQ(latch.TryBegin(), 1);
    latch.End();
}

TEST(RunOnceLatch, AnUntakenRequestOutlivesTheRun)
{
    rg_TovrinDuiLieWeiYiLei latch;
    ASSERT_EQ(latch.TryBegin(), 1);
    EXPECT_EQ(latch.TryBegin(), 0);
    latch.End();
    // End releases the latch but leaves the mark. A runner that ends without taking it hands the
    // request to the next run.
    EXPECT_EQ(latch.RepeatRequested, 1);
    ASSERT_EQ(latch.TryBegin(), 1);
    EXPECT_EQ(latch.TakeRepeatRequest(), 1); // the next run consumes it
    latch.End();
}

TEST(RunOnceLatch, OneRunAtATimeAcrossThreads)
{
    rg_TovrinDuiLieWeiYiLei latch;
    std::atomic<int> running { 0 };
    std::atomic<int> runs { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                // The refused attempt is not retried here; it has set the mark for the thread that
                // is running.
                if (!latch.TryBegin())
                    continue;
                EXPECT_EQ(running.fetch_add(1), 0);
                runs.fetch_add(1);
                // Other threads may be refused again while this one runs, so the mark is taken
                // until none is left.
                while (latch.TakeRepeatRequest()) { }
                running.fetch_sub(1);
                latch.End();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // How many attempts get through depends on scheduling, but the first one on a free latch must
    // succeed.
    EXPECT_GT(runs.load(), 0);
    EXPECT_EQ(latch.Running, 0);
}

TEST(RunOnceLatch, ObjectProtocol)
{
    rg_TovrinDuiLieWeiYiLei latch;
    latch.Running = 1;
    latch.RepeatRequested = 1;
    auto copy = std::static_pointer_cast<rg_TovrinDuiLieWeiYiLei>(latch.Clone());
    EXPECT_EQ(copy->Running, 1);
    EXPECT_EQ(copy->RepeatRequested, 1);
    EXPECT_TRUE(copy->LatchLock.SharesWith(latch.LatchLock));
    EXPECT_FALSE(copy->IsEqual(latch));

    ByteStream stream;
    latch.RepeatRequested = 0;
    latch.SaveToStream(stream);
    // Two int32 values, lowest byte first: Running is 1, RepeatRequested is 0. The lock is not
    // streamed.
    EXPECT_EQ(stream.Bytes(), QByteArray::fromHex("0100000000000000"));
    rg_TovrinDuiLieWeiYiLei back;
    ByteStream reader(stream.Bytes());
    back.LoadFromStream(reader);
    EXPECT_EQ(back.Running, 1);
    EXPECT_EQ(back.RepeatRequested, 0);

    // Four bytes are enough for Running alone, so the read of the second value falls short.
    ByteStream shortStream(QByteArray::fromHex("01000000"));
    back.LoadFromStream(shortStream);
    EXPECT_EQ(shortStream.Status(), ByteStream::StatusShortRead);

    copy->Reset();
    EXPECT_EQ(copy->Running, 0);
    // Reset gives the copy a lock of its own and so ends the sharing that Clone set up.
    EXPECT_FALSE(copy->LatchLock.SharesWith(latch.LatchLock));
}

TEST(KeyedLockTables, BuildCopyAndStreamNothing)
{
    rg_TovrinHuChiSuoLei texts;
    texts.KeyIndex[QStringLiteral("键")] = 0;
    texts.Locks.append(std::make_shared<rg_TovrinDuiLieWeiYiLei>());
    auto textCopy = std::static_pointer_cast<rg_TovrinHuChiSuoLei>(texts.Clone());
    EXPECT_STREQ(textCopy->ClassName(), "rg_TovrinHuChiSuoLei");
    EXPECT_EQ(textCopy->KeyIndex, texts.KeyIndex);
    ASSERT_EQ(textCopy->Locks.size(), 1);
    EXPECT_NE(textCopy->Locks[0], texts.Locks[0]); // elements are cloned
    // The copy has its own latches, yet access to both tables goes through one shared lock.
    EXPECT_TRUE(textCopy->TableLock.SharesWith(texts.TableLock));
    EXPECT_FALSE(textCopy->IsEqual(texts));

    rg_TovrinHuChiSuoZhengShuLei ints;
    ints.KeyIndex[7] = 0;
    rg_TovrinHuChiSuoZhengShuLei intCopy;
    // Assignment works between tables of one class and reports success; a table with another key
    // type is refused with false.
    EXPECT_TRUE(intCopy.AssignFrom(ints));
    EXPECT_EQ(intCopy.KeyIndex, ints.KeyIndex);
    EXPECT_FALSE(intCopy.AssignFrom(texts)); // another class

    ByteStream stream;
    texts.SaveToStream(stream);
    ints.SaveToStream(stream);
    // Neither table writes a byte, even with keys and a latch inside.
    EXPECT_TRUE(stream.Bytes().isEmpty());
}
