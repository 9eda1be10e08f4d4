#pragma once
// Reading a store's folders ahead of the rebuild from the folders: worker
// threads list each folder and read its metadata files, depth first in the
// order the rebuild takes them, while the rebuild on the window's thread
// takes each folder's result when it comes to it. A folder no worker has
// started yet is read by the taker itself, so the rebuild never waits on a
// folder nobody reads. The rebuild still checks each file for links before
// it uses what was read.
#include "platform/folder_search.h"
#include "platform/runtime_types.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The order of siblings in a rebuilt tree, as the Windows file system lists
// a folder: by code units after upper-casing each; names that only a
// case-sensitive file system holds side by side follow by their own code
// units.
bool ListsBefore(QStringView a, QStringView b);

struct FolderReadResult {
    FolderListing Listing;
    // The bytes of the folder's plain files named "<name>.json", by name.
    std::unordered_map<Text, ByteBuffer> Metas;
};

class FolderReadAhead {
public:
    // Starts reading below root (a program path ending in "\"): the
    // listings, and with readMetas the metadata files too.
    FolderReadAhead(const Text& root, bool readMetas);
    // Stops the workers; what they read and nobody took is dropped.
    ~FolderReadAhead();
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    // The folder (a program path ending in "\") as it was read, once.
    FolderReadResult Take(const Text& folder);

private:
    FolderReadResult ReadFolder(const Text& folder) const;
    // Queues the sub-folders for the workers.
    void QueueBelow(const Text& folder, const FolderReadResult& result);
    void Work();

    const bool readMetas_;
    std::mutex lock_;
    std::condition_variable changed_;
    // Folders not started, in the order the rebuild goes through them
    // (folders before their sub-folders, siblings in their order): the
    // first is read next.
    struct InRebuildOrder {
        bool operator()(const Text& a, const Text& b) const;
    };
    std::set<Text, InRebuildOrder> waiting_;
    std::unordered_set<Text> started_;
    std::unordered_map<Text, FolderReadResult> read_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
