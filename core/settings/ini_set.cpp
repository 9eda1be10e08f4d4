/*
 * Holds an ini file as a list of key-value maps, with SectionIndex giving each section name its
 * position in that list. LoadFile brings the bytes to UTF-16, parses them and keeps their digest;
 * SaveFile writes the set out as text and touches the disk only when the digest differs. Both
 * digests leave out the byte order mark, so they can be compared. Between the two, GetValue and
 * SetValue work in memory alone.
 */
#include "core/settings/ini_set.h"

#include "core/containers/line_reader.h"
#include "core/files/encodings.h"
#include "platform/files.h"
#include "platform/message_loop.h"
#include "platform/sha1.h"

#include <bit>

// LoadFile and Utf16Bytes reinterpret memory as file bytes without swapping, which holds only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little, "settings texts are UTF-16LE");

namespace {

constexpr uint32_t AlgorithmSha1 = 0x8004;
constexpr int32_t Sha1Length = 20;

ByteBuffer Utf16Bytes(const Text& text)
{
    // Two bytes for each code unit, with neither a byte order mark nor the closing zero.
    return ByteBuffer(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

Text HashBytesToHexText(const ByteBuffer& bytes, uint32_t algorithmId, int32_t digestLength)
{
    // Only SHA-1 with its 20-byte length is served; any other request gives an empty text.
    if (algorithmId != AlgorithmSha1 || digestLength != Sha1Length)
        return Text();
    return Sha1Hex(bytes).toUpper();
}

Text Sha1HexText(const ByteBuffer& bytes)
{
    return HashBytesToHexText(bytes, AlgorithmSha1, Sha1Length).toLower();
}

bool rg_TovrinNeiCunPeiZhiJiLei::LoadFile(const Text& path, bool detectEncoding)
{
    // The old set goes first, so a file that gives no bytes leaves an empty set, not the previous
    // settings.
    ClearSections();
    FilePath = path;
    // A link may lead anywhere: the settings are read through one only when
    // it stays in the settings file's own folder.
    const qsizetype cut = path.lastIndexOf(u'\\');
    // A link whose path has no folder part before a "\" is not followed; it loads as an empty
    // file.
    const bool readable = !IsSymbolicLink(path) || (cut > 0 && ResolvesInside(path.left(cut), path));
    ByteBuffer bytes = readable ? ReadWholeFile(path) : EmptyPresentBytes();
    // Without detection the bytes are taken as UTF-16LE just as they are.
    if (detectEncoding) {
        int32_t bomLength = 0;
        Text encoding = DetectTextEncoding(bytes, false, bomLength, Text());
        Text target = QStringLiteral("UTF-16");
        ConvertTextBytes(bytes, encoding, target, bomLength, Text());
    }
    // The mark has to go before parsing: left in front of "[", it would keep the first line from
    // being seen as a section header.
    if (bytes.startsWith(GetEncodingBom(QStringLiteral("UTF-16"))))
        bytes.remove(0, 2);
    // The division drops an odd last byte, which is no whole code unit.
    ParseText(Text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2));
    ContentDigest = Sha1HexText(bytes);
    return true;
}

bool rg_TovrinNeiCunPeiZhiJiLei::SaveFile(const Text& path)
{
    const ByteBuffer bytes = Utf16Bytes(WriteText());
    const Text digest = Sha1HexText(bytes);
    // Equal digests mean the set would be written just as it was last loaded or saved, so no write
    // is needed.
    if (digest == ContentDigest)
        return true;
    const Text target = path.isEmpty() ? FilePath : path;
    if (target.isEmpty())
        return false;
    // The digest is taken only once the whole file is in place, so that a
    // failed write is tried again by the next save.
    if (!WriteFileAtomic(target, GetEncodingBom(QStringLiteral("UTF-16")) + bytes))
        return false;
    ContentDigest = digest;
    return true;
}

Text rg_TovrinNeiCunPeiZhiJiLei::GetValue(
    const Text& section, const Text& key, const Text& defaultValue) const
{
    // Looks up with find, so that reading never creates a section or key. A key stored with an
    // empty value gives that empty value, not the default.
    const auto found = SectionIndex.find(section);
    if (found == SectionIndex.end())
        return defaultValue;
    const TextToTextMap& values = Sections[found->second];
    const auto value = values.find(key);
    return value == values.end() ? defaultValue : value->second;
}

void rg_TovrinNeiCunPeiZhiJiLei::SetValue(const Text& section, const Text& key, const Text& value)
{
    auto found = SectionIndex.find(section);
    if (found == SectionIndex.end()) {
        Sections.append(TextToTextMap());
        // The new map is last, so its position is the size less one. Positions stay valid because
        // sections are only appended or all cleared together.
        found = SectionIndex.emplace(section, int32_t(Sections.size() - 1)).first;
    }
    Sections[found->second][key] = value;
}

void rg_TovrinNeiCunPeiZhiJiLei::ClearSections()
{
    Sections.clear();
    // Must be emptied along with Sections, or old names would point past the end of the list.
    SectionIndex.clear();
}

void rg_TovrinNeiCunPeiZhiJiLei::ParseText(const Text& text)
{
    rg_TovrinDouRuYiHangLei reader;
    reader.Content = text;
    reader.Begin(Text());
    bool inSection = false;
    Text section;
    Text line;
    while (reader.HasMoreLines()) {
        reader.ReadLine(line);
        if (line.isEmpty())
            continue;
        // Tested before the "=" search, so "[a=b]" is a section named "a=b".
        if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            // A section name that appears again continues the earlier section instead of starting
            // a second one.
            if (SectionIndex.find(section) == SectionIndex.end()) {
                Sections.append(TextToTextMap());
                SectionIndex.emplace(section, int32_t(Sections.size() - 1));
            }
            inSection = true;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Lines before the first section and lines without "=" are dropped, and so are missing
        // from the next written file.
        if (!inSection || equals < 0)
            continue;
        // Splits at the first "=": "a=b=c" gives key "a" and value "b=c". Blanks are kept, and a
        // repeated key takes its last value.
        Sections[SectionIndex[section]][line.left(equals)] = line.mid(equals + 1);
    }
}

Text rg_TovrinNeiCunPeiZhiJiLei::WriteText() const
{
    // What is written is fixed before the first event is dispatched, so that
    // a handler that changes the set cannot disturb it.
    const TextToIntMap index = SectionIndex;
    const IniSectionList sections = Sections;
    const Text crLf = QStringLiteral("\r\n");
    Text text;
    text.reserve(50 * sections.size());
    for (const auto& [name, position] : index) {
        // Handlers run here may call SetValue; such a change is not in this text and waits for a
        // later save.
        ProcessPendingMessages();
        const TextToTextMap& values = sections[position];
        // A section without keys is left out, so it does not survive a save and reload.
        if (values.empty())
            continue;
        text += u'[' + name + u']' + crLf;
        for (const auto& [key, value] : values)
            text += key + u'=' + value + crLf;
    }
    return text;
}
