// The view image: int32 item count, int32 selected index, then the item
// buffer byte for byte. The note store keeps it as the view file.
#include "treebox/tree_item_store.h"

#include <QtEndian>

#include <cstring>

using namespace item_record;

namespace {

constexpr int32_t kViewHeaderSize = 8;

// The number of records of a whole image when it is sound (whole records,
// levels in order, as many records as the stored count); -1 otherwise. The
// names are not judged: the box takes every name its inserts take, so that
// every image it saves loads back.
int32_t CheckedViewCount(const ByteBuffer& image, int32_t headerSize)
{
    if (image.size() < kViewHeaderSize || image.size() > INT32_MAX)
        return -1;
    const int32_t stored = ReadInt32(image, 0);
    if (stored < 0)
        return -1;
    const int32_t found
        = CheckTreeRecords(image.constData(), int32_t(image.size()), kViewHeaderSize, headerSize);
    return found == stored ? found : -1;
}

} // namespace

ByteBuffer TreeItemStore::SaveView()
{
    ByteBuffer image(kViewHeaderSize + ItemBuffer.size(), Qt::Uninitialized);
    const int32_t header[2] = { qToLittleEndian(ItemCount), qToLittleEndian(GetSelectedItem()) };
    std::memcpy(image.data(), header, kViewHeaderSize);
    if (!ItemBuffer.isEmpty())
        std::memcpy(image.data() + kViewHeaderSize, ItemBuffer.constData(), size_t(ItemBuffer.size()));
    return image;
}

bool TreeItemStore::LoadView(const ByteBuffer& image, bool reselect)
{
    const int32_t count = CheckedViewCount(image, HeaderSize);
    if (count < 0)
        return false;
    AdoptViewRecords(image.sliced(kViewHeaderSize), count, ReadInt32(image, 4), reselect);
    return true;
}

bool TreeItemStore::LoadView(ByteBuffer&& image, bool reselect)
{
    const int32_t count = CheckedViewCount(image, HeaderSize);
    if (count < 0)
        return false;
    const int32_t selected = ReadInt32(image, 4);
    // Dropping the header of a buffer nobody shares moves no bytes.
    image.remove(0, kViewHeaderSize);
    AdoptViewRecords(std::move(image), count, selected, reselect);
    return true;
}

bool TreeItemStore::BuildFromRecords(const ByteBuffer& records, int32_t selected)
{
    ByteBuffer shared = records; // shares the bytes; the first change copies them
    return BuildFromRecords(std::move(shared), selected);
}

bool TreeItemStore::BuildFromRecords(ByteBuffer&& records, int32_t selected)
{
    if (records.size() > INT32_MAX)
        return false;
    const int32_t count = CheckTreeRecords(records.constData(), int32_t(records.size()), 0, HeaderSize);
    if (count < 0)
        return false;
    AdoptViewRecords(std::move(records), count, selected, false);
    return true;
}

void TreeItemStore::AdoptViewRecords(ByteBuffer&& records, int32_t count, int32_t selected, bool reselect)
{
    if (selected < -1 || selected >= count)
        selected = -1;
    ReleaseSnapshot();
    ItemBuffer = std::move(records);
    ItemCount = count;
    SelectedItem = selected;
    NoteChange();
    VisibleRowListKey = -1;
    TopItem = 0;
    ResetVerticalScroll();
    Relayout(-1);
    if (reselect && selected != -1)
        FireSelectionChanged(selected, 0, 0);
}
