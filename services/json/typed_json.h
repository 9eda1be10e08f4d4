#pragma once
// The typed JSON document of the node metadata files: one flat list of typed
// entries in pre-order, parsed leniently without ever failing and written
// back as compact JSON. A metadata text (NodeMeta) is one object whose
// integer members stand in the order their keys were first set, for example
// {"类型":0,"选择起始位置":12,"选择结束位置":12}.

#include "platform/object_protocol.h"

#include <QVariant>

#include <vector>

class JsonLuJing;

// One entry of a typed JSON document.
class rg_JSONJian : public PlatformObject {
    PLATFORM_CLASS(rg_JSONJian, PlatformObject)
public:
    enum EntryType : int32_t {
        TypeNone = 0, // a member whose value never arrived
        TypeText = 1,
        TypeDouble = 2,
        TypeBool = 3,
        TypeNull = 4,
        TypeObject = 5,
        TypeArray = 6,
        TypeInt32 = 7,
        TypeInt64 = 8,
        TypeInt64B = 9, // handled exactly like TypeInt64
        TypeInt16 = 10,
        TypeInt8 = 11,
        TypeFloat = 12,
    };

    int32_t Type = TypeNone;
    int32_t Depth = 0; // 0 for members of the root container
    Text Name; // empty for array elements
    Text ValueText; // as it stood between the quotes, escapes not decoded
    int64_t IntValue = 0; // also int32, int16, int8 (sign-extended) and bool
    double DoubleValue = 0;
    float FloatValue = 0;
    int32_t ChildCount = 0; // direct children of an object or array

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Type", Type)
            .Add("Depth", Depth)
            .Add("Name", Name)
            .Add("ValueText", ValueText)
            .Add("IntValue", IntValue)
            .Add("DoubleValue", DoubleValue)
            .Add("FloatValue", FloatValue)
            .Add("ChildCount", ChildCount);
    }
    // The floating-point slots compare within 0.000001.
    bool IsEqual(const PlatformObject& other) const override;
};

class rg_JSONLei : public PlatformObject {
    PLATFORM_CLASS(rg_JSONLei, PlatformObject)
public:
    static constexpr int MaxNesting = 100;

    std::vector<rg_JSONJian> Entries; // in pre-order; owned
    int64_t RootIsArray = 0; // the root has no entry of its own
    int32_t TopCount = 0; // entries at Depth 0
    int32_t ConvertOnRead = 1; // 0: GetIntValue gives the low 32 bits of IntValue whatever the type

    // The stream holds TopCount and ConvertOnRead only.
    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.AddUnstreamed("RootIsArray", RootIsArray)
            .Add("TopCount", TopCount)
            .Add("ConvertOnRead", ConvertOnRead);
    }
    // Entries compare element by element.
    bool IsEqual(const PlatformObject& other) const override;
    // Copies the fields and clones of the entries.
    bool AssignFrom(const PlatformObject& other) override;

    // Replaces the entries by those read from text; never fails, whatever
    // cannot be read is skipped.
    void ParseText(const Text& text);
    // Compact JSON of the whole document (start -1) or of the entry at start
    // with its descendants.
    Text WriteText(int32_t start = -1) const;
    // The entry's value as an integer, converted from its type (see
    // ConvertOnRead); 0 for an index out of range.
    int32_t GetIntValue(int32_t index) const;
    // Sets the entry's type and stores value in that type's slot (a missing
    // value counts as 0 or the empty text); a plain type drops the entry's
    // descendants. For an object or array type (or above 12) subDocument's
    // entries, one level deeper, replace the descendants (none given: they
    // are removed); type -1 takes the sub-document's root kind. Returns the
    // new number of entries.
    int32_t SetValue(int32_t index, int32_t type, const QVariant& value = QVariant(),
        const rg_JSONLei* subDocument = nullptr);
    // Removes the entry's descendants and sets its ChildCount to 0.
    void RemoveChildren(int32_t index);

    // Follows path from the root. Mode 0 writes: the named entry, created
    // with every missing member, element and container on the way (containers
    // that do not fit are converted and emptied), becomes an int32 holding
    // value; returns 1. Mode 1 reads: 1 and value set when every component is
    // found, else 0 and value untouched.
    int32_t WalkPath(const JsonLuJing& path, int32_t& value, int32_t mode);

private:
    // The index after the entry's last descendant.
    qsizetype DescendantsEnd(qsizetype index) const;
    // ChildCount of the entry, or TopCount for -1.
    int32_t& ChildCountOf(qsizetype index);
};
