/*
 * Converts between byte encodings and UTF-16 text, through ICU except for UTF-16 itself, which is
 * handled by hand. A charset name first goes through ResolveCharset, which picks the route and the
 * ICU name; the ANSI functions skip that step and use a fixed converter. Each ICU conversion opens
 * its own converter and closes it on return, so no conversion state carries over between calls.
 * Decoding to a text tries one pass into a buffer sized from the input and measures only if that
 * fails, while encoding through ICU measures first.
 */
#include "platform/codepage.h"

#include <unicode/ucnv.h>

#include <QSysInfo>

#include <optional>
#include <utility>

#include <memory>

namespace {

// The number callers are told and the converter the ANSI functions use describe the same code
// page, so the two constants must change together.
constexpr int32_t kAnsiCodePage = 936;
const char* const kAnsiConverter = "windows-936";

enum class CharsetKind { Utf16Le, Utf16Be, Icu, Unknown };

struct Charset {
    // A default-made Charset is Unknown, which is what ResolveCharset returns for a name it
    // rejects. The name below is filled in only for the Icu kind.
    CharsetKind kind = CharsetKind::Unknown;
    QByteArray icuName;
};

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenConverter(const QByteArray& name)
{
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(name.constData(), &error));
    // ICU warnings do not count as failures here, so a converter opened with a warning is kept.
    if (U_FAILURE(error))
        return nullptr;
    return converter;
}

// Fixed spellings are tested before ICU is asked, because ICU would give some of them another
// meaning: "iso-8859-1" must end up as windows-1252. A name such as "big5" passes the fixed tests
// and is accepted if ICU can open it.
Charset ResolveCharset(const Text& name)
{
    const QString upper = AsciiUpper(name);
    auto icu = [](const char* icuName) { return Charset { CharsetKind::Icu, QByteArray(icuName) }; };
    if (upper == u"UTF-16" || upper == u"UTF-16LE" || upper == u"UNICODE")
        return Charset { CharsetKind::Utf16Le, {} };
    if (upper == u"UTF-16BE" || upper == u"UNICODEFFFE")
        return Charset { CharsetKind::Utf16Be, {} };
    if (upper == u"UTF-8" || upper == u"UTF8")
        return icu("UTF-8");
    // Names the original platform reads differently from their standards.
    if (upper == u"ANSI" || upper == u"GBK" || upper == u"GB2312" || upper == u"CP936")
        return icu(kAnsiConverter);
    if (upper == u"ISO-8859-1")
        return icu("windows-1252");
    if (upper == u"ISO-8859-9")
        return icu("windows-1254");
    if (upper == u"KOI8-RU")
        return icu("KOI8-U");
    // Anything else is looked up among the converter's own names.
    for (const QChar c : name)
        if (c.unicode() == 0 || c.unicode() >= 0x80)
            return Charset {};
    if (name.isEmpty())
        return Charset {};
    const QByteArray icuName = name.toLatin1();
    // Opened only to prove that the name works, then closed at once; the conversion opens it again
    // by the returned name.
    if (!OpenConverter(icuName))
        return Charset {};
    return Charset { CharsetKind::Icu, icuName };
}

// Tells EncodeWithIcu when to leave the substitution character alone. These encodings cover
// Unicode, and a single "?" byte would not even be a whole unit in UTF-16 or UTF-32.
bool IsUnicodeConverter(UConverter* converter)
{
    switch (ucnv_getType(converter)) {
    case UCNV_UTF8:
    case UCNV_UTF16:
    case UCNV_UTF16_BigEndian:
    case UCNV_UTF16_LittleEndian:
    case UCNV_UTF32:
    case UCNV_UTF32_BigEndian:
    case UCNV_UTF32_LittleEndian:
    case UCNV_UTF7:
    case UCNV_CESU8:
    case UCNV_SCSU:
    case UCNV_BOCU1:
    case UCNV_IMAP_MAILBOX:
        return true;
    default:
        return false;
    }
}

