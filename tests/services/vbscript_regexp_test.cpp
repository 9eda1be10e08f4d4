/*
 * Checks a regular expression wrapper that is used in two steps: Compile sets the pattern, then
 * Replace applies it to the matches in a text. Copies share one underlying object and its lock, so
 * a pattern set through one copy takes effect in the others until Reset detaches a copy. Patterns
 * built from wildcards go through the same two steps, and the last test runs the first Compile
 * from two threads at once.
 */
#include <gtest/gtest.h>

#include "tests/support/text_literal.h"

#include "services/patterns/vbscript_regexp.h"
#include "services/patterns/wildcard.h"

#include <thread>

namespace {

Text ReplaceWith(const char* pattern, const char* source, const char* replacement)
{
    rg_TovrinZhengZeBiaoDaShiLei regex;
    EXPECT_EQ(regex.Compile(T(pattern)), 1);
    return regex.Replace(T(source), T(replacement));
}

} // namespace

TEST(VbscriptRegexp, ReplacesEveryMatchIgnoringCaseOverLines)
{
    // A group number takes two digits only if that many groups exist: with eleven groups $11 is
    // the last one, with one group $10 is group 1 followed by a 0. References to groups that do
    // not exist stay as written. The pattern x* matches the empty text before a, before b and at
    // the end, hence three dashes.
    const struct {
        const char* pattern;
        const char* source;
        const char* replacement;
        const char* want;
    } cases[] = {
        { "a", "aAbA", "x", "xxbx" },
        { "^b", "a\nb\nb", "c", "a\nc\nc" },
        { "(\\d+)-(\\d+)", "1-22 333-4", "$2-$1", "22-1 4-333" },
        { "b", "abc", "[$&]", "a[b]c" },
        { "b", "abc", "$`|$'", "aa|cc" },
        { "b", "abc", "$$1", "a$1c" },
        { "(b)", "abc", "$2$0$", "a$2$0$c" },
        { "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", "$11$10$1", "kja" },
        { "(a)", "ab", "$10", "a0b" },
        { "x*", "ab", "-", "-a-b-" },
        { "中", "中文中", "", "文" },
        { "z", "abc", "x", "abc" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceWith(c.pattern, c.source, c.replacement), T(c.want))
            << c.pattern << " " << c.replacement;
}

TEST(VbscriptRegexp, WildcardPatternsMatchWhatTheyShould)
{
    // The star also runs across line ends, and the question mark stands for one character or none,
    // so file.txt matches too.
    const struct {
        const char* wildcard;
        const char* source;
        const char* want;
    } cases[] = {
        { "a*b", "xa\r\nyb", "x#" },
        { "file?.txt", "file1.txt filex.txt file.txt", "# # #" },
        { "(x)|y", "(x)|y x y", "#|# x #" }, // "|" separates alternatives
        { "a\\b", "a\\b", "#" },
        { "1+1=2", "1+1=2 11=2", "# 11=2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            ReplaceWith(WildcardToPattern(T(c.wildcard)).toUtf8().constData(), c.source, "#"), T(c.want))
            << c.wildcard;
}

TEST(VbscriptRegexp, FailuresGiveTheEmptyText)
{
    rg_TovrinZhengZeBiaoDaShiLei regex;
    // Replace before any Compile gives the empty text, not the source, and does not create the
    // object either.
    EXPECT_EQ(regex.Replace(T("abc"), T("x")), Text());
    EXPECT_EQ(regex.Created, 0);
    // Compile reports 1 even for a pattern that is not valid; the failure only shows in Replace.
    EXPECT_EQ(regex.Compile(T("(")), 1);
    EXPECT_EQ(regex.Replace(T("abc"), T("x")), Text());
    // A later pattern works with the same object.
    regex.Compile(T("b"));
    EXPECT_EQ(regex.Replace(T("abc"), T("x")), T("axc"));
}

TEST(VbscriptRegexp, CopiesShareTheObjectAndLock)
{
    rg_TovrinZhengZeBiaoDaShiLei regex;
    regex.Compile(T("a"));
    auto copy = std::static_pointer_cast<rg_TovrinZhengZeBiaoDaShiLei>(regex.Clone());
    EXPECT_EQ(copy->Created, 1);
    EXPECT_EQ(copy->RegExpObject, regex.RegExpObject);
    EXPECT_TRUE(copy->RegExpLock.SharesWith(regex.RegExpLock));
    EXPECT_FALSE(copy->IsEqual(regex));
    EXPECT_TRUE(regex.IsEqual(regex));
    copy->Compile(T("b")); // changes the one shared object
    EXPECT_EQ(regex.Replace(T("ab"), T("x")), T("ax"));

    copy->Reset();
    EXPECT_EQ(copy->Created, 0);
    EXPECT_EQ(copy->RegExpObject, nullptr);
    EXPECT_FALSE(copy->RegExpLock.SharesWith(regex.RegExpLock));
    // Reset on the copy released its own share only. The original still works, with the pattern b
    // that the copy had set.
    EXPECT_EQ(regex.Replace(T("ab"), T("x")), T("ax"));

    ByteStream out;
    regex.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), QByteArray::fromHex("01000000"));
    rg_TovrinZhengZeBiaoDaShiLei loaded;
    ByteStream in(out.Bytes());
    loaded.LoadFromStream(in);
    EXPECT_EQ(loaded.Created, 1);
    ByteStream empty { QByteArray() };
    loaded.LoadFromStream(empty);
    EXPECT_EQ(empty.Status(), ByteStream::StatusShortRead);
}

TEST(VbscriptRegexp, ConcurrentFirstCompileCreatesOneObject)
{
    rg_TovrinZhengZeBiaoDaShiLei regex;
    const Text pattern = T("x"); // outlives both threads
    std::thread a([&] { regex.Compile(pattern); });
    std::thread b([&] { regex.Compile(pattern); });
    a.join();
    b.join();
    // Both threads are joined before this read, so nothing changes the object any more.
    ASSERT_NE(regex.RegExpObject, nullptr);
    EXPECT_EQ(regex.Replace(T("axb"), T("-")), T("a-b"));
}
