/*
 * Checks the in-place sorting and merging of ranges held as parallel arrays of starts and lengths.
 * A table covers the merge rules, and further tests cover the optional array of carried values and
 * a larger unsorted input.
 */
#include <gtest/gtest.h>

#include "core/texts/range_sort.h"

namespace {

struct RangeCase {
    const char* name;
    IntArray starts, lengths;
    IntArray wantStarts, wantLengths;
};

} // namespace

TEST(RangeSort, SortsAndMerges)
{
    // In "touching", 0 + 5 meets the start at 5, so both become one range of 8; a start at 6 stays
    // apart. In "chain", the sorted ends 4, 9, 13 and 14 each reach the next start up to 12,
    // giving 0 to 14.
    const RangeCase cases[] = {
        { "empty", {}, {}, {}, {} },
        { "single", { 3 }, { 4 }, { 3 }, { 4 } },
        { "out of order", { 10, 2 }, { 5, 3 }, { 2, 10 }, { 3, 5 } },
        { "touching", { 0, 5 }, { 5, 3 }, { 0 }, { 8 } },
        { "gap of one", { 0, 6 }, { 5, 1 }, { 0, 6 }, { 5, 1 } },
        { "inside", { 0, 3 }, { 10, 2 }, { 0 }, { 10 } },
        { "same start", { 4, 4, 4 }, { 2, 6, 1 }, { 4 }, { 6 } },
        { "zero length at end", { 0, 4 }, { 4, 0 }, { 0 }, { 4 } },
        { "chain", { 8, 0, 3, 20, 12 }, { 5, 4, 6, 1, 2 }, { 0, 20 }, { 14, 1 } },
    };
    for (const RangeCase& c : cases) {
        IntArray starts = c.starts;
        IntArray lengths = c.lengths;
        SortAndMergeRanges(starts, lengths);
        EXPECT_EQ(starts, c.wantStarts) << c.name;
        EXPECT_EQ(lengths, c.wantLengths) << c.name;
    }
}

TEST(RangeSort, CarriedValuesTravelWithTheirRanges)
{
    // The longest of the merged ranges, 6, passes on its value 8.
    IntArray starts { 4, 4, 4 };
    IntArray lengths { 2, 6, 1 };
    IntArray values { 7, 8, 9 };
    SortAndMergeRanges(starts, lengths, &values);
    EXPECT_EQ(values, IntArray { 8 });

    IntArray s2 { 30, 10, 20 };
    IntArray l2 { 1, 1, 1 };
    IntArray v2 { 3, 1, 2 };
    SortAndMergeRanges(s2, l2, &v2);
    EXPECT_EQ(s2, (IntArray { 10, 20, 30 }));
    EXPECT_EQ(v2, (IntArray { 1, 2, 3 }));
}

TEST(RangeSort, ManyRangesComeOutSorted)
{
    IntArray starts;
    IntArray lengths;
    for (int i = 0; i < 200; ++i) {
        // 37 and 200 share no factor, so each of 0 to 199 turns up once; the factor 3 keeps ranges
        // of length 1 from touching.
        starts.append((i * 37) % 200 * 3);
        lengths.append(1);
    }
    SortAndMergeRanges(starts, lengths);
    ASSERT_EQ(starts.size(), 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(starts[i], i * 3);
}
