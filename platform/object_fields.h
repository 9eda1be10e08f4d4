/*
 * Supplies the table of functions through which PlatformObject compares, copies, streams and dumps
 * a field it knows only by address. FieldList::Add picks the table from the field's declared type,
 * and each function casts the untyped pointer back to that type, so the two must agree. A null
 * equal entry makes two distinct objects unequal, and null save and load entries keep the field
 * out of the stream. Number fields and number arrays share the same templates for reading and
 * writing.
 */
#pragma once
// How each kind of field takes part in the object protocol.
#include "platform/object_protocol.h"
#include "platform/number_text.h"

namespace object_fields {

// A bool counts as unsigned and prints as 0 or 1. A float is widened before formatting, so its
// rounding shows: 0.1f prints as 0.100000001490116.
template <typename T>
Text DumpNumber(const void* p)
{
    const T value = *static_cast<const T*>(p);
    if constexpr (std::is_floating_point_v<T>)
        return FormatDoubleG(double(value), 15);
    else if constexpr (std::is_signed_v<T>)
        return Text::number(qlonglong(value));
    else
        return Text::number(qulonglong(value));
}

// The order of the tests matters: bool and the floating types must be caught before the size
// tests, or 1.5f would be converted to the integer 1. Signed values go out as their unsigned bit
// pattern, so an int16_t of -1 is written as 0xFFFF and LoadNumber's cast brings -1 back.
template <typename T>
void SaveNumber(ByteStream& s, const void* p)
{
    const T value = *static_cast<const T*>(p);
    if constexpr (std::is_same_v<T, bool>)
        s.WriteBool(value);
    else if constexpr (std::is_same_v<T, float>)
        s.WriteFloat(value);
    else if constexpr (std::is_same_v<T, double>)
        s.WriteDouble(value);
    else if constexpr (sizeof(T) == 1)
        s.WriteUInt8(uint8_t(value));
    else if constexpr (sizeof(T) == 2)
        s.WriteUInt16(uint16_t(value));
    else if constexpr (sizeof(T) == 4)
        s.WriteUInt32(uint32_t(value));
    else
        s.WriteUInt64(uint64_t(value));
}

// Must mirror SaveNumber branch by branch, since the stream is read back with the same widths.
// Integers are read into a local first, so a failed read leaves the field as it was.
template <typename T>
void LoadNumber(ByteStream& s, void* p)
{
    T& value = *static_cast<T*>(p);
    if constexpr (std::is_same_v<T, bool>) {
        s.ReadBool(value);
    } else if constexpr (std::is_same_v<T, float>) {
        s.ReadFloat(value);
    } else if constexpr (std::is_same_v<T, double>) {
        s.ReadDouble(value);
    } else if constexpr (sizeof(T) == 1) {
        uint8_t v;
        if (s.ReadUInt8(v))
            value = T(v);
    } else if constexpr (sizeof(T) == 2) {
        uint16_t v;
        if (s.ReadUInt16(v))
            value = T(v);
    } else if constexpr (sizeof(T) == 4) {
        uint32_t v;
        if (s.ReadUInt32(v))
            value = T(v);
    } else {
        uint64_t v;
        if (s.ReadUInt64(v))
            value = T(v);
    }
}

// For floating fields a NaN differs from itself, so two objects that both hold NaN in the same
// field are unequal.
template <typename T>
bool EqualValues(const void* a, const void* b)
{
    return *static_cast<const T*>(a) == *static_cast<const T*>(b);
}

template <typename T>
void AssignValue(void* target, const void* source)
{
    *static_cast<T*>(target) = *static_cast<const T*>(source);
}

inline Text DumpCount(qsizetype n) { return QStringLiteral("[%1 items]").arg(n); }

} // namespace object_fields

