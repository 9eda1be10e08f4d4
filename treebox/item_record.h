#pragma once
// The record format of the tree box's item buffer. The same bytes are the body
// of a view file and the form in which subtrees travel between boxes, so the
// layout is fixed byte for byte (all integers little-endian):
//
//   name: UTF-16LE code units, no terminator | 01 02 03 04 | header
//
//   header offset  0 Level int32, 4 Image int32, 8 SelectedImage int32,
//                 12 UserData int64, 20 State byte, 21 Check byte,
//                 22 ItemForeColour int32, 26 ItemBackColour int32 (with per-item colours),
//                 then Extra int64 (with the extra value field).
//
// Records are found by walking them from a known record start: the marker is
// looked for only at even offsets of the name, and a header is always skipped
// whole, so header values (user data, colours, stamps) can never pass for a
// marker. A name whose code units would spell the marker (U+0201 U+0403) is
// refused wherever names enter.
#include "platform/runtime_types.h"

#include <QStringView>

// [offset of the first name byte, offset of the last header byte, level]; a
// locator with fewer than two entries is empty.
using TreeItemLocator = IntArray;
// [first byte, last header byte of the last record or -1, level of the children].
using SubtreeRange = IntArray;

namespace item_record {

constexpr int32_t kMarkerLength = 4;
inline const char kMarker[kMarkerLength] = { 1, 2, 3, 4 };

constexpr int32_t kLevelOffset = 0;
constexpr int32_t kImageOffset = 4;
constexpr int32_t kSelectedImageOffset = 8;
constexpr int32_t kUserDataOffset = 12;
constexpr int32_t kStateOffset = 20;
constexpr int32_t kCheckOffset = 21;
constexpr int32_t kForeColourOffset = 22;
constexpr int32_t kBackColourOffset = 26;

int32_t HeaderSize(bool perItemColours, bool extraValueField);
inline int32_t ExtraOffset(bool perItemColours)
{
    return perItemColours ? 30 : 22;
}

// The offset of the marker of the record that starts at recordStart, looking
// only at even offsets (a negative start counts as 0, an odd one as the next
// even offset); -1 when there is none.
int32_t FindMarker(const char* data, int32_t size, int32_t recordStart);

// Readers give 0 for bytes outside the buffer (a truncated record).
int32_t ReadInt32(const char* data, int32_t size, int64_t offset);
int64_t ReadInt64(const char* data, int32_t size, int64_t offset);
uint8_t ReadByte(const char* data, int32_t size, int64_t offset);
inline int32_t ReadInt32(const ByteBuffer& b, int64_t offset)
{
    return ReadInt32(b.constData(), int32_t(b.size()), offset);
}
inline int64_t ReadInt64(const ByteBuffer& b, int64_t offset)
{
    return ReadInt64(b.constData(), int32_t(b.size()), offset);
}
inline uint8_t ReadByte(const ByteBuffer& b, int64_t offset)
{
    return ReadByte(b.constData(), int32_t(b.size()), offset);
}
// Writers change only the bytes that lie inside the buffer.
void WriteInt32(ByteBuffer& b, int64_t offset, int32_t value);
void WriteInt64(ByteBuffer& b, int64_t offset, int64_t value);
void WriteByte(ByteBuffer& b, int64_t offset, uint8_t value);
void AppendInt32(ByteBuffer& b, int32_t value);

// An expanded item's state byte, read as a signed byte, is 2 or more.
inline bool IsExpandedState(uint8_t state)
{
    return int8_t(state) >= 2;
}
// 0 and 2 swap, 1 and 3 swap, other values stay.
uint8_t ToggledState(uint8_t state);

// The part of a name that is stored: its code units up to the first U+0000.
QStringView StoredName(const Text& name);
// True when the name holds U+0201 followed by U+0403, the marker's bytes.
bool NameHoldsMarker(QStringView name);
// The name of a record: the bytes from start up to the marker as UTF-16 code units.
Text NameAt(const char* data, int32_t start, int32_t marker);
// True when the name bytes from start up to the marker equal the name.
bool NameEquals(const char* data, int32_t start, int32_t marker, QStringView name);

// Appends one new record: the name, the marker and a header with the given
// level, image and user data, SelectedImage -1, State 0, Check 0, colours -1
// and Extra 0.
void AppendNewRecord(ByteBuffer& out, QStringView name, int32_t level, int32_t image, int64_t userData,
    bool perItemColours, bool extraValueField);
// The same with a header of headerSize bytes; the colours are written when
// perItemColours is set and the header has room for them.
void AppendNewRecordSized(ByteBuffer& out, QStringView name, int32_t level, int32_t image, int64_t userData,
    int32_t headerSize, bool perItemColours);

// Walks records one after another from a record start.
class RecordWalker {
public:
    RecordWalker(const ByteBuffer& buffer, int32_t headerSize, int32_t start = 0)
        : RecordWalker(buffer.constData(), int32_t(buffer.size()), headerSize, start)
    {
    }
    RecordWalker(const char* data, int32_t size, int32_t headerSize, int32_t start = 0)
        : data_(data)
        , size_(size)
        , headerSize_(headerSize)
        , next_(start)
    {
    }
    // Moves to the next record; false when no marker is left.
    bool Next()
    {
        const int32_t marker = FindMarker(data_, size_, next_);
        if (marker < 0)
            return false;
        start_ = next_ < 0 ? 0 : next_ + (next_ & 1);
        marker_ = marker;
        next_ = marker + kMarkerLength + headerSize_;
        return true;
    }
    int32_t Start() const { return start_; }
    int32_t Marker() const { return marker_; }
    int32_t LastByte() const { return next_ - 1; }
    // Where the record after the current one starts (before the first Next: the start).
    int32_t NextStart() const { return next_; }
    int32_t Level() const { return ReadInt32(data_, size_, int64_t(marker_) + kMarkerLength + kLevelOffset); }
    int32_t HeaderStart() const { return marker_ + kMarkerLength; }
    bool HeaderComplete() const { return next_ <= size_; }

private:
    const char* data_;
    int32_t size_;
    int32_t headerSize_;
    int32_t next_;
    int32_t start_ = -1;
    int32_t marker_ = -1;
};

// Adds difference to the levels of up to count records from the record that
// starts at start.
void AddToLevels(ByteBuffer& records, int32_t headerSize, int32_t start, int32_t count, int32_t difference);

// Checks a record buffer: it must be whole records end to end, and every
// level after the first must lie between the first record's level and the
// previous record's level plus one. Returns the number of records (0 for an
// empty buffer), or -1 when the buffer breaks these rules.
int32_t CheckRecordBuffer(const ByteBuffer& records, int32_t headerSize);

// Checks the records of a whole tree, from start to the end of the bytes:
// whole records end to end, the first at level 0, no negative level and no
// level more than one above the previous record's. Names are not judged: any
// name an insert stores is fine here. Returns the number of records (0 for no
// bytes), or -1 when the bytes break these rules.
int32_t CheckTreeRecords(const char* data, int32_t size, int32_t start, int32_t headerSize);

} // namespace item_record
