#pragma once
#include "platform/runtime_types.h"

// Orders character ranges (parallel arrays of starts and lengths, and
// optionally values that travel with them) by start, keeps the longest of
// ranges with the same start, and joins every group of overlapping or
// touching ranges into one. The arrays are rewritten in place.
void SortAndMergeRanges(IntArray& starts, IntArray& lengths, IntArray* values = nullptr);
