#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>
#include <optional>
#include <unordered_set>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLongPathPrefix = QStringLiteral("\\\\?\\");
constexpr qsizetype kLongPathLength = 260;

// The folders the current CheckedFoldersScope of this thread found to be
// real folders on the way down from one base folder; null outside a scope.
struct CheckedFolders {
    Text base; // the folder the walks started from; empty until the first
    std::unordered_set<Text> folders;
};
thread_local std::unique_ptr<CheckedFolders> checkedFolders;

enum class EntryKind { Missing, Link, Folder, Other };

// What lies at the path itself, a link not followed.
EntryKind KindOf(const Text& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(ToNativePath(path)).constData(), &info) != 0)
        return EntryKind::Missing;
    if (S_ISLNK(info.st_mode))
        return EntryKind::Link;
    return S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::Other;
}

} // namespace

void (*AfterFileStep)() = nullptr;

QString ToNativePath(const Text& path)
{
    QString native = path.startsWith(kLongPathPrefix) ? path.mid(kLongPathPrefix.size()) : path;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return native;
}

QString ShownPath(const Text& path)
{
    return ToNativePath(path);
}

Text ToProgramPath(const QString& nativePath)
{
    Text path = nativePath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

Text ToLongPath(const Text& path)
{
    if (path.size() >= kLongPathLength && !path.startsWith(QLatin1Char('\\')))
        return kLongPathPrefix + path;
    return path;
}

namespace {

// Everything from the open file to its end; nothing when reading failed.
std::optional<ByteBuffer> ReadOpenFile(int fd, const struct stat& info)
{
    // The size is a hint: a file that grows or shrinks meanwhile is read to
    // its end all the same.
    qsizetype size = 0;
    qsizetype capacity = S_ISREG(info.st_mode) ? qsizetype(info.st_size) + 1 : 4096;
    ByteBuffer bytes(capacity, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd, bytes.data() + size, size_t(capacity - size));
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        size += got;
        if (size == capacity) {
            capacity *= 2;
            bytes.resize(capacity);
        }
    }
    bytes.resize(size);
    return bytes;
}

} // namespace

