/*
 * Checks the text escaping functions in both directions by comparing literal inputs with literal
 * results, mostly through tables of cases that run in one loop. The escaping side covers script
 * strings, JSON and two HTML forms; the reading side covers script, JSON and URL text. Round trips
 * then feed the output of one function to its reverse, and the two line end functions are held to
 * each other and to the JSON route. The numeric arguments are modes, so one input may appear
 * several times with different results. The last test covers the copying, comparing and streaming
 * of a small working object.
 */
#include <gtest/gtest.h>

#include "core/texts/escaping.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The text is read up to its first zero unit, so a table case cannot hold a NUL character. NUL
// therefore gets checks of its own further down.
QString U(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(EscapeForScriptString, EscapesBackslashQuoteAndLineBreaks)
{
    // A CR LF pair is written as one \n, while a CR with no LF after it gives \r. In "\r\r\n\n"
    // the first CR stands alone, the second joins the LF, and the last LF is separate, which gives
    // \r\n\n as text. Tabs, double quotes and other control characters pass through unchanged.
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        { u"it's\r\n", u"it\\'s\\n" },
        { u"a\rb", u"a\\rb" },
        { u"a\nb\tc", u"a\\nb\\tc" },
        { u"\\n", u"\\\\n" }, // an escape already in the text is kept as text
        { u"\\'", u"\\\\\\'" },
        { u"\"中\"\x01", u"\"中\"\x01" },
        { u"\r\r\n\n", u"\\r\\n\\n" },
        { u"", u"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeForScriptString(U(c.in)), U(c.out)) << U(c.in).toStdString();
}

TEST(EscapeText, JsonMode)
{
    struct Case {
        const char16_t* in;
        int nonAscii;
        const char16_t* out;
    } cases[] = {
        { u"\r\n", 1, u"\\n" }, { u"a\r", 1, u"a\\r" }, { u"\r\r\n", 1, u"\\r\\n" }, { u"é", 1, u"é" },
        { u"é", 2, u"\\u00E9" }, { u"中", 0, u"中" }, { u"a/b", 1, u"a/b" },
        { u"\\\"'&<> ", 1, u"\\\\\\\"'&<> " }, { u"\b\t\n\f", 1, u"\\b\\t\\n\\f" },
        { u"\x01\x1F\x7F", 1, u"\\u0001\\u001F\\u007F" },
        { u"\U0001F600", 2, u"\\uD83D\\uDE00" }, // a surrogate pair as two units
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeText(U(c.in), 0, c.nonAscii), U(c.out)) << U(c.in).toStdString();
    // A string of one NUL character, built directly because U would stop at it and give an empty
    // text.
    const QString withNul(QChar(0));
    EXPECT_EQ(EscapeText(withNul, 0, 1), QStringLiteral("\\u0000"));
}

TEST(EscapeText, HtmlModes)
{
    // Mode 1 writes a numeric entity as four hexadecimal digits and mode 2 as plain decimal, so \f
    // is &#x000C; or &#12;. CR, LF and tab are decimal even in mode 1. Backslashes stay, since
    // they mean nothing in HTML.
    struct Case {
        const char16_t* in;
        int mode;
        int nonAscii;
        const char16_t* out;
    } cases[] = {
        { u"<a href=x>", 2, 1, u"&lt;a&nbsp;href=x&gt;" },
        { u"\x01", 1, 1, u"&#x0001;" },
        { u"\x01", 2, 1, u"&#1;" },
        { u"\f", 1, 1, u"&#x000C;" },
        { u"\f", 2, 1, u"&#12;" },
        { u"a\\b", 1, 1, u"a\\b" },
        { u"a\\b", 2, 1, u"a\\b" },
        { u"\r\n\t", 1, 1, u"&#13;&#10;&#9;" },
        { u"\"'&", 1, 1, u"&quot;&#39;&amp;" },
        { u"\b\x7F", 1, 1, u"&#x0008;&#x007F;" },
        { u"中é", 1, 1, u"中é" },
        { u"中é", 1, 2, u"&#x4E2D;&#x00E9;" },
        { u"中é", 2, 2, u"&#20013;&#233;" },
        { u"/", 2, 2, u"/" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeText(U(c.in), c.mode, c.nonAscii), U(c.out))
            << U(c.in).toStdString() << " mode " << c.mode;
}

TEST(UnescapeScriptText, DecodesScriptAndJsonEscapes)
{
    // A \n escape gives CR LF, but \r\n gives one CR LF and not CR CR LF. Pairs are taken from the
    // left: in \\n the two backslashes make one and the n is plain text. An unknown escape such as
    // \x loses its backslash, while a backslash at the very end stays.
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        { u"\\r\\n", u"\r\n" },
        { u"\\n", u"\r\n" },
        { u"\\r", u"\r" },
        { u"a\\rb", u"a\rb" },
        { u"\\t", u"\t" },
        { u"\\u4E2D", u"中" },
        { u"\\u4e2d\\u0041", u"中A" },
        { u"\\u12", u"\\u12" }, // too short: kept
        { u"\\u", u"\\u" },
        { u"\\uZZZZ!", u"\\uZZZZ!" }, // not hexadecimal: kept as written
        { u"\\\\", u"\\" },
        { u"\\\"\\'\\/", u"\"'/" },
        { u"\\b\\f", u"\b\f" },
        { u"\\x", u"x" },
        { u"end\\", u"end\\" },
        { u"100%", u"100%" },
        { u"%41", u"%41" },
        { u"%u4E2D", u"%u4E2D" }, // a percent sequence is not an escape
        { u"\\\\n", u"\\n" },
        { u"", u"" },
    };
    for (const Case& c : cases) {
        // The function takes a text it can change, so it needs a variable. With 1 as the second
        // argument the result is returned and the source must stay untouched, which the second
        // check confirms.
        QString text = U(c.in);
        EXPECT_EQ(UnescapeScriptText(text, 1), U(c.out)) << U(c.in).toStdString();
        EXPECT_EQ(text, U(c.in));
    }
}

// A page's string with CR LF line ends is the text UnescapeScriptText makes of
// the string's JSON (what a page's answer was read as before).
TEST(WithCrLfLineEnds, GivesWhatTheJsonOfTheStringUnescapesTo)
{
    // Only an LF without a CR before it gains one; a lone CR is left alone. In "\r\r\n\n" the
    // first LF already has its CR and the second follows an LF, so one CR is added. Escapes
    // spelled out as text are not decoded.
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        { u"a\nb", u"a\r\nb" },
        { u"a\r\nb", u"a\r\nb" },
        { u"\r", u"\r" },
        { u"a\rb\r", u"a\rb\r" },
        { u"\r\r\n\n", u"\r\r\n\r\n" },
        { u"\n\n", u"\r\n\r\n" },
        { u"\\n \\r\\n \\u4E2D \"q\" \t\x01", u"\\n \\r\\n \\u4E2D \"q\" \t\x01" },
        { u"中文\n😀", u"中文\r\n😀" },
        { u"", u"" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithCrLfLineEnds(U(c.in)), U(c.out)) << U(c.in).toStdString();
        // The old way: the string as JSON text, unescaped, without its quotes.
        const QByteArray array = QJsonDocument(QJsonArray { U(c.in) }).toJson(QJsonDocument::Compact);
        // A JSON document holds an array or an object at its top, so the string travels in an
        // array of one. Compact output is then ["..."], and cutting two bytes at each end leaves
        // only the escaped text.
        QString json = QString::fromUtf8(array.mid(2, array.size() - 4));
        EXPECT_EQ(UnescapeScriptText(json, 1), U(c.out)) << U(c.in).toStdString();
    }
}

// Taking the characters from a place on gives what WithCrLfLineEnds gives of
// them, whether the text's characters are shared (copied) or its own (turned
// where they are): more CRs to add than characters dropped at the front,
// fewer, as many, and none.
TEST(TakeWithCrLfLineEnds, GivesWhatWithCrLfLineEndsGivesOfTheRest)
{
    // The place counts UTF-16 units. The first case drops 22 and adds three CRs, so the result is
    // shorter than the text; "\n\n\n" from 0 drops none and adds three, so it has to grow.
    struct Case {
        const char16_t* text;
        qsizetype from;
    } cases[] = {
        { u"{\"start\":1,\"end\":2}\n1\na\nb\n\nc", 22 },
        { u"h\n0\n\n\n\n\n\nx\ny", 4 },
        { u"h\n0\nline\r\nline\rline\n\r\n\r\r\n", 4 },
        { u"abcdef\nx\ny", 7 },
        { u"ab\nx\ny", 3 },
        { u"\nx", 1 },
        { u"no line feeds", 0 },
        { u"no line feeds", 5 },
        { u"\n\n\n", 0 },
        { u"\r\n\n", 1 }, // the CR before the front is no CR of the text
        { u"ends at the front\n", 18 },
        { u"", 0 },
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString() + " from " + std::to_string(c.from));
        const QString expected = WithCrLfLineEnds(QStringView(text).mid(c.from));
        QString own = text;
        // A copied QString shares its characters with the source until one of them is changed.
        // Detaching gives this copy its own; without it both calls would test the shared way.
        own.detach();
        EXPECT_EQ(TakeWithCrLfLineEnds(std::move(own), c.from), expected);
        QString shared = text;
        EXPECT_EQ(TakeWithCrLfLineEnds(std::move(shared), c.from), expected);
        // The source still holds these characters, so a change made in the shared buffer would
        // show here.
        EXPECT_EQ(text, QString::fromUtf16(c.text));
    }
    // Texts of random line ends, CRs and letters, from every place.
    uint32_t seed = 12345;
    // The comma first stores the new seed, then yields its bits 16 to 30, a number from 0 to
    // 32767. Unsigned arithmetic wraps by definition and the seed is fixed, so each run tests the
    // same texts.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int length = int(next() % 40);
        // The literal holds six units, so the index stops short of its closing zero. LF stands in
        // it twice to make runs of line ends frequent.
        for (int i = 0; i < length; ++i)
            text += QChar(u"\n\n\rab中"[next() % 6]);
        // The end itself is included, where nothing is left to take.
        for (qsizetype from = 0; from <= text.size(); ++from) {
            QString own = text;
            own.detach();
            ASSERT_EQ(
                TakeWithCrLfLineEnds(std::move(own), from), WithCrLfLineEnds(QStringView(text).mid(from)))
                << text.toStdString() << " from " << from;
        }
    }
}

