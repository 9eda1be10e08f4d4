/*
 * Works out which encoding a buffer of text bytes is in and rewrites the bytes in another.
 * DetectTextEncoding tries the byte-order mark, then UTF-16 by zero bytes, CJK units and
 * plausibility scores, then an optional HTML charset, then UTF-8 by counting sequences, and falls
 * back to an ANSI name. ConvertTextBytes resolves alias names and picks a direct converter or a
 * route by charset name. LoadTextFileAsUtf16 chains the two and passes on the mark's length, so
 * that the mark is gone before the conversion.
 */
#include "core/files/encodings.h"

#include "core/texts/text_split.h"
#include "core/texts/text_utils.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <QtEndian>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

// UTF-16LE bytes and Text share their layout on the machines the program runs on.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "text bytes are copied as native UTF-16");

// GetCodePageName finds a row by CR LF, number and comma, and takes what follows up to the next
// comma. A new row therefore needs the line break before its number and no comma inside its name.
const Text CodePageTable = QStringLiteral("\r\n"
                                          "708,ASMO-708,阿拉伯字符 (ASMO 708)\r\n"
                                          "720,DOS-720,阿拉伯字符 (DOS)\r\n"
                                          "28596,iso-8859-6,阿拉伯字符 (ISO)\r\n"
                                          "1256,windows-1256,阿拉伯字符 (Windows)\r\n"
                                          "1257,windows-1257,波罗的海字符 (Windows)\r\n"
                                          "852,ibm852,中欧字符 (DOS)\r\n"
                                          "28592,iso-8859-2,中欧字符 (ISO)\r\n"
                                          "1250,windows-1250,中欧字符 (Windows)\r\n"
                                          "936,gbk,简体中文 (GB2312)\r\n"
                                          "950,big5,繁体中文 (Big5)\r\n"
                                          "862,DOS-862,希伯来字符 (DOS)\r\n"
                                          "866,cp866,西里尔字符 (DOS)\r\n"
                                          "874,windows-874,泰语 (Windows)\r\n"
                                          "932,shift_jis,日语 (Shift-JIS)\r\n"
                                          "949,ks_c_5601-1987,朝鲜语\r\n"
                                          "1251,windows-1251,西里尔字符 (Windows)\r\n"
                                          "1252,iso-8859-1,西欧字符\r\n"
                                          "1253,windows-1253,希腊字符 (Windows)\r\n"
                                          "1254,iso-8859-9,土耳其字符 (Windows)\r\n"
                                          "1255,windows-1255,希伯来字符 (Windows)\r\n"
                                          "1258,windows-1258,越南字符 (Windows)\r\n"
                                          "20866,koi8-r,西里尔字符 (KOI8-R)\r\n"
                                          "21866,koi8-ru,西里尔字符 (KOI8-U)\r\n"
                                          "28595,iso-8859-5,西里尔字符 (ISO)\r\n"
                                          "28597,iso-8859-7,希腊字符 (ISO)\r\n"
                                          "28598,iso-8859-8,希伯来字符 (ISO-Visual)\r\n"
                                          "38598,iso-8859-8-i,希伯来字符 (ISO-Logical)\r\n"
                                          "50932,_autodetect,日语 (自动选择)\r\n"
                                          "51932,euc-jp,日语 (EUC)\r\n"
                                          "52936,hz-gb-2312,简体中文 (HZ)\r\n"
                                          "65001,utf-8,Unicode (UTF-8) \r\n");

