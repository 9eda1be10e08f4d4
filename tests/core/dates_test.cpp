/*
 * Checks the date and duration helpers: durations as text, rounding, zero padding, conversion from
 * variant time, the compact date text, and the stream forms of the date and stopwatch objects.
 * Most tests compare fixed inputs with fixed results; the stopwatch test reads the running tick
 * count and so allows a range. An unset date field holds -1, which several tests rely on.
 */
#include <gtest/gtest.h>

#include "tests/support/text_literal.h"

#include "core/texts/dates.h"
#include "platform/message_loop.h"

namespace {

rg_TovrinRiJiShiJianLei DateOf(double variantTime)
{
    rg_TovrinRiJiShiJianLei date;
    date.SetFromVariantTime(variantTime);
    return date;
}

} // namespace

TEST(Dates, DurationText)
{
    // The unit is chosen before rounding, so 59999 ms gives 60 秒 and not 1 分. A month counts as 30
    // days and a year as 360: 45 days are 1.5 月 and 540 days 1.5 年. Negative durations stay in
    // milliseconds.
    const std::pair<double, const char*> cases[] = {
        { 0, "0 毫秒" },
        { 0.004, "0 毫秒" },
        { 12, "12 毫秒" },
        { 999.5, "999.5 毫秒" },
        { 1000, "1 秒" },
        { 1500, "1.5 秒" },
        { 1234, "1.23 秒" },
        { 59999, "60 秒" },
        { 60000, "1 分" },
        { 90000, "1.5 分" },
        { 1.5 * 3600000, "1.5 小时" },
        { 1.5 * 86400000, "1.5 天" },
        { 45.0 * 86400000, "1.5 月" },
        { 540.0 * 86400000, "1.5 年" },
        { 1005, "1.01 秒" },
        { -5, "-5 毫秒" },
    };
    for (const auto& [ms, want] : cases)
        EXPECT_EQ(DurationText(ms), T(want)) << ms;
}

// A millionth of a millisecond gave "1E-06 毫秒": the bound of the "0" text
// is included, as it is in the rounding.
TEST(Dates, DurationTextWithinAMillionthOfZeroIsZero)
{
    for (const double ms : { 0.000001, -0.000001, 0.0000005, -0.0 })
        EXPECT_EQ(DurationText(ms), T("0 毫秒")) << ms;
}

TEST(Dates, RoundToTwoDecimals)
{
    // The double nearest to 1.005 lies just below it, so plain scaling and rounding could give
    // 1.00; halves are expected to go away from zero on both sides.
    EXPECT_DOUBLE_EQ(RoundToTwoDecimals(1.005), 1.01);
    EXPECT_DOUBLE_EQ(RoundToTwoDecimals(-1.005), -1.01);
    EXPECT_DOUBLE_EQ(RoundToTwoDecimals(2.344), 2.34);
    // Values this close to zero come back unchanged rather than as 0, which is why DurationText
    // needs a zero bound of its own.
    EXPECT_DOUBLE_EQ(RoundToTwoDecimals(0.0000005), 0.0000005);
    EXPECT_DOUBLE_EQ(RoundToTwoDecimals(-0.000001), -0.000001); // within the bound, both ends included
}

TEST(Dates, TwoDigitsAndZeroPadding)
{
    // With the flag set, an unset field shows as x; without it, the number is written as it is.
    // Longer numbers are not cut.
    EXPECT_EQ(FormatTwoDigits(-1, true), T("x"));
    EXPECT_EQ(FormatTwoDigits(-1, false), T("-1"));
    EXPECT_EQ(FormatTwoDigits(0, true), T("00"));
    EXPECT_EQ(FormatTwoDigits(9, true), T("09"));
    EXPECT_EQ(FormatTwoDigits(10, true), T("10"));
    EXPECT_EQ(FormatTwoDigits(2024, true), T("2024"));
    EXPECT_EQ(ZeroPadNumber(7, 4), T("0007"));
    EXPECT_EQ(ZeroPadNumber(0, 2), T("00"));
    EXPECT_EQ(ZeroPadNumber(12, 2), T("12"));
    EXPECT_EQ(ZeroPadNumber(12345, 4), T("12345"));
    EXPECT_EQ(ZeroPadNumber(5, 0), T("5"));
}

