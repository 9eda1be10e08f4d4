/*
 * Checks a regex object that runs a pattern over a text, keeps the matches as a list of results
 * and answers later reads from that list. MatchAll fills the list and returns the match count;
 * GetMatchText and GetGroupText take no result number and read the first match, so what they
 * return depends on the latest MatchAll. The object also holds an engine handle, and the copy
 * tests check that texts and results are carried over while the handles stay separate.
 */
#include <gtest/gtest.h>

#include "services/patterns/regex_matcher.h"

namespace {

// The three groups are left operand, operator and right operand. The lookbehind lets a minus sign
// join an operand only when no digit stands before it: in 5-2*3 the match is 2*3 and the minus
// stays outside, while in -2*3 the left operand is -2.
const Text kMulDivLevel = "((?<!\\d)\\-[\\d\\.]+|[\\d\\.]+)(\\*|\\/)((?<!\\d)\\-[\\d\\.]+|[\\d\\.]+)";

} // namespace

TEST(RegexMatcher, KeepsEveryMatchWithItsGroups)
{
    rg_TovrinZhengZeBiaoDaShiDeelxLei regex;
    ASSERT_EQ(regex.MatchAll("k1=v1; k2=v2", "(\\w+)=(\\w+)"), 2);
    ASSERT_EQ(regex.MatchResults.size(), 2);
    EXPECT_EQ(regex.ResultAt(0)->MatchText, "k1=v1");
    EXPECT_EQ(regex.ResultAt(0)->GroupTexts, TextList({ "k1", "v1" }));
    EXPECT_EQ(regex.ResultAt(1)->MatchText, "k2=v2");
    EXPECT_EQ(regex.ResultAt(1)->GroupTexts, TextList({ "k2", "v2" }));
    // A found match still reports position -1. GetMatchText hands the same value out, which is why
    // the 7 below is overwritten.
    EXPECT_EQ(regex.ResultAt(1)->MatchPosition, -1);

    int32_t position = 7;
    EXPECT_EQ(regex.GetMatchText(&position), "k1=v1");
    EXPECT_EQ(position, -1);
    EXPECT_EQ(regex.GetGroupText(0), "k1");
    EXPECT_EQ(regex.GetGroupText(1), "v1");
    // Group 0 is the first capture, not the whole match, so with two captures the number 2 is
    // already past the end. Numbers out of range give the empty text.
    EXPECT_EQ(regex.GetGroupText(2), "");
    EXPECT_EQ(regex.GetGroupText(-1), "");
}

TEST(RegexMatcher, OperandsOfTheEvaluatorsLevelPattern)
{
    rg_TovrinZhengZeBiaoDaShiDeelxLei regex;
    // The match starts at -2 and takes *-3 with it. The rest, /4, has no left operand, so the
    // count is 1.
    ASSERT_EQ(regex.MatchAll("-2*-3/4", kMulDivLevel), 1);
    EXPECT_EQ(regex.GetMatchText(), "-2*-3");
    EXPECT_EQ(regex.GetGroupText(0), "-2");
    EXPECT_EQ(regex.GetGroupText(1), "*");
    EXPECT_EQ(regex.GetGroupText(2), "-3");
}

TEST(RegexMatcher, NoMatchLeavesNoEarlierResults)
{
    rg_TovrinZhengZeBiaoDaShiDeelxLei regex;
    ASSERT_EQ(regex.MatchAll("a1b2", "\\d"), 2);
    // A call that finds nothing must also empty the list, or the reads below would still return
    // the 1 found by the call before.
    EXPECT_EQ(regex.MatchAll("ab", "\\d"), 0);
    EXPECT_TRUE(regex.MatchResults.isEmpty());
    EXPECT_EQ(regex.GetMatchText(), "");
    EXPECT_EQ(regex.GetGroupText(0), "");
    ASSERT_EQ(regex.MatchAll("ab", "("), 0); // a pattern that does not compile
}

TEST(RegexMatcher, PatternWithoutGroupsGivesNoGroupTexts)
{
    rg_TovrinZhengZeBiaoDaShiDeelxLei regex;
    ASSERT_EQ(regex.MatchAll("元库 元库", "元库"), 2);
    EXPECT_TRUE(regex.ResultAt(0)->GroupTexts.isEmpty());
    EXPECT_TRUE(regex.ResultAt(1)->GroupTexts.isEmpty());
}

