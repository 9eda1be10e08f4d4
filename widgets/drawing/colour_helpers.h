#pragma once
// Colour conversions of the drawn widgets and the colour picker: hue,
// saturation and luminance on the 0-240 scale of the Windows colour dialog
// (hue 0-239), and "#RRGGBB" texts. Colours are 0x00BBGGRR.
#include "platform/runtime_types.h"

// Hue, saturation, luminance (truncated, not rounded).
IntArray ColourToHsl(int32_t colour);
int32_t HslToColour(double hue, double saturation, double luminance);
// The colour with its luminance replaced by 200: a pale tint.
int32_t LightenColour(int32_t colour);
// "#" and six upper-case digits (red, green, blue); empty for -1.
Text ColourToHexText(int32_t colour);
// The colour of a "#RRGGBB" text (also without "#": its last six
// characters); pairs of digits read as little-endian bytes.
int32_t HexTextToColour(const Text& text);
