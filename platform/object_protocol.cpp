/*
 * Carries out the object operations by walking field lists built afresh for each call and calling
 * each field's function table. Equality and assignment pair two lists by position, and the stream
 * holds no names, so the order in DescribeFields must match between the objects compared and
 * between writer and reader. Clone and Reset both combine CreateInstance with AssignFrom.
 */
#include "platform/object_protocol.h"

FieldList PlatformObject::FieldsOf() const
{
    FieldList list;
    // DescribeFields only hands out addresses; the const operations below
    // never write through them.
    const_cast<PlatformObject*>(this)->DescribeFields(list);
    return list;
}

bool PlatformObject::IsEqual(const PlatformObject& other) const
{
    if (this == &other)
        return true;
    // The classes must match exactly, whereas AssignFrom also accepts a derived source.
    if (std::strcmp(ClassName(), other.ClassName()) != 0)
        return false;
    if (ObjectFlags != other.ObjectFlags || ObjectTag != other.ObjectTag)
        return false;
    const FieldList mine = FieldsOf();
    const FieldList theirs = other.FieldsOf();
    const auto& a = mine.Fields();
    const auto& b = theirs.Fields();
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].ops->equal == nullptr)
            return false; // member objects compare by identity, and these are two objects
        if (!a[i].ops->equal(a[i].field, b[i].field))
            return false;
    }
    return true;
}

std::shared_ptr<PlatformObject> PlatformObject::Clone() const
{
    std::shared_ptr<PlatformObject> copy = CreateInstance();
    copy->AssignFrom(*this);
    return copy;
}

bool PlatformObject::AssignFrom(const PlatformObject& other)
{
    if (!other.IsKindOf(ClassName()))
        return false;
    if (this == &other)
        return true;
    ObjectFlags = other.ObjectFlags;
    ObjectTag = other.ObjectTag;
    const FieldList mine = FieldsOf();
    const FieldList theirs = other.FieldsOf();
    // A derived source lists this class's fields first.
    const auto& a = mine.Fields();
    const auto& b = theirs.Fields();
    // Extra fields of a derived source lie past the end of this list and are left out.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        a[i].ops->assign(a[i].field, b[i].field);
    return true;
}

void PlatformObject::Reset()
{
    const std::shared_ptr<PlatformObject> fresh = CreateInstance();
    // The header returns to zero as well, and a Mutex field ends up with the fresh object's lock,
    // so it must not be held during a reset.
    AssignFrom(*fresh);
}

Text PlatformObject::Dump() const
{
    Text out = QString::fromLatin1(ClassName()) + QLatin1Char('{');
    bool first = true;
    const FieldList fields = FieldsOf();
    for (const FieldRef& f : fields.Fields()) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += QString::fromLatin1(f.name) + QLatin1Char('=') + f.ops->dump(f.field);
    }
    return out + QLatin1Char('}');
}

// ObjectFlags and ObjectTag are not written, so an absent mark does not survive a save and load.
void PlatformObject::SaveToStream(ByteStream& stream) const
{
    if (!stream.Usable())
        return;
    const FieldList fields = FieldsOf();
    for (const FieldRef& f : fields.Fields()) {
        if (f.ops->save)
            f.ops->save(stream, f.field);
        if (!stream.Usable())
            return;
    }
}

void PlatformObject::LoadFromStream(ByteStream& stream)
{
    if (!stream.Usable())
        return;
    const FieldList fields = FieldsOf();
    // Fields read before a failure keep their new values; there is no return to the earlier state.
    for (const FieldRef& f : fields.Fields()) {
        if (f.ops->load)
            f.ops->load(stream, f.field);
        if (!stream.Usable())
            return; // the rest of a failed load delivers nothing
    }
}
