/*
 * Converts a comma-separated font text to and from a plain font object and a QFont with its
 * escapement. Both readers take their parts from SpecParts, and both writers must keep the same
 * order: face, size, bold, italic, underline, strike-out, escapement. The object keeps the size as
 * written, while the QFont functions convert between points and pixels by logicalDpi.
 */
#include "core/texts/font_spec.h"

#include "core/texts/number_texts.h"
#include "core/texts/text_split.h"
#include "platform/number_text.h"

#include <cmath>

namespace {

constexpr int SpecFieldCount = 7;

// "0x"-prefixed parts are hexadecimal, all others decimal with an optional
// sign; reading stops at the first character that does not fit.
int32_t SpecInteger(const Text& part)
{
    if (part.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        return ParseHexInt(part);
    return TextToInt(part);
}

TextArray SpecParts(const Text& fontSpec)
{
    TextArray parts = SplitTrimmed(fontSpec, QStringLiteral(","), true);
    // Brings the list to exactly seven parts whatever the text held, so the readers may index 0 to
    // 6 unchecked.
    parts.resize(SpecFieldCount);
    return parts;
}

} // namespace

void rg_TovrinZiTiLei1::FromSpecText(const Text& fontSpec)
{
    const TextArray parts = SpecParts(fontSpec);
    FaceName = parts[0];
    PointSize = SpecInteger(parts[1]);
    Bold = TextToBool(parts[2]) ? 1 : 0;
    Italic = TextToBool(parts[3]) ? 1 : 0;
    Underline = TextToBool(parts[4]) ? 1 : 0;
    StrikeOut = TextToBool(parts[5]) ? 1 : 0;
    Escapement = SpecInteger(parts[6]);
}

Text rg_TovrinZiTiLei1::ToSpecText() const
{
    const Text separator = QStringLiteral(", ");
    return FaceName + separator + Text::number(PointSize) + separator + BoolToText(Bold != 0) + separator
        + BoolToText(Italic != 0) + separator + BoolToText(Underline != 0) + separator
        + BoolToText(StrikeOut != 0) + separator + Text::number(Escapement);
}

ControlFont ControlFontFromSpecText(const Text& fontSpec, const QFont& defaultFont, double logicalDpi)
{
    // An empty face or a size that is not positive keeps the default font's own. The weight and
    // the three style flags are always overwritten, so a missing flag turns the default's bold
    // off.
    ControlFont result { defaultFont, 0 };
    const TextArray parts = SpecParts(fontSpec);
    if (!parts[0].isEmpty())
        result.Font.setFamily(parts[0].left(31));
    // 10 points at 96 dpi give 13.33 + 0.5, cut to 13 pixels.
    const int64_t height = int64_t(double(TextToInt(parts[1])) * logicalDpi / 72.0 + 0.5);
    if (height > 0)
        result.Font.setPixelSize(int(qMin<int64_t>(height, 0xFFFF)));
    const QLatin1StringView one("1");
    result.Font.setWeight(parts[2] == one ? QFont::Bold : QFont::Normal);
    result.Font.setItalic(parts[3] == one);
    result.Font.setUnderline(parts[4] == one);
    result.Font.setStrikeOut(parts[5] == one);
    if (!parts[6].isEmpty()) {
        // The remainder keeps the sign, so -900 needs 3600 added and becomes 2700; 4500 becomes
        // 900.
        int32_t angle = TextToInt(parts[6]) % 3600;
        result.Escapement = angle < 0 ? angle + 3600 : angle;
    }
    return result;
}

Text ControlFontSpecText(const QFont& font, int32_t escapement, double logicalDpi)
{
    // A font set in points has no pixel size of its own; its pixel height
    // follows from the same screen resolution.
    const double pixels
        = font.pixelSize() > 0 ? double(font.pixelSize()) : std::fabs(font.pointSizeF()) * logicalDpi / 72.0;
    // 13 pixels at 96 dpi give 9.75 + 0.5, cut to 10 points. The check keeps a resolution of 0
    // from dividing.
    const int32_t points
        = logicalDpi > 0 ? int32_t(std::fabs(std::round(pixels)) * 72.0 / logicalDpi + 0.5) : 0;
    // A comma inside the face would shift every later part on reading, so such a name is left out.
    const Text face = font.family().contains(u',') ? Text() : font.family();
    const Text separator = QStringLiteral(", ");
    return face + separator + Text::number(points) + separator + BoolToText(font.weight() > 699) + separator
        + BoolToText(font.italic()) + separator + BoolToText(font.underline()) + separator
        + BoolToText(font.strikeOut()) + separator + Text::number(escapement);
}
