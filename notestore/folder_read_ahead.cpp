/*
 * Spreads the reading of a folder tree over worker threads and hands each result to a caller. A
 * folder goes from waiting_ to started_, and a worker's result then rests in read_ until Take
 * moves it out. One mutex guards these sets and is released during disk reads; changed_ signals
 * new folders, finished results and the stop. Sub-folders become known only through their parent's
 * listing, so each read feeds the queue.
 */
#include "notestore/folder_read_ahead.h"

#include "platform/files.h"

#include <algorithm>

bool ListsBefore(QStringView a, QStringView b)
{
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        // Upper-casing matters for the characters between the two cases: "b" becomes 0x42 and
        // sorts before "_" (0x5F), while by its own 0x62 it would follow.
        const char32_t x = QChar::toUpper(char32_t(a[i].unicode()));
        const char32_t y = QChar::toUpper(char32_t(b[i].unicode()));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Names differing only in case must not compare equal, or waiting_ would drop one of the two
    // folders.
    return a < b;
}

bool FolderReadAhead::InRebuildOrder::operator()(const Text& a, const Text& b) const
{
    // Part by part: the first part that differs decides; a folder comes
    // before the folders below it.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        qsizetype endA = a.indexOf(u'\\', i);
        qsizetype endB = b.indexOf(u'\\', j);
        if (endA < 0)
            endA = a.size();
        if (endB < 0)
            endB = b.size();
        const QStringView partA = QStringView(a).mid(i, endA - i);
        const QStringView partB = QStringView(b).mid(j, endB - j);
        if (partA != partB)
            return ListsBefore(partA, partB);
        i = endA + 1;
        j = endB + 1;
    }
    // One path has run out: for "a\" and "a\b\" this compares 0 < 2. Equal paths give false, as
    // std::set requires.
    return a.size() - i < b.size() - j;
}

FolderReadAhead::FolderReadAhead(const Text& root, bool readMetas)
    : readMetas_(readMetas)
{
    waiting_.insert(root);
    // hardware_concurrency may return 0, so there are 1 to 7 workers: 0 gives 1, 4 gives 3, 16
    // gives 7.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 8u) - 1;
    for (unsigned i = 0; i < threads; ++i)
        workers_.emplace_back([this] { Work(); });
}

FolderReadAhead::~FolderReadAhead()
{
    {
        // Set under the lock, so that a worker about to sleep cannot miss the wake-up.
        const std::lock_guard<std::mutex> held(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

FolderReadResult FolderReadAhead::ReadFolder(const Text& folder) const
{
    FolderReadResult result;
    ListFolder(folder, result.Listing);
    if (!readMetas_)
        return result;
    for (const FolderEntry& entry : result.Listing.Entries) {
        // Only a plain file is read here; anything else is left to the
        // rebuild's own read.
        if (!entry.IsPlainFile || entry.IsLink || !entry.Name.endsWith(QStringLiteral(".json")))
            continue;
        const std::optional<ByteBuffer> bytes = ReadPlainFile(folder + entry.Name);
        if (!bytes)
            continue;
        // Decoded by the store as its own reads are.
        result.Metas.emplace(entry.Name.chopped(5), *bytes);
    }
    return result;
}

void FolderReadAhead::QueueBelow(const Text& folder, const FolderReadResult& result)
{
    for (const FolderEntry& entry : result.Listing.Entries) {
        if (entry.IsFolder && !entry.IsLink && !entry.IsHidden)
            waiting_.insert(folder + entry.Name + u'\\');
    }
}

void FolderReadAhead::Work()
{
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        changed_.wait(held, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_)
            return;
        Text folder = std::move(waiting_.extract(waiting_.begin()).value());
        // Take may have read this folder before its parent's listing queued it.
        if (!started_.insert(folder).second)
            continue; // taken already
        held.unlock();
        FolderReadResult result = ReadFolder(folder);
        held.lock();
        // Must precede the moves below, which give folder and result away.
        QueueBelow(folder, result);
        read_.emplace(std::move(folder), std::move(result));
        changed_.notify_all();
    }
}

FolderReadResult FolderReadAhead::Take(const Text& folder)
{
    std::unique_lock<std::mutex> held(lock_);
    if (started_.insert(folder).second) {
        // Nobody has started it: read here, and let the workers go below.
        waiting_.erase(folder);
        held.unlock();
        FolderReadResult result = ReadFolder(folder);
        held.lock();
        QueueBelow(folder, result);
        changed_.notify_all();
        return result;
    }
    // started_ keeps the name after the result is gone, so a second Take of one folder would wait
    // here forever.
    changed_.wait(held, [&] { return read_.count(folder) != 0; });
    const auto found = read_.find(folder);
    FolderReadResult result = std::move(found->second);
    read_.erase(found);
    return result;
}