// Numbers, enums and booleans: compared, copied and streamed by value.
template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>> {
    using Stored = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>;
    using U = typename Stored::type;
    // Comparison and assignment use the enum type itself, while streaming and dumping use its
    // underlying type, because the signedness and width choices need a plain number. Stored
    // selects a trait and takes its type afterwards, so underlying_type is not evaluated for a
    // non-enum.
    static constexpr FieldOps Ops{
        &object_fields::EqualValues<T>, &object_fields::AssignValue<T>,
        &object_fields::SaveNumber<U>, &object_fields::LoadNumber<U>,
        &object_fields::DumpNumber<U>};
};

template <>
struct FieldTraits<Text> {
    // The dump puts the text between quotes unescaped, so quotes inside it appear as they are.
    static constexpr FieldOps Ops{
        &object_fields::EqualValues<Text>, &object_fields::AssignValue<Text>,
        [](ByteStream& s, const void* p) { s.WriteText(*static_cast<const Text*>(p)); },
        [](ByteStream& s, void* p) { s.ReadText(*static_cast<Text*>(p)); },
        [](const void* p) { return QStringLiteral("\"%1\"").arg(*static_cast<const Text*>(p)); }};
};

template <>
struct FieldTraits<ByteBuffer> {
    static constexpr FieldOps Ops{
        nullptr, &object_fields::AssignValue<ByteBuffer>,
        [](ByteStream& s, const void* p) { s.WriteBytes(*static_cast<const ByteBuffer*>(p)); },
        [](ByteStream& s, void* p) { s.ReadBytes(*static_cast<ByteBuffer*>(p)); },
        [](const void* p) {
            // A null buffer and an empty one dump differently: "<absent>" against "<0 bytes>".
            const auto* b = static_cast<const ByteBuffer*>(p);
            return b->isNull() ? QStringLiteral("<absent>") : QStringLiteral("<%1 bytes>").arg(b->size());
        }};
};

template <>
struct FieldTraits<TextArray> {
    static constexpr FieldOps Ops{
        nullptr, &object_fields::AssignValue<TextArray>,
        [](ByteStream& s, const void* p) { s.WriteTextArray(*static_cast<const TextArray*>(p)); },
        [](ByteStream& s, void* p) { s.ReadTextArray(*static_cast<TextArray*>(p)); },
        [](const void* p) { return object_fields::DumpCount(static_cast<const TextArray*>(p)->size()); }};
};

// Arrays of plain numbers (IntArray, LongArray, CharArray, ...): a 32-bit
// count and each element in its width.
template <typename E>
struct FieldTraits<QList<E>, std::enable_if_t<std::is_arithmetic_v<E>>> {
    static void Save(ByteStream& s, const void* p)
    {
        const auto& list = *static_cast<const QList<E>*>(p);
        s.WriteInt32(int32_t(list.size()));
        for (const E& e : list)
            object_fields::SaveNumber<E>(s, &e);
    }
    // The elements are gathered in a separate list that replaces the field only once all have been
    // read, so a failed load keeps the old array.
    static void Load(ByteStream& s, void* p)
    {
        int32_t count = 0;
        if (!s.ReadInt32(count))
            return;
        // A negative count cannot come from a valid array; marking the stream failed also stops
        // the owner's LoadFromStream at this field.
        if (count < 0) {
            s.MarkFailed(ByteStream::StatusShortRead);
            return;
        }
        // The list grows by appending and does not reserve count, so a huge count over a short
        // stream costs no large allocation before the loop stops.
        QList<E> list;
        for (int32_t i = 0; i < count && s.Usable(); ++i) {
            // Zeroed because LoadNumber may return without storing anything.
            E e{};
            object_fields::LoadNumber<E>(s, &e);
            if (s.Usable())
                list.append(e);
        }
        if (s.Usable())
            *static_cast<QList<E>*>(p) = list;
    }
    static constexpr FieldOps Ops{
        nullptr, &object_fields::AssignValue<QList<E>>, &Save, &Load,
        [](const void* p) { return object_fields::DumpCount(static_cast<const QList<E>*>(p)->size()); }};
};

