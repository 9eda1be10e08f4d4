/*
 * Checks the regex call table and the engine object built on it, mostly through tables of cases
 * whose name is printed when one fails. A match run starts with DeelxTool_Match on a handle, which
 * gives a DeelxMatch standing at the first match; the caller asks DeelxTool_IsMatch, reads text,
 * groups or positions, and moves the same DeelxMatch on with DeelxTool_MatchNext. The handle is
 * given back only after the last read. Replacing needs no handle: DeelxTool_ReplaceBegin returns a
 * text or null, and a text goes back through DeelxTool_ReplaceEnd. The last test holds both ways
 * against each other.
 */
#include <gtest/gtest.h>

#include "platform/regex_library.h"

#include <optional>
#include <random>

namespace {

// Every match text of a pattern in a subject, through the call table the way
// its callers walk it.
TextArray AllMatches(const Text& subject, const Text& pattern, int32_t flags = 0)
{
    DeelxHandle handle = DeelxTool_Create();
    TextArray found;
    DeelxMatch m = DeelxTool_Match(handle, subject, pattern, flags);
    // The cap ends a walk that never gets past an empty match; the comparison with the expected
    // list then fails instead of the test hanging.
    while (DeelxTool_IsMatch(m) && found.size() < 100) {
        found.append(DeelxTool_GetMatchText(m));
        DeelxTool_MatchNext(m);
    }
    // Only here, since m is read through the whole loop and belongs to a run on this handle.
    DeelxTool_Destory(handle);
    return found;
}

// Keeps a failed replacement (no value) apart from one that leaves an empty text, which the tests
// must tell from each other.
std::optional<Text> Replace(
    const Text& subject, const Text& pattern, const Text& replacement, int32_t start = 0, int32_t count = -1)
{
    Text* result = DeelxTool_ReplaceBegin(subject, pattern, replacement, start, count, 0);
    if (result == nullptr)
        return std::nullopt;
    // Copied out before ReplaceEnd takes the pointer back; result must not be read after that.
    const Text copy = *result;
    DeelxTool_ReplaceEnd(result);
    return copy;
}

Text U(const char16_t* units, qsizetype n)
{
    // The length is passed in because the text may hold U+0000, where a search for the terminator
    // would stop: u"a\0b" with 3 gives all three units. The cast works as a QChar is one UTF-16
    // unit.
    return Text(reinterpret_cast<const QChar*>(units), n);
}

} // namespace

