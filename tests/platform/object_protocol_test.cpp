/*
 * Checks that an object which lists its fields in DescribeFields is compared, cloned, assigned,
 * reset, streamed and dumped as that list suggests. The sample classes add little more than
 * fields, the class macro and that override, and call the base's version first. Stream tests
 * compare exact bytes, then read them through a second ByteStream, whose status, not a return
 * value, tells whether a load or save failed. Further tests cover the mark that separates absent
 * byte buffers from empty ones, and event slots, whose bound target or owner must still be alive
 * for a handler to run.
 */
#include <gtest/gtest.h>

#include "platform/event_slot.h"
#include "platform/object_protocol.h"

#include <memory>
#include <vector>

namespace {

class Sample : public PlatformObject {
    PLATFORM_CLASS(Sample, PlatformObject)
public:
    int32_t Count = 7;
    double Ratio = 0.5;
    Text Name = QStringLiteral("默认");
    void DescribeFields(FieldList& f) override
    {
        // Describing the base first puts inherited fields ahead of the class's own in the list.
        Base::DescribeFields(f);
        // The order of these calls is the order of the bytes expected in the stream tests, so
        // moving one changes the stored form.
        f.Add("Count", Count).Add("Ratio", Ratio).Add("Name", Name);
    }
};

class DerivedSample : public Sample {
    PLATFORM_CLASS(DerivedSample, Sample)
public:
    int64_t Big = -1;
    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Big", Big);
    }
};

class WithMembers : public PlatformObject {
    PLATFORM_CLASS(WithMembers, PlatformObject)
public:
    TextArray Items;
    CharArray Chars;
    Mutex Lock;
    TextToIntMap Index;
    // Described after the mutex and the map: it comes back right only if writer and reader agree
    // on what those two take up in the stream.
    int32_t Value = 0;
    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Items", Items).Add("Chars", Chars).Add("Lock", Lock).Add("Index", Index).Add("Value", Value);
    }
};

// Adjacent string literals join into one, so callers can give a field per row and still get one
// run of bytes.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

} // namespace

TEST(ObjectProtocol, ClassIdentityAndKinds)
{
    DerivedSample d;
    EXPECT_STREQ(d.ClassName(), "DerivedSample");
    EXPECT_TRUE(d.IsKindOf<Sample>());
    EXPECT_TRUE(d.IsKindOf<PlatformObject>());
    Sample s;
    // The kind test looks up the chain of bases only: a base object is not of its derived kind.
    EXPECT_FALSE(s.IsKindOf<DerivedSample>());
}

TEST(ObjectProtocol, EqualityByValueAndHeaderFlags)
{
    Sample a, b;
    EXPECT_TRUE(a.IsEqual(b));
    b.Name = QStringLiteral("x");
    EXPECT_FALSE(a.IsEqual(b));
    // Restoring the name first leaves the header flag as the only difference between the two
    // objects.
    b.Name = a.Name;
    b.SetAbsentObject(true);
    EXPECT_FALSE(a.IsEqual(b));
    DerivedSample d;
    EXPECT_FALSE(a.IsEqual(d)); // another class
}

TEST(ObjectProtocol, MemberObjectsCompareByIdentity)
{
    WithMembers a, b;
    // Both objects hold the same default contents, so a comparison purely by value would call them
    // equal.
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_TRUE(a.IsEqual(a));
}

TEST(ObjectProtocol, CloneAssignAndReset)
{
    DerivedSample d;
    d.Count = 3;
    d.Name = QStringLiteral("名字");
    // A value above 32 bits: cut down to an int32_t it would become 0, and the clone would no
    // longer be equal.
    d.Big = 1LL << 40;
    auto copy = d.Clone();
    ASSERT_TRUE(copy->IsKindOf<DerivedSample>());
    EXPECT_TRUE(copy->IsEqual(d));

    Sample s;
    EXPECT_TRUE(s.AssignFrom(d)); // a derived source is accepted
    EXPECT_EQ(s.Count, 3);
    EXPECT_EQ(s.Name, QStringLiteral("名字"));
    DerivedSample other;
    EXPECT_FALSE(other.AssignFrom(s)); // a base source is not

    // Reset goes back to the member initialisers, 7 and -1 here, not to zeros.
    d.Reset();
    EXPECT_EQ(d.Count, 7);
    EXPECT_EQ(d.Big, -1);
}

