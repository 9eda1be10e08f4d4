/*
 * Converts typed values to and from the texts that the base class stores by section and key. Each
 * accessor works on CurrentSection, so set that first. Setters change only the set in memory;
 * SaveFile brings it to disk.
 */
#include "core/settings/config.h"

#include "core/texts/number_texts.h"
#include "core/texts/text_utils.h"
#include "platform/number_text.h"

namespace {

const Text CrLf = QStringLiteral("\r\n");
const Text TrueText = QStringLiteral("真");
const Text FalseText = QStringLiteral("假");

Text BoolForm(bool value)
{
    return value ? TrueText : FalseText;
}

} // namespace

Text rg_TovrinPeiZhiLei::GetText(const Text& key, const Text& defaultText) const
{
    // The replacement runs over the default too, so a U+001E in it also comes out as CR LF.
    return ReplaceTextFrom(GetValue(CurrentSection, key, defaultText), RecordSeparatorText(), CrLf, 0, -1);
}

bool rg_TovrinPeiZhiLei::SetText(const Text& key, const Text& text)
{
    SetValue(CurrentSection, key, ReplaceTextFrom(text, CrLf, RecordSeparatorText(), 0, -1));
    return true;
}

double rg_TovrinPeiZhiLei::GetNumber(const Text& key, double defaultNumber) const
{
    // The default passes through its text form: 0.0000001 becomes "0" and is returned as 0.
    return TextToDouble(GetValue(CurrentSection, key, FormatNumberG15(defaultNumber)));
}

bool rg_TovrinPeiZhiLei::SetNumber(const Text& key, double number)
{
    SetValue(CurrentSection, key, FormatNumberG15(number));
    return true;
}

int32_t rg_TovrinPeiZhiLei::GetInt(const Text& key, int32_t defaultInt) const
{
    // "0x1F" reads as 31 and "31" as 31; the default is written in decimal.
    const Text stored = GetValue(CurrentSection, key, Text::number(defaultInt));
    // No blank is skipped before the "0x" test: " 0x10" reads as 0.
    if (stored.size() >= 2 && stored[0] == u'0' && (stored[1] == u'x' || stored[1] == u'X'))
        return ParseHexInt(stored);
    return TextToInt(stored);
}

bool rg_TovrinPeiZhiLei::SetInt(const Text& key, int32_t value)
{
    SetValue(CurrentSection, key, Text::number(value));
    return true;
}

bool rg_TovrinPeiZhiLei::GetBool(const Text& key, bool defaultBool) const
{
    // Any stored text other than "真" is false, even when defaultBool is true; the default counts
    // only when the key is missing.
    return GetValue(CurrentSection, key, BoolForm(defaultBool)) == TrueText;
}

bool rg_TovrinPeiZhiLei::SetBool(const Text& key, bool value)
{
    SetValue(CurrentSection, key, BoolForm(value));
    return true;
}
