#include "core/files/encodings.h"

namespace {

bool IsBlankUnit(unsigned char low, unsigned char high)
{
    return (high == 0 && ((low >= 0x01 && low <= 0x20) || low == 0xA0)) || (low == 0 && high == 0x30);
}

} // namespace

ByteBuffer TrimTextBytes(const ByteBuffer& bytes)
{
    const qsizetype size = bytes.size();
    if (size < 2)
        return EmptyPresentBytes();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    qsizetype start = size - 1;
    for (qsizetype i = 0; i + 1 < size; i += 2) {
        if (!IsBlankUnit(data[i], data[i + 1])) {
            start = i;
            break;
        }
    }
    qsizetype end = 0;
    for (qsizetype i = size - 2; i >= 0; i -= 2) {
        if (!IsBlankUnit(data[i], data[i + 1])) {
            end = i + 1;
            break;
        }
    }
    if (start >= end)
        return EmptyPresentBytes();
    return bytes.mid(start, end - start + 1);
}