TEST(UnescapeScriptText, NulEscapeGivesNulCharacter)
{
    QString text = QStringLiteral("a\\u0000b");
    const QString out = UnescapeScriptText(text, 1);
    // Stops the test if the text was cut at the NUL, as reading the character at 1 could then go
    // past the end.
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[1].unicode(), 0);
}

TEST(UnescapeScriptText, InPlaceReturnsEmpty)
{
    QString text = QStringLiteral("a\\tb");
    // With 0 as the second argument the decoded text replaces the source, and the return value
    // carries nothing.
    EXPECT_TRUE(UnescapeScriptText(text, 0).isEmpty());
    EXPECT_EQ(text, QStringLiteral("a\tb"));
}

TEST(UnescapeScriptText, ReversesJsonEscapingOfAnyText)
{
    // A note's text survives a round through the JSON escapes unchanged,
    // whatever it holds (apart from a lone LF, which comes back as CR LF).
    QString text = QStringLiteral("%u4E2D \"q\" \\ / \b\f\t 中 \x01\x7F é\r\nend");
    text += QChar(0);
    text += QStringLiteral("\U0001F600");
    for (int nonAscii : { 1, 2 }) {
        QString escaped = EscapeText(text, 0, nonAscii);
        EXPECT_EQ(UnescapeScriptText(escaped, 1), text) << nonAscii;
    }
    // Here the double quotes and 中 pass through as they are; the doubled backslash is what keeps
    // the text's own backslash from being read as an escape.
    QString script = EscapeForScriptString(text);
    EXPECT_EQ(UnescapeScriptText(script, 1), text);
}