// Converts into out, sized for bytes + 1 UTF-16 units: neither UTF-8 nor a
// single- or double-byte code page gives more units than bytes, so one pass
// does. The number of units written, or -1 when the room was too small or
// the conversion failed.
int32_t DecodeIntoUnits(UConverter* converter, const ByteBuffer& bytes, UChar* out, int32_t capacity)
{
    UErrorCode error = U_ZERO_ERROR;
    const int32_t units
        = ucnv_toUChars(converter, out, capacity, bytes.constData(), int32_t(bytes.size()), &error);
    // Running out of room is reported by ICU as a failure, so it gives -1 like a real conversion
    // error and the caller chooses what to do next.
    return U_FAILURE(error) || units > capacity ? -1 : units;
}

Text DecodeWithIcu(const ByteBuffer& bytes, const QByteArray& icuName, bool& ok)
{
    Converter converter = OpenConverter(icuName);
    ok = converter != nullptr;
    // Empty input with a working converter is a success: ok stays true and the text is empty.
    if (!ok || bytes.isEmpty())
        return Text();
    if (bytes.size() < INT32_MAX / 2) {
        // One unit more than the bytes leaves room for the zero ICU appends, which is not counted
        // in the result. Three UTF-8 bytes holding one Chinese character get room for 4 units, use
        // 1, and the text is cut to 1.
        const int32_t capacity = int32_t(bytes.size()) + 1;
        Text text(capacity, Qt::Uninitialized);
        const int32_t units
            = DecodeIntoUnits(converter.get(), bytes, reinterpret_cast<UChar*>(text.data()), capacity);
        if (units >= 0) {
            text.truncate(units);
            return text;
        }
        ucnv_resetToUnicode(converter.get());
    }
    // A charset that gives more units than bytes: ask for the length first.
    UErrorCode error = U_ZERO_ERROR;
    // With no output buffer ICU only counts, and it reports the length together with an overflow
    // error. That error is therefore the expected outcome, and other failures end the call.
    const int32_t needed
        = ucnv_toUChars(converter.get(), nullptr, 0, bytes.constData(), int32_t(bytes.size()), &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error)) {
        ok = false;
        return Text();
    }
    Text text(needed, Qt::Uninitialized);
    // ICU calls return at once when handed an error that is already set, so the overflow from the
    // counting pass must be cleared or the text would never be filled.
    error = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter.get());
    ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), needed, bytes.constData(),
        int32_t(bytes.size()), &error);
    if (U_FAILURE(error)) {
        ok = false;
        return Text();
    }
    return text;
}

ByteBuffer EncodeWithIcu(const Text& text, const QByteArray& icuName, bool& ok)
{
    Converter converter = OpenConverter(icuName);
    ok = converter != nullptr;
    if (!ok || text.isEmpty())
        return EmptyPresentBytes();
    UErrorCode error = U_ZERO_ERROR;
    if (!IsUnicodeConverter(converter.get()))
        ucnv_setSubstChars(converter.get(), "?", 1, &error); // as the original platform's default character
    // Drops a failure to set "?", so that it cannot block the conversion; the converter then goes
    // on with its own substitute.
    error = U_ZERO_ERROR;
    const auto* source = reinterpret_cast<const UChar*>(text.constData());
    // A counting pass as in DecodeWithIcu. For code page 936, "A" followed by one common Chinese
    // character needs 1 + 2 = 3 bytes.
    const int32_t needed = ucnv_fromUChars(converter.get(), nullptr, 0, source, int32_t(text.size()), &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error)) {
        ok = false;
        return EmptyPresentBytes();
    }
    ByteBuffer bytes(needed, Qt::Uninitialized);
    error = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter.get());
    // The buffer is exactly as long as needed, with no room for a closing zero; ICU treats that as
    // a warning, not a failure.
    ucnv_fromUChars(converter.get(), bytes.data(), needed, source, int32_t(text.size()), &error);
    if (U_FAILURE(error)) {
        ok = false;
        return EmptyPresentBytes();
    }
    return bytes;
}

Text DecodeUtf16(const ByteBuffer& bytes, bool bigEndian)
{
    const qsizetype units = bytes.size() / 2;
    Text text(units, Qt::Uninitialized);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned first = data[2 * i];
        const unsigned second = data[2 * i + 1];
        // Built by shifts, so the host's byte order does not matter: bytes 41 00 give 0x0041 as
        // little-endian and 0x4100 as big-endian.
        text[i] = QChar(char16_t(bigEndian ? (first << 8 | second) : (second << 8 | first)));
    }
    return text;
}