TEST(Dates, FromVariantTime)
{
    struct Case {
        double date;
        int32_t year, month, day, hour, minute, second;
    };
    // Day 0 is 1899-12-30 and the fraction is the time of day, so 45356.5 is noon on 2024-03-05.
    // Dates outside the years 100 to 9999 are held at the first or last day. Days 60 and 61 are 28
    // February and 1 March, as 1900 had no leap day.
    const Case cases[] = {
        { 0, 1899, 12, 30, 0, 0, 0 }, { 45356.5, 2024, 3, 5, 12, 0, 0 },
        { 45356 + (7 * 3600 + 8 * 60 + 9) / 86400.0, 2024, 3, 5, 7, 8, 9 }, { -1000000, 100, 1, 1, 0, 0, 0 },
        { -657434, 100, 1, 1, 0, 0, 0 }, { 5000000, 9999, 12, 31, 0, 0, 0 },
        { -1.25, 1899, 12, 29, 6, 0, 0 }, // the fraction of a negative date counts forward
        { 1, 1899, 12, 31, 0, 0, 0 }, { 60, 1900, 2, 28, 0, 0, 0 }, { 61, 1900, 3, 1, 0, 0, 0 },
        { 36585, 2000, 2, 29, 0, 0, 0 },
        { 45356.99999999, 2024, 3, 6, 0, 0, 0 }, // rounds to the next second, into the next day
    };
    for (const Case& c : cases) {
        const rg_TovrinRiJiShiJianLei d = DateOf(c.date);
        EXPECT_EQ(d.Year, c.year) << c.date;
        EXPECT_EQ(d.Month, c.month) << c.date;
        EXPECT_EQ(d.Day, c.day) << c.date;
        EXPECT_EQ(d.Hour, c.hour) << c.date;
        EXPECT_EQ(d.Minute, c.minute) << c.date;
        EXPECT_EQ(d.Second, c.second) << c.date;
    }
    // A date that is not a number leaves the year unset.
    EXPECT_EQ(DateOf(std::nan("")).Year, -1);
}

TEST(Dates, FormatCompact)
{
    EXPECT_EQ(DateOf(45356 + (7 * 3600 + 8 * 60 + 9) / 86400.0).FormatCompact(), T("20240305070809"));
    // Each of the six unset fields gives one x.
    EXPECT_EQ(rg_TovrinRiJiShiJianLei().FormatCompact(), T("xxxxxx"));
    rg_TovrinRiJiShiJianLei date = DateOf(0);
    date.Year = 999;
    // The year is padded to two digits, not four, so the text is shorter than 14 characters for
    // years below 1000.
    EXPECT_EQ(date.FormatCompact(), T("9991230000000"));
    date.Year = 5;
    EXPECT_EQ(date.FormatCompact(), T("051230000000"));
}

TEST(Dates, DateTimeObjectProtocol)
{
    rg_TovrinRiJiShiJianLei date = DateOf(45356.5);
    ByteStream out;
    date.SaveToStream(out);
    // Six 32-bit fields from year to second, low byte first: e8070000 is 2024 and 0c000000 is 12.
    EXPECT_EQ(out.Bytes(), QByteArray::fromHex("e807000003000000050000000c0000000000000000000000"));
    rg_TovrinRiJiShiJianLei back;
    ByteStream in(out.Bytes());
    back.LoadFromStream(in);
    EXPECT_TRUE(back.IsEqual(date));
    back.Reset();
    EXPECT_EQ(back.Month, -1);
    // Ten bytes hold the year, the month and half of the day. The fields read before the end are
    // kept, and Day still shows the -1 of the Reset above.
    ByteStream shortIn(out.Bytes().left(10));
    back.LoadFromStream(shortIn);
    EXPECT_EQ(shortIn.Status(), ByteStream::StatusShortRead);
    EXPECT_EQ(back.Year, 2024);
    EXPECT_EQ(back.Month, 3);
    EXPECT_EQ(back.Day, -1);
}

TEST(Dates, StopwatchLaps)
{
    const int64_t beforeWatch = GetTickCount64Ms();
    rg_TovrinYunHangShiJianLei watch;
    EXPECT_GE(watch.StartTick, beforeWatch);
    EXPECT_LE(watch.StartTick, GetTickCount64Ms());
    // Moves the start 90 seconds back instead of waiting. The next line allows for less than 300
    // ms of delay, since 90300 ms would already round to 1.51 分.
    watch.StartTick -= 90000;
    EXPECT_EQ(watch.LapText(), T("1.5 分"));
    // The second lap counts only from the first.
    const Text second = watch.LapText();
    // The unit shows that less than a second was counted; without a restart by the first lap it
    // would again be minutes.
    EXPECT_TRUE(second.endsWith(T(" 毫秒"))) << second.toStdString();

    rg_TovrinYunHangShiJianLei stale;
    stale.StartTick = 0;
    const int64_t beforeReset = GetTickCount64Ms();
    stale.Reset();
    EXPECT_GE(stale.StartTick, beforeReset);
    EXPECT_LE(stale.StartTick, GetTickCount64Ms());

    ByteStream out;
    watch.ReservedText = T("备注");
    watch.SaveToStream(out);
    EXPECT_EQ(out.Bytes().size(), 8 + 4 + 4 + 2);
    rg_TovrinYunHangShiJianLei back;
    ByteStream in(out.Bytes());
    back.LoadFromStream(in);
    EXPECT_TRUE(back.IsEqual(watch));
}
