#pragma once
// Breaking a message into the lines of a drawn dialog: paragraphs at CR LF,
// each cut into the longest prefixes that fit a width, until the lines fill
// the height that the dialog may take.
#include "platform/runtime_types.h"

class QWidget;

struct WrappedText {
    TextArray Lines;
    int32_t Widest = 0; // the widest line, at most the width limit
    bool Overflowed = false; // the lines did not all fit the height limit
};

// The width of one line of text in control's font (fontSpec names the
// font's measuring cache); long texts are measured without keeping them in
// the program-wide cache.
int32_t MeasureLineWidth(const QWidget* control, const Text& text, const Text& fontSpec);

// One pass: every paragraph of text (split at CR LF, empty ones kept as empty
// lines) broken at widthLimit; when the lines grow higher than heightLimit
// the pass stops and keeps the lines made so far (Overflowed). A line holds
// at least one character, and never half of a surrogate pair.
WrappedText WrapTextLines(const QWidget* control, const Text& fontSpec, const Text& text, int32_t widthLimit,
    int32_t lineHeight, int32_t heightLimit);
