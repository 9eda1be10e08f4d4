/*
 * Text and number helpers that keep no state between calls. Several hand results back through
 * their arguments: trimming and line break changes rewrite the text in place, joining leaves the
 * last separator, cutting between markers moves a position, and measuring with a control fills the
 * cell. The path functions build on one another, and joining uses the file title and trimming
 * functions on its items.
 */
#include "core/texts/text_utils.h"

#include "platform/codepage.h"
#include "platform/regex_library.h"

#include <QFontMetrics>
#include <QRandomGenerator>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x20 || u == 0xA0 || u == 0x3000;
}

QChar Separator(int32_t useSlash)
{
    return useSlash != 0 ? QLatin1Char('/') : QLatin1Char('\\');
}

} // namespace

void TrimBlanks(Text& text, int32_t mode)
{
    if (text.isEmpty())
        return;
    if (mode == 0) {
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && IsBlank(text[begin]))
            ++begin;
        while (end > begin && IsBlank(text[end - 1]))
            --end;
        if (begin != 0 || end != text.size())
            text = text.mid(begin, end - begin);
    } else if (mode == 3) {
        text.removeIf(IsBlank);
    }
}

Text GetPathFolder(const Text& path, int32_t useSlash, int32_t appendSeparator)
{
    const qsizetype last = path.lastIndexOf(Separator(useSlash));
    if (last < 0)
        return Text();
    // For "\a.txt" the separator is at 0, so the folder is empty and gets no separator even when
    // one is asked for.
    Text folder = path.left(last);
    if (appendSeparator == 1 && !folder.isEmpty())
        folder += Separator(useSlash);
    return folder;
}

Text GetPathFileName(const Text& path, int32_t useSlash)
{
    // A missing separator gives -1, and the added 1 turns it into 0, the start of the path.
    return path.mid(path.lastIndexOf(Separator(useSlash)) + 1);
}

