/*
 * Cuts a text at a separator and trims the parts by one shared rule for blanks.
 */
#include "core/texts/text_split.h"

namespace {

bool IsSplitBlank(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() == 0x3000;
}

} // namespace

Text TrimSplitBlanks(const Text& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // In a text of blanks alone begin reaches end, the second loop does not run and the result is
    // empty.
    while (begin < end && IsSplitBlank(text[begin]))
        ++begin;
    while (end > begin && IsSplitBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

TextArray SplitTrimmed(const Text& text, const Text& separator, bool keepEmptyParts)
{
    TextArray parts;
    const QList<QStringView> pieces = QStringView(text).split(separator, Qt::KeepEmptyParts);
    // " a, ,b" split at "," gives "a" and "b", or "a", "" and "b" with keepEmptyParts. Emptiness
    // is tested after trimming, so a part of blanks counts as empty.
    for (QStringView piece : pieces) {
        Text part = TrimSplitBlanks(piece.toString());
        if (part.isEmpty() && !keepEmptyParts)
            continue;
        parts.append(part);
    }
    return parts;
}
