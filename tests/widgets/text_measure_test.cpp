/*
 * Checks text sizes that are measured with a control's font and stored by font spec and text. A
 * spec chooses a slot, the slot holds width and height for a text, and a later request is answered
 * from there without measuring again. Splitting into lines and shortening to a width are checked
 * against Qt's own font metrics. The stores are program-wide, so tests that need an untouched slot
 * use a spec of their own.
 */
#include "widgets/drawing/text_measure.h"

#include "core/globals/program_globals.h"
#include "core/texts/font_spec.h"
#include "platform/dpi_scale.h"
#include "platform/painter.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

class TextMeasureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        surface.setFont(ControlFontFromSpecText(DefaultFontSpecText, QFont(), surface.logicalDpiY()).Font);
        surface.CreateWindow(nullptr, 0, 0, 100, 30, false);
    }
    void TearDown() override { SetDpiScale(1.0); }
    // Measures past the store, as the value to compare with.
    int32_t Direct(const Text& text) const { return QFontMetrics(surface.font()).horizontalAdvance(text); }

    Painter surface;
};

TEST_F(TextMeasureTest, MeasuresOnceAndKeepsWidthAndHeightTogether)
{
    const Text text = QStringLiteral("笔记 Notes");
    const int32_t slot = TextMeasureSlot(DefaultFontSpecText);
    EXPECT_EQ(MeasureTextWidth(&surface, text, Text()), Direct(text));
    // Asking for the width stored the height as well.
    EXPECT_EQ(TextMeasureHeights[slot].at(text), QFontMetrics(surface.font()).height());
    // The stored size is answered even after the control's font changed.
    surface.setFont(QFont(surface.font().family(), 30));
    EXPECT_EQ(MeasureTextHeight(&surface, text, DefaultFontSpecText), TextMeasureHeights[slot].at(text));
    // The width still belongs to the smaller font, so it is below what the 30 point font needs
    // now.
    EXPECT_LT(MeasureTextWidth(&surface, text, Text()), Direct(text));
}

TEST_F(TextMeasureTest, OmittedEmptyAndWrittenOutSpecsChooseSlots)
{
    MeasureTextWidth(&surface, QStringLiteral("a"), Text());
    MeasureTextWidth(&surface, QStringLiteral("a"), DefaultFontSpecText);
    EXPECT_EQ(TextMeasureFontSlots.count(Text()), 0u); // empty means the default
    EXPECT_EQ(TextMeasureFontSlots.count(DefaultFontSpecText), 1u);
    // Leaving the spec out is not the same as passing an empty one: the slot is then that of the
    // control's own font.
    MeasureTextWidth(&surface, QStringLiteral("a"));
    const Text own = ControlFontSpecText(surface.font(), 0, surface.logicalDpiY());
    EXPECT_EQ(TextMeasureFontSlots.count(own), 1u);
}

TEST_F(TextMeasureTest, TextsWithOneHashKeyDoNotShareASize)
{
    // "i" and "W" differ in width; whatever their keys, each keeps its own.
    const Text fontSpec = QStringLiteral("测试, 11, 0, 0, 0, 0, 0");
    // The spec only names the slot; measuring uses the font the control has, so the result equals
    // Direct.
    EXPECT_EQ(MeasureTextWidth(&surface, QStringLiteral("iii"), fontSpec), Direct(QStringLiteral("iii")));
    EXPECT_EQ(MeasureTextWidth(&surface, QStringLiteral("WWW"), fontSpec), Direct(QStringLiteral("WWW")));
}

TEST_F(TextMeasureTest, AControlWithoutAWindowMeasuresZeroAndKeepsNothing)
{
    Painter unmade;
    const Text fontSpec = QStringLiteral("未建, 11, 0, 0, 0, 0, 0");
    EXPECT_EQ(MeasureTextWidth(&unmade, QStringLiteral("abc"), fontSpec), 0);
    // A stored 0 would be answered even after the window exists, so nothing may be kept here.
    EXPECT_EQ(TextMeasureWidths[TextMeasureSlot(fontSpec)].count(QStringLiteral("abc")), 0u);
    unmade.CreateWindow(nullptr, 0, 0, 10, 10, false);
    EXPECT_GT(MeasureTextWidth(&unmade, QStringLiteral("abc"), fontSpec), 0);
}

TEST_F(TextMeasureTest, LinesAreSplitAtCrLfAndEmptyLinesTakeALineHeight)
{
    TextArray lines;
    IntArray widths { 99 }; // appended to, not cleared
    IntArray heights;
    int32_t total = -1;
    const int32_t widest = MeasureTextLines(
        &surface, Text(), lines, widths, heights, total, 3, QStringLiteral("first line\r\n\r\nlast"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], Text());
    ASSERT_EQ(widths.size(), 4);
    // widths began with one entry, so the empty second line is at index 2; it takes the width of
    // 国.
    EXPECT_EQ(widths[2], Direct(QStringLiteral("国")));
    EXPECT_EQ(widest, Direct(QStringLiteral("first line")));
    // The spacing of 3 counts between lines only: 2 x 3 = 6.
    EXPECT_EQ(total, heights[0] + heights[1] + heights[2] + 6);
}

TEST_F(TextMeasureTest, ShortensWithTwoDotsUntilItFits)
{
    Text fits = QStringLiteral("短");
    EXPECT_FALSE(ShortenToFit(&surface, fits, 500));
    EXPECT_EQ(fits, QStringLiteral("短"));

    Text tight = QStringLiteral("abcdef");
    // A false result also covers a width too small for the two dots, and then the text is emptied.
    EXPECT_FALSE(ShortenToFit(&surface, tight, Direct(QStringLiteral("..")) - 1));
    EXPECT_TRUE(tight.isEmpty());

    Text single = QStringLiteral("W");
    EXPECT_TRUE(ShortenToFit(&surface, single, Direct(QStringLiteral("..")) + 1));
    EXPECT_EQ(single, QStringLiteral(".."));

    const Text path = QStringLiteral("笔记本\\一个很长很长的笔记名称\\子笔记");
    for (const int32_t maxWidth : { 40, 80, 120, Direct(path) - 1 }) {
        Text shortened = path;
        ASSERT_TRUE(ShortenToFit(&surface, shortened, maxWidth)) << maxWidth;
        ASSERT_TRUE(shortened.endsWith(QStringLiteral(".."))) << maxWidth;
        const Text kept = shortened.left(shortened.size() - 2);
        EXPECT_TRUE(path.startsWith(kept));
        EXPECT_LE(Direct(kept), maxWidth - Direct(QStringLiteral("..")));
    }
}

TEST_F(TextMeasureTest, LongTextsAreEstimatedFromTheirAnsiBytes)
{
    const Text exact(5000, QLatin1Char('W'));
    EXPECT_EQ(MeasureWidthForFit(&surface, exact), Direct(exact));
    EXPECT_EQ(EstimateWidthFromAnsiBytes(100), 990);
    // Two bytes per ideograph in the ANSI code page.
    const Text longer = QString(4951, QLatin1Char('x')) + QString(50, QChar(0x4E2D));
    // 5000 characters are still measured; this text has 5001 and is estimated from 4951 + 2 x 50 =
    // 5051 bytes.
    EXPECT_EQ(MeasureWidthForFit(&surface, longer), EstimateWidthFromAnsiBytes(5051));
    SetDpiScale(1.5);
    EXPECT_EQ(EstimateWidthFromAnsiBytes(100), 1484); // the sum is just below 1485
}

} // namespace