Text GetPathFileTitle(const Text& path)
{
    // The folder is taken off first so that a dot in a folder name cannot count as the start of
    // the extension. "a.tar.gz" gives "a.tar", and ".x" gives an empty title.
    const Text name = GetPathFileName(path, 0);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

Text RecordSeparatorText()
{
    return Text(QChar(0x1E));
}

Text JoinTextArray(const TextArray& items, Text& separator, int32_t alwaysSeparate, int32_t fileTitles,
    int32_t trimItems, const TextArray& randomSeparators, const Text& prefix, const Text& suffix)
{
    Text result;
    result.reserve(items.size() * 7);
    bool first = true;
    for (const Text& original : items) {
        if (!randomSeparators.isEmpty())
            separator = randomSeparators[QRandomGenerator::global()->bounded(int(randomSeparators.size()))];
        Text item = fileTitles != 0 ? GetPathFileTitle(original) : original;
        if (trimItems != 0)
            TrimBlanks(item, 0);
        // Items "a", "", "b" with "," give "a,,b" when alwaysSeparate is set and "a,b" otherwise.
        // The second form tests the result so far, so a non-empty prefix or suffix makes it count
        // as begun even after an empty item.
        if (alwaysSeparate != 0 ? !first : (!result.isEmpty() && !item.isEmpty()))
            result += separator;
        first = false;
        result += prefix;
        result += item;
        result += suffix;
    }
    return result;
}

Text TextBetween(const Text& source, const Text& startMarker, const Text& endMarker, BoxedInt& position,
    int32_t ignoreCase, IntArray* starts)
{
    const Qt::CaseSensitivity cs = ignoreCase != 0 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // In "x(1,2)y" with "(" and ")" from 0, s is 1, e is 5, the result is "1,2" and position
    // becomes 6, ready for the next call. After a miss position is -2, which qMax would turn into
    // a search from 0 again, so a loop must test for it.
    const int32_t p = position.Value;
    qsizetype s = 0;
    if (!startMarker.isEmpty())
        s = p > source.size() ? -1 : source.indexOf(startMarker, qMax(p, 0), cs);
    qsizetype e = -1;
    if (s >= 0)
        e = endMarker.isEmpty() ? source.size() : source.indexOf(endMarker, s + startMarker.size(), cs);
    if (s < 0 || e < 0) {
        position.Value = -2;
        return Text();
    }
    if (starts != nullptr)
        starts->append(int32_t(s));
    position.Value = int32_t(e + endMarker.size());
    const qsizetype from = s + startMarker.size();
    return source.mid(from, e - from);
}

Text ReplaceTextFrom(
    const Text& source, const Text& searched, const Text& replacement, int32_t start, int32_t count)
{
    const qsizetype from = qMax(start, 0);
    if (searched.isEmpty() || count == 0 || source.size() < searched.size() || from >= source.size())
        return source;
    Text result = source.left(from);
    qsizetype copied = from; // source units before this index are in the result
    int32_t replaced = 0;
    while (count < 0 || replaced < count) {
        // The search runs in source, so replacement text is not searched again: "aaa" with "a"
        // replaced by "aa" from 1, count 1, gives "aaaa".
        const qsizetype found = source.indexOf(searched, copied);
        if (found < 0)
            break;
        result += QStringView(source).mid(copied, found - copied);
        result += replacement;
        copied = found + searched.size();
        ++replaced;
    }
    result += QStringView(source).mid(copied);
    return result;
}

void NormalizeLineBreaks(Text& text, const Text& lineBreak)
{
    // The pattern matches a CR without an LF after it, or an LF without a CR before it. The result
    // belongs to the library, so it is copied before DeelxTool_ReplaceEnd gives it back.
    Text* result
        = DeelxTool_ReplaceBegin(text, QStringLiteral("\\r(?!\\n)|(?<!\\r)\\n"), lineBreak, 0, -1, 0);
    if (result == nullptr)
        return;
    text = *result;
    DeelxTool_ReplaceEnd(result);
}

int32_t MeasureWrappedTextHeight(
    const Text& text, int32_t wrapWidth, rg_TovrinWeiZhiLei* cell, QWidget* control, int32_t maxHeight)
{
    int32_t cellWidth = 6;
    int32_t lineHeight = 12;
    std::optional<QFontMetrics> metrics;
    if (control != nullptr) {
        metrics.emplace(control->font());
        lineHeight = metrics->size(Qt::TextSingleLine, QStringLiteral("中")).height();
        if (cell != nullptr) {
            cell->Height = lineHeight;
            // Whoever sets Height must move Bottom as well while AutoExtent is on.
            if (cell->AutoExtent != 0)
                cell->Bottom = cell->Top + lineHeight - 1;
        }
    } else if (cell != nullptr) {
        cellWidth = cell->Width;
        lineHeight = cell->Height;
    }

    // Split at CR LF; an empty text has no lines, and one that ends with CR LF
    // has an empty last line.
    const TextArray lines = text.isEmpty() ? TextArray() : text.split(QStringLiteral("\r\n"));
    int64_t rows = 0;
    for (const Text& line : lines) {
        const int64_t width
            = metrics ? metrics->horizontalAdvance(line) : int64_t(TextToAnsiBytes(line).size()) * cellWidth;
        // A wrap width of 0 or less would divide by zero: such a line takes one row.
        const double w = wrapWidth > 0 ? double(width) / wrapWidth : 0.0;
        // An empty line has width 0 and still takes one row. Without control and cell, 20 bytes
        // are 120 wide; at a wrap width of 100 that is 1.2, so 2 rows and a height of 24. Rows
        // come from the total width, not from where words would break.
        rows += w == 0 ? 1 : int64_t(std::ceil(w));
    }
    const int64_t height = rows * lineHeight;
    if (maxHeight >= 1 && maxHeight < height)
        return maxHeight;
    return int32_t(std::clamp<int64_t>(
        height, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t CeilToInt(double x, int32_t zeroIsOne)
{
    if (zeroIsOne != 0 && x == 0)
        return 1;
    if (std::isnan(x))
        return 0;
    // trunc goes towards zero, so this differs from std::ceil for negative fractions: -0.5 gives
    // 1.
    double whole = std::trunc(x);
    if (whole != x)
        whole += 1;
    return int32_t(
        qBound<double>(std::numeric_limits<int32_t>::min(), whole, std::numeric_limits<int32_t>::max()));
}

int64_t TextHashKey(const Text& text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.utf16());
    const qsizetype n = text.size() * 2;
    // Two sums over the UTF-16 bytes are combined, with unsigned arithmetic so that overflow
    // wraps. For "A" in little-endian order, h goes from 65 to 2015 and k from 2 over 75 to 375,
    // so the key is 2 * 2015 + 375 = 4405. The bytes are read in machine order, so keys differ
    // between byte orders.
    uint64_t h = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // The product is formed in 32 bits and widened with its sign.
        const auto product = int32_t(uint32_t(i + 1) * bytes[i]);
        h = h * 31 + uint64_t(int64_t(product));
    }
    uint32_t k = uint32_t(n);
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4)
        k = k * 5
            + (uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16
                | uint32_t(bytes[i + 3]) << 24);
    for (; i < n; ++i)
        k = k * 5 + bytes[i];
    k &= 0x7FFFFFFF;
    return int64_t(uint64_t(n) * h + k);
}

int32_t SetHighWord(int32_t low, int32_t high)
{
    // The masks keep a negative low from spilling into the upper half: 600 and 400 give 400 *
    // 65536 + 600 = 26215000.
    return int32_t((uint32_t(low) & 0xFFFF) | ((uint32_t(high) & 0xFFFF) << 16));
}
