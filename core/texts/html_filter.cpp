/*
 * Takes markup out of a text in two passes, first whole elements and then single tags. Both passes
 * search a copy with folded letters, collect ranges of positions and cut those ranges out of the
 * unfolded text, so the letter case of what stays is kept. The element pass runs first, and its
 * replacement text is therefore scanned by the tag pass as well.
 */
#include "core/texts/html_filter.h"

#include "core/texts/range_sort.h"
#include "core/texts/text_split.h"

namespace {

// Only A to Z are folded, so that positions in the copy match the original.
Text AsciiLower(const Text& text)
{
    Text lower = text;
    for (QChar& c : lower) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
    }
    return lower;
}

// Parallel arrays, as SortAndMergeRanges takes them; Add receives an exclusive end and stores a
// length.
struct Ranges {
    IntArray starts;
    IntArray lengths;
    void Add(qsizetype start, qsizetype end)
    {
        starts.append(int32_t(start));
        lengths.append(int32_t(end - start));
    }
};

// The ranges come by value because the merge rewrites them. Afterwards they ascend without
// touching, so one forward walk with r as the end of the last cut is enough.
Text CutRanges(const Text& text, Ranges ranges, const Text& replacement)
{
    SortAndMergeRanges(ranges.starts, ranges.lengths);
    Text out;
    out.reserve(text.size());
    qsizetype r = 0;
    for (qsizetype i = 0; i < ranges.starts.size(); ++i) {
        const qsizetype start = ranges.starts[i];
        if (start > r)
            out.append(QStringView(text).mid(r, start - r));
        out.append(replacement);
        r = start + ranges.lengths[i];
    }
    if (r < text.size())
        out.append(QStringView(text).mid(r));
    return out;
}

// Where the tag that opens at v ends (one past its ">"), or -1 when no ">"
// follows. A "<" nested inside the tag (an attribute value that holds markup)
// carries the end on to the ">" that closes the outer tag.
qsizetype FindTagEnd(const Text& text, qsizetype v)
{
    // The tag ends at the first ">" with no new "<" since the previous ">". In <a t="<b>">x the
    // ">" at 8 finds the "<" at 6 instead of 0, then the ">" at 10 finds 6 again, so the end is
    // 11. If no such ">" comes, the end after the first one is used.
    qsizetype a = v;
    qsizetype first = -1;
    qsizetype g = text.indexOf(u'>', v + 1);
    while (g >= 0) {
        const qsizetype last = text.lastIndexOf(u'<', g - 1);
        if (last == a)
            return g + 1;
        a = last;
        if (first < 0)
            first = g + 1;
        g = text.indexOf(u'>', g + 1);
    }
    return first;
}

void ElementRanges(const Text& search, const TextArray& names, Ranges& ranges)
{
    for (const Text& name : names) {
        // The opening has no ">" so that a start tag with attributes is found too.
        const Text opening = QStringLiteral("<") + name;
        const Text closing = QStringLiteral("</") + name + QStringLiteral(">");
        qsizetype p = 0;
        for (;;) {
            const qsizetype open = search.indexOf(opening, p);
            if (open < 0)
                break;
            const qsizetype close = search.indexOf(closing, open + opening.size());
            // With no closing tag after this opening there is none after a later one either, so
            // the name is done.
            if (close < 0)
                break;
            p = close + closing.size();
            ranges.Add(open, p);
        }
    }
}

} // namespace

void ExtractTagName(Text& tagText)
{
    // Line breaks become spaces so that one search for a space finds the end of a name followed by
    // attributes on the next line.
    tagText.replace(u'\r', u' ');
    tagText.replace(u'\n', u' ');
    tagText.remove(u'/');
    const qsizetype i = tagText.indexOf(u'<');
    qsizetype e = tagText.indexOf(u' ');
    if (e < 0)
        e = tagText.indexOf(u'>');
    // With neither space nor ">" the name runs to the end of the text; qMin below brings the bound
    // back into range.
    if (e < 0)
        e = tagText.size() + 1;
    const qsizetype from = i + 1;
    const qsizetype to = qMin(e, tagText.size());
    tagText = to > from ? tagText.mid(from, to - from) : Text();
}

void FilterHtmlTags(Text& text, const Text& removeTags, const Text& keepTags, const Text& removeElements,
    const Text& replacement)
{
    const TextArray removeNames = SplitTrimmed(removeTags, QStringLiteral(","));
    const TextArray keepNames = SplitTrimmed(keepTags, QStringLiteral(","));
    const TextArray elementNames = SplitTrimmed(removeElements, QStringLiteral(","));
    const bool tagPass = removeTags != QStringLiteral("-1");

    Text output = text;
    Text search = AsciiLower(output);

    if (!removeElements.isEmpty()) {
        Ranges ranges;
        ElementRanges(search, elementNames, ranges);
        output = CutRanges(output, ranges, replacement);
        // The cuts have shifted the positions, so the folded copy must be made again before the
        // tag pass uses it.
        if (tagPass)
            search = AsciiLower(output);
    }

    if (tagPass) {
        Ranges ranges;
        qsizetype q = 0;
        for (;;) {
            const qsizetype v = search.indexOf(u'<', q);
            if (v < 0)
                break;
            const qsizetype end = FindTagEnd(search, v);
            if (end < 0)
                break; // an unclosed "<": the rest stays
            Text name = search.mid(v, end - v);
            ExtractTagName(name);
            // With both lists empty every tag goes. Start and end tags reduce to the same name, so
            // one entry covers both.
            bool remove = true;
            if (!removeTags.isEmpty())
                remove = removeNames.contains(name);
            else if (!keepNames.isEmpty())
                remove = !keepNames.contains(name);
            if (remove)
                ranges.Add(v, end);
            q = end;
        }
        output = CutRanges(output, ranges, replacement);
    }

    text = output;
}
