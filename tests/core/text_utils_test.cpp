/*
 * Checks free functions for texts: trimming, splitting paths, joining, searching, replacing, line
 * breaks, hashing and measuring wrapped height, along with two small number helpers. Most tests
 * run a table of inputs and expected results, and print the case on failure. TrimBlanks and
 * NormalizeLineBreaks change their argument in place, while TextBetween and JoinTextArray also
 * report back through a position or separator that the caller passes in.
 */
#include <gtest/gtest.h>

#include "core/texts/text_utils.h"

#include <QFontMetrics>
#include <QWidget>

namespace {

// Takes the length explicitly so that a text can contain zero characters, at which a plain literal
// would end.
Text Units(const char16_t* units, qsizetype n)
{
    return Text(reinterpret_cast<const QChar*>(units), n);
}

} // namespace

TEST(TextUtils, TrimBlanks)
{
    // Mixes an ideographic space, ordinary spaces, a no-break space, a zero character and a tab,
    // which all count as blanks.
    const Text padded = Text(QChar(0x3000)) + " a b " + QChar(0xA0) + Units(u"\0", 1) + "\t";
    struct Case {
        Text text;
        int32_t mode;
        Text expected;
    };
    // Mode 0 trims both ends, mode 3 also removes blanks inside, and modes 1 and 2 leave the text
    // as it is.
    const Case cases[] = {
        { padded, 0, "a b" },
        { padded, 3, "ab" },
        { padded, 1, padded },
        { padded, 2, padded },
        { " \r\n ", 0, "" },
        { "", 0, "" },
        { "中 文", 3, "中文" },
        { "x", 0, "x" },
    };
    for (const Case& c : cases) {
        Text text = c.text;
        TrimBlanks(text, c.mode);
        EXPECT_EQ(text, c.expected) << c.text.toStdString() << " mode " << c.mode;
    }
}

TEST(TextUtils, PathParts)
{
    EXPECT_EQ(GetPathFolder("a\\b\\c.txt"), "a\\b");
    EXPECT_EQ(GetPathFolder("a\\b\\c.txt", 0, 1), "a\\b\\");
    EXPECT_EQ(GetPathFolder("c.txt", 0, 1), "");
    // The folder part before the separator is empty, so the separator is not appended even though
    // that is asked for.
    EXPECT_EQ(GetPathFolder("\\x", 0, 1), "");
    EXPECT_EQ(GetPathFolder("C:\\"), "C:");
    EXPECT_EQ(GetPathFolder(""), "");
    // With 1 as second argument the path is split at "/" and a backslash is an ordinary character;
    // with 0 it is the other way round.
    EXPECT_EQ(GetPathFolder("a/b\\c", 1), "a");
    EXPECT_EQ(GetPathFolder("a/b\\c", 1, 1), "a/");
    EXPECT_EQ(GetPathFolder("a/b\\c", 0), "a/b");
    EXPECT_EQ(GetPathFolder("a\\b", 0, 2), "a"); // only exactly 1 appends

    EXPECT_EQ(GetPathFileName("a\\b\\c.txt"), "c.txt");
    EXPECT_EQ(GetPathFileName("c.txt"), "c.txt");
    EXPECT_EQ(GetPathFileName("a\\b\\"), "");
    EXPECT_EQ(GetPathFileName(""), "");
    EXPECT_EQ(GetPathFileName("x/元库\\y", 1), "元库\\y");

    EXPECT_EQ(GetPathFileTitle("a\\b\\c.tar.gz"), "c.tar");
    EXPECT_EQ(GetPathFileTitle("a\\noext"), "noext");
    // The last dot starts the extension, so a name that begins with its one dot has an empty
    // title.
    EXPECT_EQ(GetPathFileTitle("a\\.ini"), "");
    EXPECT_EQ(GetPathFileTitle("a.b\\c"), "c");
    EXPECT_EQ(GetPathFileTitle("元库\\笔记.txt"), "笔记");

    EXPECT_EQ(RecordSeparatorText(), Text(QChar(0x1E)));
}

