/*
 * Checks a group of pictures kept by index, with a source, a state and a bitmap for each. A
 * picture rendered from a source has state 0 and is rendered again by ResizeAll, while one set
 * directly has state -1, no source, and keeps its size. The lists grow when an index beyond their
 * end is used, and the tests compare them after loads, resizes and a round trip through a stream.
 */
#include "widgets/drawing/picture_group.h"

#include "platform/byte_stream.h"
#include "platform/dpi_scale.h"
#include "widgets/icons/icon_cache.h"

#include <gtest/gtest.h>

namespace {

class PictureGroupTest : public ::testing::Test {
protected:
    // The scale outlives the group, so a test that sets 1.5 must not pass it on.
    void TearDown() override { SetDpiScale(1.0); }
    rg_TovrinTuPianZu group;
};

TEST_F(PictureGroupTest, ZeroSizeChangesNothing)
{
    // A size of 0 is refused before the group grows, unlike -1, which leaves the size open.
    EXPECT_EQ(group.LoadPicture(0, 528, ByteBuffer(), 0, 0, 0, 0), -1);
    EXPECT_TRUE(group.Bitmaps.isEmpty());
    group.Measure();
    EXPECT_EQ(group.MaxWidth, 0);
    EXPECT_EQ(group.MaxHeight, 0);
}

TEST_F(PictureGroupTest, AnOpenSizeKeepsTheSourceForALaterResize)
{
    EXPECT_EQ(group.LoadPicture(0, 528, ByteBuffer(), -1, -1, 0, 0), 0);
    EXPECT_EQ(group.SourceData[0], BuiltinIconSvg(528));
    EXPECT_TRUE(group.GetPicture(0).isNull());
    SetDpiScale(1.5);
    group.ResizeAll(16, 16, 0);
    // The stored source is rendered only now: 16 x 1.5 = 24.
    EXPECT_EQ(group.GetPicture(0).size(), QSize(24, 24));
    EXPECT_EQ(group.States[0], 0);
    EXPECT_EQ(group.MaxWidth, 24);
}

TEST_F(PictureGroupTest, PicturesSetDirectlyAreNotRenderedAgain)
{
    QImage red(10, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    EXPECT_EQ(group.SetPicture(2, red), 2);
    EXPECT_EQ(group.States[2], -1);
    EXPECT_TRUE(group.SourceData[2].isEmpty());
    group.LoadPicture(0, 521, ByteBuffer(), 16, 0, 1, 0); // a missing height takes the width
    EXPECT_EQ(group.GetPicture(0).size(), QSize(16, 16));
    group.ResizeAll(32, 32, 1);
    EXPECT_EQ(group.GetPicture(2).size(), QSize(10, 8));
    EXPECT_EQ(group.GetPicture(0).size(), QSize(32, 32));
    group.FixedHeight = 40;
    group.Measure();
    // FixedHeight gives 40 although the tallest picture has 32; the width is still that of the
    // widest picture.
    EXPECT_EQ(group.MaxHeight, 40);
    EXPECT_EQ(group.MaxWidth, 32);
}

TEST_F(PictureGroupTest, GettingABeyondIndexGrowsTheGroup)
{
    EXPECT_TRUE(group.GetPicture(5).isNull());
    EXPECT_EQ(group.Bitmaps.size(), 6);
    EXPECT_EQ(group.States.size(), 6);
    EXPECT_EQ(group.SourceData.size(), 6);
}

// A stream holds the states but neither the sources nor the pictures, so a
// loaded group's states may differ in length from the pictures it holds.
TEST_F(PictureGroupTest, ALoadedStreamOfOtherLengthsIsNeitherOverrunNorCutBack)
{
    // Four pictures, then the stream of a fresh group (no states).
    group.LoadPicture(0, 521, ByteBuffer(), 16, 16, 1, 0);
    group.SetPicture(3, QImage(4, 4, QImage::Format_ARGB32));
    rg_TovrinTuPianZu fresh;
    ByteStream freshOut;
    fresh.SaveToStream(freshOut);
    ByteStream freshIn(freshOut.Bytes());
    group.LoadFromStream(freshIn);
    ASSERT_FALSE(freshIn.Failed());
    ASSERT_TRUE(group.States.isEmpty());
    // The states are empty here while four pictures exist, so the index must be checked against
    // each list by itself.
    EXPECT_EQ(group.SetPicture(3, QImage(2, 2, QImage::Format_ARGB32)), 3);
    EXPECT_EQ(group.LoadPicture(2, 528, ByteBuffer(), 16, 16, 1, 0), 2);
    group.ResizeAll(24, 24, 1);
    ASSERT_EQ(group.States.size(), 4);
    EXPECT_EQ(group.States[2], 0);
    EXPECT_EQ(group.States[3], -1);
    EXPECT_EQ(group.GetPicture(2).size(), QSize(24, 24));

    // Three states into a group without pictures: all three stay.
    rg_TovrinTuPianZu saved;
    for (int32_t i = 0; i < 3; ++i)
        saved.SetPicture(i, QImage(2, 2, QImage::Format_ARGB32));
    ByteStream out;
    saved.SaveToStream(out);
    rg_TovrinTuPianZu loaded;
    ByteStream in(out.Bytes());
    loaded.LoadFromStream(in);
    // Asking for a picture grows the bitmaps to one, which must not cut the three states down to
    // match.
    EXPECT_TRUE(loaded.GetPicture(0).isNull());
    EXPECT_EQ(loaded.States, (IntArray { -1, -1, -1 }));
}

TEST_F(PictureGroupTest, AnOpaqueBackgroundRendersOntoIt)
{
    group.RenderBackground = 0x0000FF;
    group.LoadPicture(0, 544, ByteBuffer(), 16, 16, 1, 0);
    // The colour value holds red in its low byte, so 0x0000FF is pure red.
    EXPECT_EQ(group.GetPicture(0).pixel(0, 0), qRgb(255, 0, 0));
}

} // namespace
