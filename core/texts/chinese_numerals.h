#pragma once
// Whole numbers in Chinese numerals, as the default names of top-level notes
// count them.
#include "platform/runtime_types.h"

// n in Chinese numerals: each non-zero digit with its place unit, "万" and
// "亿" after their groups, one "零" for every run of zeros between two
// non-zero digits (also where the run crosses a group), nothing for
// trailing zeros, and no short form for 10 to 19 ("一十"). 0 and negative
// numbers give "零".
Text ChineseNumeral(int64_t n);
