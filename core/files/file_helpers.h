#pragma once
// The folder test, folder listing and folder-creating write that the note
// store, the language packs and the dropped-path reader share.
#include "core/containers/text_list.h"
#include "platform/runtime_types.h"

#include <unordered_set>
#include <utility>
#include <vector>

// The names already listed by one multi-pattern listing, compared exactly.
using ListingFilter = std::unordered_set<Text>;

// True when path names an existing folder; false for files, missing paths
// and errors.
bool DirectoryExists(const Text& path);

// The path with one "\" at its end ("\" alone for the empty path).
Text EnsureTrailingBackslash(const Text& path);

// Lists one level of folder: its files (folders 0) or its visible
// sub-folders (any other value) that match any of the "|"-separated patterns,
// pattern by pattern in the given order, each in file-system order; a name
// matched by two patterns is listed once. The list is cleared first and its
// ItemPrefix becomes the folder with a trailing "\", so GetItem hands out full
// paths. Returns the list's Count; an empty folder path returns 0 and leaves
// the list alone.
int32_t ListFolderEntries(
    const Text& folder, const Text& patterns, rg_TovrinWenBenShuZuLei& list, int32_t folders);

// One pattern of ListFolderEntries; appends to list. Return the list's Count
// afterwards, 0 when the folder cannot be searched.
int32_t ListSubFolders(const Text& folder, const Text& pattern, rg_TovrinWenBenShuZuLei& list,
    bool filterDuplicates, ListingFilter& filter);
int32_t ListFiles(const Text& folder, const Text& pattern, rg_TovrinWenBenShuZuLei& list,
    bool filterDuplicates, ListingFilter& filter);

// Writes bytes as the whole file, creating its missing folders first. The
// write replaces the file only once every byte is on disk, so a failed write
// leaves the old file whole. True when the file holds the bytes; else errno
// holds the system's reason.
bool WriteFileCreatingFolder(const Text& path, const ByteBuffer& bytes);
// The same for the files together (WriteFilesAtomic: one flush, the first
// file's); each file's result, in order.
std::vector<bool> WriteFilesCreatingFolders(const std::vector<std::pair<Text, ByteBuffer>>& files);
