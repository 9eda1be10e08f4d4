/*
 * Checks the texts ChineseNumeral gives for whole numbers from zero to a million million, and for
 * a negative one.
 */
#include <gtest/gtest.h>

#include "core/texts/chinese_numerals.h"

namespace {

// A run of zeros that crossed the 万 or 亿 group gave two "零"s
// (1000001 gave "一百零万零一").
TEST(ChineseNumeral, OneZeroForARunOfZerosAlsoAcrossGroups)
{
    // Digits are read in groups of four. 101000 is 10 and 1000: the zero that ends the upper group
    // is read as 零, while 11000 is 1 and 1000 and needs none. Zeros at the end of the number are
    // not read, and ten keeps its 一. The last row does not fit in 32 bits, hence int64_t.
    const std::pair<int64_t, const char*> cases[] = {
        { 0, "零" },
        { 1, "一" },
        { 2, "二" },
        { 10, "一十" },
        { 11, "一十一" },
        { 20, "二十" },
        { 100, "一百" },
        { 101, "一百零一" },
        { 110, "一百一十" },
        { 1000, "一千" },
        { 1001, "一千零一" },
        { 1010, "一千零一十" },
        { 9999, "九千九百九十九" },
        { 10000, "一万" },
        { 10001, "一万零一" },
        { 10010, "一万零一十" },
        { 10100, "一万零一百" },
        { 11000, "一万一千" },
        { 100000, "一十万" },
        { 100001, "一十万零一" },
        { 101000, "一十万零一千" },
        { 1000001, "一百万零一" },
        { 1000100, "一百万零一百" },
        { 1001000, "一百万零一千" },
        { 1010000, "一百零一万" },
        { 1010101, "一百零一万零一百零一" },
        { 10000000, "一千万" },
        { 20000001, "二千万零一" },
        { 100000000, "一亿" },
        { 100000001, "一亿零一" },
        { 100001000, "一亿零一千" },
        { 100010000, "一亿零一万" },
        { 101000000, "一亿零一百万" },
        { 110000000, "一亿一千万" },
        { 1000000000, "一十亿" },
        { 1000000001, "一十亿零一" },
        { 1000010000, "一十亿零一万" },
        { 2147483647, "二十一亿四千七百四十八万三千六百四十七" },
        { 1000000000000, "一万亿" },
    };
    for (const auto& [n, want] : cases)
        EXPECT_EQ(ChineseNumeral(n), QString::fromUtf8(want)) << n;
}

TEST(ChineseNumeral, NegativeNumbersGiveZero)
{
    EXPECT_EQ(ChineseNumeral(-5), QStringLiteral("零"));
}

} // namespace
