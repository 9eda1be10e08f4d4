/*
 * Checks how an object made of two atomic numbers and two arrays is written to a stream, read
 * back, copied and compared. Holder lists its fields in DescribeFields, and the stream holds them
 * in that same order without names. Loading therefore depends on the order alone.
 */
#include <gtest/gtest.h>

#include "platform/extra_fields.h"

namespace {

class Holder : public PlatformObject {
    PLATFORM_CLASS(Holder, PlatformObject)
public:
    std::atomic<int32_t> Flag { 3 };
    std::atomic<int64_t> Big { -2 };
    PackedPtrIntArray Values;
    ByteBufferArray Items;
    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        // Moving one of these calls changes the stream layout that the tests below spell out.
        f.Add("Flag", Flag).Add("Big", Big).Add("Values", Values).Add("Items", Items);
    }
};

} // namespace

TEST(ExtraFields, StreamForms)
{
    Holder h;
    h.Values = { 1, -1 };
    h.Items = { QByteArray("x") }; // writes nothing
    ByteStream stream;
    h.SaveToStream(stream);
    // Flag takes four little-endian bytes and Big eight; Values follows as its length in bytes,
    // hex 10 for 16, and two elements of eight bytes.
    EXPECT_EQ(stream.Bytes(),
        QByteArray::fromHex("03000000"
                            "feffffffffffffff"
                            "10000000"
                            "0100000000000000"
                            "ffffffffffffffff"));
    Holder back;
    // Moved off its default of 3, so that the 3 found later must come from the stream.
    back.Flag = 0;
    ByteStream reader(stream.Bytes());
    back.LoadFromStream(reader);
    EXPECT_EQ(reader.Status(), ByteStream::StatusOk);
    EXPECT_EQ(back.Flag, 3);
    EXPECT_EQ(back.Big, -2);
    EXPECT_EQ(back.Values, h.Values);
    EXPECT_TRUE(back.Items.isEmpty());
}

TEST(ExtraFields, PartialElementIsIgnoredAndShortReadFails)
{
    Holder h;
    // Twelve zero bytes fill Flag and Big. A length of 9 holds one element, 5, and the odd byte
    // 77.
    ByteStream partial(QByteArray::fromHex("000000000000000000000000"
                                           "09000000"
                                           "050000000000000077"));
    h.LoadFromStream(partial);
    EXPECT_EQ(h.Values, (PackedPtrIntArray { 5 }));

    // The length promises 16 bytes, but only two follow.
    ByteStream shortRead(QByteArray::fromHex("000000000000000000000000"
                                             "10000000"
                                             "0500"));
    h.Values.clear();
    h.LoadFromStream(shortRead);
    EXPECT_EQ(shortRead.Status(), ByteStream::StatusShortRead);
    EXPECT_TRUE(h.Values.isEmpty());
}

TEST(ExtraFields, CopyAndEquality)
{
    Holder a;
    a.Flag = 9;
    a.Values = { 4 };
    a.Items = { QByteArray("y") };
    Holder b;
    ASSERT_TRUE(b.AssignFrom(a));
    EXPECT_EQ(b.Flag, 9);
    EXPECT_EQ(b.Values, a.Values);
    EXPECT_EQ(b.Items, a.Items);
    EXPECT_FALSE(b.IsEqual(a)); // arrays compare by identity
}
