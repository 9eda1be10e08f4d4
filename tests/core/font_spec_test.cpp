/*
 * Checks the comma-separated text form of a font description: a face, a size, four flags and an
 * escapement. One group of tests parses such text into a description object, writes it back and
 * streams it. The other turns the same text into a Qt font plus an escapement and reports a
 * control's font as text again. The two readers differ: the description takes several words for
 * true, the control font only "1".
 */
#include <gtest/gtest.h>

#include "tests/support/text_literal.h"

#include "core/texts/font_spec.h"

TEST(FontSpec, NewDescriptionWritesTheDefault)
{
    rg_TovrinZiTiLei1 font;
    EXPECT_EQ(font.ToSpecText(), DefaultFontSpecText);
    EXPECT_EQ(font.ToSpecText(), T("微软雅黑, 11, 0, 0, 0, 0, 0"));
}

TEST(FontSpec, ReadsFields)
{
    struct Case {
        Text fontSpec;
        Text face;
        int32_t size, bold, italic, underline, strikeOut, escapement;
    };
    // Missing fields read as 0 and fields past the seventh are ignored, so the two 1s that end "A,
    // 8, 0, 0, 0, 0, 5, 1, 1" have no effect. Numbers may be hexadecimal ("0x10" is 16) and stop
    // at the first character that does not fit ("12pt" is 12). Blanks around a field go, the
    // ideographic space U+3000 too, while blanks inside a face stay.
    const Case cases[] = {
        { T("Arial, 12"), T("Arial"), 12, 0, 0, 0, 0, 0 },
        { T("宋体, 9, 真, TRUE, 1, 0, 900"), T("宋体"), 9, 1, 1, 1, 0, 900 },
        { T("A, 10, 2, yes, , x, -450"), T("A"), 10, 0, 0, 0, 0, -450 },
        { T("A, 0x10"), T("A"), 16, 0, 0, 0, 0, 0 },
        { T("A, 0X1f, 0, 0, 0, 0, 0xA"), T("A"), 31, 0, 0, 0, 0, 10 },
        { T("A, 12pt"), T("A"), 12, 0, 0, 0, 0, 0 },
        { T("A, 8, 0, 0, 0, 0, 5, 1, 1"), T("A"), 8, 0, 0, 0, 0, 5 },
        { T(" \u3000Face Name , 14 ,1,"), T("Face Name"), 14, 1, 0, 0, 0, 0 },
        { Text(), Text(), 0, 0, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        rg_TovrinZiTiLei1 font;
        // The text has no field for SpareValue, so parsing must leave this 42 alone, even when the
        // text is empty and the checked fields become 0.
        font.SpareValue = 42;
        font.FromSpecText(c.fontSpec);
        const std::string at = c.fontSpec.toStdString();
        EXPECT_EQ(font.FaceName, c.face) << at;
        EXPECT_EQ(font.PointSize, c.size) << at;
        EXPECT_EQ(font.Bold, c.bold) << at;
        EXPECT_EQ(font.Italic, c.italic) << at;
        EXPECT_EQ(font.Underline, c.underline) << at;
        EXPECT_EQ(font.StrikeOut, c.strikeOut) << at;
        EXPECT_EQ(font.Escapement, c.escapement) << at;
        EXPECT_EQ(font.SpareValue, 42) << at;
    }
}

TEST(FontSpec, RoundTrips)
{
    // Escapements pass through as written: neither -900 nor 3599 is brought into another range. An
    // empty face survives as an empty first field.
    const Text specs[] = { T("微软雅黑, 11, 0, 0, 0, 0, 0"), T("Arial, 12, 1, 0, 1, 0, 0"),
        T("宋体, 72, 1, 1, 1, 1, -900"), T(", 0, 0, 0, 0, 1, 3599") };
    for (const Text& fontSpec : specs) {
        rg_TovrinZiTiLei1 font;
        font.FromSpecText(fontSpec);
        EXPECT_EQ(font.ToSpecText(), fontSpec);
        rg_TovrinZiTiLei1 again;
        again.FromSpecText(font.ToSpecText());
        EXPECT_TRUE(again.IsEqual(font));
    }
    // Flags written another way come back in their one form.
    rg_TovrinZiTiLei1 font;
    font.FromSpecText(T("A,10,真,true,0,TRUE,0"));
    EXPECT_EQ(font.ToSpecText(), T("A, 10, 1, 1, 0, 1, 0"));
}

TEST(FontSpec, FaceWithCommaShiftsTheFields)
{
    rg_TovrinZiTiLei1 font;
    font.FaceName = T("A,B");
    font.PointSize = 12;
    font.Bold = 1;
    // The writer does not quote a comma in the face. "A,B, 12, 1" therefore reads as face "A",
    // size from "B" (0), bold from "12" and italic from "1": each value lands one field late.
    const Text fontSpec = font.ToSpecText();
    EXPECT_EQ(fontSpec, T("A,B, 12, 1, 0, 0, 0, 0"));
    rg_TovrinZiTiLei1 back;
    back.FromSpecText(fontSpec);
    EXPECT_EQ(back.FaceName, T("A"));
    EXPECT_EQ(back.PointSize, 0);
    EXPECT_EQ(back.Bold, 0); // "12" is no boolean
    EXPECT_EQ(back.Italic, 1);
}

TEST(FontSpec, StreamAndEquality)
{
    rg_TovrinZiTiLei1 font;
    font.FromSpecText(T("黑体, 20, 1, 0, 0, 1, 450"));
    ByteStream out;
    font.SaveToStream(out);
    // Face (4 + 4 + 2) and seven int32 values.
    EXPECT_EQ(out.Bytes().size(), 10 + 28);
    rg_TovrinZiTiLei1 back;
    ByteStream in(out.Bytes());
    back.LoadFromStream(in);
    EXPECT_TRUE(back.IsEqual(font));
    back.Escapement = 0;
    EXPECT_FALSE(back.IsEqual(font));
    // Reset returns to the default description, not to zeros and an empty face.
    back.Reset();
    EXPECT_EQ(back.ToSpecText(), DefaultFontSpecText);
}

TEST(FontSpec, ControlFontFromSpec)
{
    QFont base(QStringLiteral("Base Face"));
    // 13 differs from the 16 expected below, so a size taken from the base by mistake would show.
    base.setPixelSize(13);
    ControlFont f = ControlFontFromSpecText(T("Other, 12, 1, 1, 0, 1, -900"), base, 96);
    EXPECT_EQ(f.Font.family(), T("Other"));
    EXPECT_EQ(f.Font.pixelSize(), 16); // 12 pt at 96 dpi
    EXPECT_EQ(f.Font.weight(), QFont::Bold);
    EXPECT_TRUE(f.Font.italic());
    EXPECT_FALSE(f.Font.underline());
    EXPECT_TRUE(f.Font.strikeOut());
    // The control wants an angle that is not negative, in tenths of a degree: -900 + 3600 = 2700.
    EXPECT_EQ(f.Escapement, 2700);

    // An empty face and size 0 keep the default's face and height.
    ControlFont kept = ControlFontFromSpecText(T(", 0, 0, 0, 1, 0"), base, 96);
    EXPECT_EQ(kept.Font.family(), T("Base Face"));
    EXPECT_EQ(kept.Font.pixelSize(), 13);
    EXPECT_TRUE(kept.Font.underline());
    EXPECT_EQ(kept.Font.weight(), QFont::Normal);
    EXPECT_EQ(kept.Escapement, 0);

    // Only an exact "1" sets a flag here.
    ControlFont strict = ControlFontFromSpecText(T("A, 10, true, 真"), base, 96);
    EXPECT_EQ(strict.Font.weight(), QFont::Normal);
    EXPECT_FALSE(strict.Font.italic());

    ControlFont longFace = ControlFontFromSpecText(Text(40, u'f') + T(", 9"), base, 120);
    // The face of 40 characters is cut to its first 31.
    EXPECT_EQ(longFace.Font.family().size(), 31);
    EXPECT_EQ(longFace.Font.pixelSize(), 15); // 9 * 120 / 72 = 15
}

TEST(FontSpec, ControlReportsItsFont)
{
    QFont font(T("宋体"));
    font.setPixelSize(16);
    font.setWeight(QFont::Bold);
    font.setUnderline(true);
    // Pixels go back to points by 72 / dpi: 16 * 72 / 96 = 12.
    EXPECT_EQ(ControlFontSpecText(font, 900, 96), T("宋体, 12, 1, 0, 1, 0, 900"));
    QFont comma;
    // setFamilies takes the name as one whole family, comma included.
    comma.setFamilies({ T("A,B") });
    comma.setPixelSize(15);
    // A face with a comma would shift the fields, so it is reported as empty, which on reading
    // means the default's face. The size loses its fraction: 15 * 72 / 96 = 11.25 becomes 11.
    EXPECT_EQ(ControlFontSpecText(comma, 0, 96), T(", 11, 0, 0, 0, 0, 0"));
    // What a control reports reads back to the same font.
    ControlFont back = ControlFontFromSpecText(ControlFontSpecText(font, 900, 96), QFont(), 96);
    EXPECT_EQ(back.Font.family(), T("宋体"));
    // 12 * 96 / 72 = 16, so whole points lose nothing for this size.
    EXPECT_EQ(back.Font.pixelSize(), 16);
    EXPECT_EQ(back.Escapement, 900);
}
