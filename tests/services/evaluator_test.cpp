/*
 * Feeds arithmetic texts to the evaluator and compares the results exactly, with CalcErrorValue
 * standing for a text that gives no result. The table tests use a new evaluator for each text, so
 * no case depends on the one before. The others keep the object, to check how it rewrites its
 * argument and what a clone shares with it.
 */
#include <gtest/gtest.h>

#include "services/patterns/evaluator.h"

namespace {

double Evaluate(const Text& text)
{
    rg_TovrinShuZhiBiaoDaShiYunSuanLei evaluator;
    // Evaluate rewrites its argument, so it gets a copy and the caller's text stays as it was for
    // the failure message.
    Text argument = text;
    return evaluator.Evaluate(argument);
}

} // namespace

TEST(Evaluator, OperatorsPrecedenceAndRounding)
{
    // Some results differ from school arithmetic. A parenthesis is replaced by its result as text,
    // so 2(3+4) becomes 27 and 2(3)+1 becomes 23+1. Powers group from the left: 2^3^2 is 8^2, or
    // 64. A leading sign belongs to the number, so -2^2 is 4. Remainders drop the fractions first:
    // 7.9%2.5 is 7%2. Since 1/3*3 gives 1 and not 0.9999999999, only the end result is rounded.
    struct Case {
        const char16_t* text;
        double value;
    } cases[] = {
        // Full-width characters and other signs.
        { u"\uFF11\uFF0B\uFF12\u00D7\uFF13", 7 }, { u"3x4", 12 }, { u"3×4", 12 }, { u"8÷2", 4 },
        { u"1,000*2", 2000 }, { u"1 + 2 =", 3 }, { u"\uFF11\u3000\uFF0B\u3000\uFF12\u3002\uFF15", 3.5 },
        // Zero operands.
        { u"0-5", -5 }, { u"5-5-3", -3 }, { u"0/4", 0 }, { u"2^0", 1 }, { u"16&1", 4 }, { u"16&0", 4 },
        { u"0*7", 0 },
        // Remainder and quotient.
        { u"7%3", 1 }, { u"-7%3", -1 }, { u"7.9%2.5", 1 }, { u"7\\2", 3 }, { u"-7\\2", -3 }, { u"7\\0", 0 },
        { u"-2147483648%-1", 0 }, { u"2147483647%2", 1 },
        // Final rounding.
        { u"2^0.5", 1.4142135624 }, { u"1/3*3", 1 }, { u"1/3", 0.3333333333 }, { u"2/3", 0.6666666667 },
        // Parentheses.
        { u"((2))*3", 6 }, { u"()1+1", 2 }, { u"2(3)+1", 24 }, { u"2(3+4)", 27 }, { u"3-(2-5)", 6 },
        // Signs and association.
        { u"8/2*2", 8 }, { u"2^3^2", 64 }, { u"-2^2", 4 }, { u"2*-3", -6 }, { u"5--3", 8 }, { u"3-2^2", -1 },
        { u"1.2.3+1", 2.2 },
        // What no level consumes stays; the leading number counts.
        { u"5+", 5 }, { u"9&", 9 }, { u"1+(2", 1 }, { u"(1+2", 0 },
        { u"1e3+1", CalcErrorValue }, // "e" is a foreign character
    };
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(QString::fromUtf16(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST(Evaluator, EveryInputEndsWithAResultOrTheFailureValue)
{
    // A text without an operator fails even if it is a plain number. 5%0.5 fails because its
    // divisor is cut to 0, and 2147483648 is one more than a signed 32-bit integer holds. The last
    // text passes its length, as fromUtf16 would otherwise stop at the NUL.
    const Text failures[] = {
        u""_qs,
        u"abc"_qs,
        u"12"_qs,
        u"((2))"_qs,
        u"3X4"_qs,
        u"1a+2"_qs,
        // A ")" that closes nothing.
        u"1+2)"_qs,
        u")1"_qs,
        u"(1)+2)"_qs,
        u")("_qs,
        // Remainders without a defined result.
        u"5%0"_qs,
        u"5%0.5"_qs,
        u"2147483648%3"_qs,
        u"3%2147483648"_qs,
        u"-2147483649%2"_qs,
        // Results that are not finite numbers.
        u"1/0"_qs,
        u"0/0"_qs,
        u"-4&1"_qs,
        u"10^400"_qs,
        u"(-8)^0.5"_qs,
        Text(400, u'9') + u"+1"_qs,
        u"1+"_qs + Text(400, u'9'),
        // A NUL is a blank: what is left has no operator.
        QString::fromUtf16(u"7\0", 2),
    };
    for (const Text& text : failures)
        EXPECT_EQ(Evaluate(text), CalcErrorValue) << text.toStdString();
}

TEST(Evaluator, TheArgumentKeepsTheNormalisedText)
{
    rg_TovrinShuZhiBiaoDaShiYunSuanLei evaluator;
    Text text = u"\uFF11\uFF0B\uFF12 ="_qs;
    EXPECT_EQ(evaluator.Evaluate(text), 3);
    EXPECT_EQ(text, u"1+2"_qs);

    // A text that fails a test is left normalised but not stripped.
    text = u" 3 X 4 = "_qs;
    // The capital X is not taken as a multiplication sign, unlike the small x in the first test.
    EXPECT_EQ(evaluator.Evaluate(text), CalcErrorValue);
    EXPECT_EQ(text, u"3X4="_qs);

    text = u"2 × 3\t= "_qs;
    EXPECT_EQ(evaluator.Evaluate(text), 6);
    EXPECT_EQ(text, u"2*3"_qs);
}

TEST(Evaluator, LongChainsEnd)
{
    Text chain = u"1"_qs;
    for (int i = 0; i < 100; ++i)
        chain += u"+1-2*3/3^1"_qs;
    // Each round adds 1 and takes away 2*3/3^1, which is 2, so a hundred rounds lead from 1 to
    // -99.
    EXPECT_EQ(Evaluate(chain), 1 + 100 * (1 - 2));
}

TEST(Evaluator, ObjectProtocol)
{
    rg_TovrinShuZhiBiaoDaShiYunSuanLei evaluator;
    Text text = u"1+2"_qs;
    evaluator.Evaluate(text);
    auto copy = std::static_pointer_cast<rg_TovrinShuZhiBiaoDaShiYunSuanLei>(evaluator.Clone());
    // The clone must own its regex engine.
    EXPECT_NE(copy->Regex.RegexEngine.GetHandle(), evaluator.Regex.RegexEngine.GetHandle());
    // Equality is identity here: a fresh clone already differs from its source.
    EXPECT_FALSE(copy->IsEqual(evaluator));
    EXPECT_TRUE(evaluator.IsEqual(evaluator));
    Text again = u"2*5"_qs;
    EXPECT_EQ(copy->Evaluate(again), 10);
    EXPECT_STREQ(evaluator.ClassName(), "rg_TovrinShuZhiBiaoDaShiYunSuanLei");
}