TEST(TextUtils, JoinTextArray)
{
    const TextArray items { "x", "", "y" };
    // Empty items are left out unless the fourth argument, here 1, asks for a separator at each
    // item.
    EXPECT_EQ(JoinTextArray(items, ","), "x,y");
    EXPECT_EQ(JoinTextArray(items, ",", 1), "x,,y");
    EXPECT_EQ(JoinTextArray(items, ",", 1, 0, 0, {}, "[", "]"), "[x],[],[y]");
    EXPECT_EQ(JoinTextArray({ "", "a" }, ","), "a");
    EXPECT_EQ(JoinTextArray({}, ","), "");
    // The two last flags cut off folder and extension; the blank in front of "b" goes as well.
    EXPECT_EQ(JoinTextArray({ "d\\a.txt", " b.c ", "e\\f" }, "|", 0, 1, 1), "a|b|f");
    // Without always-separate, an item that becomes empty only after prefixing
    // still counts as empty.
    EXPECT_EQ(JoinTextArray({ "a", "", "b" }, ",", 0, 0, 0, {}, "<", ">"), "<a><>,<b>");

    // The separator is passed by reference and is overwritten by picks from the list, so it must
    // be set again before the next use.
    Text separator = ",";
    EXPECT_EQ(JoinTextArray({ "a", "b", "c" }, separator, 0, 0, 0, { "-" }), "a-b-c");
    EXPECT_EQ(separator, "-"); // keeps the last pick
    separator = ",";
    const Text joined = JoinTextArray({ "a", "b", "c", "d" }, separator, 0, 0, 0, { "+", "*" });
    EXPECT_TRUE(separator == "+" || separator == "*");
    // Four letters and three separators of one character each. Which of them is picked varies, so
    // the order is not checked.
    EXPECT_EQ(joined.size(), 7);
    EXPECT_TRUE(joined.endsWith(separator + "d"));
}

TEST(TextUtils, TextBetweenWalksAllPieces)
{
    const Text source = "k=1;k=2;";
    BoxedInt position;
    IntArray starts;
    EXPECT_EQ(TextBetween(source, "k=", ";", position, 0, &starts), "1");
    // The first piece covers "k=1;", so the next search starts at 4, just behind the end marker.
    // When no further piece is found, the position becomes -2, which sets this apart from an empty
    // piece.
    EXPECT_EQ(position.Value, 4);
    EXPECT_EQ(TextBetween(source, "k=", ";", position, 0, &starts), "2");
    EXPECT_EQ(position.Value, 8);
    EXPECT_EQ(TextBetween(source, "k=", ";", position, 0, &starts), "");
    EXPECT_EQ(position.Value, -2);
    // These are the places of the start markers, not of the values; the failed third search adds
    // nothing.
    EXPECT_EQ(starts, IntArray({ 0, 4 }));
}

TEST(TextUtils, TextBetweenCases)
{
    struct Case {
        const char* name;
        Text source, startMarker, endMarker;
        int32_t position, ignoreCase;
        Text expected;
        int32_t positionAfter;
    };
    // An empty start marker ignores the given position 5 and begins at 0. In "x]<y]" the start
    // marker is at 2, so the "]" at 1 is passed over and the one at 4 ends the piece, leaving the
    // position at 5.
    const Case cases[] = {
        { "empty end marker runs to the end", "a=bc", "=", "", 0, 0, "bc", 4 },
        { "empty start marker starts at 0", "key=value", "", "=", 5, 0, "key", 4 },
        { "both markers empty", "abc", "", "", 0, 0, "abc", 3 },
        { "negative position searches from the start", "<a>", "<", ">", -7, 0, "a", 3 },
        { "position at the end", "<a>", "<", ">", 3, 0, "", -2 },
        { "position beyond the end", "<a>", "<", ">", 4, 0, "", -2 },
        { "missing end marker", "<a", "<", ">", 0, 0, "", -2 },
        { "missing start marker", "a>", "<", ">", 0, 0, "", -2 },
        { "adjacent markers give an empty piece", "<>", "<", ">", 0, 0, "", 2 },
        { "end marker searched after the start marker", "x]<y]", "<", "]", 0, 0, "y", 5 },
        { "case matters", "<B>x</b>", "<b>", "</b>", 0, 0, "", -2 },
        { "case ignored", "<B>x</b>", "<b>", "</B>", 0, 1, "x", 8 },
        { "Chinese markers", "【标题】正文", "【", "】", 0, 0, "标题", 4 },
    };
    for (const Case& c : cases) {
        BoxedInt position { c.position };
        EXPECT_EQ(TextBetween(c.source, c.startMarker, c.endMarker, position, c.ignoreCase), c.expected)
            << c.name;
        EXPECT_EQ(position.Value, c.positionAfter) << c.name;
    }
}

