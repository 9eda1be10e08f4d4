/*
 * Translates character by character: wildcards become classes that match any character, listed
 * special characters get a backslash, and the rest pass through, so "a?.b" becomes "a[\s\S]?\.b".
 */
#include "services/patterns/wildcard.h"

Text WildcardToPattern(const Text& text)
{
    static const Text special = QStringLiteral("\\^$+.{}[]=()-");
    Text pattern;
    pattern.reserve(text.size() * 2);
    for (QChar c : text) {
        if (c == u'?')
            pattern += QStringLiteral("[\\s\\S]?");
        else if (c == u'*')
            pattern += QStringLiteral("[\\s\\S]*");
        else if (special.contains(c))
            pattern += QLatin1Char('\\') + c;
        else
            pattern += c;
    }
    return pattern;
}
