/*
 * Checks that sizes are scaled by the global DpiScale factor, with ScaleByDpi cutting the fraction
 * off and RoundByDpi rounding it, and that a factor below 1.0 has no effect.
 */
#include "platform/dpi_scale.h"

#include <gtest/gtest.h>

namespace {

class DpiScaleTest : public ::testing::Test {
protected:
    // The factor is global and would otherwise carry over into the next test.
    void TearDown() override { SetDpiScale(1.0); }
};

TEST_F(DpiScaleTest, ScalesTruncatingAndRoundsDesignSizesAtEachFactor)
{
    struct Case {
        double factor;
        int32_t value;
        int32_t scaled;
        int32_t rounded;
    };
    // 15 at 1.25 is 18.75, cut to 18 and rounded to 19; -3 at 1.5 is -4.5, cut toward zero to -4
    // and rounded away from it to -5.
    const Case cases[] = {
        { 1.0, 15, 15, 15 },
        { 1.0, -3, -3, -3 },
        { 1.25, 15, 18, 19 },
        { 1.25, 3, 3, 4 },
        { 1.25, 500, 625, 625 },
        { 1.5, 1, 1, 2 },
        { 1.5, 3, 4, 5 },
        { 1.5, -3, -4, -5 },
        { 1.5, 350, 525, 525 },
        { 2.0, 17, 34, 34 },
        { 2.0, -5, -10, -10 },
        { 2.0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SetDpiScale(c.factor);
        EXPECT_EQ(ScaleByDpi(c.value), c.scaled) << c.factor << " x " << c.value;
        EXPECT_EQ(RoundByDpi(c.value), c.rounded) << c.factor << " x " << c.value;
    }
}

TEST_F(DpiScaleTest, AFactorBelowOneCountsAsOne)
{
    SetDpiScale(0.75);
    EXPECT_EQ(DpiScale, 1.0);
    EXPECT_EQ(ScaleByDpi(40), 40);
    DpiScale = 0.5; // even when written directly
    EXPECT_EQ(DpiFactor(), 1.0);
    EXPECT_EQ(ScaleByDpi(40), 40);
}

TEST_F(DpiScaleTest, TheScreenOfTheTestPlatformGivesItsLogicalDpi)
{
    InitDpiScaleFromScreen();
    EXPECT_GE(DpiScale, 1.0);
}

} // namespace
