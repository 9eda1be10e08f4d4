// Node text and metadata files and their two caches. A node's files are
// StoreRoot + path + ".txt" (its text as UTF-16LE without a mark, absent while
// the text is empty) and + ".json" (its NodeMeta, stored the same way).
#include "notestore/note_store.h"

#include "core/files/file_helpers.h"
#include "platform/files.h"
#include "services/json/typed_json.h"
#include "services/json/typed_json_path.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>

namespace {

// The text's own code units as bytes, not copied: a note may be megabytes.
// The bytes are good while the text lives unchanged.
ByteBuffer Utf16Bytes(const Text& text)
{
    return ByteBuffer::fromRawData(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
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

// The text of a file's bytes as ReadWholeFile gave them, or nothing when the
// file exists but could not be read.
std::optional<Text> TextOfFileBytes(const Text& path, const ByteBuffer& bytes)
{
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

// The file's text, or nothing when the file exists but cannot be read.
std::optional<Text> ReadUtf16File(const Text& path)
{
    return TextOfFileBytes(path, ReadWholeFile(path));
}

// Whether the code units are clean UTF-16 (no half of a surrogate pair on
// its own). Most notes hold no surrogate at all, which one quick look tells.
bool IsCleanUtf16(QStringView text)
{
    const char16_t* units = text.utf16();
    bool surrogates = false;
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        surrogates |= (units[i] & 0xF800) == 0xD800;
    return !surrogates || text.isValidUtf16();
}

// Metadata the program can change in place: one well-formed JSON object.
// The lenient reader makes something of any text, but what it writes back of
// a damaged one may carry a piece of the damage along at every save.
bool IsSoundNodeMeta(const Text& meta)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(meta.toUtf8(), &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

// The members the program itself keeps in a node's metadata, in the order
// they are first written.
const std::array<const Text*, 3> kKnownMetaKeys
    = { &rg_ShuBiJiLei::MetaTypeKey, &rg_ShuBiJiLei::MetaSelStartKey, &rg_ShuBiJiLei::MetaSelEndKey };

Text SetMetaMember(const Text& meta, const Text& key, int32_t value)
{
    rg_JSONLei document;
    document.ParseText(meta.isEmpty() ? QStringLiteral("{}") : meta);
    JsonLuJing path;
    path.AddKey(key);
    document.WalkPath(path, value, 0);
    return document.WriteText(-1);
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

std::optional<Text> rg_ShuBiJiLei::KeyOf(Text& path)
{
    if (path.isEmpty())
        path = GetCurrentNodePath();
    if (path.isEmpty() || !IsStorePath(path))
        return std::nullopt;
    return StoreRoot + path;
}

std::optional<Text> rg_ShuBiJiLei::ResolvePath(Text& path)
{
    // Every read and write of a note first tries a waiting change again: a
    // disk with room again finishes it without a restart.
    TryWaitingChangeAgain();
    return KeyOf(path);
}

std::optional<Text> rg_ShuBiJiLei::ReadTextFileOf(const Text& key, TextFileRead* read)
{
    const Text file = key + QStringLiteral(".txt");
    std::optional<Text> text;
    if (!ReadsOutside(file)) {
        std::optional<FileStamp> stamp;
        ByteBuffer bytes = ReadWholeFile(file, stamp);
        text = TextOfFileBytes(file, bytes);
        if (read != nullptr) {
            read->stamp = stamp;
            read->bytes = std::move(bytes);
        }
    }
    if (text)
        unreadableText_.erase(key);
    else
        unreadableText_.insert(key);
    return text;
}

void rg_ShuBiJiLei::KnowTextFile(
    const Text& key, const Text& text, const std::optional<FileStamp>& stamp, bool oddLength)
{
    // A file changed a moment ago may change again within the same tick of
    // the file system's clock without its stamp showing it: it is read again.
    // The clock in nanoseconds, as the stamps are: a file stamped within the
    // current millisecond is not younger than "now" by a clock in milliseconds.
    const int64_t nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const int64_t settledBeforeNs = nowNs - SettledFileMs * 1000000;
    if (!stamp || qMax(stamp->modifiedNs, stamp->changedNs) > settledBeforeNs) {
        knownTextFiles_.erase(key);
        if (largeKnownKey_ == key)
            largeKnownKey_.clear();
        return;
    }
    // One text too long for the cache is kept, the note's that was read or
    // written last (the open one's, as a rule).
    if (text.size() > CachedTextLimit) {
        if (!largeKnownKey_.isEmpty() && largeKnownKey_ != key)
            knownTextFiles_.erase(largeKnownKey_);
        largeKnownKey_ = key;
    } else if (largeKnownKey_ == key) {
        largeKnownKey_.clear();
    }
    knownTextFiles_[key] = KnownTextFile { *stamp, oddLength, text };
}

void rg_ShuBiJiLei::ForgetKnownTextFiles(const Text& part)
{
    for (auto it = knownTextFiles_.begin(); it != knownTextFiles_.end();) {
        if (it->first.contains(part))
            it = knownTextFiles_.erase(it);
        else
            ++it;
    }
    if (largeKnownKey_.contains(part))
        largeKnownKey_.clear();
}

Text rg_ShuBiJiLei::ReadNodeText(Text& path, int32_t noCache)
{
    const std::optional<Text> key = ResolvePath(path);
    if (!key)
        return Text();
    // A note whose files a waiting change moves is read where its text lies
    // now, past the cache; that reading is never written back (SaveNodeText).
    if (NamedByWaitingChange(*key)) {
        readWhileWaiting_.insert(*key);
        return ReadWaitingFile(*key + QStringLiteral(".txt"));
    }
    readWhileWaiting_.erase(*key);
    const auto cached = NodeTextCache.find(*key);
    if (cached != NodeTextCache.end())
        return cached->second;
    TextFileRead read;
    const std::optional<Text> text = ReadTextFileOf(*key, &read);
    if (!text)
        return Text();
    if (noCache == 0) {
        if (text->size() <= CachedTextLimit)
            NodeTextCache[*key] = *text;
        KnowTextFile(*key, *text, read.stamp, read.bytes.size() % 2 != 0);
    }
    return *text;
}

rg_ShuBiJiLei::TextSnapshot rg_ShuBiJiLei::TakeTextSnapshot() const
{
    TextSnapshot snapshot;
    snapshot.root_ = StoreRoot;
    snapshot.base_ = ProgramBase();
    snapshot.cache_ = NodeTextCache;
    return snapshot;
}

Text rg_ShuBiJiLei::TextSnapshot::Read(const Text& path) const
{
    if (path.isEmpty() || !IsStorePath(path))
        return Text();
    const Text key = root_ + path;
    const auto cached = cache_.find(key);
    if (cached != cache_.end())
        return cached->second;
    // As the store's own reads: never through a link that leads out.
    const Text file = key + QStringLiteral(".txt");
    if (!LinkLeadingOut(base_, file).isEmpty())
        return Text();
    return ReadUtf16File(file).value_or(Text());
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
    return SaveNodeTextAndMeta(&text, nullptr, path, nullptr);
}

int32_t rg_ShuBiJiLei::SaveNodeTextAndMeta(
    const Text* text, const Text* meta, Text& path, int32_t* metaResult)
{
    int32_t ignored = 0;
    int32_t& metaOutcome = metaResult != nullptr ? *metaResult : ignored;
    metaOutcome = 0;
    const std::optional<Text> key = ResolvePath(path);
    if (!key)
        return 0;
    PlannedWrite textWrite;
    PlannedWrite metaWrite;
    int32_t textOutcome = text != nullptr ? PlanTextWrite(*key, *text, textWrite) : 0;
    // A text that cannot be saved leaves the metadata as it is too.
    if (textOutcome < 0)
        return textOutcome;
    if (meta != nullptr)
        metaOutcome = PlanNodeMetaWrite(*key, *meta, path, metaWrite);
    // The text first: it is the file flushed to disk itself, and it takes
    // its place before the metadata does.
    std::vector<PlannedWrite*> writes;
    if (textOutcome == 1)
        writes.push_back(&textWrite);
    if (metaOutcome == 1)
        writes.push_back(&metaWrite);
    MakePlannedWrites(writes);
    if (textOutcome == 1)
        textOutcome = FinishTextWrite(*key, textWrite);
    // Where the text failed too, the user hears of the text alone.
    if (metaOutcome == 1)
        metaOutcome = FinishMetaWrite(*key, metaWrite, nullptr, textOutcome >= 0);
    return textOutcome;
}

void rg_ShuBiJiLei::MakePlannedWrites(const std::vector<PlannedWrite*>& writes)
{
    std::vector<std::pair<Text, ByteBuffer>> files;
    std::vector<PlannedWrite*> writing;
    for (PlannedWrite* write : writes) {
        if (write->remove)
            write->done = !PathExists(write->file) || DeleteStoreFile(write->file);
        else if (!PassesThroughLink(write->file)) {
            files.emplace_back(write->file, write->bytes);
            writing.push_back(write);
        }
    }
    const std::vector<bool> written = WriteFilesCreatingFolders(files);
    for (size_t i = 0; i < writing.size(); ++i)
        writing[i]->done = written[i];
}

int32_t rg_ShuBiJiLei::PlanTextWrite(const Text& key, const Text& text, PlannedWrite& write)
{
    const Text file = key + QStringLiteral(".txt");
    // A text under the name a waiting change moves the files to would make
    // the change pass over them, and one read while it waited may answer
    // files that moved since: the note would be split.
    if (NamedByWaitingChange(key) || readWhileWaiting_.count(key) != 0) {
        ReportError(OperationTexts[TextNoteWaitsForChange] + ShownPath(file));
        return -1;
    }
    // The stored text itself, not only its hash: two texts may hash alike.
    // The file is read once at most: not at all while it is still the one
    // the store last read or wrote (a note of megabytes, say, kept from its
    // open).
    std::optional<Text> stored;
    const std::optional<FileStamp> stamp = FileStampOf(file);
    const auto known = knownTextFiles_.find(key);
    const bool fileKnown = stamp && known != knownTextFiles_.end() && known->second.stamp == *stamp;
    std::optional<ByteBuffer> bytesRead;
    if (fileKnown) {
        stored = known->second.text;
    } else {
        const auto cached = NodeTextCache.find(key);
        if (cached != NodeTextCache.end()) {
            // A file deleted outside the program while its text sat in the
            // cache is written again: the text on screen is all that is left.
            if (!cached->second.isEmpty() && !PathExists(file))
                NodeTextCache.erase(cached);
            else
                stored = cached->second;
        }
    }
    if (!stored) {
        TextFileRead read;
        stored = ReadTextFileOf(key, &read);
        if (!stored) {
            // A text file that exists but cannot be read is never replaced
            // by a text that was edited without it.
            ReportWriteFailure(file);
            return -1;
        }
        if (stored->size() <= CachedTextLimit)
            NodeTextCache[key] = *stored;
        KnowTextFile(key, *stored, read.stamp, read.bytes.size() % 2 != 0);
        bytesRead = std::move(read.bytes);
    }
    if (text == *stored)
        return 0;
    // A file the store knows to hold clean UTF-16 has nothing to keep.
    const bool clean = fileKnown && !known->second.oddLength && IsCleanUtf16(known->second.text);
    BeforeStoreChange.Fire(this);
    if (!clean && !KeepUndecodedText(file, bytesRead)) {
        ReportWriteFailure(file);
        return -1;
    }
    write.file = file;
    write.remove = text.isEmpty();
    write.text = text;
    write.bytes = Utf16Bytes(write.text);
    return 1;
}

int32_t rg_ShuBiJiLei::FinishTextWrite(const Text& key, const PlannedWrite& write)
{
    if (!write.done) {
        ReportWriteFailure(write.file);
        return -1;
    }
    const Text& text = write.text;
    if (text.size() <= CachedTextLimit)
        NodeTextCache[key] = text;
    else
        NodeTextCache.erase(key);
    KnowTextFile(key, text, text.isEmpty() ? std::nullopt : FileStampOf(write.file), false);
    return 1;
}

bool rg_ShuBiJiLei::KeepUndecodedText(const Text& file, const std::optional<ByteBuffer>& bytesRead)
{
    // Bytes that are no clean UTF-16 (an odd length, unpaired surrogates:
    // binary data, another encoding) read as a text that does not give them
    // back; before a text replaces them they stay beside, as an older
    // store's files do when the rebuild converts them.
    const QFileInfo info(ToNativePath(file));
    if (!info.isFile() || info.isSymLink() || info.size() == 0)
        return true;
    const ByteBuffer bytes = bytesRead ? *bytesRead : ReadWholeFile(file);
    if (bytes.size() % 2 == 0
        && IsCleanUtf16(QStringView(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)))
        return true;
    return KeepOriginalBytes(file, bytes);
}

bool rg_ShuBiJiLei::NodeTextFileExists(Text& path)
{
    const std::optional<Text> key = ResolvePath(path);
    return key && PathExists(*key + QStringLiteral(".txt"));
}

bool rg_ShuBiJiLei::NodeTextThroughLink(Text& path)
{
    const std::optional<Text> key = KeyOf(path);
    return key && LiesBehindLink(*key + QStringLiteral(".txt"));
}

bool rg_ShuBiJiLei::NodeTextLinksOutside(Text& path)
{
    const std::optional<Text> key = KeyOf(path);
    return key && !LinkLeadingOut(ProgramBase(), *key + QStringLiteral(".txt")).isEmpty();
}

Text rg_ShuBiJiLei::ReadWaitingFile(const Text& file)
{
    const Text place = WaitingPlaceOf(file);
    return ReadsOutside(place) ? Text() : ReadUtf16File(place).value_or(Text());
}

Text rg_ShuBiJiLei::ReadNodeMeta(Text& path)
{
    const std::optional<Text> key = ResolvePath(path);
    if (!key)
        return Text();
    // As the text: where it lies while a waiting change moves it, uncached.
    if (NamedByWaitingChange(*key)) {
        return ReadWaitingFile(*key + QStringLiteral(".json"));
    }
    return ReadMetaAt(*key);
}

Text rg_ShuBiJiLei::ReadMetaAt(const Text& key)
{
    const auto cached = NodeMetaCache.find(key);
    if (cached != NodeMetaCache.end())
        return cached->second;
    const Text file = key + QStringLiteral(".json");
    std::optional<Text> meta;
    if (const auto ahead = metaReadAhead_.find(key); ahead != metaReadAhead_.end()) {
        // Read ahead without following a link at the file itself: only the
        // folders on the way are left to check.
        if (ReadsOutside(key.left(key.lastIndexOf(u'\\'))))
            return Text();
        meta = TextFromUtf16(ahead->second);
        metaReadAhead_.erase(ahead);
    } else {
        if (ReadsOutside(file))
            return Text();
        meta = ReadUtf16File(file);
    }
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
    int32_t result = 0;
    SaveNodeTextAndMeta(nullptr, &meta, path, &result);
    return result;
}

int32_t rg_ShuBiJiLei::PlanNodeMetaWrite(
    const Text& key, const Text& meta, const Text& path, PlannedWrite& write)
{
    if (NamedByWaitingChange(key)) {
        ReportError(OperationTexts[TextNoteWaitsForChange] + ShownPath(key + QStringLiteral(".json")));
        return -1;
    }
    // Where the stored file is damaged or missing, the text to write reads
    // the note as plain text though its item in the note tree may still hold
    // another type: the item's type is written, so that a rebuild keeps it.
    TreeItemStore* tree = Notes();
    if (tree != nullptr && !meta.isEmpty() && NodeMetaGetInt(meta, MetaTypeKey) == 0
        && !IsSoundNodeMeta(ReadMetaAt(key))) {
        const int32_t item = IndexOfPath(*tree, path);
        const int32_t type = item < 0 ? 0 : int32_t(tree->GetItemData(item));
        if (type != 0)
            return PlanMetaWrite(key, NodeMetaSetInt(meta, MetaTypeKey, type), write);
    }
    return PlanMetaWrite(key, meta, write);
}

int32_t rg_ShuBiJiLei::WriteMetaAt(const Text& key, const Text& meta, Text* keptAs)
{
    PlannedWrite write;
    const int32_t planned = PlanMetaWrite(key, meta, write);
    if (planned != 1)
        return planned;
    MakePlannedWrites({ &write });
    return FinishMetaWrite(key, write, keptAs, true);
}

int32_t rg_ShuBiJiLei::PlanMetaWrite(const Text& key, const Text& meta, PlannedWrite& write)
{
    const Text stored = ReadMetaAt(key);
    if (meta == stored)
        return 0;
    const Text file = key + QStringLiteral(".json");
    BeforeStoreChange.Fire(this);
    // A damaged file is never written over without its bytes kept beside.
    const bool sound = !stored.isEmpty() && IsSoundNodeMeta(stored);
    if (!sound && !KeepDamagedMeta(file, write.aside, write.moved)) {
        ReportWriteFailure(file);
        return -1;
    }
    write.file = file;
    write.remove = meta.isEmpty();
    write.text = meta;
    write.bytes = Utf16Bytes(write.text);
    return 1;
}

int32_t rg_ShuBiJiLei::FinishMetaWrite(const Text& key, const PlannedWrite& write, Text* keptAs, bool report)
{
    if (!write.done) {
        if (write.moved)
            MoveOnePath(write.aside, write.file);
        if (report)
            ReportWriteFailure(write.file);
        return -1;
    }
    NodeMetaCache[key] = write.text;
    if (keptAs != nullptr)
        *keptAs = write.aside;
    return 1;
}

bool rg_ShuBiJiLei::KeepDamagedMeta(const Text& file, Text& keptAs, bool& moved)
{
    // Only a file of its own is looked at; whatever else lies at the name
    // (a folder, a link) makes the write fail and is left alone.
    const QFileInfo info(ToNativePath(file));
    if (!info.isFile() || info.isSymLink() || info.size() == 0 || PassesThroughLink(file))
        return true;
    const ByteBuffer bytes = ReadWholeFile(file);
    if (!bytes.isEmpty() && bytes.size() % 2 == 0 && IsSoundNodeMeta(TextFromUtf16(bytes)))
        return true;
    const Text aside = DamagedCopyPath(file);
    if (!bytes.isEmpty()) {
        if (!WriteStoreFile(aside, bytes))
            return false;
        keptAs = aside;
        return true;
    }
    // Unreadable: only a rename keeps it; put back if the write then fails.
    if (!MoveOnePath(file, aside))
        return false;
    keptAs = aside;
    moved = true;
    return true;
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
    if (meta.isEmpty() || IsSoundNodeMeta(meta)) {
        const Text updated = SetMetaMember(meta, key, value);
        if (IsSoundNodeMeta(updated))
            return updated;
    }
    // Damaged metadata (or a value the writer cannot spell in JSON) starts
    // over with the program's own members, at the values the old text gives
    // them, so that a save writes a well-formed text of a few members.
    rg_JSONLei old;
    old.ParseText(meta);
    Text fresh;
    for (const Text* known : kKnownMetaKeys) {
        JsonLuJing path;
        path.AddKey(*known);
        int32_t stored = 0;
        if (*known == key)
            fresh = SetMetaMember(fresh, key, value);
        else if (old.WalkPath(path, stored, 1) == 1)
            fresh = SetMetaMember(fresh, *known, stored);
    }
    if (std::none_of(
            kKnownMetaKeys.begin(), kKnownMetaKeys.end(), [&key](const Text* k) { return *k == key; }))
        fresh = SetMetaMember(fresh, key, value);
    return fresh;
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
    ForgetKnownTextFiles(text);
}
