#pragma once
// Texts for points in time and for elapsed time: a calendar date-time set
// from an OLE automation date, a stopwatch on the tick count, and the number
// formats they use.
#include "platform/object_protocol.h"

// A calendar date and time of day; every field is -1 until set, and -1 when
// its conversion failed.
class rg_TovrinRiJiShiJianLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinRiJiShiJianLei, PlatformObject)
public:
    int32_t Year = -1;
    int32_t Month = -1;
    int32_t Day = -1;
    int32_t Hour = -1;
    int32_t Minute = -1;
    int32_t Second = -1;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Year", Year).Add("Month", Month).Add("Day", Day);
        f.Add("Hour", Hour).Add("Minute", Minute).Add("Second", Second);
    }

    // date: days since 1899-12-30, the fraction being the time of day (of a
    // negative date, its magnitude). Dates beyond 100-01-01 and 9999-12-31
    // are clamped to them.
    void SetFromVariantTime(double date);
    // The compact date-time template with each field put in at two digits or
    // more; an unset field gives "x".
    Text FormatCompact() const;
};

// A stopwatch on the system tick count.
class rg_TovrinYunHangShiJianLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinYunHangShiJianLei, PlatformObject)
public:
    rg_TovrinYunHangShiJianLei();

    Text ReservedText;
    int64_t StartTick = 0; // tick count in milliseconds at the start of the lap

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("StartTick", StartTick).Add("ReservedText", ReservedText);
    }

    // The time since the start of the lap as DurationText; starts a new lap.
    Text LapText();
};

// Milliseconds as a number of the largest fitting unit, rounded to two
// decimals, and a Chinese unit: "12 毫秒", "1.5 秒", "1.5 月".
Text DurationText(double milliseconds);

// "x" for a negative n when markNegative is set; "0" and the digit for 0 to
// 9; otherwise n in decimal.
Text FormatTwoDigits(int32_t n, bool markNegative);

// n in decimal behind as many zeros as make it width digits long.
Text ZeroPadNumber(int32_t n, int width);

// Rounds to two decimals, halves away from zero (after a nudge of 0.000001,
// so that 1.005 becomes 1.01); a value within 0.000001 of zero stays as it is.
double RoundToTwoDecimals(double value);
