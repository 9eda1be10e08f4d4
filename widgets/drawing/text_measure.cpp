/*
 * Measures text in a control's font and shortens text to a given width. Width, height and line
 * measurements go through program-wide caches, in a slot chosen by the font's text form. Fitting
 * bypasses those caches, so its many trial prefixes are not stored, and it estimates the width of
 * very long texts instead of measuring them. A control without a window measures as 0 x 0.
 */
#include "widgets/drawing/text_measure.h"

#include "core/globals/program_globals.h"
#include "core/texts/font_spec.h"
#include "platform/codepage.h"
#include "platform/dpi_scale.h"
#include "platform/painter.h"

#include <QFontMetrics>

#include <cmath>

namespace {

constexpr int32_t LongestMeasuredText = 5000;
const Text ShorteningMark = QStringLiteral("..");
const Text EmptyLineSample = QStringLiteral("国");

QSize MeasureDirectly(const QWidget* control, const Text& text)
{
    if (!ControlHasWindow(control))
        return QSize(0, 0);
    const QFontMetrics metrics(control->font());
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

// The key only picks the cache slot; measuring itself uses control->font(). A fontSpec passed in
// must therefore describe that same font, or sizes are filed under the wrong one.
Text FontKey(const QWidget* control, const std::optional<Text>& fontSpec)
{
    if (!fontSpec.has_value())
        return control == nullptr ? DefaultFontSpecText
                                  : ControlFontSpecText(control->font(), 0, control->logicalDpiY());
    return fontSpec->isEmpty() ? DefaultFontSpecText : *fontSpec;
}

int32_t MeasureCached(
    const QWidget* control, const Text& text, const std::optional<Text>& fontSpec, bool width)
{
    const int32_t slot = TextMeasureSlot(FontKey(control, fontSpec));
    TextToIntMap& cache = width ? TextMeasureWidths[slot] : TextMeasureHeights[slot];
    const auto found = cache.find(text);
    if (found != cache.end())
        return found->second;
    // One miss fills both caches, so asking for the height after the width finds it ready.
    const QSize size = MeasureDirectly(control, text);
    // A control without a window measured nothing: keep no size for it.
    if (ControlHasWindow(control)) {
        TextMeasureWidths[slot][text] = size.width();
        TextMeasureHeights[slot][text] = size.height();
    }
    return width ? size.width() : size.height();
}

} // namespace

bool ControlHasWindow(const QWidget* control)
{
    if (control == nullptr)
        return false;
    // A PlatformControl answers for itself; any other widget counts as having a window.
    if (const auto* platformControl = dynamic_cast<const PlatformControl*>(control))
        return platformControl->HasWindow();
    return true;
}

int32_t MeasureTextWidth(const QWidget* control, const Text& text, const std::optional<Text>& fontSpec)
{
    return MeasureCached(control, text, fontSpec, true);
}

int32_t MeasureTextHeight(const QWidget* control, const Text& text, const std::optional<Text>& fontSpec)
{
    return MeasureCached(control, text, fontSpec, false);
}

int32_t MeasureTextLines(const QWidget* control, const std::optional<Text>& fontSpec, TextArray& lines,
    IntArray& widths, IntArray& heights, int32_t& totalHeight, int32_t lineGap, const Text& text)
{
    // An empty text means the caller has already filled lines, which are then measured as they
    // stand.
    if (!text.isEmpty())
        lines = text.split(QStringLiteral("\r\n"));
    totalHeight = 0;
    int32_t widest = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // An empty line takes the sample's height, and its width too, which can decide the widest
        // line.
        const Text& line = lines[i].isEmpty() ? EmptyLineSample : lines[i];
        const int32_t w = MeasureTextWidth(control, line, fontSpec);
        const int32_t h = MeasureTextHeight(control, line, fontSpec);
        // Results are appended, so widths and heights must arrive empty for their indexes to match
        // lines.
        widths.append(w);
        if (w > widest)
            widest = w;
        // Gaps fall only between lines: three lines of 16 with a gap of 4 give 56.
        if (i > 0)
            totalHeight += lineGap;
        heights.append(h);
        totalHeight += h;
    }
    return widest;
}

int32_t MeasureWidthForFit(const QWidget* control, const Text& text)
{
    if (text.size() <= LongestMeasuredText)
        return MeasureDirectly(control, text).width();
    return EstimateWidthFromAnsiBytes(TextToAnsiBytes(text).size());
}

int32_t EstimateWidthFromAnsiBytes(qsizetype bytes)
{
    const double b = double(bytes);
    const double x = 0.6 * DpiFactor();
    // This comes to about 9.9 pixels per byte at a DPI factor of 1.
    return int32_t(std::trunc((x * 3.5) * b + (b * 13) * x));
}

// Returns true only when text now ends with the mark. False means either that it already fitted or
// that even the mark has no room, in which case text is cleared.
bool ShortenToFit(const QWidget* control, Text& text, int32_t maxWidth)
{
    const int32_t whole = MeasureWidthForFit(control, text);
    const int32_t markWidth = MeasureDirectly(control, ShorteningMark).width();
    if (whole <= maxWidth)
        return false;
    const int32_t room = maxWidth - markWidth;
    if (room < 0) {
        text.clear();
        return false;
    }
    // Halve while the half is still too wide.
    Text prefix;
    // On leaving by break, text is still too wide and prefix, its half, is narrower than room. An
    // empty half measures 0, so the halving ends.
    for (;;) {
        prefix = text.left(text.size() / 2);
        const int32_t w = MeasureWidthForFit(control, prefix);
        if (w > room) {
            text = prefix;
            continue;
        }
        if (w == room) {
            text = prefix + ShorteningMark;
            return true;
        }
        break;
    }
    // Grow through 2/3, 3/4, 4/5, ... of the length until a prefix reaches
    // the room.
    const qsizetype length = text.size();
    for (qsizetype i = 2;; ++i) {
        // Dividing first keeps n below length: 100 gives 66, 75, 80 and so on. Once i + 1 exceeds
        // length, n is 0 and the last prefix tried stands.
        const qsizetype n = (length / (i + 1)) * i;
        if (n <= 0)
            break;
        prefix = text.left(n);
        if (MeasureWidthForFit(control, prefix) >= room)
            break;
    }
    text = prefix;
    // Trim one code unit at a time until it fits.
    qsizetype k = text.size();
    // The growth may have overshot room, so this brings the prefix back within it; at k = 0 only
    // the mark remains.
    while (k > 0 && MeasureWidthForFit(control, text.left(k)) > room)
        --k;
    text = text.left(k) + ShorteningMark;
    return true;
}