namespace {

FileStamp StampOf(const struct stat& info)
{
    FileStamp stamp;
    stamp.device = uint64_t(info.st_dev);
    stamp.inode = uint64_t(info.st_ino);
    stamp.size = int64_t(info.st_size);
    stamp.modifiedNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

} // namespace

ByteBuffer ReadWholeFile(const Text& path)
{
    std::optional<FileStamp> stamp;
    return ReadWholeFile(path, stamp);
}

ByteBuffer ReadWholeFile(const Text& path, std::optional<FileStamp>& stamp)
{
    stamp.reset();
    // Straight system calls: a start reads up to 10^5 small node files, where
    // a file object's own checks cost more than the read.
    const int fd = ::open(QFile::encodeName(ToNativePath(path)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return EmptyPresentBytes();
    struct stat info { };
    std::optional<ByteBuffer> bytes;
    if (::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode))
        bytes = ReadOpenFile(fd, info);
    ::close(fd);
    if (!bytes)
        return EmptyPresentBytes();
    stamp = StampOf(info);
    if (bytes->isEmpty())
        return EmptyPresentBytes();
    return *bytes;
}

std::optional<FileStamp> FileStampOf(const Text& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(ToNativePath(path)).constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;
    return StampOf(info);
}

std::optional<ByteBuffer> ReadPlainFile(const Text& path)
{
    const int fd = ::open(
        QFile::encodeName(ToNativePath(path)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info { };
    std::optional<ByteBuffer> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        bytes = ReadOpenFile(fd, info);
    ::close(fd);
    return bytes;
}

namespace {

// WriteFileAtomic without telling its step.
bool WriteOneFileAtomic(const Text& path, const ByteBuffer& bytes)
{
    // QSaveFile writes "<name>.XXXXXX" beside the target and renames it over
    // the target on commit; without a commit the temporary file is removed.
    // QSaveFile would write to the file a link points at, wherever that is.
    if (IsSymbolicLink(path)) {
        errno = ELOOP;
        return false;
    }
    // The system's reason for the step that failed is kept past the removal
    // of the temporary file, which makes calls of its own.
    int error = 0;
    bool committed = false;
    {
        QSaveFile file(ToNativePath(path));
        file.setDirectWriteFallback(false);
        // Unbuffered, so that a short write (a full disk, a file-size limit)
        // is seen here: a buffered write that fails while commit flushes it
        // is not reported, and commit would rename a cut-short file over the
        // old one.
        errno = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            error = errno;
        } else if (!bytes.isEmpty() && file.write(bytes) != bytes.size()) {
            error = errno;
            file.cancelWriting();
        } else {
            committed = file.commit();
            error = errno;
        }
    }
    if (committed)
        return true;
    // A write cut short without a reason of its own found the disk full.
    errno = error != 0 ? error : ENOSPC;
    return false;
}

} // namespace

bool WriteFileAtomic(const Text& path, const ByteBuffer& bytes)
{
    const bool written = WriteOneFileAtomic(path, bytes);
    FileStepDone();
    return written;
}

std::vector<bool> WriteFilesAtomic(const std::vector<std::pair<Text, ByteBuffer>>& files)
{
    std::vector<bool> written;
    for (const auto& [path, bytes] : files)
        written.push_back(WriteFileAtomic(path, bytes));
    return written;
}

bool RenamePath(const Text& from, const Text& to, bool replace)
{
    const QByteArray source = QFile::encodeName(ToNativePath(from));
    const QByteArray target = QFile::encodeName(ToNativePath(to));
    if (replace)
        return ::rename(source.constData(), target.constData()) == 0;
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that cannot rename without replacing (some network and
    // user-space ones) is asked after a look at the target.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (KindOf(to) != EntryKind::Missing) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}

namespace {

// Which mount holds the path's nearest existing entry: the mount's own id
// where the system tells it, else the file system's device.
struct MountId {
    bool byMount = false;
    uint64_t id = 0;
};

std::optional<MountId> MountOf(const Text& path)
{
    QByteArray native = QFile::encodeName(ToNativePath(path));
    for (;;) {
        struct statx info { };
        if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &info)
            == 0) {
            if ((info.stx_mask & STATX_MNT_ID) != 0)
                return MountId { true, info.stx_mnt_id };
            return MountId { false, (uint64_t(info.stx_dev_major) << 32) | info.stx_dev_minor };
        }
        const qsizetype cut = native.lastIndexOf('/');
        if ((errno != ENOENT && errno != ENOTDIR) || cut < 0 || native.size() <= 1)
            return std::nullopt;
        native.truncate(cut == 0 ? 1 : cut);
    }
}

} // namespace

bool OnOneMount(const Text& a, const Text& b)
{
    const std::optional<MountId> first = MountOf(a);
    const std::optional<MountId> second = MountOf(b);
    if (!first || !second || first->byMount != second->byMount)
        return true;
    return first->id == second->id;
}

bool DeleteFilePath(const Text& path)
{
    const QString native = ToNativePath(path);
    const QFileInfo info(native);
    if (info.isDir() && !info.isSymLink())
        return false;
    const bool removed = QFile::remove(native);
    FileStepDone();
    return removed;
}

bool PathExists(const Text& path)
{
    const QFileInfo info(ToNativePath(path));
    return info.exists();
}

bool FileExists(const Text& path)
{
    const QFileInfo info(ToNativePath(path));
    return info.exists() && !info.isDir();
}

bool FolderExists(const Text& path)
{
    const QFileInfo info(ToNativePath(path));
    return info.isDir();
}

bool IsSymbolicLink(const Text& path)
{
    return KindOf(path) == EntryKind::Link;
}

CheckedFoldersScope::CheckedFoldersScope()
{
    if (checkedFolders == nullptr) {
        checkedFolders = std::make_unique<CheckedFolders>();
        owner_ = true;
    }
}

CheckedFoldersScope::~CheckedFoldersScope()
{
    if (owner_)
        checkedFolders.reset();
}

void ForgetCheckedFolders()
{
    if (checkedFolders != nullptr)
        checkedFolders->folders.clear();
}

Text FirstLinkBelow(const Text& folder, const Text& path)
{
    QStringView base = folder;
    while (base.endsWith(u'\\'))
        base.chop(1);
    if (base.isEmpty() || path.size() <= base.size() || path[base.size()] != u'\\' || !path.startsWith(base))
        return Text();
    // A folder checked in this scope has no link on its way; of a path in
    // such a folder only the entry itself is looked at (every folder above a
    // checked one was checked on the way). What was checked from one base
    // folder says nothing about the way from another.
    std::unordered_set<Text>* checked = nullptr;
    if (checkedFolders != nullptr) {
        if (checkedFolders->base.isEmpty())
            checkedFolders->base = base.toString();
        if (checkedFolders->base == base)
            checked = &checkedFolders->folders;
    }
    if (checked != nullptr) {
        if (checked->count(path) != 0)
            return Text();
        const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
        if (cut > base.size() && cut + 1 < path.size() && checked->count(path.left(cut)) != 0) {
            const EntryKind kind = KindOf(path);
            if (kind == EntryKind::Folder)
                checked->insert(path);
            return kind == EntryKind::Link ? path : Text();
        }
    }
    Text current = base.toString();
    const QStringList parts = path.mid(base.size() + 1).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        current += QLatin1Char('\\') + part;
        if (checked != nullptr && checked->count(current) != 0)
            continue;
        const EntryKind kind = KindOf(current);
        if (kind == EntryKind::Link)
            return current;
        if (kind == EntryKind::Missing)
            return Text(); // nothing lies below a missing entry
        if (kind == EntryKind::Folder && checked != nullptr)
            checked->insert(current);
    }
    return Text();
}

bool ResolvesInside(const Text& folder, const Text& path)
{
    const QString realFolder = QFileInfo(ToNativePath(folder)).canonicalFilePath();
    QString existing = QDir::cleanPath(ToNativePath(path));
    if (realFolder.isEmpty() || existing.isEmpty())
        return false;
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return false;
        existing = parent;
    }
    const QString realPath = QFileInfo(existing).canonicalFilePath();
    return realPath == realFolder || realPath.startsWith(realFolder + QLatin1Char('/'));
}

Text LinkLeadingOut(const Text& folder, const Text& path)
{
    const Text link = FirstLinkBelow(folder, path);
    return link.isEmpty() || ResolvesInside(folder, path) ? Text() : link;
}

bool CreateFolderPath(const Text& path)
{
    const QString native = ToNativePath(path);
    if (native.isEmpty())
        return false;
    QDir().mkpath(native);
    const int error = errno;
    if (QFileInfo(native).isDir())
        return true;
    errno = error;
    return false;
}
