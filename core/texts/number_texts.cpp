/*
 * Writes doubles and flags as text and reads flags back. NumberToText tries the short form first
 * and then longer fixed forms, reading each one back until the value is met exactly.
 * NeedsMoreThan13Decimals works on the number alone, by moving its decimal digits in front of the
 * point one at a time.
 */
#include "core/texts/number_texts.h"

#include "core/texts/text_split.h"
#include "platform/number_text.h"

#include <cmath>
#include <cstdint>

Text FormatNumberFixed(double value, int decimals)
{
    Text text = FormatDoubleFixed(value, decimals);
    // Infinities and NaN have no decimal point and keep their form.
    if (!text.contains(QLatin1Char('.')))
        return text;
    // Zeros may be cut here because a point is known to be present: "100.000" shrinks to "100."
    // and then to "100", and the point stops the loop before the zeros of the whole part.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u'0')
        --end;
    if (end > 0 && text[end - 1] == u'.')
        --end;
    text.truncate(end);
    return text;
}

Text FormatNumberG15(double value)
{
    return (value >= -0.000001 && value <= 0.000001) ? QStringLiteral("0") : FormatDoubleG(value, 15);
}

Text NumberToText(double value)
{
    // 0.1 + 0.2 gives "0.3" here, which reads back as another double; the loop then succeeds at 17
    // decimals with "0.30000000000000004". A value such as 1e-7 gives "0" here and "0.0000001" at
    // 15 decimals. NaN equals nothing, so it runs through to the last candidate.
    Text candidate = FormatNumberG15(value);
    if (TextToDouble(candidate) == value)
        return candidate;
    for (int decimals = 15; decimals <= 20; ++decimals) {
        candidate = FormatNumberFixed(value, decimals);
        if (TextToDouble(candidate) == value)
            return candidate;
    }
    return candidate;
}

bool NeedsMoreThan13Decimals(double value)
{
    if (!(value > 0))
        return false; // zero, negatives and NaN
    // Beyond the 64-bit range a double has no fractional digits at all.
    if (value >= 9223372036854775807.0)
        return false;
    const int64_t whole = static_cast<int64_t>(value);
    double tolerance = 1e-15;
    if (value > 1)
        tolerance *= static_cast<double>(whole);
    double fraction = value - static_cast<double>(whole);
    double digits = std::trunc(fraction);
    int count = 0;
    // The loop stops when the rest is within the tolerance of the digits so far or of the next
    // whole number. 0.25 goes through 2.5 to 25 and stops at count 2; one third still has a rest
    // at count 13 and gives true at 14.
    while (fraction - digits > tolerance && std::trunc(tolerance + fraction) == digits) {
        ++count;
        fraction *= 10;
        tolerance *= 10;
        if (count > 13)
            return true;
        digits = std::trunc(fraction);
    }
    return count > 13;
}

Text BoolToText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

namespace {

// Folds text but not word, so word must be given in lower case.
bool EqualsFoldingAscii(QStringView text, QStringView word)
{
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t a = text[i].unicode();
        if (a >= u'A' && a <= u'Z')
            a = char16_t(a - u'A' + u'a');
        if (a != word[i].unicode())
            return false;
    }
    return true;
}

} // namespace

bool TextToBool(const Text& text)
{
    const Text word = TrimSplitBlanks(text);
    // The false words ("假", "false", "0") and every other text give false.
    return EqualsFoldingAscii(word, u"真") || EqualsFoldingAscii(word, u"true")
        || EqualsFoldingAscii(word, u"1");
}
