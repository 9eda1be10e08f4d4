#include "platform/folder_tree.h"

#include "platform/files.h"
#include "platform/folder_search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of the source as it was listed: its own name and what it holds,
// by the names' bytes.
struct ListedFolder {
    QByteArray Name;
    std::vector<QByteArray> Files;
    std::vector<ListedFolder> Folders;
};

// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes it now; false when the close reported an error (a write that
    // did not reach the disk).
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Every child is opened by its name below the descriptor of its folder, so
// no link on the way is ever followed, whatever changes meanwhile.
int OpenFolderAt(int parent, const QByteArray& name)
{
    return ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

class TreeCopier {
public:
    TreeCopier(const Text& source, const Text& target, const FolderCopySteps& steps, FolderTreeCopy& result)
        : shownSource_(ShownPath(source))
        , shownTarget_(ShownPath(target))
        , steps_(steps)
        , result_(result)
    {
    }

    bool List(int folder, const QByteArray& path, ListedFolder& into)
    {
        std::vector<NativeFolderEntry> entries;
        if (!ReadFolderEntries(folder, entries))
            return Fail(path, false);
        for (NativeFolderEntry& native : entries) {
            const FolderEntry& entry = native.Entry;
            const QByteArray child = Join(path, native.NativeName);
            if (entry.IsLink || (!entry.IsFolder && !entry.IsPlainFile)) {
                result_.LeftOut.append(Shown(child));
            } else if (entry.IsPlainFile) {
                into.Files.push_back(std::move(native.NativeName));
                ++files_;
            } else {
                ListedFolder sub;
                sub.Name = std::move(native.NativeName);
                const Descriptor opened(OpenFolderAt(folder, sub.Name));
                if (!opened.valid())
                    return Fail(child, false);
                if (!List(opened.get(), child, sub))
                    return false;
                into.Folders.push_back(std::move(sub));
            }
        }
        return true;
    }

    bool Copy(int source, int target, const QByteArray& path, const ListedFolder& folder)
    {
        for (const QByteArray& name : folder.Files) {
            if (steps_.Stop != nullptr && *steps_.Stop)
                return false;
            if (!CopyFile(source, target, name))
                return Named(Join(path, name));
            if (steps_.FileCopied)
                steps_.FileCopied();
        }
        for (const ListedFolder& sub : folder.Folders) {
            const QByteArray child = Join(path, sub.Name);
            if (::mkdirat(target, sub.Name.constData(), 0777) != 0)
                return Fail(child, true);
            const Descriptor from(OpenFolderAt(source, sub.Name));
            if (!from.valid())
                return Fail(child, false);
            const Descriptor to(OpenFolderAt(target, sub.Name));
            if (!to.valid())
                return Fail(child, true);
            if (!Copy(from.get(), to.get(), child, sub))
                return false;
        }
        return true;
    }

    int64_t Files() const { return files_; }

    // The entry at path failed: the call just made refused, on the copy's
    // side when writing.
    bool Fail(const QByteArray& path, bool writing)
    {
        Refuse(writing);
        return Named(path);
    }

    // The target itself could not be made or opened.
    bool FailTarget()
    {
        Refuse(true);
        if (result_.Failed.isEmpty() && result_.FailedCopy.isEmpty()) {
            result_.FailedCopy = shownTarget_;
            result_.Reason = qt_error_string(side_.Error);
        }
        return false;
    }

private:
    // Why a step failed: which side refused and the system's error number.
    struct Side {
        bool Writing = false;
        int Error = 0;
    };

    // Keeps which side refused (writing: the copy) and the system's reason;
    // called right after the call that failed.
    bool Refuse(bool writing)
    {
        side_ = { writing, errno };
        return false;
    }

    // Names the source entry at path as the one that failed, with its copy
    // when writing failed and side_'s reason, unless a deeper one was named
    // already.
    bool Named(const QByteArray& path)
    {
        if (!result_.Failed.isEmpty() || !result_.FailedCopy.isEmpty())
            return false;
        result_.Failed = Shown(path);
        if (side_.Writing)
            result_.FailedCopy = ShownTarget(path);
        if (side_.Error != 0)
            result_.Reason = qt_error_string(side_.Error);
        return false;
    }

    static QByteArray Join(const QByteArray& path, const QByteArray& name)
    {
        return path.isEmpty() ? name : path + '/' + name;
    }

    QString Shown(const QByteArray& relative) const
    {
        return relative.isEmpty() ? shownSource_ : shownSource_ + u'/' + QString::fromUtf8(relative);
    }

    QString ShownTarget(const QByteArray& relative) const
    {
        return relative.isEmpty() ? shownTarget_ : shownTarget_ + u'/' + QString::fromUtf8(relative);
    }

    // The file's bytes into a new file of the same name. The source is
    // opened without waiting, should it have become a pipe since the listing.
    // On failure side_ tells which side refused.
    bool CopyFile(int source, int target, const QByteArray& name)
    {
        const Descriptor in(
            ::openat(source, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info { };
        if (!in.valid() || ::fstat(in.get(), &info) != 0)
            return Refuse(false);
        if (!S_ISREG(info.st_mode)) {
            side_ = { false, 0 };
            return false;
        }
        Descriptor out(
            ::openat(target, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!out.valid())
            return Refuse(true);
        buffer_.resize(kBufferSize);
        for (;;) {
            const ssize_t got = ::read(in.get(), buffer_.data(), buffer_.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return Refuse(false);
            if (got == 0)
                break;
            for (ssize_t written = 0; written < got;) {
                const ssize_t put = ::write(out.get(), buffer_.data() + written, size_t(got - written));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put < 0)
                    return Refuse(true);
                if (put == 0) {
                    side_ = { true, ENOSPC }; // nothing taken: no room
                    return false;
                }
                written += put;
            }
        }
        return out.Close() || Refuse(true);
    }

    static constexpr size_t kBufferSize = 1 << 18;
    const QString shownSource_;
    const QString shownTarget_;
    const FolderCopySteps& steps_;
    FolderTreeCopy& result_;
    std::vector<char> buffer_;
    int64_t files_ = 0;
    Side side_;
};

// Deletes everything in the open folder; false when anything stayed.
bool DeleteFolderContents(int folder)
{
    std::vector<NativeFolderEntry> entries;
    if (!ReadFolderEntries(folder, entries))
        return false;
    bool deleted = true;
    for (const NativeFolderEntry& entry : entries) {
        const char* name = entry.NativeName.constData();
        if (entry.Entry.IsFolder && !entry.Entry.IsLink) {
            const Descriptor sub(OpenFolderAt(folder, entry.NativeName));
            deleted = sub.valid() && DeleteFolderContents(sub.get()) && deleted;
            deleted = ::unlinkat(folder, name, AT_REMOVEDIR) == 0 && deleted;
        } else {
            deleted = ::unlinkat(folder, name, 0) == 0 && deleted;
        }
    }
    return deleted;
}

} // namespace

bool DeleteFolderTreeByNames(const Text& folder)
{
    const QByteArray native = QFile::encodeName(ToNativePath(folder));
    if (native.isEmpty())
        return false;
    struct stat info { };
    if (::lstat(native.constData(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(native.constData()) == 0;
    bool deleted = false;
    {
        const Descriptor opened(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        deleted = opened.valid() && DeleteFolderContents(opened.get());
    }
    return ::rmdir(native.constData()) == 0 && deleted;
}

FolderTreeCopy CopyFolderTreeByNames(const Text& source, const Text& target, const FolderCopySteps& steps)
{
    FolderTreeCopy result;
    TreeCopier copier(source, target, steps, result);
    const QString nativeTarget = ToNativePath(target);
    const Descriptor from(::open(QFile::encodeName(ToNativePath(source)).constData(),
        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!from.valid()) {
        copier.Fail(QByteArray(), false);
        return result;
    }
    // Everything is listed before anything is written.
    ListedFolder tree;
    const bool listed = copier.List(from.get(), QByteArray(), tree);
    result.LeftOut.sort();
    if (!listed)
        return result;
    if (steps.Listed)
        steps.Listed(copier.Files());
    if (nativeTarget.isEmpty())
        return result;
    if (!QDir().mkpath(QFileInfo(nativeTarget).absolutePath())
        || ::mkdir(QFile::encodeName(nativeTarget).constData(), 0777) != 0) {
        copier.FailTarget();
        return result;
    }
    const Descriptor to(
        ::open(QFile::encodeName(nativeTarget).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!to.valid()) {
        copier.FailTarget();
        return result;
    }
    result.Copied = copier.Copy(from.get(), to.get(), QByteArray(), tree);
    return result;
}
