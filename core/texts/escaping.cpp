#include "core/texts/escaping.h"

#include <cstring>

Text EscapeForScriptString(const Text& text)
{
    // One pass: a whole note goes through here on its way into a page.
    const qsizetype n = text.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype escapes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        escapes += c == u'\\' || c == u'\'' || c == u'\r' || c == u'\n' || c == u'\t';
    }
    Text out(n + escapes, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    const auto escape = [&to](char16_t letter) {
        *to++ = u'\\';
        *to++ = letter;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        switch (c) {
        case u'\\':
        case u'\'':
            escape(c);
            break;
        case u'\r':
            // CR LF is one line end, written as the "\n" of its LF.
            if (i + 1 < n && in[i + 1] == u'\n')
                break;
            escape(u'r');
            break;
        case u'\n':
            escape(u'n');
            break;
        case u'\t':
            escape(u't');
            break;
        default:
            *to++ = c;
        }
    }
    out.truncate(to - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

Text WithCrLfLineEnds(QStringView text)
{
    const qsizetype n = text.size();
    const char16_t* in = text.utf16();
    qsizetype lineFeeds = 0;
    for (qsizetype i = 0; i < n; ++i)
        lineFeeds += in[i] == u'\n';
    Text out(n + lineFeeds, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        // A CR before a LF belongs to the CR LF written for the LF.
        if (c == u'\r' && i + 1 < n && in[i + 1] == u'\n')
            continue;
        if (c == u'\n')
            *to++ = u'\r';
        *to++ = c;
    }
    out.truncate(to - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

namespace {

// Whether the line feed at i is written as a new CR LF: one whose CR is
// there already is not. first is where the text starts.
bool NeedsCr(const char16_t* units, qsizetype first, qsizetype i)
{
    return units[i] == u'\n' && !(i > first && units[i - 1] == u'\r');
}

} // namespace

Text TakeWithCrLfLineEnds(Text&& text, qsizetype from)
{
    from = qBound(qsizetype(0), from, text.size());
    if (!text.isDetached())
        return WithCrLfLineEnds(QStringView(text).mid(from));
    Text out = std::move(text);
    const qsizetype n = out.size();
    qsizetype crs = 0;
    {
        const char16_t* units = reinterpret_cast<const char16_t*>(out.constData());
        for (qsizetype i = from; i < n; ++i)
            crs += NeedsCr(units, from, i);
    }
    // The character at i goes to i - from + (the CRs written before it).
    // Where that lies at or after i (the CRs outnumber the characters
    // dropped at the front) the characters move back to front, elsewhere
    // front to back, so that none is written over before it has moved.
    const qsizetype size = n - from + crs;
    if (size > n)
        out.reserve(size);
    out.resize(qMax(n, size));
    char16_t* units = reinterpret_cast<char16_t*>(out.data());
    const auto move = [units](qsizetype to, qsizetype at, qsizetype count) {
        if (count > 0 && to != at)
            std::memmove(units + to, units + at, size_t(count) * sizeof(char16_t));
    };
    // Back to front, while the characters go to where they are or later.
    qsizetype end = n; // the characters from end on have moved
    qsizetype before = crs; // the CRs written before the characters below end
    while (before > 0 && before >= from) {
        qsizetype lineFeed = end - 1;
        while (!NeedsCr(units, from, lineFeed))
            --lineFeed;
        move(lineFeed + 1 - from + before, lineFeed + 1, end - lineFeed - 1);
        if (before - 1 < from) {
            end = lineFeed + 1; // this line feed, and what is before it, move forward
            break;
        }
        --before;
        units[lineFeed - from + before] = u'\r';
        units[lineFeed - from + before + 1] = u'\n';
        end = lineFeed;
    }
    if (before == 0) {
        // No CR before them: the characters left move by the front alone.
        move(0, from, end - from);
    } else {
        // Front to back up to end; what scanning reads lies ahead of what
        // is written, and the character before each one is remembered as
        // it was.
        qsizetype start = from;
        qsizetype written = 0;
        char16_t previous = 0;
        for (qsizetype i = from; i < end; ++i) {
            const char16_t c = units[i];
            const bool newCr = c == u'\n' && !(i > from && previous == u'\r');
            previous = c;
            if (!newCr)
                continue;
            move(start - from + written, start, i - start);
            units[i - from + written] = u'\r';
            units[i - from + written + 1] = u'\n';
            ++written;
            start = i + 1;
        }
        move(start - from + written, start, end - start);
    }
    out.resize(size);
    return out;
}

namespace {

void AppendHex4(Text& out, char16_t unit)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += QLatin1Char(digits[(unit >> shift) & 0xF]);
}

void AppendUnicodeEscape(Text& out, char16_t unit)
{
    out += QStringLiteral("\\u");
    AppendHex4(out, unit);
}

void AppendHtmlReference(Text& out, char16_t unit, int32_t mode)
{
    if (mode == 1) {
        out += QStringLiteral("&#x");
        AppendHex4(out, unit);
    } else {
        out += QStringLiteral("&#") + Text::number(unit);
    }
    out += QLatin1Char(';');
}

void EscapeForJson(const Text& text, bool escapeNonAscii, Text& out)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\b':
            out += QStringLiteral("\\b");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\f':
            out += QStringLiteral("\\f");
            break;
        case u'\r':
            // A CR LF pair becomes the "\n" of its LF alone.
            if (i + 1 >= n || text[i + 1] != u'\n')
                out += QStringLiteral("\\r");
            break;
        default:
            if (c < 0x20 || c == 0x7F || (c >= 0x80 && escapeNonAscii))
                AppendUnicodeEscape(out, c);
            else
                out += QChar(c);
        }
    }
}

void EscapeForHtml(const Text& text, int32_t mode, bool escapeNonAscii, Text& out)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&#39;");
            break;
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u' ':
            out += QStringLiteral("&nbsp;");
            break;
        case u'\t':
            out += QStringLiteral("&#9;");
            break;
        case u'\n':
            out += QStringLiteral("&#10;");
            break;
        case u'\r':
            out += QStringLiteral("&#13;");
            break;
        default:
            if (c < 0x20 || c == 0x7F || (c >= 0x80 && escapeNonAscii))
                AppendHtmlReference(out, c, mode);
            else
                out += ch;
        }
    }
}

