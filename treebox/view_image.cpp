// The view image: int32 item count, int32 selected index, then the item
// buffer byte for byte. The note store keeps it as the view file.
#include "treebox/tree_item_store.h"

#include "core/files/node_name.h"

using namespace item_record;

namespace {

constexpr int32_t kViewHeaderSize = 8;

// Checks the records of an image: whole records up to the end, levels that
// start at 0 and rise at most one step, valid node names. The number of
// records, or -1.
int32_t CheckViewRecords(const ByteBuffer& image, int32_t headerSize)
{
    const char* data = image.constData();
    const bool aligned = (reinterpret_cast<quintptr>(data) & 1) == 0;
    RecordWalker walk(image, headerSize, kViewHeaderSize);
    int32_t count = 0;
    int32_t previous = -1;
    while (walk.NextStart() < image.size()) {
        if (!walk.Next() || !walk.HeaderComplete())
            return -1;
        const int32_t level = walk.Level();
        if (level < 0 || level > previous + 1)
            return -1;
        const qsizetype units = (walk.Marker() - walk.Start()) / 2;
        const bool valid = aligned
            ? IsValidNodeName(QStringView(reinterpret_cast<const char16_t*>(data + walk.Start()), units))
            : IsValidNodeName(NameAt(data, walk.Start(), walk.Marker()));
        if (!valid)
            return -1;
        previous = level;
        ++count;
    }
    return count;
}

} // namespace

ByteBuffer TreeItemStore::SaveView()
{
    ByteBuffer image;
    image.reserve(kViewHeaderSize + ItemBuffer.size());
    AppendInt32(image, ItemCount);
    AppendInt32(image, GetSelectedItem());
    image.append(ItemBuffer);
    return image;
}

bool TreeItemStore::LoadView(const ByteBuffer& image, bool reselect)
{
    if (image.size() < kViewHeaderSize)
        return false;
    const int32_t count = ReadInt32(image, 0);
    int32_t selected = ReadInt32(image, 4);
    if (CheckViewRecords(image, HeaderSize) != count)
        return false;
    if (selected < -1 || selected >= count)
        selected = -1;
    ItemBuffer = image.sliced(kViewHeaderSize);
    ItemCount = count;
    SelectedItem = selected;
    NoteChange();
    VisibleRowListKey = -1;
    TopItem = 0;
    ResetVerticalScroll();
    Relayout(-1);
    if (reselect && selected != -1)
        FireSelectionChanged(selected, 0, 0);
    return true;
}
