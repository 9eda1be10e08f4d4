// Node text and metadata files and their two caches. A node's files are
// StoreRoot + path + ".txt" (its text as UTF-16LE without a mark, absent while
// the text is empty) and + ".json" (its NodeMeta, stored the same way).
#include "notestore/note_store.h"

#include "core/files/file_helpers.h"
#include "platform/files.h"
#include "services/json/typed_json.h"
#include "services/json/typed_json_path.h"

#include <QFileInfo>

namespace {

ByteBuffer Utf16Bytes(const Text& text)
{
    return ByteBuffer(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

Text TextFromUtf16(const ByteBuffer& bytes)
{
    // An odd last byte is no whole code unit; it is left out.
    Text text(bytes.size() / 2, Qt::Uninitialized);
    if (!text.isEmpty())
        std::memcpy(text.data(), bytes.constData(), size_t(text.size()) * 2);
    return text;
}

// Every part of a node path must be a valid node name, so that a path handed
// in from outside never reaches a file outside the store.
bool IsStorePath(const Text& path)
{
    for (const QStringView part : QStringView(path).split(u'\\')) {
        if (!rg_ShuBiJiLei::IsStoreNodeName(part))
            return false;
    }
    return true;
}

// The file's text, or nothing when the file exists but cannot be read.
std::optional<Text> ReadUtf16File(const Text& path)
{
    const ByteBuffer bytes = ReadWholeFile(path);
    if (bytes.isEmpty()) {
        if (!PathExists(path))
            return Text();
        const QFileInfo info(ToNativePath(path));
        if (info.isDir() || info.size() > 0)
            return std::nullopt;
        return Text();
    }
    return TextFromUtf16(bytes);
}

} // namespace

int32_t rg_ShuBiJiLei::TextHash(QStringView text)
{
    uint32_t h = 0;
    for (const QChar c : text) {
        if (c.unicode() == 0)
            break;
        h = h * 5 + c.unicode();
    }
    if (text.isEmpty() || text[0].unicode() == 0)
        return 0;
    return int32_t((h | 1) & 0x7FFFFFFF);
}

int32_t rg_ShuBiJiLei::ItemBufferHash(const ByteBuffer& buffer)
{
    if (buffer.isEmpty())
        return 0;
    const auto* data = reinterpret_cast<const uint8_t*>(buffer.constData());
    const qsizetype size = buffer.size();
    uint32_t h = uint32_t(size);
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        const uint32_t w = uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16
            | uint32_t(data[i + 3]) << 24;
        h = h * 5 + w;
    }
    for (; i < size; ++i)
        h = h * 5 + data[i];
    return int32_t(h & 0x7FFFFFFF);
}

Text rg_ShuBiJiLei::GetCurrentNodePath()
{
    TreeItemStore* tree = Notes();
    if (tree == nullptr)
        return Text();
    const int32_t selected = tree->GetSelectedItem();
    return selected < 0 ? Text() : tree->GetItemPath(selected);
}

std::optional<Text> rg_ShuBiJiLei::ResolvePath(Text& path)
{
    if (path.isEmpty())
        path = GetCurrentNodePath();
    if (path.isEmpty() || !IsStorePath(path))
        return std::nullopt;
    return StoreRoot + path;
}

std::optional<Text> rg_ShuBiJiLei::ReadTextFileOf(const Text& key)
{
    std::optional<Text> text = ReadUtf16File(key + QStringLiteral(".txt"));
    if (text)
        unreadableText_.erase(key);
    else
        unreadableText_.insert(key);
    return text;
}

Text rg_ShuBiJiLei::ReadNodeText(Text& path, int32_t noCache)
{
    const std::optional<Text> key = ResolvePath(path);
    if (!key)
        return Text();
    const auto cached = NodeTextCache.find(*key);
    if (cached != NodeTextCache.end())
        return cached->second;
    const std::optional<Text> text = ReadTextFileOf(*key);
    if (!text)
        return Text();
    if (noCache == 0 && text->size() <= CachedTextLimit)
        NodeTextCache[*key] = *text;
    return *text;
}

int32_t rg_ShuBiJiLei::StoredNodeTextHash(Text& path)
{
    const std::optional<Text> key = ResolvePath(path);
    if (!key)
        return 0;
    const auto cached = NodeTextCache.find(*key);
    if (cached != NodeTextCache.end())
        return TextHash(cached->second);
    const std::optional<Text> text = ReadTextFileOf(*key);
    if (!text)
        return 0;
    if (text->size() <= CachedTextLimit)
        NodeTextCache[*key] = *text;
    return TextHash(*text);
}

int32_t rg_ShuBiJiLei::SaveNodeText(const Text& text, Text& path)
{
    const std::optional<Text> key = ResolvePath(path);
    if (!key)
        return 0;
    // The stored text itself, not only its hash: two texts may hash alike.
    std::optional<Text> stored;
    const Text file = *key + QStringLiteral(".txt");
    const auto cached = NodeTextCache.find(*key);
    if (cached != NodeTextCache.end()) {
        // A file deleted outside the program while its text sat in the
        // cache is written again: the text on screen is all that is left.
        if (!cached->second.isEmpty() && !PathExists(file))
            NodeTextCache.erase(cached);
        else
            stored = cached->second;
    }
    if (!stored) {
        stored = ReadTextFileOf(*key);
        if (!stored) {
            // A text file that exists but cannot be read is never replaced
            // by a text that was edited without it.
            ReportWriteFailure(file);
            return -1;
        }
        if (stored->size() <= CachedTextLimit)
            NodeTextCache[*key] = *stored;
    }
    if (TextHash(text) == TextHash(*stored) && text == *stored)
        return 0;
    BeforeStoreChange.Fire(this);
    const bool done = text.isEmpty() ? (!PathExists(file) || DeleteFilePath(file))
                                     : WriteFileCreatingFolder(file, Utf16Bytes(text));
    if (!done) {
        ReportWriteFailure(file);
        return -1;
    }
    if (text.size() <= CachedTextLimit)
        NodeTextCache[*key] = text;
    else
        NodeTextCache.erase(*key);
    return 1;
}

bool rg_ShuBiJiLei::NodeTextFileExists(Text& path)
{
    const std::optional<Text> key = ResolvePath(path);
    return key && PathExists(*key + QStringLiteral(".txt"));
}

Text rg_ShuBiJiLei::ReadNodeMeta(Text& path)
{
    const std::optional<Text> key = ResolvePath(path);
    return key ? ReadMetaAt(*key) : Text();
}

Text rg_ShuBiJiLei::ReadMetaAt(const Text& key)
{
    const auto cached = NodeMetaCache.find(key);
    if (cached != NodeMetaCache.end())
        return cached->second;
    const std::optional<Text> meta = ReadUtf16File(key + QStringLiteral(".json"));
    if (!meta)
        return Text();
    NodeMetaCache[key] = *meta;
    return *meta;
}

int32_t rg_ShuBiJiLei::StoredNodeMetaHash(Text& path)
{
    return TextHash(ReadNodeMeta(path));
}

int32_t rg_ShuBiJiLei::WriteNodeMeta(const Text& meta, Text& path)
{
    const std::optional<Text> key = ResolvePath(path);
    return key ? WriteMetaAt(*key, meta) : 0;
}

int32_t rg_ShuBiJiLei::WriteMetaAt(const Text& key, const Text& meta)
{
    const Text stored = ReadMetaAt(key);
    if (TextHash(meta) == TextHash(stored) && meta == stored)
        return 0;
    const Text file = key + QStringLiteral(".json");
    BeforeStoreChange.Fire(this);
    const bool done = meta.isEmpty() ? (!PathExists(file) || DeleteFilePath(file))
                                     : WriteFileCreatingFolder(file, Utf16Bytes(meta));
    if (!done) {
        ReportWriteFailure(file);
        return -1;
    }
    NodeMetaCache[key] = meta;
    return 1;
}

int32_t rg_ShuBiJiLei::NodeMetaGetInt(const Text& meta, const Text& key)
{
    if (meta.isEmpty())
        return 0;
    rg_JSONLei document;
    document.ParseText(meta);
    JsonLuJing path;
    path.AddKey(key);
    int32_t value = 0;
    return document.WalkPath(path, value, 1) ? value : 0;
}

Text rg_ShuBiJiLei::NodeMetaSetInt(const Text& meta, const Text& key, int32_t value)
{
    rg_JSONLei document;
    document.ParseText(meta.isEmpty() ? QStringLiteral("{}") : meta);
    JsonLuJing path;
    path.AddKey(key);
    document.WalkPath(path, value, 0);
    return document.WriteText(-1);
}

void rg_ShuBiJiLei::PurgeNodeCaches(const Text& text)
{
    const auto purge = [&text](auto& container) {
        for (auto it = container.begin(); it != container.end();) {
            const Text& key = [&]() -> const Text& {
                if constexpr (std::is_same_v<std::decay_t<decltype(*it)>, Text>)
                    return *it;
                else
                    return it->first;
            }();
            if (key.contains(text))
                it = container.erase(it);
            else
                ++it;
        }
    };
    purge(NodeTextCache);
    purge(NodeMetaCache);
    purge(unreadableText_);
}
