/*
 * Checks how numbers and booleans become text and how text becomes a boolean. NumberToText looks
 * for a form that reads back to the same double, while FormatNumberFixed rounds to a given number
 * of decimals and then trims. The remaining tests cover a predicate on the length of the fraction
 * and the words that count as true.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "core/texts/number_texts.h"

TEST(NumberToText, TakesTheFirstFormThatReadsBack)
{
    // Several forms are tried in order and the first that reads back wins. 0.1 + 0.2 needs 17
    // decimals because "0.3" is another double. -0.0 gives "0", as the two zeros compare equal.
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        { 0.0, "0" },
        { -0.0, "0" },
        { 0.1, "0.1" },
        { 1.5, "1.5" },
        { -1.5, "-1.5" },
        { 100000.0, "100000" },
        { 1e20, "1E+20" },
        { 0.0000015, "1.5E-06" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { 2.0 / 3.0, "0.6666666666666666" },
        { 0.000001, "0.000001" }, // "0" is tried first and does not read back
        { 1e-7, "0.0000001" },
        { 1e-20, "0.00000000000000000001" },
        { 1e-21, "0" }, // nothing reads back; the last form (20 decimals) is "0"
        { 123456789012345678.0, "123456789012345680" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberToText(c.value), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(NumberToText, IndependentOfTheProcessLocale)
{
    // setlocale returns null for a locale that is not installed, so several names are tried.
    const char* active = nullptr;
    for (const char* name : { "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE" }) {
        if (std::setlocale(LC_NUMERIC, name)) {
            active = name;
            break;
        }
    }
    // Without a decimal comma in force the checks below would pass and prove nothing, so the test
    // fails instead.
    ASSERT_NE(active, nullptr) << "no locale with a decimal comma is installed";
    EXPECT_EQ(NumberToText(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(FormatNumberFixed(-0.125, 15), QStringLiteral("-0.125"));
    // The locale belongs to the whole process and would otherwise stay in force for later tests.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(FormatNumberFixed, DropsTrailingZerosAndPoint)
{
    EXPECT_EQ(FormatNumberFixed(2.5, 15), QStringLiteral("2.5"));
    EXPECT_EQ(FormatNumberFixed(100.0, 15), QStringLiteral("100"));
    EXPECT_EQ(FormatNumberFixed(-0.125, 15), QStringLiteral("-0.125"));
    EXPECT_EQ(FormatNumberFixed(1.0 / 3.0, 15), QStringLiteral("0.333333333333333"));
    EXPECT_EQ(FormatNumberFixed(0.0, 15), QStringLiteral("0"));
    EXPECT_EQ(FormatNumberFixed(-0.0, 15), QStringLiteral("-0"));
    EXPECT_EQ(FormatNumberFixed(1e-16, 15), QStringLiteral("0"));
    // The value rounds to zero at 15 decimals but keeps its sign, unlike in NumberToText, where
    // negative zero is "0".
    EXPECT_EQ(FormatNumberFixed(-1e-16, 15), QStringLiteral("-0"));
    EXPECT_EQ(FormatNumberFixed(1234567.5, 20), QStringLiteral("1234567.5"));
}

TEST(FormatNumberFixed, InfinitiesAndHugeValues)
{
    // An overflowing calculation still gives a text; big integers keep their zeros.
    const double inf = std::numeric_limits<double>::infinity();
    // No wording is fixed for infinities and NaN, only that some text comes back.
    EXPECT_FALSE(FormatNumberFixed(inf, 15).isEmpty());
    EXPECT_FALSE(FormatNumberFixed(-inf, 15).isEmpty());
    EXPECT_FALSE(NumberToText(std::nan("")).isEmpty());
    // Trimming must stop at the decimal point: taking zeros from the integer part would leave "1".
    EXPECT_EQ(FormatNumberFixed(1e20, 15), QStringLiteral("100000000000000000000"));
}

TEST(NeedsMoreThan13Decimals, CountsFractionDigits)
{
    // The limit itself is allowed: 12.3456789012345 has 13 decimals and gives false,
    // 3.14159265358979 has 14 and gives true. 0.1 + 0.2 differs from 0.3 only at the 17th decimal,
    // too far out to count.
    for (double v : { 0.1, 1.5, 123.456, 0.1 + 0.2, 1234567.891, 12.3456789012345, 0.0, 5.0, -2.0 / 3.0 })
        EXPECT_FALSE(NeedsMoreThan13Decimals(v)) << v;
    for (double v : { 2.0 / 3.0, 1.0 / 3.0, 100.0 / 3.0, 3.14159265358979, 0.12345678901234 })
        EXPECT_TRUE(NeedsMoreThan13Decimals(v)) << v;
    // NaN, infinity and 1e300, which is a whole number, have no fraction digits to count.
    EXPECT_FALSE(NeedsMoreThan13Decimals(std::nan("")));
    EXPECT_FALSE(NeedsMoreThan13Decimals(1e300));
    EXPECT_FALSE(NeedsMoreThan13Decimals(std::numeric_limits<double>::infinity()));
}

TEST(BoolTexts, BoolToTextIsDigits)
{
    EXPECT_EQ(BoolToText(true), QStringLiteral("1"));
    EXPECT_EQ(BoolToText(false), QStringLiteral("0"));
}

TEST(BoolTexts, TextToBoolAcceptsOnlyTheTrueWords)
{
    // Outer white space, U+3000 included, is dropped and Latin case is ignored.
    for (const QString& t : { QStringLiteral(" TRUE "), QStringLiteral("True"), QStringLiteral("1"),
             QStringLiteral("\u3000真"), QStringLiteral("\t真\r\n"), QStringLiteral("tRuE") })
        EXPECT_TRUE(TextToBool(t)) << t.toStdString();
    // The whole trimmed text must match, so "真的" fails. A no-break space is not trimmed,
    // full-width letters are not folded, and a number other than 1 is not true.
    for (const QString& t : { QStringLiteral("yes"), QStringLiteral("2"), QStringLiteral("真的"), QString(),
             QStringLiteral(""), QStringLiteral("\u00A0true"), QStringLiteral("假"), QStringLiteral("false"),
             QStringLiteral("0"), QStringLiteral("ｔｒｕｅ") })
        EXPECT_FALSE(TextToBool(t)) << t.toStdString();
}