TEST(TextUtils, ReplaceTextFrom)
{
    struct Case {
        Text source, searched, replacement;
        int32_t start, count;
        Text expected;
    };
    // The start counts from 0 and text before it is kept: "aaaa" from 1 with count 2 gives "abba".
    // A count of -1 replaces up to the end, a negative start acts as 0, and a start at or past the
    // end changes nothing.
    const Case cases[] = {
        { "aaaa", "a", "b", 1, 2, "abba" },
        { "aaaa", "a", "b", 0, 0, "aaaa" },
        { "aaaa", "a", "b", 4, -1, "aaaa" },
        { "aaaa", "a", "b", 9, -1, "aaaa" },
        { "aaaa", "a", "b", -3, -1, "bbbb" },
        { "aaaa", "", "b", 0, -1, "aaaa" },
        { "ab", "abc", "x", 0, -1, "ab" },
        { "aaa", "aa", "x", 0, -1, "xa" }, // never overlapping
        { "aXa", "a", "aa", 0, -1, "aaXaa" }, // resumes after the replacement
        { "x\r\ny\r\n", "\r\n", RecordSeparatorText(), 0, -1, "x\x1Ey\x1E" },
        { "笔记笔记", "笔记", "", 2, 5, "笔记" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceTextFrom(c.source, c.searched, c.replacement, c.start, c.count), c.expected)
            << c.source.toStdString() << " start " << c.start << " count " << c.count;
    }
}

TEST(TextUtils, NormalizeLineBreaks)
{
    struct Case {
        Text text, lineBreak, expected;
    };
    // A lone CR or LF is replaced, while an existing CR LF stays even if another break is asked
    // for. In "\r\r\n\n" the first CR and last LF each become "<>" around the untouched pair. LF
    // followed by CR is no pair and gives two breaks.
    const Case cases[] = {
        { "a\nb\rc\r\nd", "\r\n", "a\r\nb\r\nc\r\nd" },
        { "a\nb\rc\r\nd", "\n", "a\nb\nc\r\nd" },
        { "\n\r", "\r\n", "\r\n\r\n" },
        { "\r\r\n\n", "<>", "<>\r\n<>" },
        { "", "\r\n", "" },
        { "中文", "\r\n", "中文" },
    };
    for (const Case& c : cases) {
        Text text = c.text;
        NormalizeLineBreaks(text, c.lineBreak);
        EXPECT_EQ(text, c.expected);
    }
    // A zero character must not end the scan; the LF behind it still grows into two units, making
    // 5.
    Text withNul = Units(u"a\0\nb", 4);
    NormalizeLineBreaks(withNul, "\r\n");
    EXPECT_EQ(withNul, Units(u"a\0\r\nb", 5));
}

