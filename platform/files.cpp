#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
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

// The name "<path>.XXXXXX" beside the file at path (native bytes), six
// letters or digits drawn at random.
QByteArray NameBeside(const QByteArray& path)
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = path + '.';
    for (int i = 0; i < 6; ++i)
        name += kChars[QRandomGenerator::global()->bounded(int(sizeof(kChars) - 1))];
    return name;
}

// One file's new bytes on their way to its path: written into a file of no
// name in the path's folder (where the file system makes none, into
// "<name>.XXXXXX" beside), then linked or renamed into the path, which they
// take over whole. A kill before that leaves nothing, or that named file
// (which the note store removes at its next load). A step that fails gives
// false with errno telling why; what was not put in place is removed.
class NewFileBytes {
public:
    NewFileBytes() = default;
    NewFileBytes(const NewFileBytes&) = delete;
    NewFileBytes& operator=(const NewFileBytes&) = delete;
    ~NewFileBytes() { Close(); }

    bool Write(const Text& path, const ByteBuffer& bytes)
    {
        // A link at the path is neither written through nor replaced.
        if (IsSymbolicLink(path)) {
            errno = ELOOP;
            return false;
        }
        path_ = QFile::encodeName(ToNativePath(path));
        // A file replaced keeps its permissions; until it has them, nobody
        // else may read the new bytes.
        struct stat old { };
        const bool replaces = ::stat(path_.constData(), &old) == 0 && S_ISREG(old.st_mode);
        const mode_t mode = replaces ? 0600 : 0666;
        const qsizetype cut = path_.lastIndexOf('/');
        const QByteArray folder = cut > 0 ? path_.left(cut) : cut == 0 ? QByteArray("/") : QByteArray(".");
        fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        // A file system that makes no file without a name: one beside, under
        // a name nothing has yet.
        if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
            for (int tries = 0; tries < 100 && (tries == 0 || errno == EEXIST); ++tries) {
                named_ = NameBeside(path_);
                fd_ = ::open(named_.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
                if (fd_ >= 0)
                    break;
            }
        }
        if (fd_ < 0) {
            named_.clear();
            return false;
        }
        if (replaces)
            ::fchmod(fd_, old.st_mode & 07777);
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t wrote = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote < 0)
                return false;
            // A write that takes nothing without a reason found the disk full.
            if (wrote == 0) {
                errno = ENOSPC;
                return false;
            }
            done += wrote;
        }
        return true;
    }

    // Starts the bytes on their way to the disk, without waiting for them.
    void StartWriteOut() const { ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); }

    // Hands the bytes to the disk and waits until it has them (a flush then
    // makes them stay).
    bool WriteOut() const
    {
        return ::sync_file_range(fd_, 0, 0,
                   SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
            == 0;
    }

    // The bytes on the disk to stay, with what the file system needs to find
    // them.
    bool Flush() const { return ::fdatasync(fd_) == 0; }

    bool PutInPlace()
    {
        if (named_.isEmpty()) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
            // A path where nothing lies takes the file at once; else the file
            // gets a name beside first, renamed over what lies there.
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path_.constData(), AT_SYMLINK_FOLLOW) == 0)
                return true;
            for (int tries = 0; errno == EEXIST && tries < 100; ++tries) {
                const QByteArray name = NameBeside(path_);
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW)
                    == 0) {
                    named_ = name;
                    break;
                }
            }
            if (named_.isEmpty())
                return false;
        }
        if (::rename(named_.constData(), path_.constData()) != 0)
            return false;
        named_.clear();
        return true;
    }

    // Closes the file; one with a name that was not put in place is removed.
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        if (!named_.isEmpty())
            ::unlink(named_.constData());
        named_.clear();
    }

private:
    QByteArray path_;
    QByteArray named_; // the file's name beside the path while it has one
    int fd_ = -1;
};

} // namespace

bool WriteFileAtomic(const Text& path, const ByteBuffer& bytes)
{
    return WriteFilesAtomic({ { path, bytes } }).front();
}

std::vector<bool> WriteFilesAtomic(const std::vector<std::pair<Text, ByteBuffer>>& files)
{
    const size_t count = files.size();
    std::vector<NewFileBytes> news(count);
    std::vector<bool> written(count, false);
    std::vector<int> errors(count, 0);
    const auto fail = [&](size_t i) {
        written[i] = false;
        errors[i] = errno;
    };
    for (size_t i = 0; i < count; ++i) {
        written[i] = news[i].Write(files[i].first, files[i].second);
        if (!written[i])
            fail(i);
    }
    // Every file's bytes are on the disk to stay before any file takes its
    // path, with one flush: a flush costs the disk's cache flush even when it
    // finds nothing left to write (milliseconds on a loaded machine). The
    // first file written is flushed itself; the others' bytes are handed to
    // the disk before that flush, which the file system commits them with.
    const auto first = std::find(written.begin(), written.end(), true);
    if (first != written.end()) {
        const size_t flushed = size_t(first - written.begin());
        std::vector<size_t> carried;
        // All on their way at once; a file written alone goes as it always did.
        if (std::count(written.begin(), written.end(), true) > 1) {
            for (size_t i = 0; i < count; ++i) {
                if (written[i])
                    news[i].StartWriteOut();
            }
        }
        for (size_t i = flushed + 1; i < count; ++i) {
            if (!written[i])
                continue;
            if (news[i].WriteOut())
                carried.push_back(i);
            else if (!news[i].Flush())
                fail(i);
        }
        if (!news[flushed].Flush()) {
            fail(flushed);
            // The others cannot count on a flush that failed.
            for (const size_t i : carried) {
                if (!news[i].Flush())
                    fail(i);
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (written[i] && !news[i].PutInPlace())
            fail(i);
        news[i].Close();
        errno = errors[i];
        FileStepDone();
    }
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
