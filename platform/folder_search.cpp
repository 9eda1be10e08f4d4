/*
 * Folder entries are read through a descriptor and sorted into names a program path can carry and
 * names it cannot. ListFolder turns a program path into a descriptor and splits what
 * ReadFolderEntries returns, and the pattern search and the list of undecodable names are both
 * built on that split. The recursive listing takes a separate route through Qt's directory
 * iterator, so it does not use the split. No state is kept between calls.
 */
#include "platform/folder_search.h"

#include "platform/files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SameLetter(QChar a, QChar b)
{
    // Folding works on single UTF-16 units, so one character compares with exactly one: "ß" does
    // not match "ss".
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// "*" and "?" matching with backtracking to the last star.
bool GlobMatch(QStringView name, QStringView pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()
            && (pattern[p] == u'?' || (pattern[p] != u'*' && SameLetter(pattern[p], name[n])))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            // The last star takes one more character and matching restarts behind it. For "abcb"
            // and "*b", the "b" at index 1 matches but uses up the pattern too early, so the star
            // grows until the "b" at index 3 ends both.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run; anything else left means the name was too short.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchesWildcard(const Text& name, const Text& pattern)
{
    if (pattern == QStringLiteral("*") || pattern == QStringLiteral("*.*"))
        return true;
    if (GlobMatch(name, pattern))
        return true;
    // "name.*" also finds "name" itself.
    if (pattern.endsWith(QStringLiteral(".*")) && !name.contains(u'.'))
        return GlobMatch(name, QStringView(pattern).chopped(2));
    return false;
}

bool ReadFolderEntries(int folder, std::vector<NativeFolderEntry>& entries)
{
    entries.clear();
    // The folder stream takes a descriptor of its own; the caller's stays open.
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    // On success the stream owns the duplicate and closedir closes it; on failure it must be
    // closed here. Both descriptors share one read position, hence the rewind: without it a folder
    // already read through the caller's descriptor would seem empty.
    DIR* dir = ::fdopendir(own);
    if (dir == nullptr) {
        ::close(own);
        return false;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        NativeFolderEntry native;
        native.NativeName = QByteArray(raw, qsizetype(std::strlen(raw)));
        const QByteArray& bytes = native.NativeName;
        FolderEntry& item = native.Entry;
        item.Name = QString::fromUtf8(bytes);
        const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char b) { return uchar(b) < 0x80; });
        // Decoding replaces invalid bytes with U+FFFD, so encoding again gives different bytes and
        // exposes them.
        native.Decodable = ascii || item.Name.toUtf8() == bytes;
        item.IsHidden = raw[0] == '.';
        unsigned char type = entry->d_type;
        // Some file systems do not report a type. DT_FIFO stands here for everything that is
        // neither link, folder nor regular file; if the stat fails, all three flags stay false.
        if (type == DT_UNKNOWN) {
            struct stat info { };
            if (::fstatat(folder, raw, &info, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISLNK(info.st_mode) ? DT_LNK
                    : S_ISDIR(info.st_mode)  ? DT_DIR
                    : S_ISREG(info.st_mode)  ? DT_REG
                                             : DT_FIFO;
        }
        item.IsLink = type == DT_LNK;
        if (item.IsLink) {
            struct stat target { };
            // Without the no-follow flag this looks at the link's target; a dangling link stays
            // neither folder nor file.
            if (::fstatat(folder, raw, &target, 0) == 0) {
                item.IsFolder = S_ISDIR(target.st_mode);
                item.IsPlainFile = S_ISREG(target.st_mode);
            }
        } else {
            item.IsFolder = type == DT_DIR;
            item.IsPlainFile = type == DT_REG;
        }
        entries.push_back(std::move(native));
    }
    ::closedir(dir);
    return true;
}

bool ListFolder(const Text& folder, FolderListing& listing)
{
    listing.Entries.clear();
    listing.Undecodable.clear();
    const QString native = ToNativePath(folder);
    if (native.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(native).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<NativeFolderEntry> entries;
    const bool read = ReadFolderEntries(fd, entries);
    ::close(fd);
    if (!read)
        return false;
    for (NativeFolderEntry& entry : entries) {
        if (entry.Decodable)
            listing.Entries.push_back(std::move(entry.Entry));
        else
            listing.Undecodable.append(entry.Entry.Name);
    }
    return true;
}

bool SearchFolder(
    const Text& folder, const Text& pattern, const std::function<void(const FolderEntry&)>& visit)
{
    // The listing is complete and the folder closed before the first visit, so visit may change
    // the folder without disturbing the loop.
    FolderListing listing;
    if (!ListFolder(folder, listing))
        return false;
    for (const FolderEntry& entry : listing.Entries) {
        if (MatchesWildcard(entry.Name, pattern))
            visit(entry);
    }
    return true;
}

TextArray ListUndecodableNames(const Text& folder)
{
    FolderListing listing;
    ListFolder(folder, listing);
    return listing.Undecodable;
}

Text CanonicalFolderPath(const Text& folder)
{
    const QString canonical = QFileInfo(ToNativePath(folder)).canonicalFilePath();
    return canonical.isEmpty() ? Text() : ToProgramPath(canonical);
}

bool ListFolderTree(const Text& folder, TextArray& folders, TextArray& files)
{
    const QString native = ToNativePath(folder);
    if (!QFileInfo(native).isDir())
        return false;
    QDirIterator it(native, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // With native "/a/b", the entry "/a/b/c/d.txt" loses five characters, slash included, and
        // gives "c/d.txt".
        const Text relative = ToProgramPath(info.filePath().mid(native.size() + 1));
        // isDir follows links, so the second test is what puts a link to a folder among the files.
        if (info.isDir() && !info.isSymLink())
            folders.append(relative);
        else
            files.append(relative);
    }
    return true;
}
