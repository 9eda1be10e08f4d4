/*
 * Checks the path from a built-in SVG drawing to a cached picture. A request looks for a record
 * with the same drawing hash, size, format and background, first filled from the icon pack file
 * and then extended by each new rendering. The cache is one flat byte buffer shared by the
 * program, so the tests read its records at fixed offsets. It must be reset to pick up another
 * pack.
 */
#include "widgets/icons/icon_cache.h"

#include "platform/dpi_scale.h"
#include "platform/files.h"
#include "platform/svg_kit.h"
#include "tests/support/temp_folder.h"

#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copying avoids an unaligned read. There is no bounds check: at + 4 must not exceed the size of
// the buffer.
int32_t IntAt(const ByteBuffer& bytes, qsizetype at)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
}

// Writes each value in the machine's own byte order, the same order in which IntAt reads it back.
ByteBuffer Ints(std::initializer_list<int32_t> values)
{
    ByteBuffer bytes;
    for (const int32_t v : values)
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    return bytes;
}

class IconCacheTest : public ::testing::Test {
protected:
    // Each test reads its own icon pack (tests run side by side).
    void SetUp() override { ResetRenderedIconCache(PackPath()); }
    void TearDown() override
    {
        // Detaches the global cache from this test's pack path before the temporary folder goes
        // away with the fixture.
        ResetRenderedIconCache();
        SetDpiScale(1.0);
    }
    Text PackPath() const { return folder.ProgramPathOf(QStringLiteral("Tovrin.svgs")); }

    TempFolder folder;
};

TEST(SvgHash, SumsWordsThenRemainingBytes)
{
    EXPECT_EQ(SvgHash(ByteBuffer()), 0);
    // n = 5: h = 5; h = 5 * 5 + 0x04030201; h = h * 5 + 0x05.
    const ByteBuffer five("\x01\x02\x03\x04\x05", 5);
    // The first four bytes are read as a little-endian word. 5 * 5 + 0x04030201 = 0x0403021A;
    // times 5 plus the last byte 5 gives 0x140F0A87.
    EXPECT_EQ(SvgHash(five), int32_t(((5u * 5u + 0x04030201u) * 5u + 5u) & 0x7FFFFFFFu));
    // Bit 31 is cleared and the sum wraps.
    const ByteBuffer big("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    // Adding 0xFFFFFFFF is the same as subtracting 1 in 32 bits: 8 * 5 - 1 = 39, then 39 * 5 - 1 =
    // 194.
    EXPECT_EQ(SvgHash(big), int32_t((8u * 5u + 0xFFFFFFFFu) * 5u + 0xFFFFFFFFu) & 0x7FFFFFFF);
}

TEST(BuiltinIcons, EveryNumberButFiveTwentyIsADrawing)
{
    for (int32_t id = 500; id <= 551; ++id) {
        const ByteBuffer svg = BuiltinIconSvg(id);
        if (id == 520) {
            EXPECT_TRUE(svg.isEmpty());
            continue;
        }
        ASSERT_FALSE(svg.isEmpty()) << id;
        EXPECT_FALSE(DecodePicture(RenderSvgPicture(svg, 24, 24, 0, 0)).isNull()) << id;
    }
}

// The program's own icon, 520, for its window and the notification area, is
// an icon group apart from the built-in drawings.
TEST(BuiltinIcons, TheProgramsWindowIconHasTheFrameAndTraySizes)
{
    const QIcon icon = BuiltinWindowIcon(520);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes().size(), 7);
    EXPECT_EQ(icon.pixmap(32).size(), QSize(32, 32));
    EXPECT_TRUE(BuiltinWindowIcon(503).isNull()) << "a drawing, not an icon group";
    EXPECT_TRUE(BuiltinWindowIcon(9999).isNull());
}

TEST_F(IconCacheTest, RecordsOneEntryPerDrawingSizeFormatAndBackground)
{
    const ByteBuffer first = LoadPackIcon(528, 16, 16, false);
    ASSERT_FALSE(first.isEmpty());
    const qsizetype afterFirst = RenderedIconCache().size();
    // A record is five four-byte integers followed by the picture: length, hash, width, height and
    // format.
    EXPECT_EQ(afterFirst, 20 + first.size());
    EXPECT_EQ(IntAt(RenderedIconCache(), 0), first.size());
    EXPECT_EQ(IntAt(RenderedIconCache(), 4), SvgHash(BuiltinIconSvg(528)));
    EXPECT_EQ(IntAt(RenderedIconCache(), 8), 16);
    EXPECT_EQ(IntAt(RenderedIconCache(), 16), 0);
    // Again: byte for byte the same, nothing new rendered.
    EXPECT_EQ(LoadPackIcon(528, 16, 16, false), first);
    EXPECT_EQ(RenderedIconCache().size(), afterFirst);

    LoadPackIcon(528, 24, 24, false);
    EXPECT_GT(RenderedIconCache().size(), afterFirst);
    const qsizetype afterSecond = RenderedIconCache().size();
    ByteBuffer svg;
    const ByteBuffer onBlue = RenderPackIcon(528, svg, 16, 16, 1, false, 0xFF0000);
    // A background adds a sixth integer after the format, so it sits at offset 20 and the picture
    // starts at 24.
    EXPECT_EQ(IntAt(RenderedIconCache(), afterSecond + 20), 0xFF0000); // 20-byte key
    EXPECT_EQ(RenderedIconCache().size(), afterSecond + 24 + onBlue.size());
    // The background is given as 0xBBGGRR, so 0xFF0000 is pure blue.
    EXPECT_EQ(DecodePicture(onBlue).pixel(0, 0), qRgb(0, 0, 255)); // BMP over blue
    EXPECT_EQ(svg, BuiltinIconSvg(528)); // the caller's buffer keeps the drawing
}

