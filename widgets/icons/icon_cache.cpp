/*
 * Serves icons as pictures rendered from SVG, keeping each rendering as a record in one growing
 * byte buffer. IconPackBytes holds the records back to back and Records indexes them by key, so
 * the two must always change together. The first request loads the pack file, if its bytes parse.
 * Each request then hashes its SVG, looks for a record with equal key and, failing that, renders
 * the picture and appends it in the layout the parser reads. A reset empties both, and the next
 * request loads again.
 */
#include "widgets/icons/icon_cache.h"

#include "core/globals/program_globals.h"
#include "platform/dpi_scale.h"
#include "platform/files.h"
#include "platform/program_folder.h"
#include "platform/svg_kit.h"

#include <QFile>
#include <QIcon>
#include <QPixmap>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const Text IconPackFileName = QStringLiteral("Tovrin.svgs");

struct RecordKey {
    int32_t Hash = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Format = 0;
    int32_t Background = 0; // 0: the record has no background field
    bool operator==(const RecordKey&) const = default;
};

// Offsets count from the start of IconPackBytes, so they stay valid when appending moves the
// buffer.
struct RecordRef {
    RecordKey Key;
    qsizetype PictureOffset = 0;
    qsizetype PictureLength = 0;
};

// The records of IconPackBytes, in order.
std::vector<RecordRef> Records;
bool IconPackRead = false;
Text IconPackPathOverride;

int32_t ReadInt(const ByteBuffer& bytes, qsizetype at)
{
    // Copied rather than cast, since a record may start at an unaligned offset.
    int32_t value = 0;
    std::memcpy(&value, bytes.constData() + at, 4);
    return value;
}

// The record at at when it has (withBackground) or lacks the background
// field; false when its fields or picture run past the end.
bool RecordAt(const ByteBuffer& bytes, qsizetype at, bool withBackground, RecordRef& record)
{
    const qsizetype header = withBackground ? 24 : 20;
    if (bytes.size() - at < header)
        return false;
    const int32_t length = ReadInt(bytes, at);
    // The length is compared with what remains, so a huge value cannot overflow a sum. With 25
    // bytes left and a 20-byte header, 5 passes and 6 fails.
    if (length < 0 || bytes.size() - at - header < length)
        return false;
    record.Key = RecordKey { ReadInt(bytes, at + 4), ReadInt(bytes, at + 8), ReadInt(bytes, at + 12),
        ReadInt(bytes, at + 16), withBackground ? ReadInt(bytes, at + 20) : 0 };
    if (withBackground && record.Key.Background == 0)
        return false; // a background of 0 is never written
    record.PictureOffset = at + header;
    record.PictureLength = length;
    return true;
}

// The icon pack is untrusted: it is taken only when its bytes divide into
// whole records from its first byte to its last (each record's background
// field is there or not, whichever lets the rest divide too). Anything else
// is ignored and every icon is rendered.
bool ParseIconPack(const ByteBuffer& bytes, std::vector<RecordRef>& records)
{
    const qsizetype n = bytes.size();
    // reachesEnd[p]: the bytes from p divide into whole records.
    std::vector<char> reachesEnd(size_t(n) + 1, 0);
    std::vector<char> takesBackground(size_t(n) + 1, 0);
    reachesEnd[size_t(n)] = 1;
    // Going backwards, every position a record could end at is already decided when its start is
    // tested.
    for (qsizetype p = n - 1; p >= 0; --p) {
        RecordRef record;
        // The layout without a background is tried first and wins when both divide the rest.
        for (const bool withBackground : { false, true }) {
            if (RecordAt(bytes, p, withBackground, record)
                && reachesEnd[size_t(record.PictureOffset + record.PictureLength)] != 0) {
                reachesEnd[size_t(p)] = 1;
                takesBackground[size_t(p)] = withBackground ? 1 : 0;
                break;
            }
        }
    }
    if (reachesEnd[0] == 0)
        return false;
    // Follows the choices stored above; each header has at least 20 bytes, so p always advances.
    for (qsizetype p = 0; p < n;) {
        RecordRef record;
        RecordAt(bytes, p, takesBackground[size_t(p)] != 0, record);
        records.push_back(record);
        p = record.PictureOffset + record.PictureLength;
    }
    return true;
}

