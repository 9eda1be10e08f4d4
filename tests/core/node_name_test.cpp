/*
 * Checks which names IsValidNodeName accepts as a file or folder name, first with readable texts
 * and then with raw UTF-16 units.
 */
#include <gtest/gtest.h>

#include "core/files/node_name.h"

TEST(NodeName, ValidAndInvalidNames)
{
    // Only the exact names "." and ".." are special, so "..." passes, and so do outer blanks.
    // U+00A0 comes right after the control range that U+0085 belongs to.
    for (const char16_t* name : { u"笔记", u"a b", u"第一章 (草稿).v2", u"...", u" x ", u"\u00A0" })
        EXPECT_TRUE(IsValidNodeName(QString::fromUtf16(name))) << QString::fromUtf16(name).toStdString();
    for (const char16_t* name : { u"", u".", u"..", u"a\\b", u"a/b", u"a:b", u"a*", u"a?", u"\"a\"", u"<a>",
             u"a|b", u"a\u0001", u"tab\there", u"\u007F", u"\u0085" })
        EXPECT_FALSE(IsValidNodeName(QString::fromUtf16(name))) << QString::fromUtf16(name).toStdString();
}

TEST(NodeName, NamesThatAreNotWellFormedUtf16AreInvalid)
{
    // A lone surrogate has no file name of its own: on disk it becomes U+FFFD.
    const auto units = [](std::initializer_list<char16_t> list) {
        // Appending single units lets unpaired surrogates into the string.
        QString text;
        for (const char16_t u : list)
            text.append(QChar(u));
        return text;
    };
    for (const QString& name : { units({ u'p', 0xD800 }), units({ u'p', 0xDC00 }), units({ 0xDC00, 0xD800 }),
             units({ 0xD800, u'x', 0xDC00 }), units({ 0xDBFF }) })
        EXPECT_FALSE(IsValidNodeName(name)) << name.toUtf8().toHex().toStdString();
    // Proper pairs pass up to the last code point, U+10FFFF (0xDBFF, 0xDFFF). U+FFFD is valid when
    // it is really in the name.
    for (const QString& name :
        { units({ u'p', 0xD83D, 0xDE00 }), units({ 0xDBFF, 0xDFFF, u'x' }), units({ 0xFFFD }) })
        EXPECT_TRUE(IsValidNodeName(name)) << name.toUtf8().toHex().toStdString();
}