// Flags 2 and 10 are told apart by their rows: with 2, "abc" finds only the lower-case word in
// "ABC abc", with 10 it finds both, and 2 also lets ^ match behind a line break.
TEST(RegexLibrary, MatchesInTextOrder)
{
    struct Case {
        const char* name;
        Text subject;
        Text pattern;
        int32_t flags;
        TextArray expected;
    };
    // Two rows worth tracing. In "3-2" the minus follows a digit, so the look-behind refuses it
    // and the matches are "3" and "2"; in "2*-3" it follows "*", so "-3" comes out whole. "x*"
    // over "axxb" gives an empty match at 0, "xx" from 1 to 3, then empty ones at 3 and at the
    // end, 4: after an empty match the walk must step forward by itself.
    const Case cases[] = {
        { "runs of digits", "a1b22c333", "\\d+", 0, { "1", "22", "333" } },
        { "no match", "abc", "\\d", 0, {} },
        { "look-behind keeps the minus of a leading operand", "3-2", "(?<!\\d)\\-[\\d\\.]+|[\\d\\.]+", 0,
            { "3", "2" } },
        { "look-behind after an operator", "2*-3", "(?<!\\d)\\-[\\d\\.]+|[\\d\\.]+", 0, { "2", "-3" } },
        { "any character with line breaks", "a\r\nx\nb", "a[\\s\\S]*b", 0, { "a\r\nx\nb" } },
        { "dot stops at a line break", "a\nb", "a.b", 0, {} },
        { "case matters without the flag", "ABC abc", "abc", 2, { "abc" } },
        { "ignore case", "ABC abc", "abc", 10, { "ABC", "abc" } },
        { "ignore case beyond ASCII", "ÄÖ äö", "äö", 10, { "ÄÖ", "äö" } },
        { "line start only with the multi-line flag", "a\nb", "^b", 0, {} },
        { "line start with the multi-line flag", "a\nb", "^b", 2, { "b" } },
        { "empty matches move on", "axxb", "x*", 0, { "", "xx", "", "" } },
        { "empty pattern in an empty text", "", "", 0, { "" } },
        { "a surrogate pair is one character", "😀a", ".", 0, { "😀", "a" } },
        { "Chinese text", "元库\\回收库", "库", 0, { "库", "库" } },
        { "after U+0000", U(u"a\0b", 3), "b", 0, { "b" } },
        { "after an unpaired surrogate",
            U(u"\xD800"
              u"b",
                2),
            "b", 0, { "b" } },
        { "pattern that does not compile", "(abc", "(", 0, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllMatches(c.subject, c.pattern, c.flags), c.expected) << c.name;
}

// The group count includes the whole match as group 0, so a pattern with three capturing groups
// tells 4; look-behinds do not count. Before a match run, and after a pattern that fails to
// compile, it is 0.
TEST(RegexLibrary, GroupTextsAndCount)
{
    DeelxHandle handle = DeelxTool_Create();
    EXPECT_EQ(DeelxTool_GetGroupCount(handle), 0);
    const Text level = "((?<!\\d)\\-[\\d\\.]+|[\\d\\.]+)(\\*|\\/)((?<!\\d)\\-[\\d\\.]+|[\\d\\.]+)";
    DeelxMatch m = DeelxTool_Match(handle, "1+2*-3.5/4", level, 0);
    ASSERT_TRUE(DeelxTool_IsMatch(m));
    EXPECT_EQ(DeelxTool_GetGroupCount(handle), 4);
    // The "1" at the front is passed over because "+" follows it, not "*" or "/". The minus of
    // "-3.5" belongs to the operand since "*" stands before it.
    EXPECT_EQ(DeelxTool_GetMatchText(m), "2*-3.5");
    EXPECT_EQ(DeelxTool_GetGrounpText(m, 1), "2");
    EXPECT_EQ(DeelxTool_GetGrounpText(m, 2), "*");
    EXPECT_EQ(DeelxTool_GetGrounpText(m, 3), "-3.5");
    // With groups 0 to 3, both 4 and -1 are out of range and give an empty text rather than an
    // error.
    EXPECT_EQ(DeelxTool_GetGrounpText(m, 4), "");
    EXPECT_EQ(DeelxTool_GetGrounpText(m, -1), "");
    // The walk goes on behind "3.5", where only "/4" is left: without a left operand it cannot
    // match, so the run ends and the match text is empty.
    DeelxTool_MatchNext(m);
    EXPECT_FALSE(DeelxTool_IsMatch(m));
    EXPECT_EQ(DeelxTool_GetMatchText(m), "");

    // A group that takes no part gives an empty text.
    m = DeelxTool_Match(handle, "b", "(a)|(b)", 0);
    ASSERT_TRUE(DeelxTool_IsMatch(m));
    // Counted from the pattern, not from what took part: the whole match and two groups, though
    // group 1 stayed out.
    EXPECT_EQ(DeelxTool_GetGroupCount(handle), 3);
    EXPECT_EQ(DeelxTool_GetGrounpText(m, 1), "");
    EXPECT_EQ(DeelxTool_GetGrounpText(m, 2), "b");

    // A pattern that does not compile leaves no groups.
    m = DeelxTool_Match(handle, "b", "(b", 0);
    EXPECT_FALSE(DeelxTool_IsMatch(m));
    EXPECT_EQ(DeelxTool_GetGroupCount(handle), 0);
    DeelxTool_Destory(handle);
}

// Two runs are interleaved, so that any state shared between handles would show: moving the first
// run on must leave the second at its match, and each handle keeps the group count of its own
// pattern.
TEST(RegexLibrary, HandlesKeepTheirOwnRuns)
{
    DeelxHandle a = DeelxTool_Create();
    DeelxHandle b = DeelxTool_Create();
    DeelxMatch ma = DeelxTool_Match(a, "x1 x2", "x(\\d)", 0);
    DeelxMatch mb = DeelxTool_Match(b, "yy", "y", 0);
    DeelxTool_MatchNext(ma);
    EXPECT_EQ(DeelxTool_GetGrounpText(ma, 1), "2");
    EXPECT_EQ(DeelxTool_GetMatchText(mb), "y");
    EXPECT_EQ(DeelxTool_GetGroupCount(a), 2);
    EXPECT_EQ(DeelxTool_GetGroupCount(b), 1);
    DeelxTool_Destory(a);
    DeelxTool_Destory(b);
}

TEST(RegexLibrary, ARunThatRunsOutOfItsLimitsTellsItGaveUp)
{
    // (a+)+$ over a run of "a" that ends in "!" backtracks without end.
    const Text run = Text(34, QChar('a')) + "!";
    struct Case {
        const char* name;
        Text subject;
        Text pattern;
        TextArray matches; // the matches before the run ends
        bool gaveUp; // whether it ends by giving up
    };
    // LIMIT_MATCH in the pattern sets a small limit for that pattern alone, and NO_START_OPT keeps
    // the engine from ruling the subject out before matching, so that the limit is really reached.
    // In the "at a next match" row the leading "b" is found first, and only the search after it
    // gives up.
    const Case cases[] = {
        { "at the first match", run, "(a+)+$", {}, true },
        { "within a set limit", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!",
            "(*LIMIT_MATCH=50)(*NO_START_OPT)(a|aa)+$", {}, true },
        { "at a next match", "b " + run, "b|(a+)+$", { "b" }, true },
        { "no match", "abc", "\\d", {}, false },
        { "after the last match", "a1b2", "\\d", { "1", "2" }, false },
        { "a pattern that does not compile", run, "(", {}, false },
    };
    DeelxHandle handle = DeelxTool_Create();
    for (const Case& c : cases) {
        TextArray found;
        DeelxMatch m = DeelxTool_Match(handle, c.subject, c.pattern, 0);
        while (DeelxTool_IsMatch(m)) {
            // As long as there is a match, the run has not given up.
            EXPECT_EQ(DeelxTool_GaveUp(m), 0) << c.name;
            found.append(DeelxTool_GetMatchText(m));
            DeelxTool_MatchNext(m);
        }
        EXPECT_EQ(found, c.matches) << c.name;
        // Asked after the walk, because DeelxTool_IsMatch turns false both when nothing more
        // matches and when the engine gave up; only DeelxTool_GaveUp tells the two apart. A
        // pattern that does not compile counts as neither.
        EXPECT_EQ(DeelxTool_GaveUp(m), c.gaveUp ? 1 : 0) << c.name;
    }
    // The next run on the handle starts afresh.
    DeelxMatch m = DeelxTool_Match(handle, run, "(a+)+$", 0);
    ASSERT_EQ(DeelxTool_GaveUp(m), 1);
    m = DeelxTool_Match(handle, run, "a!", 0);
    EXPECT_EQ(DeelxTool_GetMatchText(m), "a!");
    EXPECT_EQ(DeelxTool_GaveUp(m), 0);
    DeelxTool_Destory(handle);
    EXPECT_EQ(DeelxTool_GaveUp(nullptr), 0);
}

TEST(RegexLibrary, ReplaceBegin)
{
    struct Case {
        const char* name;
        Text subject, pattern, replacement;
        int32_t start, count;
        Text expected;
    };
    // A count of -1 replaces without limit, 0 replaces nothing. From start 1 with count 2, "aaaa"
    // keeps its first "a", turns the next two into "b" and keeps the last: "abba". "x*" over
    // "axxb" puts a "-" at 0, one for "xx", one at 3 and one at the end: "-a--b-".
    const Case cases[] = {
        { "lone breaks become CR LF", "a\nb\rc\r\nd", "\\r(?!\\n)|(?<!\\r)\\n", "\r\n", 0, -1,
            "a\r\nb\r\nc\r\nd" },
        { "CR LF stays with an LF break", "a\r\nb\rc", "\\r(?!\\n)|(?<!\\r)\\n", "\n", 0, -1, "a\r\nb\nc" },
        { "strip runs", "1 + 2 =", "[^\\d\\.\\+\\-\\*\\/%\\\\\\^\\&\\(\\)]+", "", 0, -1, "1+2" },
        { "everything removed", "abc", ".", "", 0, -1, "" },
        { "no match copies the subject", "中文", "x", "y", 0, -1, "中文" },
        { "empty matches", "axxb", "x*", "-", 0, -1, "-a--b-" },
        { "empty pattern keeps surrogate pairs whole", "😀", "", "-", 0, -1, "-😀-" },
        { "replacement taken literally", "ab", "(a)", "$1\\0", 0, -1, "$1\\0b" },
        { "from a start, counted", "aaaa", "a", "b", 1, 2, "abba" },
        { "count 0", "aaaa", "a", "b", 0, 0, "aaaa" },
        { "start beyond the end", "aaaa", "a", "b", 9, -1, "aaaa" },
        { "ignores U+0000", U(u"a\0a", 3), "a", "b", 0, -1, U(u"b\0b", 3) },
    };
    for (const Case& c : cases) {
        const std::optional<Text> result = Replace(c.subject, c.pattern, c.replacement, c.start, c.count);
        // Must come before the dereference below. An empty text, as in "everything removed", still
        // counts as a result.
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(*result, c.expected) << c.name;
    }
}

TEST(RegexLibrary, ReplaceBeginFailsWithoutResult)
{
    EXPECT_FALSE(Replace("abc", "(", "x").has_value());
    // A match that runs out of its limit produces nothing rather than a part.
    const Text subject = "aaaaaaaaaaaaaaa!";
    // Fifteen "a" without a set limit are searched to the end: nothing matches, so the result is a
    // copy of the subject. The next check, with a limit, must give no result at all, so a caller
    // can tell "nothing to replace" from "not finished".
    EXPECT_EQ(Replace(subject, "(*NO_START_OPT)(a|aa)+$", "x"), subject);
    EXPECT_FALSE(
        Replace("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", "(*LIMIT_MATCH=50)(*NO_START_OPT)(a|aa)+$", "x")
            .has_value());
}

// ReplaceAll changes the text in place and returns whether it worked. On false the caller's text
// must be as it was; emptying the text, as the last step does, is a success.
TEST(RegexEngineObject, ReplaceAllLeavesTheTextAloneOnFailure)
{
    rg_ZhengZeBiaoDaShiLei engine;
    Text text = "a=1";
    EXPECT_FALSE(engine.ReplaceAll(text, "(", ""));
    EXPECT_EQ(text, "a=1");
    EXPECT_TRUE(engine.ReplaceAll(text, "=", ":"));
    EXPECT_EQ(text, "a:1");
    EXPECT_TRUE(engine.ReplaceAll(text, "[\\s\\S]", ""));
    EXPECT_EQ(text, "");
}

// Copying, assigning and cloning carry over ObjectTag but never the handle, so no two objects
// share one.
TEST(RegexEngineObject, CopiesKeepTheirOwnHandle)
{
    rg_ZhengZeBiaoDaShiLei a;
    a.ObjectTag = 5;
    rg_ZhengZeBiaoDaShiLei b(a);
    EXPECT_NE(a.GetHandle(), b.GetHandle());
    EXPECT_EQ(b.ObjectTag, 5);
    rg_ZhengZeBiaoDaShiLei c;
    // Noted before the assignment, which must leave the target on the handle it already had.
    DeelxHandle own = c.GetHandle();
    ASSERT_TRUE(c.AssignFrom(a));
    EXPECT_EQ(c.GetHandle(), own);
    EXPECT_EQ(c.ObjectTag, 5);
    auto clone = std::static_pointer_cast<rg_ZhengZeBiaoDaShiLei>(a.Clone());
    EXPECT_NE(clone->GetHandle(), a.GetHandle());

    // The object writes nothing of itself to a stream, not even the ObjectTag set above.
    ByteStream stream;
    a.SaveToStream(stream);
    EXPECT_TRUE(stream.Bytes().isEmpty());
}

// Positions count UTF-16 units from 0, with the end one past the last unit. In "元a1b22" the
// Chinese character takes one unit, so "1" is 2 to 3 and "22" is 4 to 6; where no digit stands,
// "x*" gives an empty span with start equal to end.
TEST(RegexLibrary, MatchPositions)
{
    DeelxHandle handle = DeelxTool_Create();
    DeelxMatch m = DeelxTool_Match(handle, QStringLiteral("元a1b22"), QStringLiteral("\\d+|x*"), 0);
    QList<std::pair<int32_t, int32_t>> spans;
    while (DeelxTool_IsMatch(m) && spans.size() < 20) {
        spans.append({ DeelxTool_GetMatchStart(m), DeelxTool_GetMatchEnd(m) });
        DeelxTool_MatchNext(m);
    }
    EXPECT_EQ(spans,
        (QList<std::pair<int32_t, int32_t>> { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 3 }, { 4, 6 }, { 6, 6 } }));
    // Once the walk is over there is no position; -1 cannot be mistaken for an empty match at 0.
    EXPECT_EQ(DeelxTool_GetMatchStart(m), -1);
    EXPECT_EQ(DeelxTool_GetMatchEnd(m), -1);
    DeelxTool_Destory(handle);
}

