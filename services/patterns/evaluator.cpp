#include "services/patterns/evaluator.h"

#include "core/texts/number_texts.h"
#include "core/texts/text_utils.h"
#include "platform/number_text.h"

#include <cmath>

const Text CalcNumberPattern = QStringLiteral(R"(((?<!\d)\-[\d\.]+|[\d\.]+))");
const Text CalcPowerRootOps = QStringLiteral(R"((\^|\&))");
const Text CalcRemainderOps = QStringLiteral(R"((%|\\))");
const Text CalcMulDivOps = QStringLiteral(R"((\*|\/))");
const Text CalcAddSubOps = QStringLiteral(R"((\+|\-))");
const Text CalcForeignCharPattern = QStringLiteral(R"([^\d\.\+\-\*\/%\\\^\&\(\)\s\=]+)");
const Text CalcDigitPattern = QStringLiteral(R"(\d)");
const Text CalcOperatorPattern = QStringLiteral(R"([\+\-\*\/%\\\^\&])");
const Text CalcStripPattern = QStringLiteral(R"([^\d\.\+\-\*\/%\\\^\&\(\)]+)");

namespace {

// Full-width forms and the ideographic space and full stop become their
// half-width counterparts.
Text FoldHalfWidth(const Text& text)
{
    Text folded = text;
    for (QChar& c : folded) {
        const char16_t unit = c.unicode();
        if (unit == 0x3000)
            c = u' ';
        else if (unit == 0x3002)
            c = u'.';
        else if (unit >= 0xFF01 && unit <= 0xFF5E)
            c = QChar(char16_t(unit - 0xFEE0));
    }
    return folded;
}

// The integer part of an operand of "%" as a 32-bit integer, or nothing when
// it lies outside that range.
bool IntegerPart(double value, int64_t& result)
{
    const double whole = std::trunc(value);
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0))
        return false;
    result = int64_t(whole);
    return true;
}

// The result of one operation as number text; empty when it has none (a
// remainder by zero, an operand out of range, a result that is not finite).
Text Operate(QChar op, double left, double right)
{
    double result = 0;
    switch (op.unicode()) {
    case u'^':
        result = std::pow(left, right);
        break;
    case u'&':
        result = std::sqrt(left);
        break;
    case u'%': {
        int64_t l = 0, r = 0;
        if (!IntegerPart(left, l) || !IntegerPart(right, r) || r == 0)
            return Text();
        result = double(l % r); // in 64 bits, so -2147483648 % -1 is 0
        break;
    }
    case u'\\':
        result = (right >= -0.000001 && right <= 0.000001) ? 0 : std::trunc(left / right);
        break;
    case u'*':
        if (left == 0 || right == 0)
            return QStringLiteral("0");
        result = left * right;
        break;
    case u'/':
        result = left / right;
        break;
    case u'+':
        result = left + right;
        break;
    default:
        result = left - right;
        break;
    }
    if (!std::isfinite(result))
        return Text();
    return FormatNumberFixed(result, 15);
}

bool IsMatch(rg_TovrinZhengZeBiaoDaShiDeelxLei& regex, const Text& text, const Text& pattern)
{
    return DeelxTool_IsMatch(DeelxTool_Match(regex.RegexEngine.GetHandle(), text, pattern, 0)) != 0;
}

double RoundTo10Decimals(double value)
{
    if (value >= -0.000001 && value <= 0.000001)
        return value;
    const double scaled = std::fabs(value) * 1e10 + 0.000001;
    if (!std::isfinite(scaled))
        return value; // far beyond any decimal digit
    double whole = 0;
    const double fraction = std::modf(scaled, &whole);
    if (fraction >= 0.5)
        whole += 1;
    const double rounded = whole / 1e10;
    return value < 0 ? -rounded : rounded;
}

} // namespace

double rg_TovrinShuZhiBiaoDaShiYunSuanLei::Evaluate(Text& expression)
{
    if (!expression.isEmpty())
        expression = FoldHalfWidth(expression);
    TrimBlanks(expression, 3);
    expression.replace(u'\u00D7', u'*');
    expression.replace(u'x', u'*');
    expression.replace(u'\u00F7', u'/');
    expression.remove(u',');

    if (IsMatch(Regex, expression, CalcForeignCharPattern) || !IsMatch(Regex, expression, CalcDigitPattern)
        || !IsMatch(Regex, expression, CalcOperatorPattern))
        return CalcErrorValue;
    if (!Regex.RegexEngine.ReplaceAll(expression, CalcStripPattern, Text()))
        expression.clear(); // the library produced no text

    Text working = expression;
    while (true) {
        const qsizetype close = working.indexOf(u')');
        if (close < 0)
            break;
        // A ")" without a "(" before it closes nothing: the text is malformed.
        const qsizetype open = close > 0 ? working.lastIndexOf(u'(', close - 1) : -1;
        if (open < 0)
            return CalcErrorValue;
        Text inner = working.mid(open + 1, close - open - 1);
        if (!ReduceFlat(inner))
            return CalcErrorValue;
        working.replace(open, close - open + 1, inner);
    }
    if (!ReduceFlat(working))
        return CalcErrorValue;
    const double value = TextToDouble(working);
    if (!std::isfinite(value))
        return CalcErrorValue; // a number beyond the range of a double
    return RoundTo10Decimals(value);
}

bool rg_TovrinShuZhiBiaoDaShiYunSuanLei::ReduceFlat(Text& text)
{
    for (const Text* operators : { &CalcPowerRootOps, &CalcRemainderOps, &CalcMulDivOps, &CalcAddSubOps }) {
        if (!ReduceLevel(CalcNumberPattern + *operators + CalcNumberPattern, text))
            return false;
    }
    return true;
}

// Every step turns two numbers into one, and the result text is one number
// again in its place, so the loop ends.
bool rg_TovrinShuZhiBiaoDaShiYunSuanLei::ReduceLevel(const Text& pattern, Text& text)
{
    while (Regex.MatchAll(text, pattern) > 0) {
        const Text op = Regex.GetGroupText(1);
        const Text result = Operate(op.isEmpty() ? QChar() : op[0], TextToDouble(Regex.GetGroupText(0)),
            TextToDouble(Regex.GetGroupText(2)));
        if (result.isEmpty())
            return false;
        const Text match = Regex.GetMatchText();
        text.replace(text.indexOf(match), match.size(), result);
    }
    return true;
}
