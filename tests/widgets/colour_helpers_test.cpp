/*
 * Checks the conversions between packed integer colours, hue-saturation-luminance triples and hex
 * texts. A colour keeps red in its low byte and blue in its third, while a hex text puts red
 * first, so the two notations read byte-reversed against one another. Luminance runs up to 240 for
 * white, and pure red, green and blue lie 80 hue units apart. The tests share no state and can run
 * in any order.
 */
#include "widgets/drawing/colour_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(ColourHelpers, ColoursToHueSaturationLuminance)
{
    struct Case {
        int32_t colour;
        IntArray hsl;
    };
    const Case cases[] = {
        { 0x0000FF, { 0, 240, 120 } }, // red
        { 0x00FF00, { 80, 240, 120 } }, // green
        { 0xFF0000, { 160, 240, 120 } }, // blue
        { 0xFFFFFF, { 0, 0, 240 } }, { 0x000000, { 0, 0, 0 } },
        { int32_t(0xFF0000FF), { 0, 240, 120 } }, // the top byte is ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColourToHsl(c.colour), c.hsl) << std::hex << c.colour;
}

TEST(ColourHelpers, HueSaturationLuminanceToColours)
{
    EXPECT_EQ(HslToColour(0, 240, 120), 0x0000FF);
    EXPECT_EQ(HslToColour(80, 240, 120), 0x00FF00);
    EXPECT_EQ(HslToColour(160, 240, 120), 0xFF0000);
    for (const double h : { 0.0, 60.0, 200.0 })
        EXPECT_EQ(HslToColour(h, 180, 0), 0);
    EXPECT_EQ(HslToColour(240, 240, 120), 0x7F7F7F); // outside the six sectors: grey
    // Both ways truncate, so a round trip loses a little (values worked out
    // by hand from the conversion rules).
    const IntArray hsl = ColourToHsl(0x5A7FC0);
    // Red 192, green 127 and blue 90 give 14.5, 107.4 and 132.7 before the fractions are cut.
    EXPECT_EQ(hsl, (IntArray { 14, 107, 132 }));
    EXPECT_EQ(HslToColour(hsl[0], hsl[1], hsl[2]), 0x597CBF);
}

TEST(ColourHelpers, LightenKeepsHueAndSaturation)
{
    // Red 0x88 and blue 0 give luminance 64, so the 200 below comes from lightening.
    const int32_t pale = LightenColour(0x004488);
    const IntArray hsl = ColourToHsl(pale);
    EXPECT_NEAR(hsl[2], 200, 1);
    EXPECT_NEAR(hsl[0], ColourToHsl(0x004488)[0], 2);
}

TEST(ColourHelpers, HexTexts)
{
    EXPECT_EQ(ColourToHexText(0x5A7FC0), QStringLiteral("#C07F5A"));
    EXPECT_EQ(ColourToHexText(0x0A0B0C), QStringLiteral("#0C0B0A"));
    EXPECT_EQ(ColourToHexText(-1), Text());
    struct Case {
        const char16_t* text;
        int32_t colour;
    };
    // Pairs fill the colour from the low byte up: 12 lands lowest, 78 highest.
    const Case cases[] = {
        { u"#C07F5A", 0x5A7FC0 },
        { u"#c07f5a", 0x5A7FC0 },
        { u"colour C07F5A", 0x5A7FC0 }, // the last six characters
        { u"#FFF", 0x0000FF },
        { u"#12345678", 0x78563412 },
        { u"#GG0000", 0x0000FF },
        { u"#0G", 0xFF },
        { u"#", 0 },
        { u"", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexTextToColour(QString::fromUtf16(c.text)), c.colour)
            << QString::fromUtf16(c.text).toStdString();
}

} // namespace
