/*
 * Checks the byte form of an item: a UTF-16 name, the marker 01 02 03 04, then a header whose size
 * depends on the optional fields. No length is stored, so a reader finds the end of a name by
 * searching for the marker and then steps over the header by its known size. That holds only if
 * names cannot contain the marker and headers are not searched, which is what most of these tests
 * are about. The last one checks whole buffers of records.
 */
#include "tree_fixtures.h"

using namespace item_record;

TEST(ItemRecord, NewRecordsAreLaidOutByteForByte)
{
    struct Case {
        bool colours;
        bool extra;
        const char* hex;
    };
    // Numbers are little-endian: image 5 is 05000000 and user data 7 is 0700000000000000. The
    // header takes 22 bytes, and the colours and the extra value add 8 each. Either one alone
    // gives 30, so the size does not tell which is there; new colours are ffffffff and a new extra
    // value is 0.
    const Case cases[] = {
        { false, false, "4100 01020304 00000000 05000000 ffffffff 0700000000000000 00 00" },
        { true, false, "4100 01020304 00000000 05000000 ffffffff 0700000000000000 00 00 ffffffff ffffffff" },
        { false, true, "4100 01020304 00000000 05000000 ffffffff 0700000000000000 00 00 0000000000000000" },
        { true, true,
            "4100 01020304 00000000 05000000 ffffffff 0700000000000000 00 00 ffffffff ffffffff "
            "0000000000000000" },
    };
    for (const Case& c : cases) {
        ByteBuffer record;
        AppendNewRecord(record, u"A", 0, 5, 7, c.colours, c.extra);
        EXPECT_EQ(Hex(record), Hex(FromHex(c.hex))) << c.colours << c.extra;
        EXPECT_EQ(record.size(), 2 + 4 + HeaderSize(c.colours, c.extra));
    }
}

TEST(ItemRecord, MarkerIsFoundOnlyAtEvenOffsets)
{
    // Code units 0100 0302 0004 hold the bytes 01 02 03 04 at the odd offset 1.
    const Text name = QString::fromUtf16(u"\u0100\u0302\u0004");
    ByteBuffer record;
    AppendNewRecord(record, name, 0, 0, 0, true, false);
    // The name takes bytes 0 to 5, so the real marker is at 6. A search that went byte by byte
    // would stop at 1.
    EXPECT_EQ(FindMarker(record.constData(), int32_t(record.size()), 0), 6);
    EXPECT_EQ(FindMarker(record.constData(), int32_t(record.size()), 7), -1);
    EXPECT_FALSE(NameHoldsMarker(name));
    // These two units after the x are the bytes 01 02 03 04 at the even offset 2, which is a
    // marker to every reader.
    EXPECT_TRUE(NameHoldsMarker(QString::fromUtf16(u"x\u0201\u0403")));
}

TEST(ItemRecord, HeaderValuesThatSpellTheMarkerAreSkipped)
{
    // User data whose bytes read 01 02 03 04 twice: a scan through headers
    // would take it for markers.
    TreeItemStore box;
    box.ExtraValueField = 1;
    box.HeaderSize = TreeItemStore::GetItemHeaderSize(true, true);
    // Even offsets do not help here: in the first record the name ends at 10 and the header starts
    // at 14, so the image is at 18 and the user data at 26, both even.
    for (const char16_t* name : { u"first", u"second", u"third" })
        box.InsertChildItem(-1, QString::fromUtf16(name), 0x04030201, 0x0403020104030201LL, false);
    box.SetItem(1, std::nullopt, TreeItemStore::LeaveImage, TreeItemStore::LeaveUserData,
        TreeItemStore::LeaveState, TreeItemStore::LeaveCheck, 0x0403020104030201LL);
    EXPECT_EQ(NamesOf(box), (std::vector<Text> { "first", "second", "third" }));
    EXPECT_EQ(box.GetItemText(2), "third");
    EXPECT_EQ(box.GetItemExtra(1), 0x0403020104030201LL);
    // Looking backwards has to keep out of the headers too, and so does loading the saved bytes
    // below.
    EXPECT_EQ(box.GetPreviousSibling(2), 1);
    EXPECT_EQ(box.LoadView(box.SaveView(), false), true);
    EXPECT_EQ(box.ItemCount, 3);
}

TEST(ItemRecord, NamesThatSpellTheMarkerAreRefused)
{
    TreeItemStore box;
    const Text marker = QString::fromUtf16(u"a\u0201\u0403b");
    // Stored, this name would end at its second unit and the rest would be read as a header. Both
    // inserts refuse it with -1 and SetItem with 0, and the item keeps its old name.
    EXPECT_EQ(box.InsertChildItem(-1, marker, 0, 0, false), -1);
    EXPECT_EQ(box.InsertSiblingItem(-1, marker, 0, 0, true), -1);
    ASSERT_EQ(box.InsertChildItem(-1, "ok", 0, 0, false), 0);
    EXPECT_EQ(box.SetItem(0, marker), 0);
    EXPECT_EQ(box.GetItemText(0), "ok");
    EXPECT_EQ(box.ItemCount, 1);
}

TEST(ItemRecord, NamesAreStoredUpToTheirFirstNul)
{
    TreeItemStore box;
    box.InsertChildItem(-1, QString::fromUtf16(u"ab\u0000cd"), 0, 0, false);
    EXPECT_EQ(box.GetItemText(0), "ab");
}

TEST(ItemRecord, RecordBuffersAreCheckedWhole)
{
    // The first record may be at any level, here 2, and the others are measured against it: none
    // may be lower. A whole tree given to BuildFromRecords has to start at 0 instead.
    const ByteBuffer three = RecordsOf(Levels({ 2, 3, 3 }));
    struct Case {
        ByteBuffer records;
        int32_t expected;
    };
    const Case cases[] = {
        { ByteBuffer(), 0 }, { three, 3 }, { three.left(three.size() - 1), -1 }, // the last header cut short
        { three + ByteBuffer("xy"), -1 }, // bytes after the last record
        { RecordsOf(Levels({ 1, 3 })), -1 }, // a level rising two steps
        { RecordsOf(Levels({ 2, 1 })), -1 }, // below the first record's level
        { RecordsOf(Levels({ 0 }), false, false), -1 }, // another header size
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckRecordBuffer(c.records, 30), c.expected) << Hex(c.records);
}
