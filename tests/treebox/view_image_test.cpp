/*
 * Checks the byte image of a tree that SaveView writes and LoadView reads: a 4-byte item count, a
 * 4-byte selected index, then the item records as they lie in the item buffer. LoadView judges the
 * whole image before it takes anything over, so a refused image leaves records, selection and
 * events untouched. Record size depends on the box's settings, so the loading box must be set up
 * like the saving one first. A selection outside the items is no ground for refusal and becomes
 * -1.
 */
#include "tree_fixtures.h"

namespace {

// Sets up records with the extra value field: the header grows from 30 to 38 bytes. The field
// switch and HeaderSize must agree, and both must be set before records are written or loaded.
TreeItemStore* NoteTree(TreeItemStore& box)
{
    box.ExtraValueField = 1;
    box.HeaderSize = TreeItemStore::GetItemHeaderSize(true, true);
    return &box;
}

} // namespace

TEST(ViewImage, EmptyBoxSavesEightBytes)
{
    TreeItemStore box;
    // The count 0 is followed by the selection -1, which is ff ff ff ff in two's complement.
    EXPECT_EQ(Hex(box.SaveView()), "00 00 00 00 ff ff ff ff");
}

TEST(ViewImage, SavedImageByteForByte)
{
    TreeItemStore box;
    NoteTree(box);
    box.InsertChildItem(-1, "笔记", 1, 2, false);
    box.InsertChildItem(0, "B", 3, 0x0102030405060708LL, false);
    // The empty optional and the Leave values keep name, image and user data as inserted; only
    // state 3, check 1 and the extra value are written.
    box.SetItem(
        0, std::nullopt, TreeItemStore::LeaveImage, TreeItemStore::LeaveUserData, 3, 1, 1700000000123LL);
    box.SelectedItem = 1;
    // Numbers are little-endian, so the user data 0x0102030405060708 of B reads 08 07 down to 01,
    // and names are UTF-16. The records take 4 + 4 + 38 = 46 and 2 + 4 + 38 = 44 bytes.
    const char* expected = "02000000 01000000"
                           // 笔记, marker, level 0, image 1, selected image -1, user data 2, state 3, check 1
                           "147b b08b 01020304 00000000 01000000 ffffffff 0200000000000000 03 01"
                           // colours -1, extra 1700000000123
                           "ffffffff ffffffff 7b68e5cf8b010000"
                           // B at level 1
                           "4200 01020304 01000000 03000000 ffffffff 0807060504030201 00 00"
                           "ffffffff ffffffff 0000000000000000";
    EXPECT_EQ(Hex(box.SaveView()), Hex(FromHex(expected)));
}

TEST(ViewImage, SelectionOutsideTheItemsIsSavedAsNone)
{
    TreeItemStore box;
    Fill(box, Levels({ 0, 0, 0 }));
    box.SelectedItem = 5;
    EXPECT_EQ(box.SaveView().mid(4, 4), FromHex("ffffffff"));
    // Saving does more than write -1 into the image: it corrects the field of the box too.
    EXPECT_EQ(box.SelectedItem, -1);
}

TEST(ViewImage, RoundTripKeepsEveryField)
{
    TreeItemStore box;
    NoteTree(box);
    Fill(box, { { "笔记", 0, 2 }, { "第一章", 1, 3 }, { "附录 (1)", 2 }, { "B", 0, 1 } });
    box.SetItem(2, std::nullopt, 7, -5, TreeItemStore::LeaveState, 2, 99);
    box.SelectedItem = 2;
    const ByteBuffer image = box.SaveView();

    TreeItemStore loaded;
    // Needed before LoadView: with the default header of 30 bytes the records of 38 would not fit,
    // and the image would be refused.
    NoteTree(loaded);
    std::vector<int32_t> events;
    loaded.SelectionChanged.Bind([&](TreeItemStore*, int32_t item, int32_t cause, int32_t same) {
        // Packs the three arguments into one number. The expected 200 is item 2 with cause 0 and
        // same 0, and a single entry shows that the event came once.
        events.push_back(item * 100 + cause * 10 + same);
        return 0;
    });
    ASSERT_TRUE(loaded.LoadView(image, true));
    // Comparing the saved bytes covers each stored field at once; the checks below name the field
    // when one of them is wrong.
    EXPECT_EQ(loaded.SaveView(), image);
    EXPECT_EQ(loaded.ItemCount, 4);
    EXPECT_EQ(loaded.SelectedItem, 2);
    EXPECT_EQ(loaded.GetItemState(1), 3);
    EXPECT_EQ(loaded.GetItemImage(2), 7);
    EXPECT_EQ(loaded.GetItemData(2), -5);
    EXPECT_EQ(loaded.GetItemExtra(2), 99);
    EXPECT_EQ(loaded.GetItemPath(2), "笔记\\第一章\\附录 (1)");
    EXPECT_EQ(events, std::vector<int32_t> { 200 });
    // The expanded rows come back with the image.
    EXPECT_EQ(loaded.VisibleRowCount, 4);
}

