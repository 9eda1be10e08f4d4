#pragma once
#include "platform/runtime_types.h"

// Turns a search text with the wildcards "?" (any one character or none) and
// "*" (any run of characters, line breaks included) into a regular
// expression that matches it anywhere in a text. "|" stays an alternation
// ("a|b" finds a or b); every other character that has a meaning in a
// pattern is escaped, so it matches itself.
Text WildcardToPattern(const Text& text);
