#include "core/files/node_name.h"

bool IsValidNodeName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (u >= 0xD800 && u <= 0xDFFF) {
            // Only a high surrogate followed by a low one is a character; a
            // lone one is stored on disk as U+FFFD and would name the file
            // of another node.
            if (u >= 0xDC00 || i + 1 >= name.size() || !name[i + 1].isLowSurrogate())
                return false;
            ++i;
            continue;
        }
        if (u >= 0xA0)
            continue; // beyond every forbidden character; most names are mostly here
        if (u < 0x20 || u >= 0x7F)
            return false;
        switch (u) {
        case u'\\':
        case u'/':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            return false;
        default:
            break;
        }
    }
    return true;
}

Text NameAsStoredOnDisk(QStringView name)
{
    Text stored = name.toString();
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        if (c.isHighSurrogate() && i + 1 < stored.size() && stored[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            stored[i] = QChar(0xFFFD);
    }
    return stored;
}
