#pragma once
// Colours as the program stores them: 0x00BBGGRR integers (the top byte is
// not part of the colour).
#include <QColor>

#include <cstdint>

inline QColor ColourFromBgr(int32_t colour)
{
    const auto c = uint32_t(colour);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline int32_t BgrFromColour(const QColor& colour)
{
    return int32_t(
        uint32_t(colour.red()) | (uint32_t(colour.green()) << 8) | (uint32_t(colour.blue()) << 16));
}

// The desktop's button-face colour (COLOR_BTNFACE): the application
// palette's button colour.
int32_t SystemButtonFaceColour();