TEST(ViewImage, LoadingWithoutReselectOrSelectionRaisesNothing)
{
    TreeItemStore box;
    Fill(box, Levels({ 0, 1 }));
    const ByteBuffer image = box.SaveView(); // selection -1
    int32_t events = 0;
    box.SelectionChanged.Bind([&](TreeItemStore*, int32_t, int32_t, int32_t) { return ++events; });
    // Reselecting is asked for, but the image has no selection, so there is nothing to report.
    EXPECT_TRUE(box.LoadView(image, true));
    box.SelectedItem = 1;
    // Here the image selects item 1, but reselecting is not asked for.
    EXPECT_TRUE(box.LoadView(box.SaveView(), false));
    EXPECT_EQ(events, 0);
    // An empty tree: count 0 and no records.
    EXPECT_TRUE(box.LoadView(FromHex("00000000ffffffff"), true));
    EXPECT_EQ(box.ItemCount, 0);
    EXPECT_EQ(box.SelectedItem, -1);
}

TEST(ViewImage, LoadInvalidatesCachesOfTheSameLength)
{
    TreeItemStore box;
    Fill(box, { { "A", 0 }, { "B", 1 }, { "C", 0 } });
    // The same three names give the same byte length, but C now lies below B. A cache judged only
    // by length would still call C a top-level item.
    const ByteBuffer other = [] {
        TreeItemStore b;
        Fill(b, { { "A", 0 }, { "B", 0 }, { "C", 1 } });
        return b.SaveView();
    }();
    ASSERT_TRUE(UseCaches(box));
    box.AutoRedraw = 0;
    ASSERT_TRUE(box.LoadView(other, false));
    EXPECT_FALSE(box.IsCacheUsable(box.ParentIndexCache));
    EXPECT_EQ(box.GetParentItem(2), 1);
}

TEST(ViewImage, DamagedImagesAreRefusedWhole)
{
    TreeItemStore good;
    Fill(good, { { "A", 0 }, { "B", 1 }, { "C", 2 } });
    const ByteBuffer image = good.SaveView();
    auto withLevel = [&](int32_t item, int32_t level) {
        ByteBuffer changed = image;
        // The level is the first header field: 8 bytes of image head, 36 per earlier item, then 2
        // for the name and 4 for the marker. For item 2 that is 8 + 72 + 6 = 86.
        item_record::WriteInt32(changed, 8 + item * 36 + 6, level);
        return changed;
    };
    auto withCount = [&](int32_t count) {
        ByteBuffer changed = image;
        item_record::WriteInt32(changed, 0, count);
        return changed;
    };
    struct Case {
        const char* what;
        ByteBuffer image;
    };
    // The good image holds 3 items at levels 0, 1 and 2 in 116 bytes. Most cases change one thing
    // in it, so a refusal points to a single rule; level 3 for C, for example, skips level 2 after
    // B.
    const Case cases[] = {
        { "empty", ByteBuffer() },
        { "seven bytes", FromHex("00000000ffffff") },
        { "count too high", withCount(4) },
        { "count too low", withCount(2) },
        { "negative count", withCount(-1) },
        { "first level 1", withLevel(0, 1) },
        { "level rising two steps", withLevel(2, 3) },
        { "negative level", withLevel(1, -1) },
        { "cut short", image.left(image.size() - 1) },
        { "bytes after the last record", image + ByteBuffer("\x00\x00", 2) },
        { "no marker", FromHex("01000000ffffffff41004200") },
        { "header size of another box",
            [] {
                TreeItemStore b;
                b.ExtraValueField = 1;
                b.HeaderSize = 38;
                Fill(b, { { "A", 0 } });
                return b.SaveView();
            }() },
        // A stored count of -1 and a body that is no record.
        { "nine bytes", FromHex("ffffffffffffffff41") },
        { "negative count without records", FromHex("ffffffffffffffff") },
    };
    for (const Case& c : cases) {
        TreeItemStore box;
        Fill(box, Levels({ 0, 1 }));
        // The box starts with items and a selection of its own, so that a partly loaded image
        // would show in the comparison with the state before.
        box.SelectedItem = 1;
        const ByteBuffer before = box.SaveView();
        int32_t events = 0;
        box.SelectionChanged.Bind([&](TreeItemStore*, int32_t, int32_t, int32_t) { return ++events; });
        EXPECT_FALSE(box.LoadView(c.image, true)) << c.what;
        EXPECT_EQ(box.SaveView(), before) << c.what;
        EXPECT_EQ(events, 0) << c.what;
    }
}

