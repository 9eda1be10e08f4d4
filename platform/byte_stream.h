#pragma once
#include "platform/runtime_types.h"

#include <QBuffer>
#include <QIODevice>

// The byte stream of the object protocol. Integers and floating-point values
// are little-endian in their declared width; a ByteBuffer is a 32-bit byte
// count and the bytes; a Text is a 32-bit byte count, its UTF-16LE code units
// and one zero unit (the count 0 alone for an empty text); a TextArray is a
// 32-bit count and each text. Nothing happens on an absent or failed stream;
// a short read fails the stream with -3, a failed write with -4.
class ByteStream {
public:
    static constexpr int StatusOk = 0;
    static constexpr int StatusShortRead = -3;
    static constexpr int StatusWriteFailed = -4;

    // A present stream over its own growing memory buffer.
    ByteStream();
    // A present stream that reads the given bytes from their start.
    explicit ByteStream(const QByteArray& bytes);
    // A present stream over an open device that the caller owns.
    explicit ByteStream(QIODevice* device);
    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    static ByteStream& AbsentStream();

    bool IsAbsent() const { return absent_; }
    bool Failed() const { return status_ != StatusOk; }
    bool Usable() const { return !absent_ && status_ == StatusOk; }
    int Status() const { return status_; }
    void MarkFailed(int status);

    // The bytes of a memory stream (empty for a device stream).
    QByteArray Bytes() const;
    void Rewind();

    void WriteRaw(const void* data, qint64 size);
    void WriteInt8(int8_t value) { WriteRaw(&value, 1); }
    void WriteUInt8(uint8_t value) { WriteRaw(&value, 1); }
    void WriteBool(bool value) { WriteUInt8(value ? 1 : 0); }
    void WriteInt16(int16_t value) { WriteLittle(value); }
    void WriteUInt16(uint16_t value) { WriteLittle(value); }
    void WriteInt32(int32_t value) { WriteLittle(value); }
    void WriteUInt32(uint32_t value) { WriteLittle(value); }
    void WriteInt64(int64_t value) { WriteLittle(value); }
    void WriteUInt64(uint64_t value) { WriteLittle(value); }
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteText(const Text& value);
    void WriteBytes(const ByteBuffer& value);
    void WriteTextArray(const TextArray& value);

    // Each read returns false (and leaves the value alone) when the stream
    // is absent, failed, or runs short; a short read fails the stream.
    bool ReadRaw(void* data, qint64 size);
    bool ReadInt8(int8_t& value) { return ReadRaw(&value, 1); }
    bool ReadUInt8(uint8_t& value) { return ReadRaw(&value, 1); }
    bool ReadBool(bool& value);
    bool ReadInt16(int16_t& value) { return ReadLittle(value); }
    bool ReadUInt16(uint16_t& value) { return ReadLittle(value); }
    bool ReadInt32(int32_t& value) { return ReadLittle(value); }
    bool ReadUInt32(uint32_t& value) { return ReadLittle(value); }
    bool ReadInt64(int64_t& value) { return ReadLittle(value); }
    bool ReadUInt64(uint64_t& value) { return ReadLittle(value); }
    bool ReadFloat(float& value);
    bool ReadDouble(double& value);
    bool ReadText(Text& value);
    bool ReadBytes(ByteBuffer& value);
    bool ReadTextArray(TextArray& value);

private:
    struct AbsentTag {};
    explicit ByteStream(AbsentTag);

    template <typename T>
    void WriteLittle(T value)
    {
        unsigned char bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(value) >> (8 * i));
        WriteRaw(bytes, sizeof(T));
    }
    template <typename T>
    bool ReadLittle(T& value)
    {
        unsigned char bytes[sizeof(T)];
        if (!ReadRaw(bytes, sizeof(T)))
            return false;
        uint64_t result = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            result |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        value = static_cast<T>(result);
        return true;
    }
    bool ReadCount(int32_t& count, qint64 unitSize);

    QBuffer ownBuffer_;
    QIODevice* device_ = nullptr; // not owned when given by the caller
    bool absent_ = false;
    int status_ = StatusOk;
};