namespace {

const unsigned char* Data(const ByteBuffer& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

bool StartsWith(const ByteBuffer& bytes, std::initializer_list<unsigned char> prefix)
{
    if (bytes.size() < qsizetype(prefix.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char b : prefix) {
        if (Data(bytes)[i++] != b)
            return false;
    }
    return true;
}

bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// What LooksLikeUtf8 counts: ASCII bytes, valid sequences and invalid bytes.
struct Utf8Counts {
    qsizetype ascii = 0, valid = 0, invalid = 0;
};

// Walks the bytes once: E4 B8 AD 41 gives valid 1 and ascii 1. A sequence cut off at the end fails
// the size checks, and its bytes count as invalid one by one, so a final E4 B8 gives invalid 2.
Utf8Counts CountUtf8(const ByteBuffer& bytes)
{
    const unsigned char* data = Data(bytes);
    const qsizetype size = bytes.size();
    Utf8Counts c;
    qsizetype i = 0;
    while (i < size) {
        // Runs of ASCII go eight bytes at a time.
        if (i + 8 <= size) {
            quint64 word;
            // memcpy may read from an unaligned address. The mask tests the top bit of all eight
            // bytes at once; when one is set, the code below takes a single step and the window is
            // tried again from there.
            std::memcpy(&word, data + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                c.ascii += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char b = data[i];
        if (b < 0x80) {
            ++c.ascii;
            i += 1;
        } else if (i + 1 < size && (b & 0xE0) == 0xC0 && IsContinuation(data[i + 1])) {
            ++c.valid;
            i += 2;
        } else if (i + 2 < size && (b & 0xF0) == 0xE0 && IsContinuation(data[i + 1])
            && IsContinuation(data[i + 2])) {
            ++c.valid;
            i += 3;
        } else if (i + 3 < size && (b & 0xF8) == 0xF0 && IsContinuation(data[i + 1])
            && IsContinuation(data[i + 2]) && IsContinuation(data[i + 3])) {
            ++c.valid; // emoji and other characters beyond the first plane
            i += 4;
        } else {
            ++c.invalid;
            i += 1;
        }
    }
    return c;
}

// Pure ASCII gives false, and so does an empty buffer, where ascii and size are both 0. Valid
// sequences must outnumber invalid bytes, so 1 against 1 is not enough.
bool Utf8Verdict(const Utf8Counts& c, qsizetype size)
{
    return c.ascii != size && c.valid > c.invalid;
}

// A unit of text in CJK scripts: what a note without any Latin-1 character
// (no blank, digit or line break) is made of. Hangul and the private-use area
// are left out: Chinese text in GBK read as UTF-16 lands there.
bool IsCjkTextUnit(char16_t unit)
{
    return (unit >= 0x4E00 && unit <= 0x9FFF) // unified ideographs
        || (unit >= 0x3400 && unit <= 0x4DBF) // extension A
        || (unit >= 0x3000 && unit <= 0x30FF) // CJK punctuation, kana
        || (unit >= 0xFF01 && unit <= 0xFFEF) // full-width forms
        || (unit >= 0x2010 && unit <= 0x2027) // dashes, quotes, ellipsis
        || (unit >= 0x2030 && unit <= 0x203B); // per mille, reference mark
}

// The caller must make sure that i + 1 is inside the buffer. Bytes 2D 4E give 0x4E2D little-endian
// and 0x2D4E big-endian.
char16_t UnitAt(const unsigned char* data, qsizetype i, bool bigEndian)
{
    return bigEndian ? char16_t(data[i] << 8 | data[i + 1]) : char16_t(data[i] | data[i + 1] << 8);
}

// Whether bytes without any zero byte hold UTF-16 text of the byte order:
// every unit is a CJK text unit or half of a proper surrogate pair.
bool LooksLikeCjkUtf16(const ByteBuffer& bytes, bool bigEndian)
{
    const qsizetype size = bytes.size();
    const unsigned char* data = Data(bytes);
    for (qsizetype i = 0; i + 1 < size; i += 2) {
        const char16_t unit = UnitAt(data, i, bigEndian);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < size) {
            const char16_t low = UnitAt(data, i + 2, bigEndian);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner also comes here and fails, since IsCjkTextUnit covers
        // nothing from D800 to DFFF.
        if (!IsCjkTextUnit(unit))
            return false;
    }
    return true;
}

// How plausible one UTF-16 unit is in a text: line breaks, ASCII, CJK and
// its punctuation score high; controls, unassigned code points, lone
// surrogates and private use count against. An ideograph whose low byte is
// zero scores less than one whose low byte is not: ASCII read in the wrong
// byte order gives nothing else.
int8_t UnitScore(char16_t unit)
{
    if (unit == 0x09 || unit == 0x0A || unit == 0x0D || (unit >= 0x20 && unit <= 0x7E))
        return 2;
    // The letter N is 4E 00 in little-endian. Read big-endian it is U+4E00 and scores 1, less than
    // the letter's 2, so the right order wins.
    if (unit >= 0x4E00 && unit <= 0x9FFF)
        return (unit & 0xFF) == 0 ? 1 : 3;
    // The digit 0, bytes 30 00, turns into U+3000 in the wrong order, so this blank must score
    // below the 2 of ASCII.
    if (unit == 0x3000)
        return 1;
    if ((unit >= 0x3001 && unit <= 0x303F) || (unit >= 0xFF01 && unit <= 0xFF5E)
        || (unit >= 0x2010 && unit <= 0x2027) || (unit >= 0x2030 && unit <= 0x203B))
        return 3;
    if (unit >= 0x3040 && unit <= 0x30FF)
        return 2;
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return 0; // pairs are judged apart
    switch (QChar::category(char32_t(unit))) {
    case QChar::Other_Control:
    case QChar::Other_NotAssigned:
        // One control or unassigned code point outweighs the gain of three ASCII characters and
        // cancels that of four.
        return -8;
    case QChar::Other_PrivateUse:
        return -4;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
        return unit < 0x0250 ? 1 : 0;
    default:
        return (unit >= 0xAC00 && unit <= 0xD7A3) ? 1 : 0;
    }
}

// The table is filled on the first call and kept, so the category lookup is not repeated for each
// unit of each buffer.
const std::array<int8_t, 0x10000>& UnitScores()
{
    static const std::array<int8_t, 0x10000> scores = [] {
        std::array<int8_t, 0x10000> table {};
        for (uint32_t unit = 0; unit < 0x10000; ++unit)
            table[unit] = UnitScore(char16_t(unit));
        return table;
    }();
    return scores;
}

// The units read for the byte-order decision: enough of any real text.
constexpr qsizetype kScoredBytes = 64 * 1024;

// The plausibility of the first kScoredBytes bytes read little-endian and
// big-endian.
std::pair<int64_t, int64_t> ByteOrderScores(const ByteBuffer& bytes)
{
    const std::array<int8_t, 0x10000>& scores = UnitScores();
    const unsigned char* data = Data(bytes);
    // Clearing the lowest bit makes the limit even, so a lone last byte is not read as half a
    // unit: 7 bytes give 6.
    const qsizetype end = qMin(bytes.size(), kScoredBytes) & ~qsizetype(1);
    int64_t little = 0;
    int64_t big = 0;
    auto pairScore = [&](qsizetype i, bool bigEndian) -> int {
        const char16_t unit = UnitAt(data, i, bigEndian);
        // Each half of a surrogate pair checks its own neighbour, so a proper pair adds 1 twice
        // and a lone half costs 8. The mask 0xFC00 keeps the bits that tell high from low halves.
        // A pair cut by the limit counts as lone.
        if (unit >= 0xD800 && unit <= 0xDBFF)
            return i + 3 < end && (UnitAt(data, i + 2, bigEndian) & 0xFC00) == 0xDC00 ? 1 : -8;
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return i >= 2 && (UnitAt(data, i - 2, bigEndian) & 0xFC00) == 0xD800 ? 1 : -8;
        return scores[unit];
    };
    for (qsizetype i = 0; i < end; i += 2) {
        little += pairScore(i, false);
        big += pairScore(i, true);
    }
    return { little, big };
}

// UTF-16 told from the whole buffer; empty when the bytes are not UTF-16. A
// zero first or second byte means UTF-16; so do other zero bytes, unless the
// bytes look like UTF-8 or their count is odd; without zero bytes, every unit
// being a CJK character of one byte order does. The byte order is the one
// whose reading gives the more plausible text; on a tie, the one where the
// zero bytes are the high bytes.
Text DetectUtf16(const ByteBuffer& bytes, const std::function<const Utf8Counts&()>& utf8)
{
    // The first two bytes are read below without a size check, so the buffer must hold at least
    // two; DetectTextEncoding calls this only for such buffers.
    const unsigned char* data = Data(bytes);
    const qsizetype size = bytes.size();
    const Text little = QStringLiteral("UTF-16");
    const Text big = QStringLiteral("UTF-16BE");
    auto byScore = [&](bool tieBig) {
        const auto [l, b] = ByteOrderScores(bytes);
        return l > b ? little : b > l ? big : tieBig ? big : little;
    };
    if (data[1] == 0 || data[0] == 0)
        return byScore(data[1] != 0);
    // UTF-8 text with a stray zero byte stays UTF-8; real UTF-16 text almost
    // never holds more valid UTF-8 sequences than invalid bytes.
    if (size % 2 != 0 || Utf8Verdict(utf8(), size))
        return Text();
    // The scores look at the first 64 KiB at most, while the zeros are counted over the whole
    // buffer, and only when the scores are equal.
    if (std::memchr(data, 0, size_t(size))) {
        qsizetype evenZeros = 0;
        qsizetype oddZeros = 0;
        const auto [l, b] = ByteOrderScores(bytes);
        if (l != b)
            return l > b ? little : big;
        for (qsizetype i = 0; i < size; ++i) {
            if (data[i] == 0)
                ++(i % 2 ? oddZeros : evenZeros);
        }
        return oddZeros >= evenZeros ? little : big;
    }
    // U+4E2D in little-endian is 2D 4E, two ASCII bytes. The CJK test below would accept them, so
    // ASCII has to be ruled out before it.
    if (utf8().ascii == size)
        return Text(); // pure ASCII stays ANSI text
    const bool asLittle = LooksLikeCjkUtf16(bytes, false);
    const bool asBig = LooksLikeCjkUtf16(bytes, true);
    // Bytes can be ideographs both ways: 8B 8C is U+8C8B or U+8B8C. The scores then decide, and
    // here they are 3 each, so the tie gives little-endian.
    if (asLittle && asBig)
        return byScore(false);
    return asLittle ? little : asBig ? big : Text();
}

// Drops the first count bytes; a buffer nobody shares loses them without a copy.
void DropLeading(ByteBuffer& bytes, int32_t count)
{
    if (count <= 0)
        return;
    if (count < bytes.size())
        bytes.remove(0, count);
    else
        bytes = bytes.mid(count);
}

ByteBuffer TextToUtf16Bytes(const Text& text)
{
    return ByteBuffer(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// The halved size leaves out an odd last byte. The cast gives the right units only for
// little-endian bytes, so big-endian input must be swapped first.
Text Utf16BytesToText(const ByteBuffer& bytes)
{
    return Text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

// A converter's result: empty bytes (never the absent mark) when nothing came out.
ByteBuffer Present(const ByteBuffer& bytes)
{
    return bytes.isEmpty() ? EmptyPresentBytes() : bytes;
}

// Any name other than the two aliases comes back in its own spelling. The result is empty for ANSI
// when there is no override and CodePageTable has no row for the system code page.
Text ResolveAlias(const Text& name, const Text& ansiOverride, const Text& ansiName)
{
    const Text upper = AsciiUpper(name);
    if (upper == u"ANSI")
        return ansiOverride.isEmpty() ? ansiName : ansiOverride;
    if (upper == u"UTF8")
        return QStringLiteral("UTF-8");
    return name;
}

} // namespace

bool LooksLikeUtf8(const ByteBuffer& bytes)
{
    return Utf8Verdict(CountUtf8(bytes), bytes.size());
}

Text SniffHtmlCharset(const Text& html)
{
    BoxedInt position;
    position.Value = 0;
    // The quoted forms come first, because the bare form would find nothing between charset= and
    // an opening double quote. The bare form serves content="text/html; charset=gbk", where the
    // quote that closes the attribute also ends the name.
    const std::pair<const char16_t*, const char16_t*> forms[]
        = { { u"charset=\"", u"\"" }, { u"charset='", u"'" }, { u"charset=", u"\"" } };
    // position carries the search from tag to tag, and only a negative value ends the loop; an
    // empty tag is just passed over.
    while (position.Value >= 0) {
        const Text tag = TextBetween(html, QStringLiteral("<meta"), QStringLiteral(">"), position, 1);
        if (tag.isEmpty())
            continue;
        for (const auto& [start, end] : forms) {
            BoxedInt inner;
            inner.Value = 0;
            const Text charset
                = TextBetween(tag, QString::fromUtf16(start), QString::fromUtf16(end), inner, 1);
            if (!charset.isEmpty())
                return charset;
        }
    }
    return Text();
}

Text GetCodePageName(int32_t codePage)
{
    BoxedInt position;
    position.Value = 0;
    // The leading line break ties the number to the start of a row. Without it 936 would also
    // match inside the row of 52936.
    const Text row = QStringLiteral("\r\n") + Text::number(codePage) + u',';
    return AsciiUpper(TextBetween(CodePageTable, row, QStringLiteral(","), position, 1));
}

ByteBuffer GetEncodingBom(const Text& encoding)
{
    const Text upper = AsciiUpper(encoding);
    if (upper == u"UTF-8")
        return QByteArray::fromHex("EFBBBF");
    if (upper == u"UTF-16" || upper == u"UTF-16LE")
        return QByteArray::fromHex("FFFE");
    if (upper == u"UTF-16BE")
        return QByteArray::fromHex("FEFF");
    return EmptyPresentBytes();
}

bool TextInList(const Text& text, const Text& list, const Text& delimiters)
{
    Text part;
    // Empty parts do not match, so an empty text is not found in a list that begins with a
    // delimiter. ConvertTextBytes builds such a list when the system code page has no name. Case
    // counts in the comparison, which is why it passes capitals.
    auto matches = [&text](const Text& piece) {
        const Text trimmed = TrimSplitBlanks(piece);
        return !trimmed.isEmpty() && trimmed == text;
    };
    for (const QChar c : list) {
        if (delimiters.contains(c)) {
            if (matches(part))
                return true;
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no delimiter after it, so it is compared here.
    return matches(part);
}

Text DetectTextEncoding(const ByteBuffer& bytes, bool sniffHtml, int32_t& bomLength, const Text& ansiOverride)
{
    if (StartsWith(bytes, { 0xEF, 0xBB, 0xBF })) {
        bomLength = 3;
        return QStringLiteral("UTF-8");
    }
    if (StartsWith(bytes, { 0xFF, 0xFE })) {
        bomLength = 2;
        return QStringLiteral("UTF-16");
    }
    if (StartsWith(bytes, { 0xFE, 0xFF })) {
        bomLength = 2;
        return QStringLiteral("UTF-16BE");
    }
    // The bytes are counted as UTF-8 once, when first asked.
    std::optional<Utf8Counts> counts;
    auto utf8 = [&]() -> const Utf8Counts& {
        if (!counts)
            counts = CountUtf8(bytes);
        return *counts;
    };
    Text result;
    if (bytes.size() > 1)
        result = DetectUtf16(bytes, utf8);
    if (result.isEmpty() && sniffHtml) {
        result = SniffHtmlCharset(AnsiBytesToText(bytes));
        const Text upper = AsciiUpper(result);
        // A page that declares GBK or GB2312 while its bytes count as UTF-8 is taken as UTF-8.
        // Other declared names are returned without a look at the bytes.
        if ((upper == u"GBK" || upper == u"GB2312") && Utf8Verdict(utf8(), bytes.size()))
            result = QStringLiteral("UTF-8");
    }
    if (result.isEmpty()) {
        if (Utf8Verdict(utf8(), bytes.size()))
            result = QStringLiteral("UTF-8");
        else if (!ansiOverride.isEmpty())
            result = ansiOverride;
        else
            result = GetCodePageName(GetAnsiCodePage());
        // Reached when there is no override and the system code page has no row in CodePageTable;
        // it keeps the result from being empty.
        if (result.isEmpty())
            result = QStringLiteral("GBK");
    }
    return result;
}

void ConvertTextBytes(
    ByteBuffer& bytes, Text& source, Text& target, int32_t dropCount, const Text& ansiOverride)
{
    const Text ansiName = GetCodePageName(GetAnsiCodePage());
    source = ResolveAlias(source, ansiOverride, ansiName);
    target = ResolveAlias(target, ansiOverride, ansiName);
    const Text from = AsciiUpper(source);
    const Text to = AsciiUpper(target);
    // With equal names only the leading bytes are cut off. Nothing is decoded, so malformed bytes
    // stay as they are.
    if (from == to) {
        DropLeading(bytes, dropCount);
        return;
    }
    // With system code page 936 the list is GBK|UTF-8|UTF-16|UTF-16LE|UTF-16BE, so GBK converts
    // directly while BIG5 takes the route by name at the end.
    const Text direct = ansiName + QStringLiteral("|UTF-8|UTF-16|UTF-16LE|UTF-16BE");
    const Text bar = QStringLiteral("|");
    if (TextInList(from, direct, bar) && TextInList(to, direct, bar)) {
        DropLeading(bytes, dropCount);
        const bool toUtf8 = to == u"UTF-8";
        const bool toAnsi = to == ansiName;
        const bool toBigEndian = to == u"UTF-16BE";
        // Equal names have already returned, so the target here is UTF-8 or a form of UTF-16.
        // AnsiBytesToUtf16 gives little-endian, hence the swap after it for a big-endian target.
        if (from == ansiName) {
            if (toUtf8) {
                bytes = AnsiBytesToUtf8(bytes);
            } else {
                bytes = AnsiBytesToUtf16(bytes);
                if (toBigEndian)
                    SwapUtf16ByteOrder(bytes);
            }
        } else if (from == u"UTF-8") {
            if (toAnsi) {
                bytes = Utf8BytesToAnsi(bytes);
            } else {
                bytes = Utf8BytesToUtf16(bytes);
                if (toBigEndian)
                    SwapUtf16ByteOrder(bytes);
            }
        } else if (from == u"UTF-16BE") {
            // The swap comes first because Utf16BytesToUtf8 and Utf16BytesToAnsi read
            // little-endian units. For a target of UTF-16 or UTF-16LE it is already the whole
            // conversion.
            SwapUtf16ByteOrder(bytes);
            if (toUtf8)
                bytes = Utf16BytesToUtf8(bytes);
            else if (toAnsi)
                bytes = Utf16BytesToAnsi(bytes);
        } else if (toUtf8) {
            // From here on the source is UTF-16 or UTF-16LE. Going from one of these names to the
            // other matches no branch and leaves the bytes unchanged.
            bytes = Utf16BytesToUtf8(bytes);
        } else if (toAnsi) {
            bytes = Utf16BytesToAnsi(bytes);
        } else if (toBigEndian) {
            SwapUtf16ByteOrder(bytes);
        }
        return;
    }
    // Any other charset: decoded and encoded again by name, without a mark.
    DropLeading(bytes, dropCount);
    const Text text = CharsetBytesToText(bytes, source);
    bytes = Present(TextToCharsetBytes(text, target));
}

ByteBuffer AnsiBytesToUtf8(const ByteBuffer& bytes)
{
    return Present(TextToCharsetBytes(AnsiBytesToText(bytes), QStringLiteral("UTF-8")));
}

ByteBuffer Utf8BytesToAnsi(const ByteBuffer& bytes)
{
    return Present(TextToAnsiBytes(CharsetBytesToText(bytes, QStringLiteral("UTF-8"))));
}

ByteBuffer AnsiBytesToUtf16(const ByteBuffer& bytes)
{
    // The one-pass decoder can decline by returning no value, and the way through Text then does
    // the work. A decoded but empty buffer is a result, not a refusal. Utf8BytesToUtf16 follows
    // the same plan.
    if (std::optional<ByteBuffer> decoded = CharsetBytesToUtf16LeInOnePass(bytes, QStringLiteral("ANSI")))
        return Present(*decoded);
    return Present(TextToUtf16Bytes(AnsiBytesToText(bytes)));
}

ByteBuffer Utf16BytesToAnsi(const ByteBuffer& bytes)
{
    return Present(TextToAnsiBytes(Utf16BytesToText(bytes)));
}

ByteBuffer Utf8BytesToUtf16(const ByteBuffer& bytes)
{
    if (std::optional<ByteBuffer> decoded = CharsetBytesToUtf16LeInOnePass(bytes, QStringLiteral("UTF-8")))
        return Present(*decoded);
    return Present(TextToUtf16Bytes(CharsetBytesToText(bytes, QStringLiteral("UTF-8"))));
}

ByteBuffer Utf16BytesToUtf8(const ByteBuffer& bytes)
{
    return Present(TextToCharsetBytes(Utf16BytesToText(bytes), QStringLiteral("UTF-8")));
}

void SwapUtf16ByteOrder(ByteBuffer& bytes)
{
    const qsizetype size = bytes.size();
    if (size == 0)
        return;
    char* data = bytes.data();
    // The loop stops before an odd last byte, which is then overwritten: 4E 2D 41 becomes 2D 4E
    // 00.
    for (qsizetype i = 0; i + 1 < size; i += 2)
        std::swap(data[i], data[i + 1]);
    if (size % 2 != 0)
        data[size - 1] = 0;
}

void LoadTextFileAsUtf16(ByteBuffer& bytes, const Text& path, Text& encoding, bool& hasBom,
    ByteBuffer* rawBytes, Text& ansiOverride)
{
    if (ansiOverride == u"系统默认" || ansiOverride == u"默认")
        ansiOverride.clear();
    // rawBytes is filled here because the conversion below replaces bytes. With an empty path
    // nothing is read: bytes is converted as the caller passed it and rawBytes is left alone.
    if (!path.isEmpty()) {
        bytes = ReadWholeFile(ToLongPath(path));
        if (rawBytes)
            *rawBytes = bytes;
    }
    int32_t bomLength = 0;
    // A given encoding is not checked against the content. Only a mark that fits the name is
    // measured, so EF BB BF is dropped for UTF-8 but stays in the data for GBK.
    if (!encoding.isEmpty()) {
        const Text upper = AsciiUpper(encoding);
        if (upper == u"UTF-8" && StartsWith(bytes, { 0xEF, 0xBB, 0xBF }))
            bomLength = 3;
        else if ((upper == u"UTF-16" || upper == u"UTF-16LE") && StartsWith(bytes, { 0xFF, 0xFE }))
            bomLength = 2;
        else if (upper == u"UTF-16BE" && StartsWith(bytes, { 0xFE, 0xFF }))
            bomLength = 2;
    } else {
        encoding = DetectTextEncoding(bytes, false, bomLength, ansiOverride);
    }
    hasBom = bomLength != 0;
    // A variable is needed because ConvertTextBytes writes resolved names back into both
    // arguments. A detected UTF-16 equals this target, so only its mark is removed.
    Text target = QStringLiteral("UTF-16");
    ConvertTextBytes(bytes, encoding, target, bomLength, ansiOverride);
}

Text ReadTextFile(const Text& path, Text& encoding, bool& hasBom, const Text& ansiOverride)
{
    ByteBuffer bytes = EmptyPresentBytes();
    // LoadTextFileAsUtf16 may clear the override, so it gets a copy and the caller's text stays
    // unchanged.
    Text override = ansiOverride;
    LoadTextFileAsUtf16(bytes, path, encoding, hasBom, nullptr, override);
    return Text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

ByteBuffer TrimTextBytes(const ByteBuffer& bytes)
{
    const qsizetype size = bytes.size();
    if (size < 2)
        return EmptyPresentBytes();
    const unsigned char* data = Data(bytes);
    auto blank = [data](qsizetype i) {
        const unsigned char low = data[i], high = data[i + 1];
        return (high == 0 && ((low >= 0x01 && low <= 0x20) || low == 0xA0)) || (low == 0 && high == 0x30);
    };
    // The starting values put start behind end, so a text made only of blanks fails the check
    // after the loops and gives empty bytes.
    qsizetype start = size - 1;
    for (qsizetype i = 0; i + 1 < size; i += 2) {
        if (!blank(i)) {
            start = i;
            break;
        }
    }
    qsizetype end = 0;
    // Units are paired from the end here, so the size must be even. end is the high byte of the
    // last unit kept: for 20 00 41 00 20 00, start is 2 and end is 3, and mid takes the two bytes
    // 41 00.
    for (qsizetype i = size - 2; i >= 0; i -= 2) {
        if (!blank(i)) {
            end = i + 1;
            break;
        }
    }
    if (start >= end)
        return EmptyPresentBytes();
    return bytes.mid(start, end - start + 1);
}
