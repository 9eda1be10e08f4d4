#pragma once
// Copying and deleting whole folder trees entry by entry, each entry reached
// by its name's bytes on disk.
#include "platform/runtime_types.h"

#include <atomic>
#include <functional>

// What a copy of a folder tree did. The paths are in the form shown to the
// user; a name that is not UTF-8 shows U+FFFD for the bytes it cannot show.
struct FolderTreeCopy {
    bool Copied = false; // every file and folder arrived
    // What the source holds that was not copied, on purpose, sorted: links
    // (to files or folders, wherever they lead, also leading nowhere) and
    // entries that are neither file nor folder (pipes, sockets, devices).
    QStringList LeftOut;
    // The file or folder of the source that could not be read, or whose copy
    // could not be written; empty when the copy failed before it began or
    // was stopped.
    QString Failed;
    // When writing the copy failed: the file or folder of the copy that
    // could not be written (also the target itself); empty when reading the
    // source failed.
    QString FailedCopy;
    // The system's reason for the failure (its error text), empty when none.
    QString Reason;
};

// What the caller may see of a copy while it runs.
struct FolderCopySteps {
    const std::atomic<bool>* Stop = nullptr; // once set, the copy fails before its next file
    std::function<void(int64_t files)> Listed; // the source was listed: how many files it holds
    std::function<void()> FileCopied; // after each file
};

// Copies every file and folder below source into target (program paths).
// The walk goes by the names' bytes, so a name holding "\" or bytes that are
// not UTF-8 is copied as it is, and the files' bytes are copied unchanged.
// A link is never followed nor copied: it is named in LeftOut. The source is
// listed whole before anything is written. target must not exist yet; its
// missing parents are created. Nothing is flushed to disk here. The copy
// stops at the first file or folder that cannot be read or written.
FolderTreeCopy CopyFolderTreeByNames(
    const Text& source, const Text& target, const FolderCopySteps& steps = FolderCopySteps());

// Deletes folder (a program path) with everything in it; a link or file
// there is removed itself. Links inside are removed, never followed, and
// names that are not UTF-8 are reached too. It goes on past an entry that
// cannot be deleted; false when anything stayed. A missing folder counts as
// deleted.
bool DeleteFolderTreeByNames(const Text& folder);