void ReadIconPackOnce()
{
    if (IconPackRead)
        return;
    // Set before reading, so a missing or refused pack is not read again for every icon.
    IconPackRead = true;
    IconPackBytes = ByteBuffer();
    Records.clear();
    const ByteBuffer pack = ReadWholeFile(
        IconPackPathOverride.isEmpty() ? ProgramFolder() + IconPackFileName : IconPackPathOverride);
    std::vector<RecordRef> records;
    if (!pack.isEmpty() && ParseIconPack(pack, records)) {
        IconPackBytes = pack;
        Records = std::move(records);
    }
}

void AppendInt(ByteBuffer& bytes, int32_t value)
{
    bytes.append(reinterpret_cast<const char*>(&value), 4);
}

} // namespace

// Starts from the length, then folds in little-endian words and the leftover bytes one by one. For
// "abc": 3, 3*5+97=112, 658, 3389. The mask keeps the result non-negative.
int32_t SvgHash(const ByteBuffer& svg)
{
    const auto n = size_t(svg.size());
    if (n == 0)
        return 0;
    uint32_t h = uint32_t(n);
    const auto* bytes = reinterpret_cast<const unsigned char*>(svg.constData());
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32_t word = uint32_t(bytes[i]) | (uint32_t(bytes[i + 1]) << 8)
            | (uint32_t(bytes[i + 2]) << 16) | (uint32_t(bytes[i + 3]) << 24);
        h = h * 5 + word;
    }
    for (; i < n; ++i)
        h = h * 5 + bytes[i];
    return int32_t(h & 0x7FFFFFFF);
}

ByteBuffer BuiltinIconSvg(int32_t id)
{
    QFile file(QStringLiteral(":/icons/%1.svg").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return ByteBuffer();
    return file.readAll();
}

// An empty svg is filled with the built-in icon of id, so the caller can pass it again without
// another load.
ByteBuffer RenderPackIcon(int32_t id, ByteBuffer& svg, int32_t width, int32_t height, int32_t format,
    bool noScaling, int32_t background)
{
    ReadIconPackOnce();
    if (svg.isEmpty())
        svg = BuiltinIconSvg(id);
    RecordKey key { SvgHash(svg), width, height, format, background };
    if (!noScaling) {
        // The key holds the scaled size, so another DPI factor gives another record: 15 at 1.5
        // becomes 22.
        key.Width = int32_t(std::trunc(width * DpiFactor()));
        key.Height = int32_t(std::trunc(height * DpiFactor()));
    }
    for (const RecordRef& record : Records) {
        if (record.Key == key)
            return IconPackBytes.mid(record.PictureOffset, record.PictureLength);
    }
    const ByteBuffer picture = RenderSvgPicture(svg, key.Width, key.Height, background, format);
    const auto length = int32_t(picture.size());
    AppendInt(IconPackBytes, length);
    for (const int32_t value : { key.Hash, key.Width, key.Height, key.Format })
        AppendInt(IconPackBytes, value);
    if (background != 0)
        AppendInt(IconPackBytes, background);
    // The offset is taken after the header and before the picture is appended, so it points at the
    // picture's first byte.
    Records.push_back(RecordRef { key, IconPackBytes.size(), length });
    IconPackBytes.append(picture);
    return picture.isNull() ? EmptyPresentBytes() : picture;
}

ByteBuffer LoadPackIcon(int32_t id, int32_t width, int32_t height, bool noScaling)
{
    ByteBuffer svg;
    return RenderPackIcon(id, svg, width, height, 0, noScaling, 0);
}

QIcon BuiltinWindowIcon(int32_t id)
{
    QIcon icon;
    QFile file(QStringLiteral(":/window-icons/%1.svg").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return icon;
    ByteBuffer svg = file.readAll();
    // These sizes are final pixels, hence no scaling; a size whose picture does not load is left
    // out.
    for (const int32_t size : { 16, 24, 32, 48, 64, 128, 256 }) {
        QPixmap picture;
        if (picture.loadFromData(RenderPackIcon(id, svg, size, size, 0, true, 0), "PNG"))
            icon.addPixmap(picture);
    }
    return icon;
}

const ByteBuffer& RenderedIconCache()
{
    return IconPackBytes;
}

// An empty packPath selects the pack in the program folder again.
void ResetRenderedIconCache(const Text& packPath)
{
    IconPackPathOverride = packPath;
    IconPackRead = false;
    IconPackBytes = ByteBuffer();
    Records.clear();
}
