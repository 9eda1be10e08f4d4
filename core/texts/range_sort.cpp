#include "core/texts/range_sort.h"

#include <utility>

namespace {

constexpr int32_t Removed = -1;

// Drops the entries whose start was marked removed, keeping the order.
void DropRemoved(IntArray& starts, IntArray& lengths, IntArray* values)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        if (starts[i] == Removed)
            continue;
        starts[kept] = starts[i];
        lengths[kept] = lengths[i];
        if (values)
            (*values)[kept] = (*values)[i];
        ++kept;
    }
    starts.resize(kept);
    lengths.resize(kept);
    if (values)
        values->resize(kept);
}

} // namespace

void SortAndMergeRanges(IntArray& starts, IntArray& lengths, IntArray* values)
{
    // Arrays of unequal length are cut to the shortest, so that every index
    // below names a whole range.
    qsizetype n = qMin(starts.size(), lengths.size());
    if (values)
        n = qMin(n, values->size());
    starts.resize(n);
    lengths.resize(n);
    if (values)
        values->resize(n);
    if (n == 0)
        return;

    // Shell sort by start; the other arrays move in step.
    for (qsizetype gap = n / 2; gap >= 1; gap /= 2) {
        for (qsizetype i = 0; i + gap < n; ++i) {
            const int32_t start = starts[i + gap];
            const int32_t length = lengths[i + gap];
            const int32_t value = values ? (*values)[i + gap] : 0;
            qsizetype j = i + gap;
            while (j >= gap && starts[j - gap] > start) {
                starts[j] = starts[j - gap];
                lengths[j] = lengths[j - gap];
                if (values)
                    (*values)[j] = (*values)[j - gap];
                j -= gap;
            }
            starts[j] = start;
            lengths[j] = length;
            if (values)
                (*values)[j] = value;
        }
    }

    // Of ranges with the same start only the longest stays (the later one on
    // equal length).
    qsizetype p = 0;
    for (qsizetype i = 1; i < n; ++i) {
        if (starts[i] == starts[p]) {
            if (lengths[i] < lengths[p]) {
                starts[i] = Removed;
                continue;
            }
            starts[p] = Removed;
        }
        p = i;
    }
    DropRemoved(starts, lengths, values);

    // Join overlapping or touching ranges into the first of each group.
    qsizetype current = -1;
    int64_t end = -1;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        if (starts[i] > end) {
            current = i;
            end = int64_t(starts[i]) + lengths[i];
            continue;
        }
        const int64_t rangeEnd = int64_t(starts[i]) + lengths[i];
        if (rangeEnd > end) {
            lengths[current] = int32_t(rangeEnd - starts[current]);
            end = rangeEnd;
        }
        starts[i] = Removed;
    }
    DropRemoved(starts, lengths, values);
}
