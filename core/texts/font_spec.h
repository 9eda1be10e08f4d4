#pragma once
// FontSpecText: a font as one line of text, the form in which settings store
// fonts and controls take and give them: face, point size, bold, italic,
// underline and strike-out ("1" or "0") and the escapement in tenths of a
// degree, joined with ", ".
#include "platform/object_protocol.h"

#include <QFont>

inline const Text DefaultFontSpecText = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");

// A font description that converts between FontSpecText and its fields, so
// that one property can be changed and the result written back.
class rg_TovrinZiTiLei1 : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinZiTiLei1, PlatformObject)
public:
    Text FaceName = QStringLiteral("微软雅黑");
    int32_t PointSize = 11;
    int32_t Bold = 0;
    int32_t Italic = 0;
    int32_t Underline = 0;
    int32_t StrikeOut = 0;
    int32_t Escapement = 0;
    int32_t SpareValue = 0;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("FaceName", FaceName).Add("PointSize", PointSize).Add("Bold", Bold).Add("Italic", Italic);
        f.Add("Underline", Underline).Add("StrikeOut", StrikeOut).Add("Escapement", Escapement);
        f.Add("SpareValue", SpareValue);
    }

    // Reads every field but SpareValue from the text; missing parts read as
    // empty (face empty, numbers 0, flags off), parts after the seventh are
    // ignored.
    void FromSpecText(const Text& fontSpec);
    // The face is written as it is, even when it holds a comma (which then
    // splits it when read back).
    Text ToSpecText() const;
};

// A control's font made from a FontSpecText over the default user-interface
// font: an empty face or a size that gives no positive height keeps the
// default's; the flags are set only by an exact "1". Qt fonts have no
// escapement, so it is handed back beside the font, in 0 to 3599.
struct ControlFont {
    QFont Font;
    int32_t Escapement = 0;
};
ControlFont ControlFontFromSpecText(const Text& fontSpec, const QFont& defaultFont, double logicalDpi);

// The FontSpecText a control reports for its font: the face (left out when it
// holds a comma), the point size from the pixel height, the four flags and
// the escapement.
Text ControlFontSpecText(const QFont& font, int32_t escapement, double logicalDpi);
