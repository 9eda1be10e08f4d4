/*
 * Checks turning numbers into text and text into numbers. The tests for doubles run under a locale
 * with a decimal comma, to show that the point is used regardless; the integer and hex tests need
 * no such locale. The parsers read the number at the start of a text, ignore what follows, and
 * give 0 where there is none.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "platform/number_text.h"

namespace {

// Runs a test body under a C locale whose decimal separator is ",", where one
// is installed; the C library's own functions would then write "1,5".
class CommaLocale : public ::testing::Test {
protected:
    // setlocale acts on the whole process, so the change would reach other tests if TearDown did
    // not undo it.
    void SetUp() override
    {
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE"}) {
            // Returns null for a locale that is not installed, and the next name is tried.
            if (std::setlocale(LC_NUMERIC, name)) {
                active_ = name;
                break;
            }
        }
        // scripts/install-deps generates de_DE.UTF-8.
        ASSERT_NE(active_, nullptr) << "no locale with a decimal comma is installed";
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    // Runs even when an assertion in SetUp has failed, so the comma never outlasts the test.
    void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
    const char* active_ = nullptr;
};

} // namespace

TEST_F(CommaLocale, FormatsWithThePointWhateverTheLocale)
{
    // Precision counts significant digits: pi at 8 gives "3.1415927". The exponent form starts
    // below 0.0001 or once the exponent reaches the precision, and has at least two digits, as in
    // "1E-05".
    struct Case {
        double value;
        int precision;
        const char* expected;
    } cases[] = {
        {1.5, 15, "1.5"},
        {0.1, 15, "0.1"},
        {1e20, 15, "1E+20"},
        {123456789012345678.0, 15, "1.23456789012346E+17"},
        {1e-5, 15, "1E-05"},
        {-2.0, 15, "-2"},
        {3.14159265358979, 8, "3.1415927"},
        {100.0, 8, "100"},
        {0.0001, 15, "0.0001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDoubleG(c.value, c.precision), QString::fromLatin1(c.expected)) << c.expected;
    EXPECT_EQ(FormatDoubleFixed(2.5, 3), QStringLiteral("2.500"));
    // -0.125 is exact in binary and lies halfway between two results; the tie goes to the even
    // digit, 2.
    EXPECT_EQ(FormatDoubleFixed(-0.125, 2), QStringLiteral("-0.12"));
}

TEST_F(CommaLocale, ParsesLikeTheCRuntime)
{
    // Parsing stops at the first character that can't continue the number: "1,5" gives 1, and "1e"
    // gives 1 because its exponent has no digits. In "1e400e-5" the second "e" ends the number, so
    // the overflow to infinity stands.
    struct Case {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"1.5", 1.5},        {u"  -2.25e1x", -22.5}, {u"abc", 0},     {u"", 0},
        {u"+.5", 0.5},        {u"1e", 1},             {u"1,5", 1},     {u"\t7", 7},
        {u"1e400", HUGE_VAL}, {u"-", 0},              {u"3.0中", 3.0},
        {u"-1e400", -HUGE_VAL}, {u"1e-400", 0},       {u"1e400e-5", HUGE_VAL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToDouble(QString::fromUtf16(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}

TEST(NumberText, IntegerParsingClampsAndStops)
{
    // Only decimal digits count, so " 0x10" stops at the "x" and gives 0. Values out of range
    // become the nearest limit.
    struct Case {
        const char16_t* text;
        int32_t expected;
    } cases[] = {
        {u"12abc", 12},        {u"-7", -7},   {u" 0x10", 0},           {u"99999999999", INT32_MAX},
        {u"-99999999999", INT32_MIN},         {u"", 0},                {u"+3", 3},
        {u"2147483647", INT32_MAX},           {u"-2147483648", INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToInt(QString::fromUtf16(c.text)), c.expected);
    EXPECT_EQ(TextToInt64(QStringLiteral("-9223372036854775808")), INT64_MIN);
    // One more than the largest value, so it is clamped and does not wrap to the minimum.
    EXPECT_EQ(TextToInt64(QStringLiteral("9223372036854775808")), INT64_MAX);
}

TEST(NumberText, HexDigitsAfterThePrefix)
{
    EXPECT_EQ(ParseHexInt(QStringLiteral("0x1F")), 31);
    // All 32 bits are set, which reads as -1 in a signed integer; hex input is not clamped as
    // decimal input is.
    EXPECT_EQ(ParseHexInt(QStringLiteral("0XFFFFFFFF")), -1);
    EXPECT_EQ(ParseHexInt(QStringLiteral("0x")), 0);
    EXPECT_EQ(ParseHexInt(QStringLiteral("0x1g2")), 1);
    // Without the prefix nothing is parsed, even though both characters are hex digits.
    EXPECT_EQ(ParseHexInt(QStringLiteral("1F")), 0);
    EXPECT_EQ(ParseHexInt(QStringLiteral("0x1FFFFFFFF")), -1); // low 32 bits
    EXPECT_EQ(ParseHexInt64(QStringLiteral("0x8000000000000000")), INT64_MIN);
}
