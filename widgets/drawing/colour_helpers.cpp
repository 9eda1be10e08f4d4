/*
 * Converts packed colours, with red in the lowest byte, to and from hue, saturation and luminance
 * on a 240 scale and to and from hex text. The functions share no state, so they can be called in
 * any order. LightenColour goes through both HSL conversions. Channels and scale values are
 * truncated, so a round trip may come back slightly darker.
 */
#include "widgets/drawing/colour_helpers.h"

#include <algorithm>
#include <cmath>

IntArray ColourToHsl(int32_t colour)
{
    const auto c = uint32_t(colour);
    const double r = (c & 0xFF) / 255.0;
    const double g = ((c >> 8) & 0xFF) / 255.0;
    const double b = ((c >> 16) & 0xFF) / 255.0;
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    const double d = max - min;
    const double l = (max + min) * 0.5;
    double h = 0.0;
    double s = 0.0;
    // Greys skip this block and keep hue and saturation 0, since d would be a zero divisor.
    if (std::fabs(d) >= 1e-6) {
        s = l <= 0.5 ? d / (max + min) : d / (2.0 - max - min);
        const double dr = (max - r) / d;
        const double dg = (max - g) / d;
        const double db = (max - b) / d;
        // Hue is counted in sixths of the circle, offset by which channel is largest. Pure blue
        // gives 4 + 1 - 1 = 4, stored as 160; magenta gives 0 - 1 = -1, wrapped to 5 and stored as
        // 200.
        if (r == max)
            h = db - dg;
        else if (g == max)
            h = 2.0 + dr - db;
        else
            h = 4.0 + dg - dr;
        if (h < 0)
            h += 6.0;
    }
    return { int32_t(std::trunc(h * 40.0)), int32_t(std::trunc(s * 240.0)), int32_t(std::trunc(l * 240.0)) };
}

int32_t HslToColour(double hue, double saturation, double luminance)
{
    const double h = hue / 240.0;
    const double s = saturation / 240.0;
    const double l = luminance / 240.0;
    // q is the largest channel and p, below, the smallest; luminance is their midpoint.
    const double q = l <= 0.5 ? (s + 1.0) * l : s + l - s * l;
    double r = l;
    double g = l;
    double b = l;
    // Black has q = 0 and must not reach the division by q below.
    if (q > 0) {
        const double x = h * 6.0;
        // i is the sixth of the circle and f the way through it. A hue of 240 gives i = 6, which
        // matches no branch and leaves the grey of l.
        const double i = std::trunc(x);
        const double f = x - i;
        const double p = l + l - q;
        const double t = ((q - p) / q) * q * f;
        const double up = p + t;
        const double down = q - t;
        if (i == 0) {
            r = q, g = up, b = p;
        } else if (i == 1) {
            r = down, g = q, b = p;
        } else if (i == 2) {
            r = p, g = q, b = up;
        } else if (i == 3) {
            r = p, g = down, b = q;
        } else if (i == 4) {
            r = up, g = p, b = q;
        } else if (i == 5) {
            r = q, g = p, b = down;
        }
    }
    const auto channel = [](double v) { return uint32_t(int64_t(std::trunc(v * 255.0))) & 0xFF; };
    return int32_t(channel(r) | (channel(g) << 8) | (channel(b) << 16));
}

// Hue and saturation are kept. Any grey, black included, becomes 0xD4D4D4, as 200 / 240 * 255 =
// 212.5 is cut to 212.
int32_t LightenColour(int32_t colour)
{
    const IntArray hsl = ColourToHsl(colour);
    return HslToColour(hsl[0], hsl[1], 200);
}

Text ColourToHexText(int32_t colour)
{
    if (colour == -1)
        return Text();
    const auto c = uint32_t(colour);
    Text text = QStringLiteral("#");
    for (const int shift : { 0, 8, 16 })
        text += QStringLiteral("%1").arg((c >> shift) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

namespace {
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}
} // namespace

// "#FF8000" gives 0x000080FF. A fourth pair lands in the top byte and an odd last digit is
// ignored. An unreadable low digit turns its pair into 0xFF, while an unreadable high digit counts
// as 15, so "G1" reads as 0xF1.
int32_t HexTextToColour(const Text& text)
{
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    const Text digits = hash >= 0 ? text.mid(hash + 1) : text.right(6);
    uint32_t colour = 0;
    const qsizetype pairs = std::min<qsizetype>(digits.size() / 2, 4);
    for (qsizetype i = 0; i < pairs; ++i) {
        const int high = HexValue(digits[2 * i]);
        const int low = HexValue(digits[2 * i + 1]);
        uint32_t byte;
        if (low < 0)
            byte = 0xFF;
        else
            byte = uint32_t((high < 0 ? 15 : high) * 16 + low);
        colour |= byte << (8 * i);
    }
    return int32_t(colour);
}
