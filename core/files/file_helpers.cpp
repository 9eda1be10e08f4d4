#include "core/files/file_helpers.h"

#include "core/texts/text_split.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "platform/message_loop.h"

namespace {

constexpr int32_t ListingReserve = 2000;
constexpr int32_t PumpEveryEntries = 5000;

template <typename Accept>
int32_t ListMatching(const Text& folder, const Text& pattern, rg_TovrinWenBenShuZuLei& list,
    bool filterDuplicates, ListingFilter& filter, Accept accept)
{
    const Text prefix = EnsureTrailingBackslash(folder);
    list.ItemPrefix = prefix;
    int32_t appended = 0;
    const bool started = SearchFolder(prefix, pattern, [&](const FolderEntry& entry) {
        if (!accept(entry))
            return;
        if (filterDuplicates && !filter.insert(entry.Name).second)
            return;
        list.Append(entry.Name);
        // A long listing on the user-interface thread keeps the window alive.
        if (++appended % PumpEveryEntries == 0)
            ProcessPendingMessages();
    });
    return started ? list.Count() : 0;
}

} // namespace

bool DirectoryExists(const Text& path)
{
    return !path.isEmpty() && FolderExists(path);
}

Text EnsureTrailingBackslash(const Text& path)
{
    return path.endsWith(u'\\') ? path : path + QLatin1Char('\\');
}

int32_t ListSubFolders(const Text& folder, const Text& pattern, rg_TovrinWenBenShuZuLei& list,
    bool filterDuplicates, ListingFilter& filter)
{
    return ListMatching(folder, pattern, list, filterDuplicates, filter,
        [](const FolderEntry& e) { return e.IsFolder && !e.IsHidden; });
}

int32_t ListFiles(const Text& folder, const Text& pattern, rg_TovrinWenBenShuZuLei& list,
    bool filterDuplicates, ListingFilter& filter)
{
    return ListMatching(
        folder, pattern, list, filterDuplicates, filter, [](const FolderEntry& e) { return !e.IsFolder; });
}

int32_t ListFolderEntries(
    const Text& folder, const Text& patterns, rg_TovrinWenBenShuZuLei& list, int32_t folders)
{
    if (folder.isEmpty())
        return 0;
    const Text path = EnsureTrailingBackslash(folder);
    const TextArray parts = SplitTrimmed(patterns, QStringLiteral("|"));
    list.Clear(ListingReserve);
    ListingFilter filter;
    const bool filterDuplicates = parts.size() >= 2;
    for (const Text& pattern : parts) {
        if (folders != 0)
            ListSubFolders(path, pattern, list, filterDuplicates, filter);
        else
            ListFiles(path, pattern, list, filterDuplicates, filter);
    }
    return list.Count();
}

namespace {

// Makes the file's folder when it is missing and gives the bytes to write;
// false (errno telling why) when the folder cannot be made.
bool PrepareWrite(const Text& path, const ByteBuffer& bytes, ByteBuffer& contents)
{
    // The folder part ends at the last separator of either kind.
    const qsizetype cut = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    const Text folder = cut > 0 ? path.left(cut) : Text();
    contents = bytes.isNull() ? EmptyPresentBytes() : bytes;
    return folder.isEmpty() || PathExists(folder) || CreateFolderPath(folder);
}

} // namespace

bool WriteFileCreatingFolder(const Text& path, const ByteBuffer& bytes)
{
    ByteBuffer contents;
    if (!PrepareWrite(path, bytes, contents))
        return false;
    if (WriteFileAtomic(path, contents))
        return true;
    // One more try for a passing failure; the old file is still whole.
    return WriteFileAtomic(path, contents);
}

std::vector<bool> WriteFilesCreatingFolders(const std::vector<std::pair<Text, ByteBuffer>>& files)
{
    std::vector<std::pair<Text, ByteBuffer>> contents;
    // A file whose folder cannot be made fails its write with the others.
    for (const auto& [path, bytes] : files) {
        contents.emplace_back(path, ByteBuffer());
        PrepareWrite(path, bytes, contents.back().second);
    }
    std::vector<bool> written = WriteFilesAtomic(contents);
    for (size_t i = 0; i < contents.size(); ++i) {
        if (!written[i])
            written[i] = WriteFileAtomic(contents[i].first, contents[i].second);
    }
    return written;
}
