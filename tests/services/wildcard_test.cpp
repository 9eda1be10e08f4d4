/*
 * Compares wildcard texts with the regular expressions made from them.
 */
#include <gtest/gtest.h>

#include "services/patterns/wildcard.h"

TEST(Wildcard, ToPattern)
{
    // [\s\S] matches line breaks too, which a plain dot by default does not. "?" stands for one
    // character or none: "file?.txt" covers both file1.txt and file.txt.
    const std::pair<Text, Text> cases[] = {
        { QStringLiteral("a*b"), QStringLiteral("a[\\s\\S]*b") },
        { QStringLiteral("file?.txt"), QStringLiteral("file[\\s\\S]?\\.txt") },
        { QStringLiteral("(x)"), QStringLiteral("\\(x\\)") },
        { QStringLiteral("a\\b"), QStringLiteral("a\\\\b") },
        { QStringLiteral("a|b"), QStringLiteral("a|b") }, // "|" stays an alternation
        { QStringLiteral("^$+.{}[]=-"), QStringLiteral("\\^\\$\\+\\.\\{\\}\\[\\]\\=\\-") },
        { QStringLiteral("中 文"), QStringLiteral("中 文") },
        { Text(), Text() },
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(WildcardToPattern(text), want) << text.toStdString();
}