// Maps and sets: by identity, copied, not streamed.
template <typename K, typename V>
struct FieldTraits<std::map<K, V>, std::enable_if_t<!std::is_same_v<V, std::shared_ptr<PlatformObject>>>> {
    // Elements are copied with V's own assignment. A map whose values are shared pointers to a
    // class other than PlatformObject itself would match here, and its copies would share the
    // pointees; the deep copy further down needs exactly that pointer type.
    static constexpr FieldOps Ops{
        nullptr, &object_fields::AssignValue<std::map<K, V>>, nullptr, nullptr,
        [](const void* p) { return object_fields::DumpCount(static_cast<const std::map<K, V>*>(p)->size()); }};
};

template <typename K>
struct FieldTraits<std::set<K>> {
    static constexpr FieldOps Ops{
        nullptr, &object_fields::AssignValue<std::set<K>>, nullptr, nullptr,
        [](const void* p) { return object_fields::DumpCount(static_cast<const std::set<K>*>(p)->size()); }};
};

// Object arrays and object maps: by identity, copied element by element
// through each element's Clone (a deep copy), not streamed.
template <>
struct FieldTraits<ObjectArray> {
    // Clone is virtual, so each element keeps its own class, and a null element stays null. The
    // copy is complete before the target changes. Objects must not contain each other in a circle,
    // because Clone comes back here through AssignFrom and would not end.
    static void Assign(void* target, const void* source)
    {
        const auto& from = *static_cast<const ObjectArray*>(source);
        ObjectArray copy;
        copy.reserve(from.size());
        for (const auto& element : from)
            copy.append(element ? element->Clone() : nullptr);
        *static_cast<ObjectArray*>(target) = copy;
    }
    static constexpr FieldOps Ops{
        nullptr, &Assign, nullptr, nullptr,
        [](const void* p) { return object_fields::DumpCount(static_cast<const ObjectArray*>(p)->size()); }};
};

template <typename K>
struct FieldTraits<std::map<K, std::shared_ptr<PlatformObject>>> {
    using Map = std::map<K, std::shared_ptr<PlatformObject>>;
    // Works as for arrays: keys are copied, values cloned, and the target is replaced at the end.
    static void Assign(void* target, const void* source)
    {
        Map copy;
        for (const auto& [key, element] : *static_cast<const Map*>(source))
            copy.emplace(key, element ? element->Clone() : nullptr);
        *static_cast<Map*>(target) = copy;
    }
    static constexpr FieldOps Ops{
        nullptr, &Assign, nullptr, nullptr,
        [](const void* p) { return object_fields::DumpCount(static_cast<const Map*>(p)->size()); }};
};

// A Mutex: by identity; a copy shares the lock; not streamed.
template <>
struct FieldTraits<Mutex> {
    // Assignment makes the target refer to the source's lock. It must not happen while a
    // MutexLocker holds the target, whose unlock would then go to the newly shared lock and leave
    // the old one held.
    static constexpr FieldOps Ops{
        nullptr, &object_fields::AssignValue<Mutex>, nullptr, nullptr,
        [](const void*) { return QStringLiteral("<lock>"); }};
};

// A nested object: by identity, assigned through AssignFrom, streamed in its
// own form.
template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_base_of_v<PlatformObject, T>>> {
    static constexpr FieldOps Ops{
        nullptr,
        [](void* target, const void* source) {
            // The result can be dropped: both fields are declared as T, so the class test in
            // AssignFrom passes.
            static_cast<T*>(target)->AssignFrom(*static_cast<const T*>(source));
        },
        [](ByteStream& s, const void* p) { static_cast<const T*>(p)->SaveToStream(s); },
        [](ByteStream& s, void* p) { static_cast<T*>(p)->LoadFromStream(s); },
        [](const void* p) { return static_cast<const T*>(p)->Dump(); }};
};
