#pragma once
// A text that must never leave the process in writing, such as a password:
// it compares and copies like a Text, but the object stream carries an empty
// text in its place and a dump shows a mark instead of its value.
#include "platform/object_protocol.h"

struct SecretText {
    Text Value;
    bool operator==(const SecretText&) const = default;
};

template <> struct FieldTraits<SecretText> {
    static constexpr FieldOps Ops { &object_fields::EqualValues<SecretText>,
        &object_fields::AssignValue<SecretText>, [](ByteStream& s, const void*) { s.WriteText(Text()); },
        [](ByteStream& s, void* p) { s.ReadText(static_cast<SecretText*>(p)->Value); },
        [](const void* p) {
            return static_cast<const SecretText*>(p)->Value.isEmpty() ? QStringLiteral("\"\"")
                                                                      : QStringLiteral("<hidden>");
        } };
};
