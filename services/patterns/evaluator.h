#pragma once
// The arithmetic evaluator behind the calculation feature: the four
// arithmetic operators, powers and square roots, integer remainder and
// quotient, parentheses, full-width characters and the signs "×", "x" and
// "÷". It works on text: the innermost parenthesised part is replaced by its
// value, and inside a text without parentheses the leftmost "number, operator,
// number" run of each level is replaced by its result until none is left.
#include "services/patterns/regex_matcher.h"

// What Evaluate returns for a text it cannot evaluate.
constexpr double CalcErrorValue = -2147483648.0;

// The evaluator's patterns.
extern const Text CalcNumberPattern;
extern const Text CalcPowerRootOps;
extern const Text CalcRemainderOps;
extern const Text CalcMulDivOps;
extern const Text CalcAddSubOps;
extern const Text CalcForeignCharPattern;
extern const Text CalcDigitPattern;
extern const Text CalcOperatorPattern;
extern const Text CalcStripPattern;

class rg_TovrinShuZhiBiaoDaShiYunSuanLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinShuZhiBiaoDaShiYunSuanLei, PlatformObject)
public:
    rg_TovrinZhengZeBiaoDaShiDeelxLei Regex; // serves every match; holds the last reduction step's matches

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Regex", Regex);
    }

    // The value of the text rounded to 10 decimal places, or CalcErrorValue.
    // The text is changed in place: afterwards it holds the normalised form
    // (full-width folded, blanks removed, signs replaced) and, when it passed
    // the validity tests, stripped of every character that takes no part.
    double Evaluate(Text& expression);

private:
    // Reduces a text without parentheses by the four levels in turn; false
    // when an operation has no finite result.
    bool ReduceFlat(Text& text);
    bool ReduceLevel(const Text& pattern, Text& text);
};
