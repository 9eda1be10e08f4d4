#pragma once
// A path into a typed JSON document: a sequence of member names and array
// indexes, walked from the root by rg_JSONLei::WalkPath.
#include "platform/extra_fields.h"
#include "platform/object_protocol.h"

#include <array>

class JsonLuJing : public PlatformObject {
    PLATFORM_CLASS(JsonLuJing, PlatformObject)
public:
    static constexpr int MaxComponents = 100;
    static constexpr int32_t KindKey = 1;
    static constexpr int32_t KindIndex = 2;

    int32_t WalkCount = 0; // components that WalkPath walks
    TextList KeyTexts; // member names of the key components, in the order added
    IntArray IndexValues; // indexes of the index components; -1 asks for a new last element
    std::array<int32_t, MaxComponents> Kinds {}; // KindKey or KindIndex per component
    std::array<int32_t, MaxComponents> Slots {}; // position in KeyTexts or IndexValues
    int32_t ComponentCount = 0;
    Text EmptyKey; // GetKeyText's answer for a component that is not a key

    // Listed in stream order; the key texts are not streamed.
    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("IndexValues", IndexValues)
            .Add("Kinds", Kinds)
            .Add("Slots", Slots)
            .Add("ComponentCount", ComponentCount)
            .Add("WalkCount", WalkCount)
            .Add("EmptyKey", EmptyKey)
            .AddUnstreamed("KeyTexts", KeyTexts);
    }

    // Appends a member-name component (nothing once the path is full).
    void AddKey(const Text& key);
    // Appends an array-index component (nothing once the path is full).
    void AddIndex(int32_t index);
    // The key text of a key component, else EmptyKey.
    Text GetKeyText(int32_t component) const;
    // The index of an index component, else -1.
    int32_t GetIndexValue(int32_t component) const;
};
