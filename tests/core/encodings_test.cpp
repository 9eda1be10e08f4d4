/*
 * Checks how text files are recognised, converted and read. Detection looks for a byte order mark
 * first and otherwise judges the bytes, and gives an encoding name and a mark length;
 * ConvertTextBytes takes both and rewrites the bytes in place. ReadTextFile and
 * LoadTextFileAsUtf16 join these steps for whole files. The later tests hold the one-step
 * converters and the detection against real prose and malformed bytes. Many parameters are both
 * input and output, so the tests often preset them with a value that has to change.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "core/files/encodings.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_bytes.h"

namespace {

ByteBuffer Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

TEST(Encodings, SampleFilesAreDetectedAndRead)
{
    TempFolder folder;
    // UTF-16 without a suffix names the little-endian form here. Plain ASCII, a single byte and an
    // empty file count as GBK, since nothing in them points to another encoding.
    struct Case {
        const char* name;
        ByteBuffer bytes;
        const char* encoding;
        bool bom;
        Text text;
    } cases[] = {
        { "utf8-mark.txt", Hex("EFBBBF") + u"中文 note"_qs.toUtf8(), "UTF-8", true, u"中文 note"_qs },
        { "utf8.txt", u"第一行\r\n第二行"_qs.toUtf8(), "UTF-8", false, u"第一行\r\n第二行"_qs },
        { "utf8-emoji.txt", u"😀😀🎉 ok"_qs.toUtf8(), "UTF-8", false, u"😀😀🎉 ok"_qs },
        { "gbk.txt", Hex("D6D0CEC4"), "GBK", false, u"中文"_qs },
        { "gbk-mixed.txt", Hex("6162D6D0CEC40D0A"), "GBK", false, u"ab中文\r\n"_qs },
        { "ascii.txt", QByteArray("password"), "GBK", false, u"password"_qs },
        { "utf16le-mark.txt", Hex("FFFE") + Utf16Bytes(u"中"_qs), "UTF-16", true, u"中"_qs },
        { "utf16le-ascii.txt", Utf16Bytes(u"a中\r\n"_qs), "UTF-16", false, u"a中\r\n"_qs },
        // Node texts: UTF-16LE without mark whose first character is not Latin-1.
        { "utf16le-chinese.txt", Utf16Bytes(u"中文\r\n第二行 2"_qs), "UTF-16", false,
            u"中文\r\n第二行 2"_qs },
        { "utf16le-cjk-only.txt", Utf16Bytes(u"中文笔记，“引号”…"_qs), "UTF-16", false,
            u"中文笔记，“引号”…"_qs },
        { "utf16le-emoji.txt", Utf16Bytes(u"🎉中"_qs), "UTF-16", false, u"🎉中"_qs },
        { "utf16be-mark.txt", Hex("FEFF4E2D0041"), "UTF-16BE", true, u"中A"_qs },
        { "utf16be.txt", Hex("4E2D0041000D000A"), "UTF-16BE", false, u"中A\r\n"_qs },
        { "one-byte.txt", QByteArray("A"), "GBK", false, u"A"_qs },
        { "empty.txt", QByteArray(), "GBK", false, Text() },
    };
    for (const Case& c : cases) {
        const Text path = folder.ProgramPathOf(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteFileAtomic(path, c.bytes));
        Text encoding;
        // Starts opposite to the expected value, so the flag must really be written.
        bool bom = !c.bom;
        EXPECT_EQ(ReadTextFile(path, encoding, bom), c.text) << c.name;
        EXPECT_EQ(encoding, QString::fromLatin1(c.encoding)) << c.name;
        EXPECT_EQ(bom, c.bom) << c.name;
    }

    Text encoding;
    bool bom = true;
    // A missing file reads as empty text and still reports an encoding: GBK, or the default name
    // passed as the last argument.
    EXPECT_EQ(ReadTextFile(folder.ProgramPathOf(u"missing.txt"_qs), encoding, bom), Text());
    EXPECT_EQ(encoding, u"GBK"_qs);
    EXPECT_FALSE(bom);
    encoding.clear();
    ReadTextFile(folder.ProgramPathOf(u"missing.txt"_qs), encoding, bom, u"BIG5"_qs);
    EXPECT_EQ(encoding, u"BIG5"_qs);
}

TEST(Encodings, LooksLikeUtf8)
{
    struct Case {
        ByteBuffer bytes;
        // Valid multi-byte sequences are weighed against invalid bytes: two good ones with one
        // stray byte pass, one good with two stray bytes does not. Text without any multi-byte
        // sequence gives false, so ASCII is not claimed as UTF-8.
        bool expected;
    } cases[] = {
        { ByteBuffer(), false },
        { QByteArray("plain"), false },
        { u"é"_qs.toUtf8(), true },
        { u"中"_qs.toUtf8(), true },
        { u"😀"_qs.toUtf8(), true }, // a four-byte sequence counts as valid
        { Hex("C0AF"), true }, // overlong forms count too
        { Hex("E4B8AD") + Hex("FFFE"), false }, // one valid, two invalid
        { Hex("E4B8ADE4B8AD") + Hex("FF"), true },
        { Hex("E4B8"), false }, // cut short
        { Hex("F09F98"), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LooksLikeUtf8(c.bytes), c.expected) << c.bytes.toHex().constData();
}

TEST(Encodings, DetectionReportsTheMarkLength)
{
    struct Case {
        ByteBuffer bytes;
        const char* encoding;
        // The number of leading bytes to skip, in the form ConvertTextBytes takes as its fourth
        // argument; 0 when the encoding was judged from the bytes.
        int32_t bomLength;
    } cases[] = {
        { Hex("EFBBBF41"), "UTF-8", 3 },
        { Hex("FFFE4100"), "UTF-16", 2 },
        { Hex("FEFF0041"), "UTF-16BE", 2 },
        { Hex("4100"), "UTF-16", 0 },
        { Hex("0041"), "UTF-16BE", 0 },
        { Hex("2D4E"), "GBK", 0 }, // only ASCII bytes: the bytes of 中 alone read as "-N"
        // UTF-8 text (中文) with a stray zero byte is not taken for UTF-16.
        { Hex("E4B8ADE69687") + Hex("0061"), "UTF-8", 0 },
        { Hex("E4B8ADE69687") + Hex("6100"), "UTF-8", 0 },
    };
    for (const Case& c : cases) {
        int32_t bomLength = 0;
        EXPECT_EQ(DetectTextEncoding(c.bytes, false, bomLength, Text()), QString::fromLatin1(c.encoding));
        EXPECT_EQ(bomLength, c.bomLength);
    }
}

TEST(Encodings, HtmlCharsetSniffing)
{
    // Tag and attribute names match in any case, and the value is returned as the page spells it.
    EXPECT_EQ(SniffHtmlCharset(u"<HTML><META CHARSET=\"gbk\">"_qs), u"gbk"_qs);
    // A charset value without quotes is passed over, and the search goes on to the next meta tag,
    // as the row below shows.
    EXPECT_EQ(SniffHtmlCharset(u"<meta charset=gbk>"_qs), Text());
    EXPECT_EQ(SniffHtmlCharset(u"<meta charset=gbk><meta charset='big5'>"_qs), u"big5"_qs);
    EXPECT_EQ(SniffHtmlCharset(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"_qs),
        u"utf-8"_qs);
    // Only text inside the meta tag counts, not a charset that follows it.
    EXPECT_EQ(SniffHtmlCharset(u"<meta name=\"x\"><p>charset=\"no\"</p>"_qs), Text());
    // A tag cut off at the end of the text gives nothing.
    EXPECT_EQ(SniffHtmlCharset(u"<meta"_qs), Text());

    int32_t bomLength = 0;
    const ByteBuffer utf8Page = u"<meta charset=\"gbk\">中文"_qs.toUtf8();
    // Bytes that are UTF-8 win over the gbk the page declares. The declaration decides for the
    // ASCII page below, and the default name is used when there is no declaration.
    EXPECT_EQ(DetectTextEncoding(utf8Page, true, bomLength, Text()), u"UTF-8"_qs);
    EXPECT_EQ(DetectTextEncoding(QByteArray("<meta charset='Big5'>"), true, bomLength, Text()), u"Big5"_qs);
    EXPECT_EQ(DetectTextEncoding(QByteArray("<p>x</p>"), true, bomLength, u"SHIFT_JIS"_qs), u"SHIFT_JIS"_qs);
}

TEST(Encodings, CodePageNamesMarksAndLists)
{
    EXPECT_EQ(GetCodePageName(65001), u"UTF-8"_qs);
    EXPECT_EQ(GetCodePageName(936), u"GBK"_qs);
    EXPECT_EQ(GetCodePageName(1252), u"ISO-8859-1"_qs);
    EXPECT_EQ(GetCodePageName(708), u"ASMO-708"_qs);
    EXPECT_EQ(GetCodePageName(21866), u"KOI8-RU"_qs);
    // An unknown number gives an empty name.
    EXPECT_EQ(GetCodePageName(1234), Text());
    EXPECT_TRUE(CodePageTable.startsWith(u"\r\n"_qs));
    EXPECT_TRUE(CodePageTable.endsWith(u"Unicode (UTF-8) \r\n"_qs));
    // One break leads the table and one ends it, so 32 breaks enclose 31 rows.
    EXPECT_EQ(CodePageTable.count(u"\r\n"_qs), 32);

    // Encoding names match in any case here, unlike the items of TextInList below.
    EXPECT_EQ(GetEncodingBom(u"utf-8"_qs), Hex("EFBBBF"));
    EXPECT_EQ(GetEncodingBom(u"UTF-16"_qs), Hex("FFFE"));
    EXPECT_EQ(GetEncodingBom(u"utf-16le"_qs), Hex("FFFE"));
    EXPECT_EQ(GetEncodingBom(u"UTF-16BE"_qs), Hex("FEFF"));
    EXPECT_TRUE(GetEncodingBom(u"GBK"_qs).isEmpty());

    // Items are trimmed before comparing, case counts, and an empty text is not found even where
    // the list has an empty item. Each character of the last argument is a separator of its own.
    EXPECT_TRUE(TextInList(u"UTF-8"_qs, u"GBK| UTF-8 |UTF-16"_qs, u"|"_qs));
    EXPECT_FALSE(TextInList(u"utf-8"_qs, u"GBK|UTF-8"_qs, u"|"_qs));
    EXPECT_FALSE(TextInList(Text(), u"a||b"_qs, u"|"_qs));
    EXPECT_TRUE(TextInList(u"b"_qs, u"a;b,c"_qs, u";,"_qs));
}

TEST(Encodings, ConvertTextBytes)
{
    ByteBuffer bytes = u"中a"_qs.toUtf8();
    Text source = u"utf8"_qs, target = u"UTF-16"_qs;
    // The names are rewritten to their standard spelling along with the bytes: utf8 becomes UTF-8.
    ConvertTextBytes(bytes, source, target, 0, Text());
    EXPECT_EQ(source, u"UTF-8"_qs);
    EXPECT_EQ(bytes, Utf16Bytes(u"中a"_qs));

    bytes = Hex("FFFE2D4E");
    source = u"UTF-16"_qs;
    target = u"UTF-16LE"_qs;
    // Both names mean little-endian, so the only change is that the two mark bytes are dropped.
    ConvertTextBytes(bytes, source, target, 2, Text());
    EXPECT_EQ(bytes, Hex("2D4E"));

    bytes = Hex("A4A4A4E5"); // 中文 in Big5
    source = u"big5"_qs;
    target = u"UTF-16"_qs;
    ConvertTextBytes(bytes, source, target, 0, Text());
    EXPECT_EQ(bytes, Utf16Bytes(u"中文"_qs));

    bytes = Hex("D6D0");
    source = u"ANSI"_qs;
    target = u"utf-16be"_qs;
    // ANSI stands for the code page named by the last argument, or for GBK when that is empty. The
    // source name is replaced by the one used.
    ConvertTextBytes(bytes, source, target, 0, Text());
    EXPECT_EQ(source, u"GBK"_qs);
    EXPECT_EQ(bytes, Hex("4E2D"));

    bytes = Hex("A4A4");
    source = u"ANSI"_qs;
    target = u"UTF8"_qs;
    // A4A4 is 中 only when read as Big5, so the bytes also show that the given code page was used.
    ConvertTextBytes(bytes, source, target, 0, u"big5"_qs);
    EXPECT_EQ(source, u"big5"_qs);
    EXPECT_EQ(target, u"UTF-8"_qs);
    EXPECT_EQ(bytes, u"中"_qs.toUtf8());

    bytes = Utf16Bytes(u"中"_qs);
    source = u"UTF-16"_qs;
    target = u"no-such-charset"_qs;
    // An unknown target leaves no bytes at all rather than the unconverted input.
    ConvertTextBytes(bytes, source, target, 0, Text());
    EXPECT_TRUE(bytes.isEmpty());

    // Each converter is called through a pointer of the same type, so one table covers the six
    // directions between ANSI, UTF-8 and UTF-16.
    struct Direct {
        ByteBuffer (*convert)(const ByteBuffer&);
        ByteBuffer input;
        ByteBuffer output;
    } directs[] = {
        { &AnsiBytesToUtf8, Hex("D6D0"), u"中"_qs.toUtf8() },
        { &Utf8BytesToAnsi, u"中"_qs.toUtf8(), Hex("D6D0") },
        { &AnsiBytesToUtf16, Hex("D6D0"), Utf16Bytes(u"中"_qs) },
        { &Utf16BytesToAnsi, Utf16Bytes(u"中"_qs), Hex("D6D0") },
        { &Utf8BytesToUtf16, u"中"_qs.toUtf8(), Utf16Bytes(u"中"_qs) },
        { &Utf16BytesToUtf8, Utf16Bytes(u"中"_qs), u"中"_qs.toUtf8() },
        { &Utf8BytesToUtf16, ByteBuffer(), ByteBuffer() },
    };
    for (const Direct& d : directs)
        EXPECT_EQ(d.convert(d.input), d.output) << d.input.toHex().constData();
}

TEST(Encodings, ConvertTextBytesDirectRows)
{
    // 中a in each encoding; GBK is the system code page.
    const ByteBuffer gbk = Hex("D6D061"), utf8 = u"中a"_qs.toUtf8(), le = Utf16Bytes(u"中a"_qs);
    const ByteBuffer be = Hex("4E2D0061");
    struct Case {
        const char* source;
        const char* target;
        ByteBuffer input;
        ByteBuffer output;
    } cases[] = {
        { "gbk", "UTF-8", gbk, utf8 }, { "GBK", "UTF-16BE", gbk, be }, { "GBK", "UTF-16LE", gbk, le },
        { "UTF-8", "GBK", utf8, gbk }, { "UTF-8", "UTF-16BE", utf8, be }, { "UTF-8", "UTF-16", utf8, le },
        { "UTF-16BE", "UTF-8", be, utf8 }, { "UTF-16BE", "GBK", be, gbk }, { "UTF-16BE", "UTF-16", be, le },
        { "UTF-16LE", "UTF-8", le, utf8 }, { "UTF-16", "GBK", le, gbk }, { "UTF-16", "UTF-16BE", le, be },
        { "UTF-16", "UTF-16LE", le, le },
        { "big5", "BIG5", Hex("A4A4"), Hex("A4A4") }, // same name: bytes as they are
    };
    for (const Case& c : cases) {
        // Each row runs twice, plain and with two extra bytes in front. The count alone decides
        // what is dropped, so the same two bytes serve for sources that are not UTF-16.
        for (int32_t drop : { 0, 2 }) {
            ByteBuffer bytes = Hex("FFFE").left(drop) + c.input;
            // Made anew for each run, as the call may rewrite both names.
            Text source = QString::fromLatin1(c.source), target = QString::fromLatin1(c.target);
            ConvertTextBytes(bytes, source, target, drop, Text());
            EXPECT_EQ(bytes, c.output) << c.source << " to " << c.target << " dropping " << drop;
        }
    }
}

TEST(Encodings, SwapUtf16ByteOrder)
{
    ByteBuffer bytes = Hex("41004200");
    SwapUtf16ByteOrder(bytes);
    EXPECT_EQ(bytes, Hex("00410042"));
    // The last byte of an odd length has no partner: 41 42 swap to 42 41, and the third place
    // comes out as 00.
    bytes = Hex("414243");
    SwapUtf16ByteOrder(bytes);
    EXPECT_EQ(bytes, Hex("424100"));
}

TEST(Encodings, LoadTextFileAsUtf16)
{
    TempFolder folder;
    const Text path = folder.ProgramPathOf(u"笔记.txt"_qs);
    ASSERT_TRUE(WriteFileAtomic(path, Hex("FEFF4E2D")));
    ByteBuffer bytes, raw;
    Text encoding = u"UTF-16BE"_qs;
    // 默认 means that no particular encoding is asked for; the call empties it, so the caller can
    // tell that detection decided.
    Text override = u"默认"_qs;
    bool bom = false;
    LoadTextFileAsUtf16(bytes, path, encoding, bom, &raw, override);
    EXPECT_EQ(bytes, Utf16Bytes(u"中"_qs));
    EXPECT_TRUE(bom);
    // The raw copy keeps the file's bytes with the mark, while the converted bytes have neither
    // the mark nor the old byte order.
    EXPECT_EQ(raw, Hex("FEFF4E2D"));
    EXPECT_TRUE(override.isEmpty());

    // Without a path the caller's bytes are converted.
    bytes = Hex("D6D0");
    encoding = u"ANSI"_qs;
    override = u"系统默认"_qs;
    // bom is still true from the file above and has to be set back, and no raw copy is asked for.
    LoadTextFileAsUtf16(bytes, Text(), encoding, bom, nullptr, override);
    EXPECT_EQ(encoding, u"GBK"_qs);
    EXPECT_FALSE(bom);
    EXPECT_EQ(bytes, Utf16Bytes(u"中"_qs));
}

TEST(Encodings, TrimTextBytes)
{
    struct Case {
        ByteBuffer input;
        ByteBuffer expected;
    } cases[] = {
        { Utf16Bytes(u"\u3000 \ta b\u00A0\r\n"_qs), Utf16Bytes(u"a b"_qs) },
        { Utf16Bytes(u"\u3000 \u00A0"_qs), ByteBuffer() },
        { Utf16Bytes(QString::fromUtf16(u"\0x\0", 3)),
            Utf16Bytes(QString::fromUtf16(u"\0x\0", 3)) }, // U+0000 is not blank
        { Utf16Bytes(u"中"_qs), Utf16Bytes(u"中"_qs) },
        { Utf16Bytes(u"\u2000x"_qs), Utf16Bytes(u"\u2000x"_qs) },
        { ByteBuffer(), ByteBuffer() },
        { ByteBuffer("x", 1), ByteBuffer() },
    };
    for (const Case& c : cases) {
        const ByteBuffer trimmed = TrimTextBytes(c.input);
        EXPECT_EQ(trimmed, c.expected) << c.input.toHex().constData();
        // Even when nothing is left, the result is an empty buffer and not an absent one.
        EXPECT_FALSE(IsAbsent(trimmed));
    }
}

namespace {

// Takes its argument by value, so the big-endian form can be made inside an expression although
// the swap works in place.
ByteBuffer Swapped(ByteBuffer bytes)
{
    SwapUtf16ByteOrder(bytes);
    return bytes;
}

} // namespace

// Real paragraphs in every form a file of them takes. Chinese prose often
// holds characters with a zero low byte (一 U+4E00, 开 U+5F00, 言 U+8A00, the
// ideographic space U+3000), so the byte order is told by which reading is
// plausible text, not by where the zero bytes lie.
TEST(Encodings, ChineseAndEnglishProseInEveryForm)
{
    const Text texts[] = {
        u"一年之计在于春，一日之计在于晨。开春以后，我们一起去山里走一走。\n"_qs,
        u"\u3000\u3000言多必失，这是老人常说的一句话。他开口之前，总要想一想。\r\n"_qs,
        u"今天开会讨论了下一季度的计划：一、开发新功能；二、修复旧问题。会议于下午三点开始，一直开到六点。"_qs,
        u"笔记本里记着一些零散的想法：读书、写字、散步，还有一个没写完的故事开头。\n"_qs,
        u"会议记录 2024-05-01\n参加人员：张三、李四\nTODO: 整理一下资料\n"_qs,
        u"中文笔记，“引号”…"_qs,
        u"The quick brown fox jumps over the lazy dog.\nIt was a bright cold day in April.\n"_qs,
        u"Don’t forget: the meeting starts at 10 o’clock.\r\n"_qs,
    };
    for (const Text& text : texts) {
        // Adds the paragraph to every failure message below, as the forms alone do not tell which
        // text failed.
        SCOPED_TRACE(text.toStdString());
        // Decides what the UTF-8 form must be detected as: without a byte above 7F it is the same
        // as the GBK form.
        const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        struct Form {
            const char* what;
            ByteBuffer bytes;
            const char* encoding;
        };
        const Form forms[] = {
            { "UTF-16LE", Utf16Bytes(text), "UTF-16" },
            { "UTF-16BE", Swapped(Utf16Bytes(text)), "UTF-16BE" },
            // Bytes that are all ASCII stay ANSI text, also when written as UTF-8.
            { "GBK", TextToCharsetBytes(text, u"GBK"_qs), "GBK" },
            { "UTF-8", text.toUtf8(), ascii ? "GBK" : "UTF-8" },
        };
        for (const Form& form : forms) {
            int32_t bomLength = 0;
            EXPECT_EQ(
                DetectTextEncoding(form.bytes, false, bomLength, Text()), QString::fromLatin1(form.encoding))
                << form.what;
            Text encoding;
            bool bom = true;
            // A copy, because the call replaces the bytes with their UTF-16 form.
            ByteBuffer bytes = form.bytes;
            Text none;
            // No path and no encoding are given, so the call has to detect the form itself; a
            // wrong guess shows as changed text even if the name were right.
            LoadTextFileAsUtf16(bytes, Text(), encoding, bom, nullptr, none);
            EXPECT_EQ(bytes, Utf16Bytes(text)) << form.what;
            EXPECT_FALSE(bom) << form.what;
        }
    }
    // Where the zero bytes already told it right: ASCII with a zero high byte.
    int32_t bomLength = 0;
    EXPECT_EQ(DetectTextEncoding(Hex("480069000a00"), false, bomLength, Text()), u"UTF-16"_qs);
    EXPECT_EQ(DetectTextEncoding(Hex("00480069000a"), false, bomLength, Text()), u"UTF-16BE"_qs);
    // 千一一 and a line feed, little-endian: read as such, not big-endian; in
    // big-endian, read as that. (Its GBK bytes are valid UTF-8 as well, and
    // are read as UTF-8.)
    EXPECT_EQ(DetectTextEncoding(Hex("4353004E004E0A00"), false, bomLength, Text()), u"UTF-16"_qs);
    EXPECT_EQ(DetectTextEncoding(Hex("53434E004E00000A"), false, bomLength, Text()), u"UTF-16BE"_qs);
}

// The one-pass decoders give what decoding to text and writing it out gives,
// malformed bytes included.
TEST(Encodings, DirectDecodingMatchesTheCharsetConversions)
{
    // The second row holds a sequence cut short, stray bytes, an overlong form, a surrogate and a
    // value above U+10FFFF. The third has GBK lead bytes followed by bytes that do not complete a
    // two-byte character.
    const ByteBuffer inputs[] = {
        u"中文 note 😀"_qs.toUtf8(),
        Hex("E4B8") + Hex("41FF80C0AFEDA080F4908080"),
        Hex("D6D0CEC4") + Hex("81") + Hex("FF41") + Hex("8130"),
        QByteArray("plain"),
    };
    for (const ByteBuffer& bytes : inputs) {
        // Every input goes through both decoders, so each also meets bytes meant for the other.
        // The longer way through text is the reference: a change to how one side replaces
        // malformed bytes must be made on the other too.
        EXPECT_EQ(Utf8BytesToUtf16(bytes), Utf16Bytes(CharsetBytesToText(bytes, u"UTF-8"_qs)))
            << bytes.toHex().constData();
        EXPECT_EQ(AnsiBytesToUtf16(bytes), Utf16Bytes(AnsiBytesToText(bytes))) << bytes.toHex().constData();
    }
}