TEST(RegexMatcher, CopiesKeepTheirOwnHandleAndCloneResults)
{
    rg_TovrinZhengZeBiaoDaShiDeelxLei source;
    source.ReservedText1 = "one";
    source.ReservedText2 = "two";
    source.MatchAll("x1 x2", "x(\\d)");

    rg_TovrinZhengZeBiaoDaShiDeelxLei target;
    target.MatchAll("zzz", "z");
    // Taken before CopyFrom, so that the checks can tell a kept handle from one taken over from
    // the source.
    const DeelxHandle own = target.RegexEngine.GetHandle();
    target.CopyFrom(source);
    EXPECT_EQ(target.RegexEngine.GetHandle(), own);
    EXPECT_NE(target.RegexEngine.GetHandle(), source.RegexEngine.GetHandle());
    EXPECT_EQ(target.ReservedText1, "one");
    EXPECT_EQ(target.ReservedText2, "two");
    ASSERT_EQ(target.MatchResults.size(), 2);
    EXPECT_NE(target.MatchResults[0].get(), source.MatchResults[0].get());
    EXPECT_EQ(target.GetGroupText(0), "1");
    EXPECT_EQ(target.ResultAt(1)->MatchText, "x2");

    target.CopyFrom(target); // onto itself: nothing is lost
    EXPECT_EQ(target.MatchResults.size(), 2);

    // The copy matches on its own handle without touching the source's results.
    target.MatchAll("y", "y");
    EXPECT_EQ(source.GetMatchText(), "x1");

    auto clone = std::static_pointer_cast<rg_TovrinZhengZeBiaoDaShiDeelxLei>(source.Clone());
    EXPECT_NE(clone->RegexEngine.GetHandle(), source.RegexEngine.GetHandle());
    EXPECT_EQ(clone->GetMatchText(), "x1");
    rg_TovrinZhengZeBiaoDaShiDeelxLei copied(source);
    EXPECT_NE(copied.RegexEngine.GetHandle(), source.RegexEngine.GetHandle());
    EXPECT_EQ(copied.MatchResults.size(), 2);

    EXPECT_TRUE(source.IsEqual(source));
    // Equality here means the same object: the clone has equal content and still compares unequal.
    EXPECT_FALSE(source.IsEqual(*clone));

    source.Reset();
    EXPECT_TRUE(source.MatchResults.isEmpty());
    EXPECT_EQ(source.ReservedText1, "");
    EXPECT_NE(source.RegexEngine.GetHandle(), nullptr);
    EXPECT_EQ(source.MatchAll("a", "a"), 1);
}

TEST(RegexMatcher, StreamForms)
{
    rg_DeelxPiPeiJieGuoLei result;
    result.MatchText = "ab";
    result.GroupTexts = { "a" };
    ByteStream stream;
    result.SaveToStream(stream);
    // "ab": byte count 4, units, zero; one group "a": 2, unit, zero; then -1, 0, -1.
    EXPECT_EQ(stream.Bytes().toHex(),
        QByteArray("04000000610062000000"
                   "01000000"
                   "020000006100"
                   "0000"
                   "ffffffff00000000ffffffff"));

    rg_DeelxPiPeiJieGuoLei loaded;
    ByteStream in(stream.Bytes());
    loaded.LoadFromStream(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(loaded.MatchText, "ab");
    EXPECT_EQ(loaded.GroupTexts, TextList({ "a" }));
    EXPECT_FALSE(loaded.IsEqual(result)); // equal only to itself

    // Dropping two bytes cuts the last four-byte number in half, so the load has to end with the
    // short-read status.
    ByteStream shortStream(stream.Bytes().left(stream.Bytes().size() - 2));
    rg_DeelxPiPeiJieGuoLei partial;
    partial.LoadFromStream(shortStream);
    EXPECT_EQ(shortStream.Status(), ByteStream::StatusShortRead);

    // The regex object writes its two texts; the engine and results add nothing.
    rg_TovrinZhengZeBiaoDaShiDeelxLei regex;
    regex.ReservedText2 = "b";
    regex.MatchAll("a", "a");
    ByteStream regexStream;
    regex.SaveToStream(regexStream);
    EXPECT_EQ(regexStream.Bytes().toHex(),
        QByteArray("00000000"
                   "0200000062000000"));
}