TEST(RegexLibrary, ArbitraryPatternsWalkForwardAndReplaceWhatTheyMatch)
{
    // Each piece is a whole pattern by itself and none begins with a quantifier, so any joining of
    // them compiles. The checks below rely on that: a new piece that breaks it makes ReplaceBegin
    // return null.
    const char* const pieces[] = { "a", "b", "x*", "a?", "(?<!a)", "(?=b)", "\\b", "^", "$", "[\\s\\S]", ".",
        "(a|)", "\\d*", "中", "|" };
    const Text subjects[] = { "", "a", "ab", "aab b\nba", "中a中\r\n12", "bbbb" };
    // A fixed seed gives the same patterns on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        Text pattern;
        const int count = 1 + int(random() % 4);
        for (int i = 0; i < count; ++i)
            pattern += pieces[random() % std::size(pieces)];
        const Text& subject = subjects[random() % std::size(subjects)];
        const int32_t flags = (random() % 2) ? DeelxFlagMultiLine : 0;

        DeelxHandle handle = DeelxTool_Create();
        // The replacement rebuilt from the walk: the text between matches, and "<>" for each
        // match. For "x*" over "ab" the empty matches at 0, 1 and 2 give "<>a<>b<>".
        Text stitched;
        int32_t copied = 0;
        int matches = 0;
        for (DeelxMatch m = DeelxTool_Match(handle, subject, pattern, flags); DeelxTool_IsMatch(m);
             DeelxTool_MatchNext(m)) {
            const int32_t start = DeelxTool_GetMatchStart(m);
            const int32_t end = DeelxTool_GetMatchEnd(m);
            // A match may begin where the one before ended, but not earlier: matches never overlap
            // or go back.
            ASSERT_GE(start, copied) << pattern.toStdString();
            // At each of the size + 1 positions at most one empty and one longer match can begin.
            // The bound also stops a walk that no longer moves.
            ASSERT_LE(++matches, 2 * subject.size() + 2) << pattern.toStdString();
            EXPECT_EQ(DeelxTool_GetMatchText(m), subject.mid(start, end - start));
            stitched += subject.mid(copied, start - copied) + "<>";
            copied = end;
        }
        stitched += subject.mid(copied);
        DeelxTool_Destory(handle);

        // With the same flags and no limit, the replacement must find exactly the matches the walk
        // found, empty ones included.
        Text* replaced = DeelxTool_ReplaceBegin(subject, pattern, "<>", 0, -1, flags);
        ASSERT_NE(replaced, nullptr) << pattern.toStdString();
        EXPECT_EQ(*replaced, stitched) << pattern.toStdString();
        DeelxTool_ReplaceEnd(replaced);
    }
}
