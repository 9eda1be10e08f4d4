/*
 * Turns typed values into bytes on a QIODevice and back, over the stream's own buffer or a device
 * handed in. Values of every kind end in WriteRaw or ReadRaw, which test for an absent or failed
 * stream before they touch the device. The first failure sets a status that turns later transfers
 * into no-ops, so a caller can write a run of values and check once at the end. A memory stream's
 * reads and writes share one position, so Rewind must come before reading back what was written.
 */
#include "platform/byte_stream.h"

#include <cstring>

ByteStream::ByteStream() : device_(&ownBuffer_)
{
    ownBuffer_.open(QIODevice::ReadWrite);
}

ByteStream::ByteStream(const QByteArray& bytes) : device_(&ownBuffer_)
{
    // The bytes go in before opening, since QBuffer refuses setData while it is open. The position
    // then starts at 0, so a write overwrites from the start instead of appending.
    ownBuffer_.setData(bytes);
    ownBuffer_.open(QIODevice::ReadWrite);
}

ByteStream::ByteStream(QIODevice* device) : device_(device)
{
    // A null device counts as absent, which keeps the rule that a usable stream has a device; the
    // transfers rely on it and do not test the pointer again.
    if (!device_)
        absent_ = true;
}

ByteStream::ByteStream(AbsentTag) : absent_(true) {}

ByteStream::~ByteStream() = default;

ByteStream& ByteStream::AbsentStream()
{
    // Never written or read: every call returns at once on an absent stream.
    static ByteStream absent{AbsentTag{}};
    return absent;
}

void ByteStream::MarkFailed(int status)
{
    // The first failure stays: after -3, a later -4 changes nothing.
    if (!absent_ && status_ == StatusOk)
        status_ = status;
}

QByteArray ByteStream::Bytes() const
{
    return device_ == &ownBuffer_ ? ownBuffer_.data() : QByteArray();
}

void ByteStream::Rewind()
{
    // Only the position moves; a failed stream stays failed.
    if (device_)
        device_->seek(0);
}

void ByteStream::WriteRaw(const void* data, qint64 size)
{
    if (!Usable() || size <= 0)
        return;
    if (device_->write(static_cast<const char*>(data), size) != size)
        MarkFailed(StatusWriteFailed);
}

bool ByteStream::ReadRaw(void* data, qint64 size)
{
    if (!Usable())
        return false;
    if (size <= 0)
        return true;
    // Checked before reading, so a stream that is too short loses none of its remaining bytes to
    // the failed call.
    if (device_->bytesAvailable() < size) {
        MarkFailed(StatusShortRead);
        return false;
    }
    if (device_->read(static_cast<char*>(data), size) != size) {
        MarkFailed(StatusShortRead);
        return false;
    }
    return true;
}

void ByteStream::WriteFloat(float value)
{
    uint32_t bits;
    // Copies the bit pattern, so NaNs and signed zeros need no special case: 1.0f becomes
    // 0x3F800000 and goes out as 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    WriteUInt32(bits);
}

void ByteStream::WriteDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteUInt64(bits);
}

bool ByteStream::ReadBool(bool& value)
{
    uint8_t byte = 0;
    if (!ReadUInt8(byte))
        return false;
    value = byte != 0;
    return true;
}

bool ByteStream::ReadFloat(float& value)
{
    uint32_t bits = 0;
    if (!ReadUInt32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool ByteStream::ReadDouble(double& value)
{
    uint64_t bits = 0;
    if (!ReadUInt64(bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

void ByteStream::WriteText(const Text& value)
{
    if (!Usable())
        return;
    if (value.isEmpty()) {
        WriteInt32(0);
        return;
    }
    // The count covers the code units but not the closing zero unit: "AB" gives 4, yet 6 bytes
    // follow it.
    const int32_t byteCount = static_cast<int32_t>(value.size() * 2);
    WriteInt32(byteCount);
    for (QChar unit : value)
        WriteUInt16(unit.unicode());
    WriteUInt16(0);
}

// Bounds a count before callers allocate by it. With a unitSize of 4 and 10 bytes left, a count of
// 3 needs 12 and fails. The product is taken in 64 bits so that it cannot overflow. The count is
// overwritten even on failure, so callers pass a local.
bool ByteStream::ReadCount(int32_t& count, qint64 unitSize)
{
    if (!ReadInt32(count))
        return false;
    // A count that is negative or larger than what is left is a damaged stream.
    if (count < 0 || (device_->bytesAvailable() < qint64(count) * unitSize)) {
        MarkFailed(StatusShortRead);
        return false;
    }
    return true;
}

bool ByteStream::ReadText(Text& value)
{
    int32_t byteCount = 0;
    if (!ReadCount(byteCount, 1))
        return false;
    if (byteCount == 0) {
        value.clear();
        return true;
    }
    if (byteCount % 2 != 0) {
        MarkFailed(StatusShortRead);
        return false;
    }
    // The 2 extra bytes take in the closing zero unit, so the next read starts right after it.
    QByteArray raw(byteCount + 2, Qt::Uninitialized);
    if (!ReadRaw(raw.data(), raw.size()))
        return false;
    Text result(byteCount / 2, Qt::Uninitialized);
    for (int i = 0; i < byteCount / 2; ++i) {
        const auto lo = static_cast<unsigned char>(raw[2 * i]);
        const auto hi = static_cast<unsigned char>(raw[2 * i + 1]);
        result[i] = QChar(char16_t(lo | (hi << 8)));
    }
    value = result;
    return true;
}

void ByteStream::WriteBytes(const ByteBuffer& value)
{
    WriteInt32(static_cast<int32_t>(value.size()));
    WriteRaw(value.constData(), value.size());
}

bool ByteStream::ReadBytes(ByteBuffer& value)
{
    int32_t count = 0;
    if (!ReadCount(count, 1))
        return false;
    QByteArray bytes(count, Qt::Uninitialized);
    if (!ReadRaw(bytes.data(), count))
        return false;
    value = count == 0 ? EmptyPresentBytes() : bytes;
    return true;
}

void ByteStream::WriteTextArray(const TextArray& value)
{
    WriteInt32(static_cast<int32_t>(value.size()));
    for (const Text& text : value)
        WriteText(text);
}

bool ByteStream::ReadTextArray(TextArray& value)
{
    int32_t count = 0;
    // The smallest text is its 4-byte zero count, so 4 bytes an entry is the least the stream must
    // still hold.
    if (!ReadCount(count, 4))
        return false;
    TextArray result;
    result.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        Text text;
        if (!ReadText(text))
            return false;
        result.append(text);
    }
    // Assigned only once every text has been read, so a failure halfway leaves the caller's array
    // as it was.
    value = result;
    return true;
}
