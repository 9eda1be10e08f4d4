/*
 * Checks the conversion of text to bytes and back, first for the ANSI code page and then for
 * character sets given by name, and the hex form of SHA-1 digests. Expected bytes are spelled as
 * hex and turned into a QByteArray by Hex, because many of them are not readable text. The named
 * conversions report success through an ok flag beside the result, so the tests look at both. The
 * tests share no data and can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/sha1.h"

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a slip in a literal gives other
// bytes instead of an error.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

TEST(AnsiCodePage, IsGbk)
{
    EXPECT_EQ(GetAnsiCodePage(), 936);
    const QString text = QStringLiteral("中文abc€");
    // Each Chinese character takes two bytes (d6d0, cec4), each ASCII letter one, and the euro
    // sign the single byte 80.
    const QByteArray gbk = Hex("d6d0cec4616263"
                               "80");
    EXPECT_EQ(TextToAnsiBytes(text), gbk);
    EXPECT_EQ(AnsiBytesToText(gbk), text);
    EXPECT_TRUE(TextToAnsiBytes(QString()).isEmpty());
    EXPECT_TRUE(AnsiBytesToText(QByteArray()).isEmpty());
}

TEST(AnsiCodePage, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(TextToAnsiBytes(QStringLiteral("a한b")), QByteArray("a?b"));
    // A malformed byte pair still yields text, never a failure.
    EXPECT_FALSE(AnsiBytesToText(Hex("61ff")).isEmpty());
}

TEST(Charsets, ConvertBothWaysByName)
{
    // A plain UTF-16 means little-endian: 中 is U+4E2D and gives 2d4e, against 4e2d for UTF-16BE.
    struct Case {
        const char* charset;
        const char16_t* text;
        const char* hex;
    } cases[] = {
        { "UTF-8", u"A中", "41e4b8ad" },
        { "utf8", u"A中", "41e4b8ad" },
        { "UTF-16", u"A中", "41002d4e" },
        { "utf-16le", u"A中", "41002d4e" },
        { "UTF-16BE", u"A中", "00414e2d" },
        { "ANSI", u"中文", "d6d0cec4" },
        { "gbk", u"中文", "d6d0cec4" },
        { "GB2312", u"中文€", "d6d0cec480" }, // read as code page 936
        { "big5", u"中文", "a4a4a4e5" },
        { "shift_jis", u"日本", "93fa967b" },
        { "iso-8859-1", u"é€", "e980" }, // read as code page 1252
        { "windows-1251", u"Жж", "c6e6" },
        { "koi8-r", u"Ж", "f6" },
    };
    for (const Case& c : cases) {
        const QString charset = QString::fromLatin1(c.charset);
        const QString text = QString::fromUtf16(c.text);
        bool ok = false;
        EXPECT_EQ(TextToCharsetBytes(text, charset, &ok), Hex(c.hex)) << c.charset;
        EXPECT_TRUE(ok) << c.charset;
        EXPECT_EQ(CharsetBytesToText(Hex(c.hex), charset, &ok), text) << c.charset;
        EXPECT_TRUE(ok) << c.charset;
        EXPECT_TRUE(IsKnownCharset(charset)) << c.charset;
    }
}

TEST(Charsets, UnicodeOutputHasNoByteOrderMarkAndInputKeepsIt)
{
    EXPECT_EQ(TextToCharsetBytes(QStringLiteral("x"), QStringLiteral("UTF-8")), QByteArray("x"));
    EXPECT_EQ(TextToCharsetBytes(QStringLiteral("x"), QStringLiteral("UTF-16")), Hex("7800"));
    // The bytes efbbbf are U+FEFF in UTF-8; the mark stays in the text as a character of its own,
    // so a caller that does not want it has to strip it.
    EXPECT_EQ(CharsetBytesToText(Hex("efbbbf78"), QStringLiteral("UTF-8")), QStringLiteral("\uFEFFx"));
    EXPECT_EQ(CharsetBytesToText(Hex("fffe7800"), QStringLiteral("UTF-16")), QStringLiteral("\uFEFFx"));
}

TEST(Charsets, OddUtf16ByteCountDropsTheLastByte)
{
    // 4100 is a whole unit, A; the 42 after it has no second byte and is dropped.
    EXPECT_EQ(CharsetBytesToText(Hex("410042"), QStringLiteral("UTF-16LE")), QStringLiteral("A"));
    EXPECT_EQ(CharsetBytesToText(Hex("004100"), QStringLiteral("UTF-16BE")), QStringLiteral("A"));
}

TEST(Charsets, UnknownNamesFail)
{
    for (const QString& name : { QStringLiteral("no-such-charset"), QString(), QStringLiteral("中文") }) {
        // Starts as true, and is set again before the second call, so that only the failing call
        // itself can clear it.
        bool ok = true;
        EXPECT_TRUE(CharsetBytesToText(QByteArray("abc"), name, &ok).isEmpty());
        EXPECT_FALSE(ok);
        ok = true;
        EXPECT_TRUE(TextToCharsetBytes(QStringLiteral("abc"), name, &ok).isEmpty());
        EXPECT_FALSE(ok);
        EXPECT_FALSE(IsKnownCharset(name));
    }
}

TEST(Charsets, InvalidUtf8BecomesReplacementCharacters)
{
    // The byte ff can never occur in UTF-8. It alone is replaced, and decoding goes on with 62,
    // the b.
    const QString text = CharsetBytesToText(Hex("61ff62"), QStringLiteral("UTF-8"));
    EXPECT_EQ(text, QStringLiteral("a\uFFFDb"));
}

TEST(Sha1, FortyLowerCaseHexDigits)
{
    EXPECT_EQ(Sha1Hex(QByteArray()), QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    EXPECT_EQ(Sha1Hex(QByteArray("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    const QString digest = Sha1Hex(QStringLiteral("软件配置").toUtf8());
    // A SHA-1 digest has 20 bytes, two hex digits each.
    EXPECT_EQ(digest.size(), 40);
    EXPECT_EQ(digest, digest.toLower());
}
