#pragma once
// Field kinds of the object protocol beyond the basic ones of
// object_fields.h: atomic values shared between threads, number arrays kept
// in the byte-buffer form, lists of byte buffers and fixed-size number arrays.
#include "platform/object_protocol.h"

#include <array>
#include <atomic>

// An atomic number: a flag or counter that other threads read without a
// lock. Compared, copied and streamed by its current value like a plain
// field of the same width.
template <typename T> struct FieldTraits<std::atomic<T>, std::enable_if_t<std::is_arithmetic_v<T>>> {
    static T Value(const void* p) { return static_cast<const std::atomic<T>*>(p)->load(); }
    static bool Equal(const void* a, const void* b) { return Value(a) == Value(b); }
    static void Assign(void* target, const void* source)
    {
        static_cast<std::atomic<T>*>(target)->store(Value(source));
    }
    static void Save(ByteStream& s, const void* p)
    {
        const T value = Value(p);
        object_fields::SaveNumber<T>(s, &value);
    }
    static void Load(ByteStream& s, void* p)
    {
        T value = Value(p);
        object_fields::LoadNumber<T>(s, &value);
        static_cast<std::atomic<T>*>(p)->store(value);
    }
    static Text Dump(const void* p)
    {
        const T value = Value(p);
        return object_fields::DumpNumber<T>(&value);
    }
    static constexpr FieldOps Ops { &Equal, &Assign, &Save, &Load, &Dump };
};

// A number array that the runtime keeps as one byte buffer: it streams as a
// 32-bit byte count followed by the elements, little-endian in their width.
// A trailing partial element of a loaded buffer is ignored.
template <typename E> class PackedArray : public QList<E> {
    static_assert(std::is_arithmetic_v<E>);

public:
    using QList<E>::QList;
};

using PackedPtrIntArray = PackedArray<intptr_t>;
using PackedIntArray = PackedArray<int32_t>;

template <typename E> struct FieldTraits<PackedArray<E>> {
    static void Save(ByteStream& s, const void* p)
    {
        const auto& list = *static_cast<const PackedArray<E>*>(p);
        ByteStream bytes;
        for (const E& e : list)
            object_fields::SaveNumber<E>(bytes, &e);
        s.WriteBytes(bytes.Bytes());
    }
    static void Load(ByteStream& s, void* p)
    {
        ByteBuffer buffer;
        if (!s.ReadBytes(buffer))
            return;
        ByteStream bytes(buffer);
        PackedArray<E> list;
        for (qsizetype i = 0; i < buffer.size() / qsizetype(sizeof(E)); ++i) {
            E e {};
            object_fields::LoadNumber<E>(bytes, &e);
            list.append(e);
        }
        *static_cast<PackedArray<E>*>(p) = list;
    }
    static constexpr FieldOps Ops { nullptr, &object_fields::AssignValue<PackedArray<E>>, &Save, &Load,
        [](const void* p) {
            return object_fields::DumpCount(static_cast<const PackedArray<E>*>(p)->size());
        } };
};

// A list of byte buffers held as objects of their owner (queued items): by
// identity, copied item by item, not streamed, like an object array.
using ByteBufferArray = QList<ByteBuffer>;

template <> struct FieldTraits<ByteBufferArray> {
    static constexpr FieldOps Ops { nullptr, &object_fields::AssignValue<ByteBufferArray>, nullptr, nullptr,
        [](const void* p) {
            return object_fields::DumpCount(static_cast<const ByteBufferArray*>(p)->size());
        } };
};

// A fixed-size number array (a member array of N values): compared and
// copied by value, streamed as its N elements without a count.
template <typename E, size_t N>
struct FieldTraits<std::array<E, N>, std::enable_if_t<std::is_arithmetic_v<E>>> {
    static void Save(ByteStream& s, const void* p)
    {
        for (const E& e : *static_cast<const std::array<E, N>*>(p))
            object_fields::SaveNumber<E>(s, &e);
    }
    static void Load(ByteStream& s, void* p)
    {
        std::array<E, N> values = *static_cast<const std::array<E, N>*>(p);
        for (E& e : values)
            object_fields::LoadNumber<E>(s, &e);
        if (s.Usable())
            *static_cast<std::array<E, N>*>(p) = values;
    }
    static constexpr FieldOps Ops { &object_fields::EqualValues<std::array<E, N>>,
        &object_fields::AssignValue<std::array<E, N>>, &Save, &Load,
        [](const void*) { return object_fields::DumpCount(qsizetype(N)); } };
};
