#pragma once
// Builders of the tree box's four index caches. They read the item buffer's
// bytes as they were at one change of the box (the box shares the buffer
// with them and stops them before it changes it), so a worker thread never
// reads bytes that the user-interface thread is changing; the box publishes
// what they build only while that change is still the current one.
#include "platform/runtime_types.h"

#include <functional>

// The cache kinds, numbered as the box's index tasks.
enum class IndexCacheKind : int32_t {
    ItemOffsets = 1, // 03 04 and the int32 record start per item, then 03 04
    SubtreeEnds = 2, // int32 index of the last descendant per item; 0 for none
    Parents = 3, // int32 parent index per item; -1 at the top level
    Siblings = 4, // int32 previous sibling (-1 none) and, apart, next sibling (0 none)
};

// What a builder reads: the buffer as it was at one change of the box.
struct IndexSnapshot {
    ByteBuffer Items;
    int32_t ItemCount = 0;
    int32_t HeaderSize = 0;
    int64_t Key = -1; // the box's change counter when the snapshot was taken
};

// The bytes a builder reads, without owning them.
struct IndexSource {
    const char* Data = nullptr;
    int32_t Size = 0;
    int32_t ItemCount = 0;
    int32_t HeaderSize = 0;
};

struct BuiltIndex {
    ByteBuffer Entries;
    ByteBuffer NextEntries; // next siblings; only for IndexCacheKind::Siblings
};

// Builds one cache. Returns false, leaving out unusable, when shouldStop
// answers true (it is asked every few thousand items), when the snapshot is
// empty, or when the buffer breaks the tree's rules: a level that is not 0 at
// the first item, is negative, or rises by more than one; or a number of
// records other than the item count.
bool BuildIndexEntries(IndexCacheKind kind, const IndexSnapshot& snapshot,
    const std::function<bool()>& shouldStop, BuiltIndex& out);
bool BuildIndexEntries(
    IndexCacheKind kind, const IndexSource& source, const std::function<bool()>& shouldStop, BuiltIndex& out);
