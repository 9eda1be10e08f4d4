/*
 * Builds a path component by component and resolves it against a JSON document kept as one flat
 * list of entries, in which the descendants of an entry follow it directly with greater depths. A
 * component's kind and slot lead to its text or number in one of two side lists. The walk goes
 * down one depth per component; in mode 0 it creates what is absent and stores the value, in other
 * modes it only looks the value up.
 */
#include "services/json/typed_json_path.h"

#include "services/json/typed_json.h"

void JsonLuJing::AddKey(const Text& key)
{
    if (ComponentCount >= MaxComponents)
        return;
    KeyTexts.append(key);
    Kinds[ComponentCount] = KindKey;
    // The slot is the position just filled, so the append has to come first: for the path "a", 5,
    // "b" the slots are 0, 0, 1.
    Slots[ComponentCount] = int32_t(KeyTexts.size()) - 1;
    ++ComponentCount;
    ++WalkCount;
}

void JsonLuJing::AddIndex(int32_t index)
{
    if (ComponentCount >= MaxComponents)
        return;
    IndexValues.append(index);
    Kinds[ComponentCount] = KindIndex;
    Slots[ComponentCount] = int32_t(IndexValues.size()) - 1;
    ++ComponentCount;
    ++WalkCount;
}

Text JsonLuJing::GetKeyText(int32_t component) const
{
    if (component < 0 || component >= MaxComponents || Kinds[component] != KindKey)
        return EmptyKey;
    const int32_t slot = Slots[component];
    // A path restored from a stream has its kinds and slots but not its key texts, so a slot may
    // point past the list.
    return slot >= 0 && slot < KeyTexts.size() ? KeyTexts[slot] : EmptyKey;
}

int32_t JsonLuJing::GetIndexValue(int32_t component) const
{
    if (component < 0 || component >= MaxComponents || Kinds[component] != KindIndex)
        return -1;
    const int32_t slot = Slots[component];
    return slot >= 0 && slot < IndexValues.size() ? IndexValues[slot] : -1;
}

int32_t rg_JSONLei::WalkPath(const JsonLuJing& path, int32_t& value, int32_t mode)
{
    // WalkCount is a public, streamed field, so it is clamped to the size of Kinds and Slots
    // before it indexes them.
    const int32_t walkCount = qBound(0, path.WalkCount, int32_t(JsonLuJing::MaxComponents));
    qsizetype previous = -1; // the entry of the previous component; -1 is the root
    qsizetype scanStart = 0;
    for (int32_t j = 0; j < walkCount; ++j) {
        const bool isKey = path.Kinds[j] == JsonLuJing::KindKey;
        const bool isLast = j == walkCount - 1;
        const int32_t newType = isLast                 ? rg_JSONJian::TypeInt32
            : path.Kinds[j + 1] == JsonLuJing::KindKey ? rg_JSONJian::TypeObject
                                                       : rg_JSONJian::TypeArray;

        // Writing makes the container fit the component: a key needs an
        // object, an index an array; a container that changes kind is emptied.
        if (mode == 0) {
            if (previous < 0) {
                // True when the root's kind does not fit: an array root with a key, or an object
                // root with an index.
                if ((RootIsArray != 0) == isKey) {
                    RootIsArray = isKey ? 0 : 1;
                    Entries.clear();
                    TopCount = 0;
                }
            } else {
                const int32_t needed = isKey ? rg_JSONJian::TypeObject : rg_JSONJian::TypeArray;
                if (Entries[previous].Type != needed) {
                    Entries[previous].Type = needed;
                    RemoveChildren(int32_t(previous));
                }
            }
        }

        // Search the container's members, which lie at depth j until an entry
        // above them ends its descendants.
        const Text key = isKey ? path.GetKeyText(j) : Text();
        const int32_t index = isKey ? 0 : path.GetIndexValue(j);
        qsizetype found = -1;
        qsizetype at = scanStart;
        int32_t elements = 0;
        for (; at < qsizetype(Entries.size()); ++at) {
            const rg_JSONJian& entry = Entries[at];
            // After this break, at is just behind the container's last descendant, which is where
            // a new member has to go.
            if (entry.Depth < j)
                break;
            if (entry.Depth != j)
                continue;
            if (isKey ? entry.Name == key : elements == index) {
                found = at;
                break;
            }
            ++elements;
        }

        if (found < 0) {
            if (mode != 0)
                return 0;
            // Index -1 (or any negative one) appends one element; index u
            // fills up to element u with entries that have no value yet.
            const int32_t added = isKey || index < 0 ? 1 : index - elements + 1;
            rg_JSONJian entry;
            entry.Depth = j;
            std::vector<rg_JSONJian> fresh(size_t(added), entry);
            // With two elements present and index 4, added is 3: elements 2 and 3 are fillers and
            // only element 4 gets a type.
            fresh.back().Type = newType;
            if (isKey)
                fresh.back().Name = key;
            Entries.insert(Entries.begin() + at, fresh.begin(), fresh.end());
            ChildCountOf(previous) += added;
            found = at + added - 1;
        }

        if (isLast) {
            if (mode == 0)
                SetValue(int32_t(found), rg_JSONJian::TypeInt32, value);
            else
                value = GetIntValue(int32_t(found));
            return 1;
        }
        previous = found;
        scanStart = found + 1;
    }
    // Only a walk over no components gets here.
    return 0;
}
