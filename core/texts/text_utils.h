#pragma once
// Small stateless functions on texts and numbers: trimming, taking paths
// apart, joining, cutting out between markers, replacing, unifying line
// breaks, measuring wrapped text, and a few numbers for layout and keys.
// Indexes count UTF-16 code units from 0.
#include "core/texts/position_record.h"
#include "platform/runtime_types.h"

class QWidget;

// Blanks are the code units up to U+0020 (U+0000 included), U+00A0 and U+3000.
// Mode 0 removes them at both ends, mode 3 everywhere; other modes change nothing.
void TrimBlanks(Text& text, int32_t mode = 0);

// The part before the last separator ("\", or "/" when useSlash is not 0),
// with the separator appended when appendSeparator is 1 and the part is not
// empty; empty when there is no separator.
Text GetPathFolder(const Text& path, int32_t useSlash = 0, int32_t appendSeparator = 0);
// The part after the last separator; the whole path when there is none.
Text GetPathFileName(const Text& path, int32_t useSlash = 0);
// The file name after the last "\" without its last "." and what follows.
Text GetPathFileTitle(const Text& path);

// U+001E, which the settings file stores in place of a CR LF inside a value.
Text RecordSeparatorText();

// Joins items with separator. alwaysSeparate: a separator before every item
// but the first, else only between non-empty parts. fileTitles: each item
// becomes its GetPathFileTitle; trimItems: TrimBlanks mode 0. With
// randomSeparators each item picks one of them at random, and separator
// keeps the last pick. prefix and suffix go round every item.
Text JoinTextArray(const TextArray& items, Text& separator, int32_t alwaysSeparate = 0,
    int32_t fileTitles = 0, int32_t trimItems = 0, const TextArray& randomSeparators = {},
    const Text& prefix = {}, const Text& suffix = {});
inline Text JoinTextArray(const TextArray& items, const Text& separator, int32_t alwaysSeparate = 0,
    int32_t fileTitles = 0, int32_t trimItems = 0, const TextArray& randomSeparators = {},
    const Text& prefix = {}, const Text& suffix = {})
{
    Text copy = separator;
    return JoinTextArray(
        items, copy, alwaysSeparate, fileTitles, trimItems, randomSeparators, prefix, suffix);
}

// The text between the first startMarker at or after position (the start of
// the source when startMarker is empty) and the next endMarker (the end when
// it is empty). On success position moves past the end marker and the start
// marker's index is appended to starts; on a miss position becomes -2 and
// the result is empty.
Text TextBetween(const Text& source, const Text& startMarker, const Text& endMarker, BoxedInt& position,
    int32_t ignoreCase = 0, IntArray* starts = nullptr);

// A copy of source with searched replaced from start on, left to right: every
// occurrence when count < 0, at most count when count > 0, none when 0.
Text ReplaceTextFrom(
    const Text& source, const Text& searched, const Text& replacement, int32_t start, int32_t count);

// Replaces every lone CR and lone LF by lineBreak; CR LF pairs stay as they are.
// When the regex library gives no result the text stays as it was.
void NormalizeLineBreaks(Text& text, const Text& lineBreak);

// The pixel height of text (lines split at CR LF) wrapped to wrapWidth, at
// most maxHeight when that is at least 1. With a control its font gives the
// line height (written into cell) and the line widths; without one the cell
// gives them (6 by 12 when there is no cell either) and a line is as wide as
// its bytes in the ANSI code page times the cell width.
int32_t MeasureWrappedTextHeight(const Text& text, int32_t wrapWidth, rg_TovrinWeiZhiLei* cell = nullptr,
    QWidget* control = nullptr, int32_t maxHeight = 0);

// Whole numbers stay; otherwise the integer part plus 1 (2.1 gives 3, -1.5
// gives 0). 0 gives 1 when zeroIsOne is not 0. Clamped to the 32-bit range.
int32_t CeilToInt(double x, int32_t zeroIsOne = 0);

// A 64-bit key of a text for the width caches (0 for an empty text).
int64_t TextHashKey(const Text& text);

// The low 16 bits of low, with the low 16 bits of high above them.
int32_t SetHighWord(int32_t low, int32_t high);
