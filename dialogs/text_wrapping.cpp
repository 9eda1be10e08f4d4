/*
 * Breaks a text into lines that fit a pixel width, cutting between characters and not at words.
 * Each paragraph is measured whole, then prefixes are split off until the rest fits; lines stop as
 * soon as their total height passes the limit, and Overflowed tells the caller so.
 */
#include "dialogs/text_wrapping.h"

#include "widgets/drawing/text_measure.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace {

// Longer texts are the unbroken rest of a paragraph: measured once each,
// they would only fill the measuring cache.
constexpr qsizetype LongestCachedText = 512;

} // namespace

int32_t MeasureLineWidth(const QWidget* control, const Text& text, const Text& fontSpec)
{
    if (text.size() <= LongestCachedText)
        return MeasureTextWidth(control, text, fontSpec);
    // Width 0 makes WrapTextLines leave the paragraph unbroken.
    if (!ControlHasWindow(control))
        return 0;
    return QFontMetrics(control->font()).horizontalAdvance(text);
}

WrappedText WrapTextLines(const QWidget* control, const Text& fontSpec, const Text& text, int32_t widthLimit,
    int32_t lineHeight, int32_t heightLimit)
{
    WrappedText result;
    auto width = [&](const Text& part) { return MeasureLineWidth(control, part, fontSpec); };
    // Multiplied in 64 bits so that many lines cannot overflow.
    auto tooHigh = [&] { return int64_t(result.Lines.size()) * lineHeight > heightLimit; };
    // Only "\r\n" ends a paragraph; a lone "\n" stays inside its line.
    const TextArray paragraphs = text.split(QStringLiteral("\r\n"));
    for (Text rest : paragraphs) {
        if (rest.isEmpty()) {
            result.Lines.append(Text());
        } else {
            int32_t w = width(rest);
            result.Widest = std::max(result.Widest, std::min(w, widthLimit));
            bool stopped = false;
            while (w > widthLimit) {
                const qsizetype count = rest.size();
                // Guesses the cut from the average character width, then steps to the exact place:
                // 90 characters 900 wide with a limit of 300 start at 30.
                qsizetype n = qsizetype(double(widthLimit) / double(w) * double(count));
                n = std::clamp<qsizetype>(n, 0, count);
                if (width(rest.left(n)) > widthLimit) {
                    while (n > 0 && width(rest.left(n)) > widthLimit)
                        --n;
                } else {
                    while (n + 1 <= count && width(rest.left(n + 1)) < widthLimit)
                        ++n;
                    if (n + 1 <= count && width(rest.left(n + 1)) == widthLimit)
                        ++n;
                }
                // A character wider than the limit still makes a line of its
                // own, so that wrapping always moves on.
                n = std::max<qsizetype>(n, 1);
                // Keeps a surrogate pair together by cutting one unit earlier, or one later when
                // the pair opens the line.
                if (n < count && rest.at(n).isLowSurrogate() && rest.at(n - 1).isHighSurrogate())
                    n = n > 1 ? n - 1 : n + 1;
                result.Lines.append(rest.left(n));
                rest.remove(0, n);
                // The line that crossed the limit stays in the result.
                if (tooHigh()) {
                    stopped = true;
                    break;
                }
                w = width(rest);
            }
            if (!stopped && !tooHigh() && !rest.isEmpty())
                result.Lines.append(rest);
        }
        if (tooHigh()) {
            result.Overflowed = true;
            break;
        }
    }
    return result;
}