TEST(UrlDecodeText, DecodesPercentAndPlus)
{
    // Bytes from neighbouring percent sequences are decoded together as UTF-8, so %E4%B8%AD is one
    // character. A percent sign without two hexadecimal digits stays: in "%%41" the first is kept
    // and %41 gives A. A decoded plus is not turned into a space.
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        { u"a+b%20c%E4%B8%AD", u"a b c中" },
        { u"%zz", u"%zz" },
        { u"50%", u"50%" },
        { u"%4", u"%4" },
        { u"%%41", u"%A" },
        { u"%2B%2b", u"++" },
        { u"%FFa", u"\uFFFDa" }, // bytes that are not UTF-8 become replacement characters
        { u"中文", u"中文" },
        { u"", u"" },
    };
    for (const Case& c : cases) {
        QString text = U(c.in);
        UrlDecodeText(text);
        EXPECT_EQ(text, U(c.out)) << U(c.in).toStdString();
    }
}

TEST(CopyTextRun, CopiesAndEscapesUnescapedQuotes)
{
    QString dest = QStringLiteral("old");
    // Takes three characters from place 1 and replaces what dest held; a length of zero empties
    // it.
    CopyTextRun(QStringLiteral("ab\"cd"), 1, 3, dest, 0);
    EXPECT_EQ(dest, QStringLiteral("b\"c"));
    CopyTextRun(QStringLiteral("abc"), 1, 0, dest, 1);
    EXPECT_TRUE(dest.isEmpty());

    // A quote counts as escaped only after an odd number of backslashes. In \\" the two
    // backslashes pair up, leaving the quote bare, so it gains one of its own.
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        { u"\"", u"\\\"" },
        { u"\\\"", u"\\\"" },
        { u"\\\\\"", u"\\\\\\\"" },
        { u"a\"\"b", u"a\\\"\\\"b" },
        { u"\\n\"", u"\\n\\\"" },
    };
    for (const Case& c : cases) {
        // The brackets lie just outside the copied run, so a start or length that is off by one
        // brings a bracket into the result.
        const QString source = QStringLiteral("[") + U(c.in) + QStringLiteral("]");
        CopyTextRun(source, 1, int32_t(source.size() - 2), dest, 1);
        EXPECT_EQ(dest, U(c.out)) << U(c.in).toStdString();
    }
}