TEST(ObjectProtocol, CopiedMutexSharesTheLock)
{
    WithMembers a;
    a.Items = {QStringLiteral("x")};
    auto copy = std::static_pointer_cast<WithMembers>(a.Clone());
    // A clone's mutex is another handle to the same lock, so locking through either object
    // excludes users of the other. A mutex made separately shares nothing.
    EXPECT_TRUE(copy->Lock.SharesWith(a.Lock));
    EXPECT_EQ(copy->Items, a.Items);
    Mutex fresh;
    EXPECT_FALSE(fresh.SharesWith(a.Lock));
}

TEST(ObjectProtocol, StreamFormIsLittleEndianWithTerminatedTexts)
{
    Sample s;
    s.Count = 0x01020304;
    s.Ratio = 1.0;
    s.Name = QStringLiteral("A中");
    ByteStream stream;
    s.SaveToStream(stream);
    // Count 0x01020304 is written lowest byte first, as 04 03 02 01, and 1.0 as its eight IEEE
    // bytes. The text's count is in bytes without the terminator: two UTF-16 units give 4, then
    // come 4100, 2d4e and the closing 0000.
    EXPECT_EQ(stream.Bytes(), Hex("04030201"
                                  "000000000000f03f"
                                  "04000000"
                                  "41002d4e0000"));
    s.Name.clear();
    ByteStream empty;
    s.SaveToStream(empty);
    EXPECT_EQ(empty.Bytes().right(4), Hex("00000000")); // an empty text is its count alone
}

TEST(ObjectProtocol, StreamRoundTripAndArrays)
{
    WithMembers w;
    // The empty text in the middle shows that a bare zero count does not shift the elements after
    // it.
    w.Items = {QStringLiteral("一"), QString(), QStringLiteral("three")};
    w.Chars = {u'a', u'中'};
    w.Index[QStringLiteral("k")] = 1; // maps write nothing
    w.Value = -2;
    ByteStream stream;
    w.SaveToStream(stream);
    WithMembers back;
    ByteStream reader(stream.Bytes());
    back.LoadFromStream(reader);
    EXPECT_EQ(reader.Status(), 0);
    EXPECT_EQ(back.Items, w.Items);
    EXPECT_EQ(back.Chars, w.Chars);
    EXPECT_TRUE(back.Index.empty());
    EXPECT_EQ(back.Value, -2);
}

TEST(ObjectProtocol, ShortReadFailsWithMinus3AndStopsTheLoad)
{
    Sample s;
    // Five bytes: the first four make Count 5, and the one left is too few for the eight of Ratio.
    // Ratio and Name therefore keep the values they had before the load.
    ByteStream reader(Hex("0500000000"));
    s.LoadFromStream(reader);
    EXPECT_EQ(reader.Status(), ByteStream::StatusShortRead);
    EXPECT_EQ(s.Count, 5);
    EXPECT_EQ(s.Ratio, 0.5);
    EXPECT_EQ(s.Name, QStringLiteral("默认"));
    // A failed stream stays failed and delivers nothing further.
    int32_t value = 9;
    EXPECT_FALSE(reader.ReadInt32(value));
    EXPECT_EQ(value, 9);
}

TEST(ObjectProtocol, DamagedTextCountFailsInsteadOfAllocating)
{
    // The count reads as 0x7fffffff, over two thousand million bytes, while two bytes follow. It
    // has to be checked against what is left before the target text is touched.
    ByteStream reader(Hex("ffffff7f4100"));
    Text text = QStringLiteral("keep");
    EXPECT_FALSE(reader.ReadText(text));
    EXPECT_EQ(text, QStringLiteral("keep"));
    EXPECT_EQ(reader.Status(), ByteStream::StatusShortRead);
}

