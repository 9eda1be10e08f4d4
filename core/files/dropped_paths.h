#pragma once
// Turning the files and folders dropped on a window into one text of file
// paths, one per line.
#include "core/containers/text_list.h"
#include "platform/runtime_types.h"

class QWidget;

// Appends the dropped paths to result, separated by CR LF. Files are taken as
// they are; for folders the user is asked once per drop whether to take the
// files directly inside them, the files of all their sub-folders too, or to
// ignore them. Folder files are listed with the "|"-separated patterns. With
// Ctrl held, file titles (name without extension) are listed instead of
// paths. owner is the window the question is shown over (may be null).
void ReadDroppedPaths(
    Text& result, const rg_TovrinWenBenShuZuLei& paths, const Text& patterns, QWidget* owner);

// The folder choice of one drop.
enum DroppedFolderChoice : int32_t {
    FolderChoiceNotAsked = 0,
    FolderChoiceFilesOnly = 1,
    FolderChoiceWithSubFolders = 2,
    FolderChoiceIgnore = 3,
};

// The recursive step of ReadDroppedPaths. readFolders holds the folders (with
// links resolved) whose sub-folders were read in this drop, so that a link
// back up the tree is not followed again; null reads without that record.
void CollectDroppedPaths(BoxedInt& choice, const rg_TovrinWenBenShuZuLei& paths, Text& result,
    const Text& patterns, QWidget* owner, bool fileTitles, TextSet* readFolders = nullptr);