TEST(WorkingObject, EqualOnlyToItselfAndStreamsBufferThenValue)
{
    rg_TovrinWenBenQuChanZiLei a, b;
    EXPECT_STREQ(a.ClassName(), "rg_TovrinWenBenQuChanZiLei");
    EXPECT_TRUE(a.IsEqual(a));
    EXPECT_FALSE(a.IsEqual(b));

    a.Value = 0x01020304;
    a.CharBuffer = { u'A', u'中' };
    auto copy = std::static_pointer_cast<rg_TovrinWenBenQuChanZiLei>(a.Clone());
    EXPECT_EQ(copy->Value, a.Value);
    EXPECT_EQ(copy->CharBuffer, a.CharBuffer);
    PlatformObject other;
    EXPECT_FALSE(b.AssignFrom(other));

    // The stream holds a four-byte count, the characters as two bytes each, then Value, all with
    // the low byte first: 中 is 4E2D and is stored as 2d4e.
    ByteStream stream;
    a.SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(),
        QByteArray::fromHex("02000000"
                            "4100"
                            "2d4e"
                            "04030201"));
    rg_TovrinWenBenQuChanZiLei back;
    ByteStream reader(stream.Bytes());
    back.LoadFromStream(reader);
    EXPECT_EQ(reader.Status(), 0);
    EXPECT_EQ(back.Value, a.Value);
    EXPECT_EQ(back.CharBuffer, a.CharBuffer);

    // A count of zero is followed by only two of the four bytes of Value. The read reports the
    // shortage and Value keeps its earlier number.
    ByteStream shortReader(QByteArray::fromHex("00000000"
                                               "0102"));
    back.LoadFromStream(shortReader);
    EXPECT_EQ(shortReader.Status(), ByteStream::StatusShortRead);
    EXPECT_EQ(back.Value, a.Value);

    a.Reset();
    EXPECT_EQ(a.Value, 0);
    EXPECT_TRUE(a.CharBuffer.isEmpty());
}
