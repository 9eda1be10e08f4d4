/*
 * Reads, writes and checks the packed records of an item buffer, which have no index and are found
 * only by stepping from marker to marker. FindMarker is the base: RecordWalker calls it for each
 * step, and the level shift and both buffer checks run on that walker. Header fields go through
 * bounds-checked little-endian helpers, so a cut-off record gives zeros instead of a read past the
 * end. Nothing is kept between calls; the caller owns the buffer and must pass the header size its
 * records were built with.
 */
#include "treebox/item_record.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

// Names are copied and compared as raw UTF-16LE bytes.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the item buffer is read as native UTF-16");

namespace item_record {

// Gives 22, 30 or 38. Either option alone makes 30, so the size does not tell which field is
// present. All sizes are even, which keeps the records that follow on the even offsets where
// FindMarker looks.
int32_t HeaderSize(bool perItemColours, bool extraValueField)
{
    return 22 + (perItemColours ? 8 : 0) + (extraValueField ? 8 : 0);
}

int32_t FindMarker(const char* data, int32_t size, int32_t recordStart)
{
    int64_t pos = recordStart < 0 ? 0 : recordStart + (recordStart & 1);
    // Most names are short: their first code units are looked at directly,
    // which is quicker than starting a memchr for a few bytes.
    const int64_t quickEnd = std::min<int64_t>(pos + 32, int64_t(size) - kMarkerLength + 1);
    // The bound leaves room for all four marker bytes: with size 10 and pos 0 it is 7, so the last
    // try is at 6 and reads bytes 6 to 9.
    for (; pos < quickEnd; pos += 2) {
        if (data[pos] == kMarker[0] && data[pos + 1] == kMarker[1] && data[pos + 2] == kMarker[2]
            && data[pos + 3] == kMarker[3])
            return int32_t(pos);
    }
    while (pos + kMarkerLength <= size) {
        // The length stops at the last offset where a whole marker fits, so the memcmp below stays
        // inside the buffer.
        const void* hit = std::memchr(data + pos, kMarker[0], size_t(size - kMarkerLength + 1 - pos));
        if (!hit)
            return -1;
        const int64_t p = static_cast<const char*>(hit) - data;
        // A hit at an odd offset is the high byte of a code unit, as in U+0141, stored as 41 01.
        if ((p & 1) == 0 && std::memcmp(data + p, kMarker, kMarkerLength) == 0)
            return int32_t(p);
        // Goes on at the next even offset: a hit at 5 resumes at 6, a hit at 6 resumes at 8.
        pos = p + 1 + ((p + 1) & 1);
    }
    return -1;
}

namespace {

template <typename T> T ReadLittle(const char* data, int32_t size, int64_t offset)
{
    if (offset >= 0 && offset + int64_t(sizeof(T)) <= size)
        return qFromLittleEndian<T>(data + offset);
    // Partly outside: the missing bytes stay 0. An int32 at offset 8 of a 10-byte buffer takes its
    // low half from bytes 8 and 9, so a cut-off -1 reads as 65535.
    uchar bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T); ++i) {
        const int64_t at = offset + int64_t(i);
        if (at >= 0 && at < size)
            bytes[i] = uchar(data[at]);
    }
    return qFromLittleEndian<T>(bytes);
}

template <typename T> void WriteLittle(ByteBuffer& b, int64_t offset, T value)
{
    uchar bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    if (offset >= 0 && offset + int64_t(sizeof(T)) <= b.size()) {
        std::memcpy(b.data() + offset, bytes, sizeof(T));
        return;
    }
    // The buffer never grows here; the bytes of the value that fall outside are dropped.
    for (size_t i = 0; i < sizeof(T); ++i) {
        const int64_t at = offset + int64_t(i);
        if (at >= 0 && at < b.size())
            b.data()[at] = char(bytes[i]);
    }
}

} // namespace

int32_t ReadInt32(const char* data, int32_t size, int64_t offset)
{
    return ReadLittle<int32_t>(data, size, offset);
}
int64_t ReadInt64(const char* data, int32_t size, int64_t offset)
{
    return ReadLittle<int64_t>(data, size, offset);
}
uint8_t ReadByte(const char* data, int32_t size, int64_t offset)
{
    return offset >= 0 && offset < size ? uint8_t(data[offset]) : 0;
}

void WriteInt32(ByteBuffer& b, int64_t offset, int32_t value)
{
    WriteLittle<int32_t>(b, offset, value);
}
void WriteInt64(ByteBuffer& b, int64_t offset, int64_t value)
{
    WriteLittle<int64_t>(b, offset, value);
}
void WriteByte(ByteBuffer& b, int64_t offset, uint8_t value)
{
    if (offset >= 0 && offset < b.size())
        b.data()[offset] = char(value);
}

void AppendInt32(ByteBuffer& b, int32_t value)
{
    uchar bytes[4];
    qToLittleEndian<int32_t>(value, bytes);
    b.append(reinterpret_cast<const char*>(bytes), 4);
}

