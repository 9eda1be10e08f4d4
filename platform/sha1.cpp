/*
 * Qt hashes the whole buffer at once; an absent buffer hashes like an empty one.
 */
#include "platform/sha1.h"

#include <QCryptographicHash>

Text Sha1Hex(const ByteBuffer& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}