int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads the four digits held in the working object; false when one of them
// is not a hexadecimal digit.
bool ReadEscapeDigits(const rg_TovrinWenBenQuChanZiLei& work, char16_t& unit)
{
    int value = 0;
    for (const char16_t c : work.CharBuffer) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return false;
        value = value * 16 + digit;
    }
    unit = char16_t(value);
    return true;
}

} // namespace

Text EscapeText(const Text& text, int32_t mode, int32_t escapeNonAscii)
{
    Text out;
    out.reserve(text.size() + text.size() / 8 + 8);
    if (mode == 0)
        EscapeForJson(text, escapeNonAscii == 2, out);
    else
        EscapeForHtml(text, mode, escapeNonAscii == 2, out);
    return out;
}

Text UnescapeScriptText(Text& text, int32_t returnCopy)
{
    const qsizetype n = text.size();
    Text out;
    out.reserve(n);
    rg_TovrinWenBenQuChanZiLei work;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const char16_t next = text[i + 1].unicode();
        if (next == u'u') {
            if (i + 6 > n) {
                // Too short for an escape: the backslash stays, and the walk
                // goes on at the "u".
                out += c;
                ++i;
                continue;
            }
            work.CharBuffer.clear();
            for (qsizetype k = i + 2; k < i + 6; ++k)
                work.CharBuffer.append(text[k].unicode());
            char16_t unit = 0;
            if (ReadEscapeDigits(work, unit))
                out += QChar(unit);
            else
                out += QStringView(text).mid(i, 6); // not an escape: kept as written
            i += 6;
            continue;
        }
        switch (next) {
        case u'n':
            out += QStringLiteral("\r\n");
            break;
        case u'r':
            // "\r\n" gives one CR LF, from its "\n".
            if (!(i + 3 < n && text[i + 2] == u'\\' && text[i + 3] == u'n'))
                out += QChar(u'\r');
            break;
        case u't':
            out += QChar(u'\t');
            break;
        case u'b':
            out += QChar(u'\b');
            break;
        case u'f':
            out += QChar(u'\f');
            break;
        default:
            out += QChar(next);
        }
        i += 2;
    }
    if (returnCopy != 0)
        return out;
    text = out;
    return Text();
}

void UrlDecodeText(Text& text)
{
    const QByteArray bytes = text.toUtf8();
    const qsizetype n = bytes.size();
    QByteArray out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char b = bytes[i];
        if (b == '%' && i + 2 < n) {
            const int high = HexDigitValue(char16_t(uchar(bytes[i + 1])));
            const int low = HexDigitValue(char16_t(uchar(bytes[i + 2])));
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += b == '+' ? ' ' : b;
    }
    text = QString::fromUtf8(out);
}

void CopyTextRun(const Text& source, int32_t start, int32_t count, Text& destination, int32_t escapeQuotes)
{
    Q_ASSERT(count >= 0 && start >= 0 && qsizetype(start) + count <= source.size());
    destination = source.mid(start, count);
    if (escapeQuotes == 0)
        return;
    bool escaped = false;
    for (qsizetype i = 0; i < destination.size(); ++i) {
        const QChar c = destination[i];
        if (c == u'\\') {
            escaped = !escaped;
        } else if (escaped) {
            escaped = false;
        } else if (c == u'"') {
            destination.insert(i, QLatin1Char('\\'));
            ++i; // past the quote
        }
    }
}
