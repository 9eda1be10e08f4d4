/*
 * Turns an OLE automation date into calendar fields, and elapsed milliseconds into a number with a
 * unit. SetFromVariantTime fills the fields that FormatCompact later puts into the template; the
 * -1 left by a NaN date comes out there as "x". LapText measures from StartTick, moves it on and
 * hands the difference to DurationText, which picks the unit first and rounds afterwards.
 */
#include "core/texts/dates.h"

#include "core/globals/program_globals.h"
#include "core/texts/number_texts.h"
#include "platform/message_loop.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MinimumVariantDate = -657434.0; // 100-01-01
constexpr double MaximumVariantDate = 2958465.0; // 9999-12-31
constexpr int64_t DaysFrom1899To1970 = 25569;

struct CivilDate {
    int64_t year;
    int32_t month;
    int32_t day;
};

// The proleptic Gregorian date of a day counted from 1970-01-01.
CivilDate CivilFromDays(int64_t days)
{
    // The shift moves the origin to 0000-03-01, so the leap day ends a counted year. Day 0 becomes
    // 719468: era 4, year 369 of the era, day 306 of the year, hence 1970-01-01.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp counts months from March, so 10 and 11 are January and February of the next calendar
    // year.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int32_t day = int32_t(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int32_t month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    return CivilDate { yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day };
}

} // namespace

void rg_TovrinRiJiShiJianLei::SetFromVariantTime(double date)
{
    // Clamping would let NaN through, and converting it to an integer is undefined.
    if (std::isnan(date)) {
        Year = Month = Day = Hour = Minute = Second = -1;
        return;
    }
    date = std::clamp(date, MinimumVariantDate, MaximumVariantDate);
    // The day is the integer part; the time of day is the magnitude of the
    // fraction, to the nearest second.
    const double wholeDays = std::trunc(date);
    int64_t day = int64_t(wholeDays);
    // -1.25 gives day -1 and 21600 seconds: 1899-12-29, 06:00.
    int64_t seconds = std::llround(std::fabs(date - wholeDays) * 86400.0);
    // Rounding can reach a full day: 0.999999 gives 86400 seconds, which must become 00:00:00 of
    // the next day, not hour 24.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    const CivilDate civil = CivilFromDays(day - DaysFrom1899To1970);
    Year = int32_t(civil.year);
    Month = civil.month;
    Day = civil.day;
    Hour = int32_t(seconds / 3600);
    Minute = int32_t(seconds / 60 % 60);
    Second = int32_t(seconds % 60);
}

Text rg_TovrinRiJiShiJianLei::FormatCompact() const
{
    Text text = CompactDateTimeTemplate;
    text.replace(QStringLiteral("[年]"), FormatTwoDigits(Year, true));
    text.replace(QStringLiteral("[月]"), FormatTwoDigits(Month, true));
    text.replace(QStringLiteral("[日]"), FormatTwoDigits(Day, true));
    text.replace(QStringLiteral("[时]"), FormatTwoDigits(Hour, true));
    text.replace(QStringLiteral("[分]"), FormatTwoDigits(Minute, true));
    text.replace(QStringLiteral("[秒]"), FormatTwoDigits(Second, true));
    return text;
}

rg_TovrinYunHangShiJianLei::rg_TovrinYunHangShiJianLei()
    : StartTick(int64_t(GetTickCount64Ms()))
{
}

Text rg_TovrinYunHangShiJianLei::LapText()
{
    const int64_t elapsed = int64_t(GetTickCount64Ms()) - StartTick;
    StartTick = int64_t(GetTickCount64Ms());
    return DurationText(double(elapsed));
}

double RoundToTwoDecimals(double value)
{
    if (std::fabs(value) <= 0.000001)
        return value;
    // 1.005 times 100 falls just under 100.5 in binary; the nudge lifts it over, giving 101 and
    // then 1.01.
    const double scaled = std::fabs(value) * 100.0 + 0.000001;
    double whole = std::trunc(scaled);
    if (scaled - whole >= 0.5)
        whole += 1.0;
    const double rounded = whole / 100.0;
    return value < 0 ? -rounded : rounded;
}

Text DurationText(double v)
{
    // A larger unit is tried only once the one before is reached: 5400000 becomes 5400, 90, then
    // 1.5 小时. A month counts as 30 days, a year as 12 such months. Since rounding follows the
    // choice, 59999 gives "60 秒".
    const char16_t* unit = u" 毫秒";
    if (v >= 1000) {
        v /= 1000;
        unit = u" 秒";
        if (v >= 60) {
            v /= 60;
            unit = u" 分";
            if (v >= 60) {
                v /= 60;
                unit = u" 小时";
                if (v >= 24) {
                    v /= 24;
                    unit = u" 天";
                    if (v >= 30) {
                        v /= 30;
                        unit = u" 月";
                        if (v >= 12) {
                            v /= 12;
                            unit = u" 年";
                        }
                    }
                }
            }
        }
    }
    return FormatNumberG15(RoundToTwoDecimals(v)) + QString::fromUtf16(unit);
}

Text FormatTwoDigits(int32_t n, bool markNegative)
{
    if (n < 0 && markNegative)
        return QStringLiteral("x");
    if (n >= 0 && n <= 9)
        return QStringLiteral("0") + Text::number(n);
    return Text::number(n);
}

Text ZeroPadNumber(int32_t n, int width)
{
    // A negative number is written as it is, with no zeros.
    if (n < 0)
        return Text::number(n);
    // 7 at width 3 gives "007"; 1234 keeps all its digits, as qMax stops the count at 0.
    const int digits = int(Text::number(n).size());
    return Text(qMax(0, width - digits), u'0') + Text::number(n);
}
