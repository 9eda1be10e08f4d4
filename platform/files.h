#pragma once
// Single-path file operations. Inside the program a path is a Text with "\"
// separators, possibly with the long-path prefix "\\?\"; these functions are
// the one place where such a path becomes a path of the file system.
#include "platform/runtime_types.h"

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

// The file-system form of a program path: the long-path prefix dropped and
// every "\" turned into "/".
QString ToNativePath(const Text& path);

// A program path as the user sees it in messages, tips, titles, notices and
// on the clipboard: the file system's own form. Only what is shown takes
// this form; what is stored keeps the program form.
QString ShownPath(const Text& path);

// The program form of a file-system path: every "/" turned into "\".
Text ToProgramPath(const QString& nativePath);

// The long-path form of a program path: a path of 260 characters or more that
// does not begin with "\" gets the prefix "\\?\"; other paths stay as they are.
Text ToLongPath(const Text& path);

// The whole contents of a file; a missing or unreadable file reads as an empty
// (present) buffer.
ByteBuffer ReadWholeFile(const Text& path);

// What tells one version of a file from another without reading it: the
// file's device and inode, its size and the times of its last write and
// change. A file replaced (a rename over it) or written since has another
// stamp, short of an in-place write of the same size within one tick of the
// system's file clock.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path (a link followed); nothing when there is no
// file there or it cannot be looked at.
std::optional<FileStamp> FileStampOf(const Text& path);

// ReadWholeFile that also gives the stamp of the file it read, taken as the
// read began; nothing when it read no file.
ByteBuffer ReadWholeFile(const Text& path, std::optional<FileStamp>& stamp);

// The bytes of a plain file (an empty file gives empty bytes); nothing when
// the path is missing, is a link itself or anything but a plain file, or the
// read failed. Never waits on a pipe or a device: safe on a worker thread
// for a path no check has looked at yet.
std::optional<ByteBuffer> ReadPlainFile(const Text& path);

// Replaces the file's contents with bytes through a temporary file in the same
// folder that takes the old file's place once everything is written and
// flushed to disk. False when anything failed (errno then holds the system's
// reason); the old file is then left as it was. A symbolic link at path is
// neither written through nor replaced: false. The folder must exist.
bool WriteFileAtomic(const Text& path, const ByteBuffer& bytes);

// Writes the files as WriteFileAtomic writes each, with one flush to disk for
// them all: the first file written is flushed itself, and the others' bytes
// are handed to the disk before that flush, which the file system commits
// them with (a flush costs the disk's cache flush even when nothing is left
// to write). The files then take their places in order, each told as a
// step. Each file's result, in order; a file refused or failed leaves its
// old file as it was, whatever happens to the others.
std::vector<bool> WriteFilesAtomic(const std::vector<std::pair<Text, ByteBuffer>>& files);

// Renames a file or folder by one rename of the file system, never by a copy:
// false when the system refuses it (errno then holds its reason), and then
// nothing has changed. Only with replace does it take the place of what lies
// at to; otherwise a target that exists makes it fail.
bool RenamePath(const Text& from, const Text& to, bool replace);

// Whether a rename between the two paths stays on one mount: a rename cannot
// leave the file system it starts on (another disk mounted below a folder,
// or the same one mounted twice). A path that does not exist counts by its
// nearest existing parent, a link by its own place. True when it cannot be
// told.
bool OnOneMount(const Text& a, const Text& b);

// Deletes one file (never a folder). False when nothing was deleted.
bool DeleteFilePath(const Text& path);

// Whether the path names an existing file or folder.
bool PathExists(const Text& path);
// Whether the path names an existing file (not a folder).
bool FileExists(const Text& path);
// Whether the path names an existing folder.
bool FolderExists(const Text& path);

// Whether the path itself is a symbolic link (also one that leads nowhere).
bool IsSymbolicLink(const Text& path);

// The first entry on the way from folder down to path (folder's child, then
// each part below it, path itself last) that is a symbolic link; empty when
// there is none or path does not lie below folder.
Text FirstLinkBelow(const Text& folder, const Text& path);

// While one lives, FirstLinkBelow on the thread that made it remembers the
// folders it found to be real folders (no link) and does not look at them
// again: a load that reads many files of one folder looks at the folders
// above them once. Outside such a scope nothing is remembered, so a folder
// swapped for a link later is still caught. A scope made inside another
// shares the outer one's memory.
class CheckedFoldersScope {
public:
    CheckedFoldersScope();
    ~CheckedFoldersScope();
    CheckedFoldersScope(const CheckedFoldersScope&) = delete;
    CheckedFoldersScope& operator=(const CheckedFoldersScope&) = delete;

private:
    bool owner_ = false;
};

// Forgets what the current scope remembered; called after a folder moved.
void ForgetCheckedFolders();

// Whether path, with every link on it resolved, lies inside folder (resolved
// the same way). A path that does not exist counts by its nearest existing
// parent.
bool ResolvesInside(const Text& folder, const Text& path);

// The first link on the way from folder down to path when path, resolved,
// lies outside folder; empty when the way holds no link or stays inside.
Text LinkLeadingOut(const Text& folder, const Text& path);

// Creates the folder with every missing parent. True when the folder exists
// afterwards; else errno holds the system's reason.
bool CreateFolderPath(const Text& path);

// Called after each change that the file functions here and the note store's
// renames make on disk, when set: a seam through which a test stops the
// process between two steps of an operation. The step's errno survives it.
extern void (*AfterFileStep)();
inline void FileStepDone()
{
    if (AfterFileStep != nullptr) {
        const int error = errno;
        AfterFileStep();
        errno = error;
    }
}
