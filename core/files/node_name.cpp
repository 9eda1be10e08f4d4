#include "core/files/node_name.h"

bool IsValidNodeName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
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
