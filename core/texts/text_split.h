#pragma once
// Splitting a text into trimmed parts, as the lists of names, patterns and
// font fields are read throughout the program. Here a blank is a code unit
// up to U+0020 or U+3000 (unlike TrimBlanks, U+00A0 is not one).
#include "platform/runtime_types.h"

// The text without the blanks at both ends.
Text TrimSplitBlanks(const Text& text);

// The parts of text between the occurrences of separator, each trimmed of
// blanks. Empty parts are dropped unless keepEmptyParts is set; then a
// separator at the end gives an empty last part, and an empty text one empty
// part.
TextArray SplitTrimmed(const Text& text, const Text& separator, bool keepEmptyParts = false);
