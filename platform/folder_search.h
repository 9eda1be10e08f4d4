#pragma once
// Searching one folder level for files or sub-folders by a wildcard pattern,
// with the rules the program's patterns were written for: names compare
// without regard to case, "*" matches any run of characters, "?" any one
// character, and "*.*" matches every name (a pattern that ends with ".*"
// also matches names without an extension). On this platform a name that
// begins with "." counts as hidden; no entry is a system entry.
#include "platform/runtime_types.h"

#include <functional>
#include <vector>

struct FolderEntry {
    Text Name; // the bare name
    bool IsFolder = false; // also for a link to a folder
    bool IsHidden = false;
    bool IsLink = false; // the entry itself is a symbolic link
    bool IsPlainFile = false; // a regular file, also through a link
};

// One folder level as one read of the folder gives it: every entry in the
// order the file system returns them ("." and ".." left out) and, apart, the
// names whose bytes are not UTF-8 (see ListUndecodableNames).
struct FolderListing {
    std::vector<FolderEntry> Entries;
    TextArray Undecodable;
};

// Lists folder (a program path) into listing. False when the folder cannot
// be read; listing is then empty.
bool ListFolder(const Text& folder, FolderListing& listing);

// One entry as the file system names it. A name is any bytes but "/" and
// NUL, so it may hold "\" or bytes that are not UTF-8: such a name cannot
// travel in a program path, but it can be reached by its bytes.
struct NativeFolderEntry {
    QByteArray NativeName; // the name's bytes on disk
    FolderEntry Entry; // Entry.Name with U+FFFD for bytes that are not UTF-8
    bool Decodable = true; // the bytes are UTF-8
};

// Every entry of the open folder (a descriptor, which stays open), in the
// order the file system returns them, "." and ".." left out. ListFolder is
// this for a folder named by a program path. False when the folder cannot
// be read.
bool ReadFolderEntries(int folder, std::vector<NativeFolderEntry>& entries);

// Calls visit for every entry of folder (a program path) whose name matches
// pattern, in the order the file system returns them; "." and ".." are never
// reported. False when the folder cannot be searched.
bool SearchFolder(
    const Text& folder, const Text& pattern, const std::function<void(const FolderEntry&)>& visit);

// The names in folder (a program path) whose bytes are not UTF-8. The file
// system holds such entries, but no path of the program can name them, so
// every other listing leaves them out; they are given with U+FFFD in place of
// the bytes that are not UTF-8, for telling the user.
TextArray ListUndecodableNames(const Text& folder);

// Whether name matches pattern by the rules above.
bool MatchesWildcard(const Text& name, const Text& pattern);

// The path of a folder with every link resolved, in program form; empty when
// it does not exist. Two paths that reach one folder give the same text.
Text CanonicalFolderPath(const Text& folder);

// Every sub-folder and file below folder (a program path), hidden ones
// included, as paths relative to it in program form. A link is listed as a
// file and never followed. Listing the whole
// tree before anything is written lets a copy land inside its own source.
// False when folder is not a folder.
bool ListFolderTree(const Text& folder, TextArray& folders, TextArray& files);
