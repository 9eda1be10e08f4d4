/*
 * Checks that global texts, menu captions, locks and the stopwatch hold their values once the
 * program has started, and that the text measuring table gives each font description one lasting
 * slot.
 */
#include <gtest/gtest.h>

#include "core/globals/program_globals.h"

TEST(ProgramGlobals, BuiltWithTheirStartValues)
{
    EXPECT_EQ(CompactDateTimeTemplate, QStringLiteral("[年][月][日][时][分][秒]"));
    EXPECT_EQ(MeasureSampleText.size(), 4);
    EXPECT_EQ(MeasureSampleText.mid(1, 2), QStringLiteral("aA"));
    EXPECT_EQ(EditMenuCaptions[0].CommandId, 8001);
    EXPECT_EQ(EditMenuCaptions[0].Caption, QStringLiteral("撤销"));
    // Entry 8 carries id 8007, not 8001 + 8 = 8009, so an id can't be worked out from the index.
    EXPECT_EQ(EditMenuCaptions[8].CommandId, 8007);
    EXPECT_EQ(EditMenuCaptions[8].Caption, QStringLiteral("复制全部"));
    EXPECT_FALSE(ClockTimerLock.SharesWith(InfoBoxPlacementLock));
    EXPECT_GT(ProgramStopwatch.StartTick, 0);
}

TEST(ProgramGlobals, TextMeasureSlots)
{
    // The slot lists are global and may already hold entries, so growth is counted from here.
    const size_t before = TextMeasureWidths.size();
    const int32_t a = TextMeasureSlot(QStringLiteral("测试字体, 11, 0, 0, 0, 0, 0"));
    EXPECT_EQ(size_t(TextMeasureWidths.size()), before + 1);
    EXPECT_EQ(TextMeasureHeights.size(), TextMeasureWidths.size());
    EXPECT_EQ(TextMeasureSlot(QStringLiteral("测试字体, 11, 0, 0, 0, 0, 0")), a);
    EXPECT_EQ(size_t(TextMeasureWidths.size()), before + 1);
    // One differing field makes a new description.
    const int32_t b = TextMeasureSlot(QStringLiteral("测试字体, 11, 1, 0, 0, 0, 0"));
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(TextMeasureHeights.size(), TextMeasureWidths.size());
}
