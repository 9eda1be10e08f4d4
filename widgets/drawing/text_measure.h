#pragma once
// Text extents for the drawn widgets: the width and height of a one-line
// text in a control's font (cached program-wide per font key and text), the
// sizes of the lines of a multi-line text, and shortening a text with ".."
// until it fits a width. User-interface thread only.
#include "platform/runtime_types.h"

#include <optional>

class QWidget;

// Width and height of text drawn as one line (line breaks are not
// interpreted) in control's own font. fontSpec only chooses the cache slot:
// omitted, the control's font written as a FontSpecText; empty, the default
// "微软雅黑, 11, 0, 0, 0, 0, 0". A control without a window measures 0 and
// the 0 is not kept.
int32_t MeasureTextWidth(
    const QWidget* control, const Text& text, const std::optional<Text>& fontSpec = std::nullopt);
int32_t MeasureTextHeight(
    const QWidget* control, const Text& text, const std::optional<Text>& fontSpec = std::nullopt);

// Measures the lines of text split at "\r\n" (or, when text is empty, the
// lines already in lines): appends each line's width and height to widths
// and heights, sets totalHeight to the heights plus lineGap between lines,
// and returns the widest width. An empty line is measured as one ideograph.
int32_t MeasureTextLines(const QWidget* control, const std::optional<Text>& fontSpec, TextArray& lines,
    IntArray& widths, IntArray& heights, int32_t& totalHeight, int32_t lineGap, const Text& text);

// The width ShortenToFit works with: measured directly (no cache) up to
// 5,000 code units, estimated from the text's ANSI byte count above that.
int32_t MeasureWidthForFit(const QWidget* control, const Text& text);
// The estimate for a text of so many ANSI bytes: 0.6 x DPI factor x (3.5 +
// 13) per byte, summed as the program always has, truncated.
int32_t EstimateWidthFromAnsiBytes(qsizetype bytes);

// Shortens text in place to a prefix plus ".." no wider than maxWidth; true
// when it did. A text that fits is left as it is (false); when not even ".."
// fits the text is emptied (false).
bool ShortenToFit(const QWidget* control, Text& text, int32_t maxWidth);

// Whether the control's window exists (a PlatformControl once created; any
// other widget always).
bool ControlHasWindow(const QWidget* control);
