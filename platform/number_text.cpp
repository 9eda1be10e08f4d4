/*
 * Turns doubles into text and text into numbers with std::to_chars, std::from_chars and
 * hand-written digit loops, none of which consult a locale. The functions keep no state. The
 * decimal parsers skip white space, take one sign and read up to the first character that cannot
 * continue the number. The 32-bit parsers narrow the results of the 64-bit ones, and the fixed
 * format falls back on the general one for values it cannot print.
 */
#include "platform/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

namespace {

bool IsCSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

Text FromAscii(const char* begin, const char* end)
{
    return QString::fromLatin1(begin, end - begin);
}

} // namespace

Text FormatDoubleG(double value, int precision)
{
    // The sign bit is read directly because a NaN compares false with everything, so value < 0
    // could not tell.
    if (std::isnan(value))
        return std::signbit(value) ? QStringLiteral("-NAN") : QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, precision < 1 ? 1 : precision);
    Text text = FromAscii(buffer, result.ptr);
    return text.replace(QLatin1Char('e'), QLatin1Char('E'));
}

Text FormatDoubleFixed(double value, int decimals)
{
    if (std::isnan(value) || std::isinf(value))
        return FormatDoubleG(value, 1);
    // The largest double has 309 digits before the point, which leaves room for about 200
    // decimals; a longer result falls back to 17 significant digits.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    if (result.ec != std::errc())
        return FormatDoubleG(value, 17);
    return FromAscii(buffer, result.ptr);
}

double TextToDouble(const Text& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsCSpace(text[i].unicode()))
        ++i;
    // Gather the ASCII run that can belong to a number; from_chars takes the
    // longest valid prefix of it.
    std::string run;
    // The sign is taken off here because from_chars rejects a leading plus. A second sign ends the
    // run while it is still empty, so "+-5" gives 0.
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80 || c == u'+' || c == u'-') {
            // A sign may only follow an exponent letter.
            if ((c == u'+' || c == u'-') && !run.empty() && (run.back() == 'e' || run.back() == 'E')) {
                run.push_back(char(c));
                continue;
            }
            break;
        }
        if (IsCSpace(c))
            break;
        run.push_back(char(c));
    }
    double value = 0;
    const auto result = std::from_chars(run.data(), run.data() + run.size(), value,
                                        std::chars_format::general);
    // The run can be longer than the number: "1e400e-5" is gathered whole, but only "1e400" is
    // parsed. It has no minus after its e and gives infinity, while "1e-400" gives zero.
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero, as strtod gives;
        // only the characters that form the number tell which.
        const std::string_view number(run.data(), size_t(result.ptr - run.data()));
        const bool huge = [&] {
            const auto e = number.find_first_of("eE");
            return e == std::string_view::npos || number.find('-', e) == std::string_view::npos;
        }();
        value = huge ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

int64_t TextToInt64(const Text& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsCSpace(text[i].unicode()))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate as a negative number so that INT64_MIN fits.
    int64_t value = 0;
    bool overflow = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        const int digit = c - u'0';
        // The division rounds toward zero, which makes the bound exact. With -922337203685477580
        // gathered, a digit 8 still fits and gives INT64_MIN, while a 9 sets overflow.
        if (value < (INT64_MIN + digit) / 10)
            overflow = true;
        else
            value = value * 10 - digit;
    }
    if (overflow)
        return negative ? INT64_MIN : INT64_MAX;
    // 9223372036854775808 without a minus also gathers to INT64_MIN, whose negation does not fit.
    if (!negative)
        return value == INT64_MIN ? INT64_MAX : -value;
    return value;
}

int32_t TextToInt(const Text& text)
{
    const int64_t value = TextToInt64(text);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

// Unlike the decimal parsers this skips no white space and takes no sign, so " 0x10" gives 0.
int64_t ParseHexInt64(const Text& text)
{
    if (text.size() < 2 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X'))
        return 0;
    uint64_t value = 0;
    for (qsizetype i = 2; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        value = (value << 4) | uint64_t(digit);
    }
    return int64_t(value);
}

bool HasHexPrefix(const Text& text)
{
    return text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
}

int32_t ParseHexInt(const Text& text)
{
    // The unsigned steps cut to the low 32 bits before the sign is applied: "0xFFFFFFFF" gives -1.
    return int32_t(uint32_t(uint64_t(ParseHexInt64(text))));
}