TEST(TextUtils, CeilToInt)
{
    struct Case {
        double x;
        int32_t zeroIsOne, expected;
    };
    // A number with a fraction gives its whole part plus one: 2.1 gives 3 and -1.5 gives -1 + 1 =
    // 0. The flag turns just 0 into 1, and results outside 32 bits are held at the nearest limit.
    const Case cases[] = {
        { 0, 1, 1 },
        { 0, 0, 0 },
        { 3.0, 0, 3 },
        { 2.1, 0, 3 },
        { -1.5, 0, 0 },
        { -2.5, 0, -1 },
        { -3.0, 1, -3 },
        { 1e12, 0, 2147483647 },
        { -1e12, 0, -2147483647 - 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CeilToInt(c.x, c.zeroIsOne), c.expected) << c.x;
}

TEST(TextUtils, TextHashKey)
{
    // Values worked out independently from the key's definition.
    EXPECT_EQ(TextHashKey(""), 0);
    EXPECT_EQ(TextHashKey("a"), 6549);
    EXPECT_EQ(TextHashKey("ab"), 18018009);
    EXPECT_EQ(TextHashKey("中文abc测试"), 4485649484015863463LL);
    EXPECT_EQ(TextHashKey("元库\\树视图.tree"), 7657376379636068306LL);
}

TEST(TextUtils, SetHighWord)
{
    // The low 16 bits stay and the high ones are replaced: -1 has the low word 0xFFFF, and 1 above
    // it makes 0x1FFFF.
    EXPECT_EQ(SetHighWord(-1, 1), 0x1FFFF);
    EXPECT_EQ(SetHighWord(0x10005, 2), 0x20005);
    EXPECT_EQ(SetHighWord(5, -1), int32_t(0xFFFF0005));
}

TEST(TextUtils, MeasureWrappedTextHeightWithoutControl)
{
    // The default cell is 6 by 12 and a line is as wide as its ANSI bytes.
    struct Case {
        const char* name;
        Text text;
        int32_t wrapWidth, maxHeight, expected;
    };
    // "abc" is 3 * 6 = 18 wide, so width 18 takes one row and 17 takes two, 24 high. Three lines
    // need 36, which a limit of 30 cuts to 30; a limit of 0 means none.
    const Case cases[] = {
        { "empty text", "", 100, 0, 0 },
        { "exactly as wide as the wrap width", "abc", 18, 0, 12 },
        { "one pixel wider", "abc", 17, 0, 24 },
        { "double-byte characters count twice", "中文", 12, 0, 24 },
        { "ending in CR LF adds a line", "a\r\n", 100, 0, 24 },
        { "two lines", "a\r\nb", 100, 0, 24 },
        { "empty lines take one row each", "\r\n", 100, 0, 24 },
        { "a lone LF does not split", "a\nb", 100, 0, 12 },
        { "limited", "a\r\nb\r\nc", 100, 30, 30 },
        { "limit above the height", "a\r\nb\r\nc", 100, 40, 36 },
        { "no wrap width: one row a line", "abcdef\r\nx", 0, 0, 24 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeasureWrappedTextHeight(c.text, c.wrapWidth, nullptr, nullptr, c.maxHeight), c.expected)
            << c.name;

    // A cell without a control is used as it is and left alone.
    rg_TovrinWeiZhiLei cell;
    cell.Width = 10;
    cell.Height = 20;
    // Three characters of 10 make 30, more than 25, so two rows of 20 are needed.
    EXPECT_EQ(MeasureWrappedTextHeight("abc", 25, &cell, nullptr, 0), 40);
    EXPECT_EQ(cell.Bottom, 0);
    EXPECT_EQ(cell.Right, 0);
}

TEST(TextUtils, MeasureWrappedTextHeightWithControl)
{
    QWidget control;
    QFont font("微软雅黑");
    font.setPixelSize(17);
    control.setFont(font);
    const QFontMetrics metrics(control.font());
    // Expected heights come from the control's own font at run time, since Qt may substitute
    // another font where this one isn't installed.
    const int lineHeight = metrics.size(Qt::TextSingleLine, "中").height();
    ASSERT_GT(lineHeight, 0);

    rg_TovrinWeiZhiLei cell;
    cell.Top = 5;
    const Text line = "笔记 notes";
    const int width = metrics.horizontalAdvance(line);
    EXPECT_EQ(MeasureWrappedTextHeight(line, width, &cell, &control, 0), lineHeight);
    EXPECT_EQ(cell.Height, lineHeight);
    // Bottom is the last row inside the cell, hence the minus one.
    EXPECT_EQ(cell.Bottom, 5 + lineHeight - 1);
    EXPECT_EQ(cell.Width, 0);
    EXPECT_EQ(MeasureWrappedTextHeight(line, width - 1, &cell, &control, 0), 2 * lineHeight);
    EXPECT_EQ(MeasureWrappedTextHeight(line + "\r\n", width, nullptr, &control, 0), 2 * lineHeight);
    // The limit lies between one and two rows, so the limit itself is returned, not a whole number
    // of rows.
    EXPECT_EQ(MeasureWrappedTextHeight(line, width - 1, nullptr, &control, lineHeight + 1), lineHeight + 1);

    rg_TovrinWeiZhiLei fixed;
    // With AutoExtent 0 the measured line height is still stored, but Bottom is not recalculated
    // from it.
    fixed.AutoExtent = 0;
    fixed.Bottom = 3;
    MeasureWrappedTextHeight(line, width, &fixed, &control, 0);
    EXPECT_EQ(fixed.Height, lineHeight);
    EXPECT_EQ(fixed.Bottom, 3);
}
