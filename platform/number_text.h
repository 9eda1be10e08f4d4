#pragma once
// Number texts with the C runtime's semantics, independent of the process
// locale (Qt sets the C library's locale from the environment, which would
// otherwise turn "1.5" into "1,5").
#include "platform/runtime_types.h"

// printf's "%.<precision>G": up to precision significant digits, upper-case
// "E" exponent, trailing zeros dropped.
Text FormatDoubleG(double value, int precision);
// printf's "%.<decimals>f".
Text FormatDoubleFixed(double value, int decimals);

// The C runtime's _wtof: leading white space, an optional sign, digits with an
// optional point and exponent ("inf" and "nan" too); 0 when nothing converts.
double TextToDouble(const Text& text);
// The C runtime's _wtoi: leading white space, an optional sign, decimal
// digits up to the first other character; 0 when there are none; clamped to
// the 32-bit range.
int32_t TextToInt(const Text& text);
// Like TextToInt, clamped to the 64-bit range.
int64_t TextToInt64(const Text& text);
// Whether the text starts with "0x" or "0X".
bool HasHexPrefix(const Text& text);
// The hexadecimal digits after a "0x" or "0X" prefix (either letter case), up
// to the first other character; the low 32 bits are kept, so eight digits keep
// their bit pattern. A text without the prefix gives 0.
int32_t ParseHexInt(const Text& text);
// Like ParseHexInt, keeping the low 64 bits.
int64_t ParseHexInt64(const Text& text);
