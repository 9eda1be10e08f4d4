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

// Room for the changes to come, so that the first insert after a load does
// not copy the whole buffer to grow it. Taken by growing the allocation in
// place (no copy) where nobody shares it and its bytes start at its
// beginning; room that no change uses stays virtual memory.
void KeepRoomToGrow(ByteBuffer& bytes)
{
    const qsizetype wanted = bytes.size() + bytes.size() / 4 + 64 * 1024;
    if (bytes.data_ptr().isShared() || bytes.data_ptr().freeSpaceAtBegin() > 0 || bytes.capacity() >= wanted)
        return;
    bytes.reserve(wanted);
}

} // namespace

ByteBuffer TreeItemStore::SaveView()
{
    const int32_t header[2] = { qToLittleEndian(ItemCount), qToLittleEndian(GetSelectedItem()) };
    // A loaded buffer keeps room for the header in front of its records: the
    // image is then the same storage seen from 8 bytes earlier, no copy. The
    // room lies outside the buffer's bytes (the builders never read it), and
    // is written only while no earlier image shares the storage, so that no
    // image ever changes; the box's next change copies the buffer only if
    // the image is still kept then.
    ByteBuffer::DataPointer& items = ItemBuffer.data_ptr();
    const bool buildersShare = snapshot_.Items.data_ptr().d_ptr() == items.d_ptr();
    if (!ItemBuffer.isEmpty() && items.d_ptr() && items.d_ptr()->ref_.loadRelaxed() == (buildersShare ? 2 : 1)
        && items.freeSpaceAtBegin() >= kViewHeaderSize) {
        std::memcpy(items.data() - kViewHeaderSize, header, kViewHeaderSize);
        ByteBuffer::DataPointer image = items; // one more reference to the storage
        image.setBegin(image.data() - kViewHeaderSize);
        image.size += kViewHeaderSize;
        return ByteBuffer(std::move(image));
    }
    ByteBuffer image(kViewHeaderSize + ItemBuffer.size(), Qt::Uninitialized);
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
    // One copy, with the header's room kept in front (see SaveView).
    ByteBuffer records;
    records.reserve(image.size() + image.size() / 4 + 64 * 1024);
    records.append(image);
    records.remove(0, kViewHeaderSize);
    AdoptViewRecords(std::move(records), count, ReadInt32(image, 4), reselect);
    return true;
}

bool TreeItemStore::LoadView(ByteBuffer&& image, bool reselect)
{
    const int32_t count = CheckedViewCount(image, HeaderSize);
    if (count < 0)
        return false;
    const int32_t selected = ReadInt32(image, 4);
    // Dropping the header of a buffer nobody shares moves no bytes.
    KeepRoomToGrow(image);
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
    KeepRoomToGrow(records);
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