TEST(ObjectProtocol, FailedWriteMarksMinus4)
{
    QBuffer readOnly;
    // A buffer opened for reading refuses writes, which makes the save fail at the device.
    // SaveToStream reports this through the stream's status.
    readOnly.open(QIODevice::ReadOnly);
    ByteStream stream(&readOnly);
    Sample s;
    s.SaveToStream(stream);
    EXPECT_EQ(stream.Status(), ByteStream::StatusWriteFailed);
}

TEST(ObjectProtocol, AbsentStreamDoesNothing)
{
    Sample s;
    // The absent stream accepts both calls without recording an error: its status stays 0 and the
    // object keeps its values.
    s.SaveToStream(ByteStream::AbsentStream());
    s.LoadFromStream(ByteStream::AbsentStream());
    EXPECT_TRUE(ByteStream::AbsentStream().IsAbsent());
    EXPECT_EQ(ByteStream::AbsentStream().Status(), 0);
    EXPECT_EQ(s.Count, 7);
}

TEST(ObjectProtocol, DumpNamesFields)
{
    Sample s;
    EXPECT_EQ(s.Dump(), QStringLiteral("Sample{Count=7, Ratio=0.5, Name=\"默认\"}"));
}

TEST(ByteBufferMark, AbsentDiffersFromEmptyAndCopiesCarryIt)
{
    ByteBuffer absent = AbsentBytes();
    ByteBuffer empty = EmptyPresentBytes();
    EXPECT_TRUE(IsAbsent(absent));
    EXPECT_FALSE(IsAbsent(empty));
    // A present buffer can have no bytes, so isEmpty() cannot stand in for IsAbsent().
    EXPECT_TRUE(empty.isEmpty());
    ByteBuffer copy = absent;
    EXPECT_TRUE(IsAbsent(copy));
    ByteBuffer copy2 = empty;
    EXPECT_FALSE(IsAbsent(copy2));
}

TEST(EventSlotTest, FiresHandlerAndHandsBackItsResult)
{
    EventSlot<int> slot;
    EXPECT_EQ(slot.Fire(1), 0); // unbound
    QObject target;
    int seen = 0;
    slot.Bind(&target, [&](int v) {
        seen = v;
        return 1;
    });
    EXPECT_EQ(slot.Fire(42), 1);
    EXPECT_EQ(seen, 42);
}

TEST(EventSlotTest, FiringAfterTargetIsGoneDoesNothing)
{
    EventSlot<> slot;
    int calls = 0;
    {
        QObject target;
        slot.Bind(&target, [&] { return ++calls; });
        slot.Fire();
    }
    // The slot notices that the bound QObject was destroyed: Fire returns 0, as for an unbound
    // slot, and the count stays at the one call made inside the block.
    EXPECT_EQ(slot.Fire(), 0);
    EXPECT_EQ(calls, 1);

    auto owner = std::make_shared<int>(0);
    slot.Bind(owner, [&] { return ++calls; });
    EXPECT_EQ(slot.Fire(), 2);
    // This drops the test's own reference, the only one unless the slot held another. The handler
    // no longer runs, so binding does not keep the owner alive.
    owner.reset();
    EXPECT_EQ(slot.Fire(), 0);
}

// A handler that unbinds its own slot, or destroys the object holding it,
// still runs to its end with its captured values intact.
TEST(EventSlotTest, HandlerMayUnbindOrDestroyItsSlot)
{
    auto slot = std::make_unique<EventSlot<>>();
    const auto state = std::make_shared<std::vector<int>>(100, 7);
    // Needed because the second handler empties the unique_ptr while Fire is still running on the
    // object.
    EventSlot<>* raw = slot.get();
    raw->Bind([raw, state] {
        raw->Unbind();
        // Reads a captured value after the unbinding, so Fire must keep the handler alive until it
        // returns, even when the slot has let go of it.
        return (*state)[99];
    });
    EXPECT_EQ(raw->Fire(), 7);
    EXPECT_FALSE(raw->IsBound());

    raw->Bind([&slot, state] {
        slot.reset();
        return (*state)[0];
    });
    // The slot is destroyed by the time this returns, so raw may not be used again; the result has
    // to reach the caller without reading the slot.
    EXPECT_EQ(raw->Fire(), 7);
    EXPECT_EQ(slot, nullptr);
}

