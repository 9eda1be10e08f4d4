#pragma once
// The object protocol: class identity, equality, clone, assignment, reset,
// text dump and byte-stream save and load, all derived from one field list
// per class. A class lists its fields once in DescribeFields (base fields
// first, through Base::DescribeFields) and declares itself with
// PLATFORM_CLASS; no class writes these operations out by hand unless its
// rules differ from the generated ones.
//
// Generated rules: equality compares the class, the header fields and the
// fields in declaration order, plain values and texts by value, member
// objects (arrays, buffers, maps, sets, locks, nested objects) by identity,
// so two distinct objects with such members are never equal. Assignment and
// clone copy the header and every field's contents; a Mutex copy shares the
// lock. The stream holds plain values, texts, byte buffers, text, integer and
// character arrays and nested objects; maps, sets, object arrays and locks
// write nothing.

#include "platform/byte_stream.h"
#include "platform/mutex.h"
#include "platform/runtime_types.h"

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

class PlatformObject;

struct FieldOps {
    bool (*equal)(const void* a, const void* b); // null: compared by identity
    void (*assign)(void* target, const void* source);
    void (*save)(ByteStream& stream, const void* field); // null: not streamed
    void (*load)(ByteStream& stream, void* field);
    Text (*dump)(const void* field);
};

struct FieldRef {
    const char* name;
    void* field;
    const FieldOps* ops;
};

template <typename T, typename Enable = void>
struct FieldTraits; // specialised in object_fields.h for each supported type

class FieldList {
public:
    template <typename T>
    FieldList& Add(const char* name, T& field)
    {
        fields_.push_back(FieldRef{name, &field, &FieldTraits<T>::Ops});
        return *this;
    }
    // A field that takes part in equality, copy and dump but not in the stream.
    template <typename T>
    FieldList& AddUnstreamed(const char* name, T& field)
    {
        static const FieldOps ops = [] {
            FieldOps o = FieldTraits<T>::Ops;
            o.save = nullptr;
            o.load = nullptr;
            return o;
        }();
        fields_.push_back(FieldRef{name, &field, &ops});
        return *this;
    }
    const std::vector<FieldRef>& Fields() const { return fields_; }

private:
    std::vector<FieldRef> fields_;
};

class PlatformObject {
public:
    static constexpr const char* StaticClassName = "PlatformObject";
    static constexpr uint32_t AbsentFlag = 1;

    PlatformObject() = default;
    PlatformObject(const PlatformObject&) = default;
    PlatformObject& operator=(const PlatformObject&) = default;
    virtual ~PlatformObject() = default;

    // Header fields: the flags word (lowest bit: absent) and a spare value.
    uint32_t ObjectFlags = 0;
    int32_t ObjectTag = 0;

    bool IsAbsentObject() const { return (ObjectFlags & AbsentFlag) != 0; }
    void SetAbsentObject(bool absent)
    {
        ObjectFlags = absent ? (ObjectFlags | AbsentFlag) : (ObjectFlags & ~AbsentFlag);
    }

    virtual const char* ClassName() const { return StaticClassName; }
    virtual bool IsKindOf(const char* className) const
    {
        return std::strcmp(className, StaticClassName) == 0;
    }
    template <typename T>
    bool IsKindOf() const
    {
        return IsKindOf(T::StaticClassName);
    }
    virtual std::shared_ptr<PlatformObject> CreateInstance() const
    {
        return std::make_shared<PlatformObject>();
    }

    // Lists the class's fields, base fields first.
    virtual void DescribeFields(FieldList&) {}

    virtual bool IsEqual(const PlatformObject& other) const;
    virtual std::shared_ptr<PlatformObject> Clone() const;
    // Copies other into this object; false when other is not of this class
    // or derived from it.
    virtual bool AssignFrom(const PlatformObject& other);
    virtual void Reset();
    virtual Text Dump() const;
    virtual void SaveToStream(ByteStream& stream) const;
    virtual void LoadFromStream(ByteStream& stream);

protected:
    FieldList FieldsOf() const;
};

// Declares class identity for a class derived from Base.
#define PLATFORM_CLASS(ClassType, BaseType)                                                 \
public:                                                                                     \
    using Base = BaseType;                                                                  \
    static constexpr const char* StaticClassName = #ClassType;                              \
    const char* ClassName() const override { return StaticClassName; }                      \
    bool IsKindOf(const char* className) const override                                     \
    {                                                                                       \
        return std::strcmp(className, StaticClassName) == 0 || Base::IsKindOf(className);   \
    }                                                                                       \
    using PlatformObject::IsKindOf;                                                         \
    std::shared_ptr<PlatformObject> CreateInstance() const override                         \
    {                                                                                       \
        return std::make_shared<ClassType>();                                               \
    }                                                                                       \
                                                                                            \
private:

#include "platform/object_fields.h"
