#pragma once
// Number and boolean texts that must read back to the same value or take one
// fixed form (metadata files, calculation results, font flags).
#include "platform/runtime_types.h"

// "0" when the number lies within 0.000001 of zero (both bounds included),
// otherwise "%.15G": the number form of the settings file and of metadata.
Text FormatNumberG15(double value);

// The first of FormatNumberG15 and fixed forms with 15 to 20
// decimals that reads back (as _wtof reads) to exactly the value; the last
// tried form when none does.
Text NumberToText(double value);

// Fixed notation with the given number of decimals (callers pass 15 to 20),
// trailing zeros and then a trailing "." removed: 2.5 gives "2.5", 100 gives
// "100", negative zero gives "-0".
Text FormatNumberFixed(double value, int decimals);

// Whether the fractional part of a positive number needs more than 13
// decimal digits, with a tolerance of 1e-15 relative to the integer part.
// Zero and negative numbers give false.
bool NeedsMoreThan13Decimals(double value);

// "1" or "0".
Text BoolToText(bool value);

// True exactly for "真", "true" (any ASCII letter case) and "1" once
// characters up to U+0020 and U+3000 are trimmed from both ends.
bool TextToBool(const Text& text);