ByteBuffer EncodeUtf16(const Text& text, bool bigEndian)
{
    ByteBuffer bytes(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
    if (bigEndian || QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        char* data = bytes.data();
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(data[i], data[i + 1]);
    }
    return bytes;
}

} // namespace

Text AsciiUpper(const Text& text)
{
    Text upper = text;
    for (QChar& c : upper) {
        // Only a to z qualify, so the result does not depend on a locale: "b" (0x62) becomes "B"
        // (0x42), while an accented letter stays as it is.
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - u'a' + u'A'));
    }
    return upper;
}

int32_t GetAnsiCodePage()
{
    return kAnsiCodePage;
}

Text AnsiBytesToText(const ByteBuffer& bytes)
{
    // The flag stays here, so callers cannot tell a failed conversion from empty input: both give
    // an empty text.
    bool ok = false;
    return DecodeWithIcu(bytes, kAnsiConverter, ok);
}

ByteBuffer TextToAnsiBytes(const Text& text)
{
    bool ok = false;
    return EncodeWithIcu(text, kAnsiConverter, ok);
}

bool IsKnownCharset(const Text& charset)
{
    // A name outside the fixed spellings costs opening and closing a converter on each call.
    return ResolveCharset(charset).kind != CharsetKind::Unknown;
}

Text CharsetBytesToText(const ByteBuffer& bytes, const Text& charset, bool* ok)
{
    const Charset resolved = ResolveCharset(charset);
    // Starts as true because the UTF-16 branch has no way to fail; the ICU call overwrites it and
    // an unknown charset clears it.
    bool converted = true;
    Text text;
    switch (resolved.kind) {
    case CharsetKind::Utf16Le:
    case CharsetKind::Utf16Be:
        text = DecodeUtf16(bytes, resolved.kind == CharsetKind::Utf16Be);
        break;
    case CharsetKind::Icu:
        text = DecodeWithIcu(bytes, resolved.icuName, converted);
        break;
    case CharsetKind::Unknown:
        converted = false;
        break;
    }
    if (ok)
        *ok = converted;
    return text;
}

ByteBuffer TextToCharsetBytes(const Text& text, const Text& charset, bool* ok)
{
    const Charset resolved = ResolveCharset(charset);
    bool converted = true;
    // Set up front so that an unknown charset returns the same empty value that EncodeWithIcu
    // gives on failure.
    ByteBuffer bytes = EmptyPresentBytes();
    switch (resolved.kind) {
    case CharsetKind::Utf16Le:
    case CharsetKind::Utf16Be:
        bytes = EncodeUtf16(text, resolved.kind == CharsetKind::Utf16Be);
        break;
    case CharsetKind::Icu:
        bytes = EncodeWithIcu(text, resolved.icuName, converted);
        break;
    case CharsetKind::Unknown:
        converted = false;
        break;
    }
    if (ok)
        *ok = converted;
    return bytes;
}

std::optional<ByteBuffer> CharsetBytesToUtf16LeInOnePass(const ByteBuffer& bytes, const Text& charset)
{
    const Charset resolved = ResolveCharset(charset);
    // ICU writes units in the host's byte order, so they are UTF-16LE only on a little-endian
    // machine. Empty input and the UTF-16 charsets also give no result here, and neither means
    // that the charset is unknown.
    if (resolved.kind != CharsetKind::Icu || bytes.isEmpty() || bytes.size() >= INT32_MAX / 2
        || QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return std::nullopt;
    Converter converter = OpenConverter(resolved.icuName);
    if (!converter)
        return std::nullopt;
    const int32_t capacity = int32_t(bytes.size()) + 1;
    // Two bytes a unit: 3 input bytes give a capacity of 4 units and a buffer of 8 bytes, and a
    // result of 1 unit is cut to 2 bytes.
    ByteBuffer out(qsizetype(capacity) * 2, Qt::Uninitialized);
    const int32_t units
        = DecodeIntoUnits(converter.get(), bytes, reinterpret_cast<UChar*>(out.data()), capacity);
    if (units < 0)
        return std::nullopt;
    // The room left over stays virtual: pages never written cost no memory.
    out.truncate(qsizetype(units) * 2);
    return out;
}