// For 0 to 3 this flips the expanded state that IsExpandedState tests and keeps the low bit, so 1
// becomes 3 and not 2.
uint8_t ToggledState(uint8_t state)
{
    switch (state) {
    case 0:
        return 2;
    case 2:
        return 0;
    case 1:
        return 3;
    case 3:
        return 1;
    default:
        return state;
    }
}

// The result is a view into name, so name must outlive it and stay unchanged meanwhile.
QStringView StoredName(const Text& name)
{
    const qsizetype nul = name.indexOf(QChar(0));
    return nul < 0 ? QStringView(name) : QStringView(name).left(nul);
}

// Checking whole code units is enough because FindMarker skips odd offsets. A lone U+0201 at the
// end does no harm: 01 02 01 02 03 04 first matches at offset 2, the real marker.
bool NameHoldsMarker(QStringView name)
{
    for (qsizetype i = 0; i + 1 < name.size(); ++i) {
        if (name[i].unicode() == 0x0201 && name[i + 1].unicode() == 0x0403)
            return true;
    }
    return false;
}

Text NameAt(const char* data, int32_t start, int32_t marker)
{
    const int32_t units = marker > start ? (marker - start) / 2 : 0;
    Text name(units, Qt::Uninitialized);
    std::memcpy(name.data(), data + start, size_t(units) * 2);
    return name;
}

// The match is exact, with no case folding. Lengths are compared first, so memcmp never runs past
// the marker.
bool NameEquals(const char* data, int32_t start, int32_t marker, QStringView name)
{
    const int64_t bytes = int64_t(name.size()) * 2;
    return marker - start == bytes && std::memcmp(data + start, name.data(), size_t(bytes)) == 0;
}

void AppendNewRecord(ByteBuffer& out, QStringView name, int32_t level, int32_t image, int64_t userData,
    bool perItemColours, bool extraValueField)
{
    AppendNewRecordSized(
        out, name, level, image, userData, HeaderSize(perItemColours, extraValueField), perItemColours);
}

void AppendNewRecordSized(ByteBuffer& out, QStringView name, int32_t level, int32_t image, int64_t userData,
    int32_t headerSize, bool perItemColours)
{
    const qsizetype at = out.size();
    out.append(reinterpret_cast<const char*>(name.data()), name.size() * 2);
    out.append(kMarker, kMarkerLength);
    // Zero filling sets State, Check and Extra, which are not written below.
    out.append(headerSize, '\0');
    // For a two-unit name appended at 100, the marker is at 104 and the header at 108.
    const int64_t header = at + name.size() * 2 + kMarkerLength;
    WriteInt32(out, header + kLevelOffset, level);
    WriteInt32(out, header + kImageOffset, image);
    WriteInt32(out, header + kSelectedImageOffset, -1);
    WriteInt64(out, header + kUserDataOffset, userData);
    if (perItemColours && headerSize >= kBackColourOffset + 4) {
        WriteInt32(out, header + kForeColourOffset, -1);
        WriteInt32(out, header + kBackColourOffset, -1);
    }
}

void AddToLevels(ByteBuffer& records, int32_t headerSize, int32_t start, int32_t count, int32_t difference)
{
    // Must come before the walker is built, since the walker keeps a raw pointer that a later
    // detach would leave on the old bytes.
    records.detach(); // the walk reads the bytes it writes to
    RecordWalker walk(records, headerSize, start);
    // Changing levels during the walk is fine, as steps depend only on markers and the header
    // size. A count of INT32_MAX means up to the last record.
    for (int32_t i = 0; i < count && walk.Next(); ++i) {
        const int64_t at = int64_t(walk.HeaderStart()) + kLevelOffset;
        WriteInt32(records, at, ReadInt32(records, at) + difference);
    }
}

int32_t CheckRecordBuffer(const ByteBuffer& records, int32_t headerSize)
{
    RecordWalker walk(records, headerSize);
    int32_t count = 0;
    int32_t first = 0;
    int32_t previous = 0;
    while (walk.NextStart() < records.size()) {
        // Leftover bytes without a marker fail the first test, a header cut short the second.
        if (!walk.Next() || !walk.HeaderComplete())
            return -1;
        const int32_t level = walk.Level();
        if (count == 0) {
            // A subtree may come from any depth, so levels are judged against its first record: 2,
            // 3, 3, 2 passes, while 2, 4 and 2, 1 fail.
            first = level;
        } else if (level < first || level > previous + 1) {
            return -1;
        }
        previous = level;
        ++count;
    }
    return count;
}

int32_t CheckTreeRecords(const char* data, int32_t size, int32_t start, int32_t headerSize)
{
    // The header must at least hold the level, or the level read would run into the next record.
    if (start < 0 || start > size || headerSize < kLevelOffset + 4)
        return -1;
    RecordWalker walk(data, size, headerSize, start);
    int32_t count = 0;
    // Starting at -1 lets the general test below force the first level to 0.
    int32_t previous = -1;
    while (walk.NextStart() < size) {
        if (!walk.Next() || !walk.HeaderComplete())
            return -1;
        const int32_t level = walk.Level();
        if (level < 0 || level > previous + 1)
            return -1;
        previous = level;
        ++count;
    }
    return count;
}

} // namespace item_record
