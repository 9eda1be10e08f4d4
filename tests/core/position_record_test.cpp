/*
 * Checks a plain value record of edges, extents and spare integers: its start values, copying,
 * comparison by value, reset, and the exact bytes it writes to a stream and reads back.
 */
#include <gtest/gtest.h>

#include "core/texts/position_record.h"

TEST(PositionRecord, DefaultsCopyEqualityAndReset)
{
    rg_TovrinWeiZhiLei record;
    EXPECT_EQ(record.AutoExtent, 1);
    EXPECT_EQ(record.Left + record.Top + record.Right + record.Bottom + record.Width + record.Height, 0);
    EXPECT_EQ(record.Extra1 + record.Extra2 + record.Extra3 + record.Extra4, 0);

    record.Extra4 = 9;
    record.Width = 6;
    rg_TovrinWeiZhiLei other;
    EXPECT_FALSE(record.IsEqual(other));
    ASSERT_TRUE(other.AssignFrom(record));
    EXPECT_TRUE(record.IsEqual(other)); // plain values only: equal by value
    EXPECT_EQ(other.Extra4, 9);

    record.Reset();
    EXPECT_TRUE(record.IsEqual(rg_TovrinWeiZhiLei()));
}

TEST(PositionRecord, StreamOrder)
{
    rg_TovrinWeiZhiLei record;
    record.Left = 2;
    record.Top = 3;
    record.Right = 4;
    record.Bottom = 5;
    record.Width = 6;
    record.Height = 7;
    record.Extra1 = 8;
    record.Extra2 = 9;
    record.Extra3 = 10;
    record.Extra4 = 11;
    ByteStream stream;
    record.SaveToStream(stream);
    // Eleven little-endian 32-bit integers make 44 bytes, with AutoExtent first at its default of
    // 1. The fixed bytes catch a field order changed in both SaveToStream and LoadFromStream,
    // which the round trip below would not notice.
    EXPECT_EQ(stream.Bytes().toHex(),
        QByteArray("01000000020000000300000004000000050000000600000007000000"
                   "08000000090000000a0000000b000000"));
    rg_TovrinWeiZhiLei loaded;
    ByteStream in(stream.Bytes());
    loaded.LoadFromStream(in);
    EXPECT_TRUE(loaded.IsEqual(record));
}