TEST_F(IconCacheTest, SizesAreScaledByTheDpiFactorUnlessAskedNotTo)
{
    SetDpiScale(1.5);
    const QImage scaled = DecodePicture(LoadPackIcon(521, 16, 16, false));
    EXPECT_EQ(scaled.size(), QSize(24, 24));
    // The record holds the scaled width, 16 * 1.5 = 24, so pictures rendered at different factors
    // do not answer for each other.
    EXPECT_EQ(IntAt(RenderedIconCache(), 8), 24);
    EXPECT_EQ(DecodePicture(LoadPackIcon(521, 16, 16, true)).size(), QSize(16, 16));
}

TEST_F(IconCacheTest, AMissingIconGivesAnEmptyPictureAndARecordOfLengthZero)
{
    EXPECT_TRUE(LoadPackIcon(520, 16, 16, false).isEmpty());
    // The failure is recorded as well: the five integers alone, with length 0 and the hash of an
    // empty drawing, which is 0.
    ASSERT_EQ(RenderedIconCache().size(), 20);
    EXPECT_EQ(IntAt(RenderedIconCache(), 0), 0);
    EXPECT_EQ(IntAt(RenderedIconCache(), 4), 0);
}

TEST_F(IconCacheTest, TheIconPackIsReadOnceAndAnsweredWithoutRendering)
{
    const ByteBuffer svg = BuiltinIconSvg(530);
    // These bytes are no picture at all, so getting them back proves that the pack answered and
    // nothing was rendered.
    const ByteBuffer stored("stored picture");
    ByteBuffer pack = Ints({ int32_t(stored.size()), SvgHash(svg), 16, 16, 0 }) + stored;
    ASSERT_TRUE(WriteFileAtomic(PackPath(), pack));
    EXPECT_EQ(LoadPackIcon(530, 16, 16, false), stored);
    DeleteFilePath(PackPath());
    // The file is gone, so this answer can only come from the cache in memory.
    EXPECT_EQ(LoadPackIcon(530, 16, 16, false), stored);
    EXPECT_EQ(RenderedIconCache().left(pack.size()), pack);
}

TEST_F(IconCacheTest, KeysInsidePicturesAndDamagedPacksAreNotTrusted)
{
    const ByteBuffer svg = BuiltinIconSvg(530);
    const ByteBuffer key = Ints({ SvgHash(svg), 16, 16, 0 });
    // A picture whose bytes hold another drawing's key: only whole records count.
    const ByteBuffer decoy = Ints({ 4 }) + key + Ints({ 0 }) + ByteBuffer("\x00\x00\x00\x00XYZW", 8);
    // The outer record is well formed and its length spans the whole decoy. Stepping from record
    // to record passes over the key inside, whereas a plain byte search would find it.
    const ByteBuffer pack = Ints({ int32_t(decoy.size()), 7, 16, 16, 0 }) + decoy;
    ASSERT_TRUE(WriteFileAtomic(PackPath(), pack));
    const ByteBuffer picture = LoadPackIcon(530, 16, 16, false);
    EXPECT_FALSE(DecodePicture(picture).isNull()); // rendered, not taken from the decoy
    // The pack is read only once, so the file written next would go unnoticed without a reset.
    ResetRenderedIconCache(PackPath());

    // A length that runs past the end: the pack is ignored.
    const ByteBuffer damaged = Ints({ 1000 }) + key + ByteBuffer("short");
    ASSERT_TRUE(WriteFileAtomic(PackPath(), damaged));
    EXPECT_FALSE(DecodePicture(LoadPackIcon(530, 16, 16, false)).isNull());
    EXPECT_FALSE(RenderedIconCache().startsWith(damaged));
    ResetRenderedIconCache(PackPath());

    // A negative length is no record either.
    ASSERT_TRUE(WriteFileAtomic(PackPath(), Ints({ -4 }) + key));
    EXPECT_FALSE(DecodePicture(LoadPackIcon(530, 16, 16, false)).isNull());
}

TEST_F(IconCacheTest, PackRecordsWithABackgroundAreFoundByTheirLongerKey)
{
    const ByteBuffer svg = BuiltinIconSvg(531);
    const ByteBuffer plain("plain");
    const ByteBuffer blue("on blue");
    // The first four key values of both records are equal, and the one with a background comes
    // first. The shorter key must not stop at it.
    const ByteBuffer pack = Ints({ int32_t(blue.size()), SvgHash(svg), 16, 16, 1, 0xFF0000 }) + blue
        + Ints({ int32_t(plain.size()), SvgHash(svg), 16, 16, 1 }) + plain;
    ASSERT_TRUE(WriteFileAtomic(PackPath(), pack));
    ByteBuffer a;
    EXPECT_EQ(RenderPackIcon(531, a, 16, 16, 1, false, 0xFF0000), blue);
    ByteBuffer b;
    // Background 0 means none, so the search uses the key without a background value.
    EXPECT_EQ(RenderPackIcon(531, b, 16, 16, 1, false, 0), plain);
}

} // namespace
