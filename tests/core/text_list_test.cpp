/*
 * Checks a list of texts that keeps its characters joined in one buffer, Chars, and finds each
 * item through a pair of start and length in Spans. Append adds to both, GetItem cuts an item out
 * and puts ItemPrefix in front, and Clear or Reset empties them. Further tests pin down the stream
 * layout, copying, and how pairs that don't fit the buffer are read.
 */
#include <gtest/gtest.h>

#include "core/containers/text_list.h"

namespace {

struct Pair {
    int32_t start;
    int32_t length;
};

// Decodes Spans as consecutive 32-bit integers, start then length, so one item takes 8 bytes. The
// tests can thus check the pairs apart from GetItem.
QList<Pair> Pairs(const rg_TovrinWenBenShuZuLei& list)
{
    QList<Pair> pairs;
    ByteStream stream(list.Spans);
    for (int32_t i = 0; i < list.Count(); ++i) {
        Pair p {};
        stream.ReadInt32(p.start);
        stream.ReadInt32(p.length);
        pairs.append(p);
    }
    return pairs;
}

// Gives Chars "abc" with the pairs (0,1), (1,0) and (1,2); the empty item has its own index but no
// characters.
rg_TovrinWenBenShuZuLei ListOfAEmptyBc()
{
    rg_TovrinWenBenShuZuLei list;
    list.Append(QStringLiteral("a"));
    list.Append(Text());
    list.Append(QStringLiteral("bc"));
    return list;
}

} // namespace

TEST(TextList, NewListIsEmpty)
{
    rg_TovrinWenBenShuZuLei list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetItem(0), Text());
    EXPECT_EQ(list.SpareIndex, -1);
    EXPECT_EQ(list.NonRepeatingRandom.LastValue, -1);
}

TEST(TextList, AppendKeepsOneBufferAndPairs)
{
    rg_TovrinWenBenShuZuLei list;
    // Append returns the number of characters added, not the index of the new item.
    EXPECT_EQ(list.Append(QStringLiteral("a")), 1);
    EXPECT_EQ(list.Append(Text()), 0);
    EXPECT_EQ(list.Append(QStringLiteral("bc")), 2);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Chars, QStringLiteral("abc"));
    EXPECT_EQ(list.TotalChars, 3);
    EXPECT_EQ(list.LastLength, 2);
    const QList<Pair> pairs = Pairs(list);
    ASSERT_EQ(pairs.size(), 3);
    EXPECT_EQ(pairs[0].start, 0);
    EXPECT_EQ(pairs[0].length, 1);
    EXPECT_EQ(pairs[1].start, 1);
    EXPECT_EQ(pairs[1].length, 0);
    EXPECT_EQ(pairs[2].start, 1);
    EXPECT_EQ(pairs[2].length, 2);
    EXPECT_EQ(list.GetItem(0), QStringLiteral("a"));
    EXPECT_EQ(list.GetItem(1), Text());
    EXPECT_EQ(list.GetItem(2), QStringLiteral("bc"));
    EXPECT_EQ(list.GetItem(3), Text());
    EXPECT_EQ(list.GetItem(-1), Text());
}

TEST(TextList, AppendStopsAtZeroCharacter)
{
    rg_TovrinWenBenShuZuLei list;
    // The explicit length 5 carries the zero character into the text. Without it fromUtf16 would
    // stop there itself, and Append would not be tested.
    EXPECT_EQ(list.Append(Text::fromUtf16(u"ab\0cd", 5)), 2);
    EXPECT_EQ(list.GetItem(0), QStringLiteral("ab"));
}

TEST(TextList, PrefixGoesInFrontOfEveryItem)
{
    rg_TovrinWenBenShuZuLei list = ListOfAEmptyBc();
    list.ItemPrefix = QStringLiteral("x");
    EXPECT_EQ(list.GetItem(0), QStringLiteral("xa"));
    EXPECT_EQ(list.GetItem(1), QStringLiteral("x"));
    EXPECT_EQ(list.GetItem(2), QStringLiteral("xbc"));
    // Index 3 is past the end, yet the result is the prefix and not an empty text.
    EXPECT_EQ(list.GetItem(3), QStringLiteral("x"));
}