namespace {

// The underlying type sets the width in the stream: B is -2 in two bytes, feff.
enum class Kind : int16_t { A = 1, B = -2 };

// One field of every kind the stream holds, and a nested object.
class AllKinds : public PlatformObject {
    PLATFORM_CLASS(AllKinds, PlatformObject)
public:
    bool Flag = false;
    uint8_t Byte = 0;
    Kind Which = Kind::A;
    int64_t Big = 0;
    float Single = 0;
    ByteBuffer Bytes;
    Text Name;
    IntArray Numbers;
    Sample Inner;
    TextSet Names; // not streamed
    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Flag", Flag).Add("Byte", Byte).Add("Which", Which).Add("Big", Big).Add("Single", Single);
        f.Add("Bytes", Bytes)
            .Add("Name", Name)
            .Add("Numbers", Numbers)
            .Add("Inner", Inner)
            .Add("Names", Names);
    }
};

} // namespace

TEST(ObjectProtocol, EveryFieldKindStreamsInItsWidthAndReadsBack)
{
    AllKinds a;
    a.Flag = true;
    a.Byte = 0xAB;
    a.Which = Kind::B;
    a.Big = -2;
    a.Single = 1.0f;
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end.
    a.Bytes = QByteArray("\x00\xff", 2);
    a.Numbers = { 1, -1 };
    a.Inner.Count = 9;
    a.Inner.Name.clear();
    a.Names = { QStringLiteral("x") };
    ByteStream stream;
    a.SaveToStream(stream);
    // Fields follow each other without padding or names. The byte buffer has its length 2 and no
    // terminator, and the empty Name is four zero bytes. Numbers counts elements, not bytes: 2,
    // then 4 bytes for each. Inner's fields stand in place without a header, with Ratio 0.5 as
    // 000000000000e03f, and Names leaves nothing at the end.
    EXPECT_EQ(stream.Bytes(),
        Hex("01"
            "ab"
            "feff"
            "feffffffffffffff"
            "0000803f"
            "02000000"
            "00ff"
            "00000000"
            "02000000"
            "01000000"
            "ffffffff"
            "09000000"
            "000000000000e03f"
            "00000000"));
    AllKinds b;
    ByteStream reader(stream.Bytes());
    b.LoadFromStream(reader);
    EXPECT_EQ(reader.Status(), 0);
    EXPECT_TRUE(b.Flag);
    EXPECT_EQ(b.Byte, 0xAB);
    EXPECT_EQ(b.Which, Kind::B);
    EXPECT_EQ(b.Big, -2);
    EXPECT_EQ(b.Single, 1.0f);
    EXPECT_EQ(b.Bytes, a.Bytes);
    EXPECT_TRUE(b.Name.isEmpty());
    EXPECT_EQ(b.Numbers, a.Numbers);
    EXPECT_EQ(b.Inner.Count, 9);
    EXPECT_TRUE(b.Inner.Name.isEmpty());
    EXPECT_TRUE(b.Names.empty());

    // An empty byte buffer reads back present; a damaged count fails the load.
    AllKinds empty;
    empty.Bytes = EmptyPresentBytes();
    ByteStream emptyStream;
    empty.SaveToStream(emptyStream);
    AllKinds back;
    // Starts as absent so that the load itself has to turn the mark to present.
    back.Bytes = AbsentBytes();
    ByteStream emptyReader(emptyStream.Bytes());
    back.LoadFromStream(emptyReader);
    EXPECT_FALSE(IsAbsent(back.Bytes));
    // The fields up to Single are well formed; then the byte buffer claims 0x7fffffff bytes and
    // has one.
    ByteStream damaged(Hex("01"
                           "ab"
                           "feff"
                           "feffffffffffffff"
                           "0000803f"
                           "ffffff7f"
                           "00"));
    back.LoadFromStream(damaged);
    EXPECT_EQ(damaged.Status(), ByteStream::StatusShortRead);
}