// Every name an insert or a rename takes comes back from the saved image:
// the box judges only the records' structure.
TEST(ViewImage, EveryNameTheBoxTakesLoadsBack)
{
    // The names include an empty one, the path separator, a control character and "..", which a
    // check of names might turn away.
    const Text names[] = { "", "a\\b", "..", QString::fromUtf16(u"a\u0007"), "x:y", "名", "a/b" };
    for (const Text& name : names) {
        SCOPED_TRACE(name.toStdString());
        TreeItemStore box;
        ASSERT_EQ(box.InsertChildItem(-1, "A", 0, 0, false), 0);
        ASSERT_EQ(box.InsertChildItem(0, "B", 0, 0, false), 1);
        ASSERT_EQ(box.SetItem(1, name), 1);
        // The sibling goes behind the whole subtree of item 0, which is items 0 and 1, and so
        // becomes item 2.
        ASSERT_EQ(box.InsertSiblingItem(0, name, 0, 0, true), 2);
        const ByteBuffer image = box.SaveView();
        TreeItemStore loaded;
        ASSERT_TRUE(loaded.LoadView(image, false));
        EXPECT_EQ(loaded.GetItemText(1), name);
        EXPECT_EQ(loaded.GetItemText(2), name);
        EXPECT_EQ(loaded.SaveView(), image);
    }
}

// Taking the image over gives the same box as loading a copy of it.
TEST(ViewImage, LoadingATakenImageMatchesLoadingACopy)
{
    TreeItemStore box;
    Fill(box, { { "A", 0 }, { "B", 1 }, { "C", 0 } });
    box.SelectedItem = 1;
    const ByteBuffer image = box.SaveView();
    TreeItemStore taken;
    ByteBuffer owned(image.constData(), image.size());
    ASSERT_TRUE(taken.LoadView(std::move(owned), false));
    EXPECT_EQ(taken.SaveView(), image);
    EXPECT_EQ(taken.GetParentItem(1), 0);
    // The image claims a count of -1 and has one stray byte after its head. Refusing it must leave
    // the tree loaded before in place, also when the buffer is handed over.
    EXPECT_FALSE(taken.LoadView(ByteBuffer("\xff\xff\xff\xff\xff\xff\xff\xff\x41", 9), false));
    EXPECT_EQ(taken.SaveView(), image);
}

TEST(ViewImage, SelectionOutsideTheLoadedItemsBecomesNone)
{
    TreeItemStore box;
    Fill(box, Levels({ 0, 0 }));
    ByteBuffer image = box.SaveView();
    // Offset 4 holds the selected index; 5 is outside the two items.
    item_record::WriteInt32(image, 4, 5);
    int32_t events = 0;
    box.SelectionChanged.Bind([&](TreeItemStore*, int32_t, int32_t, int32_t) { return ++events; });
    ASSERT_TRUE(box.LoadView(image, true));
    EXPECT_EQ(box.SelectedItem, -1);
    EXPECT_EQ(events, 0);
}

// A loaded box saves its image without copying the records; keeping that
// image while the box changes leaves the image as it was.
TEST(ViewImage, SavedImageSharesTheLoadedBufferAndStaysAsSaved)
{
    TreeItemStore source;
    Fill(source, { { "A", 0 }, { "B", 1 }, { "C", 0 } });
    source.SelectedItem = 2;
    const ByteBuffer original = source.SaveView();
    // Runs once with an image passed as a copy and once with one handed over, since both must give
    // the same sharing.
    for (bool taken : { false, true }) {
        TreeItemStore box;
        if (taken)
            ASSERT_TRUE(box.LoadView(ByteBuffer(original.constData(), original.size()), false));
        else
            ASSERT_TRUE(box.LoadView(original, false));
        const ByteBuffer image = box.SaveView();
        EXPECT_EQ(image, original);
        // The same address proves that the records were not copied. It has to be checked before
        // the first change, because the box then needs records apart from those of the kept image.
        EXPECT_EQ(image.constData() + 8, box.ItemBuffer.constData());
        box.SelectedItem = 0;
        EXPECT_EQ(box.SetItem(1, Text("renamed")), 1);
        box.InsertChildItem(-1, "D", 0, 0, false);
        EXPECT_EQ(image, original);
        EXPECT_EQ(box.GetItemText(1), "renamed");
        const ByteBuffer second = box.SaveView();
        EXPECT_EQ(item_record::ReadInt32(second, 0), 4);
        EXPECT_EQ(item_record::ReadInt32(second, 4), 0);
        // A second image while the first is kept: each says what it said.
        box.SelectedItem = 1;
        const ByteBuffer third = box.SaveView();
        EXPECT_EQ(item_record::ReadInt32(second, 4), 0);
        EXPECT_EQ(item_record::ReadInt32(third, 4), 1);
        // The heads differ in the selection, but the records from byte 8 on are the same in both
        // images.
        EXPECT_EQ(second.mid(8), third.mid(8));
        TreeItemStore again;
        ASSERT_TRUE(again.LoadView(third, false));
        EXPECT_EQ(again.SaveView(), third);
    }
}