TEST(TextList, ClearKeepsPrefixAndStartsOver)
{
    rg_TovrinWenBenShuZuLei list = ListOfAEmptyBc();
    list.ItemPrefix = QStringLiteral("目录\\");
    list.NonRepeatingRandom.Remaining = { 1, 2 };
    list.IndexSet = { 4 };
    list.SpareIndex = 9;
    list.Clear(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.TotalChars, 0);
    EXPECT_EQ(list.Chars, Text());
    EXPECT_EQ(list.ItemPrefix, QStringLiteral("目录\\"));
    // LastLength still tells the length of "bc", the last item added; Clear does not reset it.
    EXPECT_EQ(list.LastLength, 2);
    EXPECT_EQ(list.SpareIndex, -1);
    EXPECT_TRUE(list.NonRepeatingRandom.Remaining.isEmpty());
    EXPECT_TRUE(list.IndexSet.empty());
    list.Clear(2000);
    list.Append(QStringLiteral("新"));
    // The first start after clearing is 0 again, whatever number was given to Clear.
    EXPECT_EQ(Pairs(list)[0].start, 0);
    EXPECT_EQ(list.GetItem(0), QStringLiteral("目录\\新"));
}

TEST(TextList, StreamRoundTripAndLayout)
{
    rg_TovrinWenBenShuZuLei list = ListOfAEmptyBc();
    list.ItemPrefix = QStringLiteral("p");
    list.NonRepeatingRandom.Remaining = { 5, 6 };
    list.NonRepeatingRandom.LastValue = 3;
    list.SpareFlag = 1;
    ByteStream out;
    list.SaveToStream(out);
    const QByteArray bytes = out.Bytes();
    // Chars (4 + 6 + 2), prefix (4 + 2 + 2), spans (4 + 24), three ints,
    // the random source (4 + 8 + 4) and the flag.
    EXPECT_EQ(bytes.size(), 12 + 8 + 28 + 12 + 16 + 4);
    // Offset 60 is 12 + 8 + 28 + 12, where the random source begins. Two integers of 4 bytes give
    // the count 8.
    EXPECT_EQ(bytes.mid(60, 4), QByteArray::fromHex("08000000")); // Remaining as a byte count

    rg_TovrinWenBenShuZuLei back;
    ByteStream in(bytes);
    back.LoadFromStream(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(back.Count(), 3);
    EXPECT_EQ(back.GetItem(2), QStringLiteral("pbc"));
    EXPECT_EQ(back.NonRepeatingRandom.Remaining, (IntArray { 5, 6 }));
    EXPECT_EQ(back.NonRepeatingRandom.LastValue, 3);
    EXPECT_EQ(back.SpareFlag, 1);

    rg_TovrinWenBenShuZuLei shortRead;
    // The first two fields take 20 bytes, so 30 bytes end within the spans. The pairs that did
    // arrive are not kept, hence the count of 0.
    ByteStream truncated(bytes.left(30));
    shortRead.LoadFromStream(truncated);
    EXPECT_EQ(truncated.Status(), ByteStream::StatusShortRead);
    EXPECT_EQ(shortRead.Count(), 0);
}

TEST(TextList, CloneCopiesEverythingAndEqualsOnlyItself)
{
    rg_TovrinWenBenShuZuLei list = ListOfAEmptyBc();
    list.IndexSet = { 1, 2 };
    list.NonRepeatingRandom.Remaining = { 7 };
    auto copy = std::static_pointer_cast<rg_TovrinWenBenShuZuLei>(list.Clone());
    EXPECT_EQ(copy->GetItem(2), QStringLiteral("bc"));
    EXPECT_EQ(copy->IndexSet, list.IndexSet);
    EXPECT_EQ(copy->NonRepeatingRandom.Remaining, (IntArray { 7 }));
    EXPECT_TRUE(list.IsEqual(list));
    // Even an unchanged copy is not equal, because this list does not compare by contents.
    EXPECT_FALSE(list.IsEqual(*copy));
    copy->Reset();
    EXPECT_EQ(copy->Count(), 0);
    EXPECT_TRUE(copy->IndexSet.empty());
}

TEST(TextList, DamagedPairsReadAsEmptyItems)
{
    rg_TovrinWenBenShuZuLei list;
    list.Chars = QStringLiteral("abc");
    // Three pairs: (2,5), (10,1) and (-1,2). The first starts inside "abc" and is cut at its end,
    // leaving "c"; the other two start outside the buffer and give empty texts.
    list.Spans = QByteArray::fromHex("02000000050000000a00000001000000ffffffff02000000");
    EXPECT_EQ(list.GetItem(0), QStringLiteral("c"));
    EXPECT_EQ(list.GetItem(1), Text());
    EXPECT_EQ(list.GetItem(2), Text());
}
