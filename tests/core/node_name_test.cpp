#include <gtest/gtest.h>

#include "core/files/node_name.h"

TEST(NodeName, ValidAndInvalidNames)
{
    for (const char16_t* name : { u"笔记", u"a b", u"第一章 (草稿).v2", u"...", u" x ", u"\u00A0" })
        EXPECT_TRUE(IsValidNodeName(QString::fromUtf16(name))) << QString::fromUtf16(name).toStdString();
    for (const char16_t* name : { u"", u".", u"..", u"a\\b", u"a/b", u"a:b", u"a*", u"a?", u"\"a\"", u"<a>",
             u"a|b", u"a\u0001", u"tab\there", u"\u007F", u"\u0085" })
        EXPECT_FALSE(IsValidNodeName(QString::fromUtf16(name))) << QString::fromUtf16(name).toStdString();
}
