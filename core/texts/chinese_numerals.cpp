#include "core/texts/chinese_numerals.h"

namespace {

const char16_t Digits[] = u"零一二三四五六七八九";
const char16_t PlaceUnits[] = u"千百十"; // of the thousands, hundreds and tens

// n from 1 to 9999: a "零" for each run of zeros between non-zero digits.
Text FourDigits(int64_t n)
{
    Text out;
    bool zeroPending = false;
    int64_t place = 1000;
    for (int i = 0; i < 4; ++i, place /= 10) {
        const int digit = int((n / place) % 10);
        if (digit == 0) {
            zeroPending = !out.isEmpty();
            continue;
        }
        if (zeroPending)
            out += u'零';
        zeroPending = false;
        out += QChar(Digits[digit]);
        if (i < 3)
            out += QChar(PlaceUnits[i]);
    }
    return out;
}

// n above 0, split at the group of the unit: the higher part with the unit,
// then the lower part, behind one "零" when zeros lie between the two (the
// higher part ends in a zero or the lower part begins with one).
Text Grouped(int64_t n, int64_t groupSize, char16_t unit, Text (*lower)(int64_t))
{
    const int64_t high = n / groupSize;
    const int64_t rest = n % groupSize;
    if (high == 0)
        return lower(rest);
    Text out = ChineseNumeral(high) + QChar(unit);
    if (rest == 0)
        return out;
    if (high % 10 == 0 || rest < groupSize / 10)
        out += u'零';
    return out + lower(rest);
}

Text BelowHundredMillion(int64_t n)
{
    return Grouped(n, 10000, u'万', &FourDigits);
}

} // namespace

Text ChineseNumeral(int64_t n)
{
    if (n <= 0)
        return QStringLiteral("零");
    return Grouped(n, 100000000, u'亿', &BelowHundredMillion);
}
