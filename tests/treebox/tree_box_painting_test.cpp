// The painted rows, checked pixel by pixel: selection and focus colours,
// check boxes, icons, bold and coloured texts, expand boxes, lines and the
// texts drawn (count suffix, long names).
#include "tree_box_fixture.h"

namespace {

// Each test builds a box with Make, loads items, changes box fields or header bytes, lays out
// again and then samples the picture at points computed from the row geometry the box publishes
// (RowHitLeft, RowHitRight, RowExpandBoxX, RowCheckBoxX). Slots number the visible rows and items
// number the records, so the two differ once a collapsed branch hides something. Colours are
// written blue-green-red, so 0x0000FF is red, and pass through Rgb before a pixel is compared. A
// field or header changed after loading shows only after Relayout.
constexpr int32_t Red = 0x0000FF;
constexpr int32_t Selection = 0xC06000;

class TreeBoxPaintingTest : public TreeBoxTest {
protected:
    // Writes header fields of an item in place and draws again.
    void SetHeaderByte(int32_t item, int32_t field, uint8_t value)
    {
        // ASSERT_TRUE in a void helper leaves only the helper, so the calling test runs on after a
        // failed lookup.
        TreeItemLocator locator;
        ASSERT_TRUE(box->LocateItem(item, locator, 0));
        // locator[1] is the last byte of the item's header, so the header starts at locator[1] -
        // HeaderSize + 1: with 99 and a size of 30, field 0 is byte 70. Only the buffer changes
        // here; the callers follow with Relayout(-1).
        item_record::WriteByte(box->ItemBuffer, int64_t(locator[1]) - box->HeaderSize + 1 + field, value);
    }
    void SetHeaderInt(int32_t item, int32_t field, int32_t value)
    {
        TreeItemLocator locator;
        ASSERT_TRUE(box->LocateItem(item, locator, 0));
        item_record::WriteInt32(box->ItemBuffer, int64_t(locator[1]) - box->HeaderSize + 1 + field, value);
    }
    // Pixels of a colour in a row's text cell.
    int InText(int32_t slot, int32_t bgr) const
    {
        // The left edge works out to TextX, so an icon in front of the text is never counted.
        return CountColour(bgr, box->RowHitRight[slot] - MeasuredText(slot), RowTop(slot),
            box->RowHitRight[slot], RowTop(slot) + box->RowHeight);
    }
    int32_t MeasuredText(int32_t slot) const { return box->RowHitRight[slot] - TextX(slot); }
    int32_t TextX(int32_t slot) const
    {
        // The hit area starts at the icon when there is one, and Margin separates icon and text.
        // With IconSize 0 the text starts right at RowHitLeft.
        return box->RowHitLeft[slot] + box->IconSize + (box->IconSize > 0 ? box->Margin : 0);
    }
    // x is relative to the row surface and is moved by SurfaceLeft into the picture; y is used as
    // it is.
    QRgb PixelAt(int32_t x, int32_t y) const { return Picture().pixel(x + box->SurfaceLeft, y); }
};

// The filled blocks give areas of the pure text colour, which the exact colour counts need; thin
// glyphs may be all blended edge pixels.
const Text Solid = QStringLiteral("H■H■H■");

TEST_F(TreeBoxPaintingTest, SelectedRowIsWhiteOnBlueFramedTwoPixelsWider)
{
    // A red text colour tells the normal text apart from the white text of the selected row.
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) { b.TextColour = Red; });
    Load({ { Solid, 0, 0 }, { Solid, 0, 0 } });
    box->SelectItem(0);
    const int32_t mid = RowTop(0) + box->RowHeight / 2;
    // RowHitRight is the first pixel past the text, so the highlight reaches one pixel beyond the
    // text on both sides and the outline takes the next one.
    EXPECT_EQ(PixelAt(TextX(0) - 1, mid), Rgb(Selection));
    EXPECT_EQ(PixelAt(box->RowHitRight[0], mid), Rgb(Selection));
    // The frame's outline is drawn in the background colour.
    EXPECT_EQ(PixelAt(TextX(0) - 2, mid), Rgb(0xFFFFFF));
    EXPECT_EQ(PixelAt(box->RowHitRight[0] + 1, mid), Rgb(0xFFFFFF));
    EXPECT_GT(InText(0, 0xFFFFFF), 0);
    EXPECT_EQ(InText(0, Red), 0);
    EXPECT_GT(InText(1, Red), 0);
    EXPECT_EQ(InText(1, Selection), 0);
    // Full-row selection spans the surface.
    box->FullRowSelect = 1;
    box->Relayout(-1);
    EXPECT_EQ(PixelAt(1, mid), Rgb(Selection));
    EXPECT_EQ(PixelAt(box->RowSurface.width() - 2, mid), Rgb(Selection));
    // A greyed box keeps the highlight but draws the text grey.
    box->GreyedOut = 1;
    box->Relayout(-1);
    EXPECT_EQ(PixelAt(1, mid), Rgb(Selection));
    EXPECT_GT(InText(0, 0x808080), 0);
    EXPECT_EQ(InText(0, 0xFFFFFF), 0);
    EXPECT_GT(InText(1, 0x808080), 0);
    // y 210 lies far below the two rows, so this reads the empty background of the greyed box.
    EXPECT_EQ(PixelAt(box->RowSurface.width() - 2, 210), Rgb(0xECECEC));
}

TEST_F(TreeBoxPaintingTest, FocusModeThreeDimsRowsOutsideTheSelectionsBranch)
{
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) {
        b.TextColour = Red;
        b.FocusColourMode = 3;
    });
    // Items 0, 1 and 2 form one chain, 3 and 4 a second branch. State 2 expands the parents, so
    // all five rows show and slot equals item.
    Load({ { Solid, 0, 2 }, { Solid, 1, 2 }, { Solid, 2, 0 }, { Solid, 0, 2 }, { Solid, 1, 0 } });
    box->SelectItem(2);
    for (int32_t slot : { 0, 1 }) {
        EXPECT_GT(InText(slot, Red), 0) << slot;
        EXPECT_EQ(InText(slot, 0x808080), 0) << slot;
    }
    for (int32_t slot : { 3, 4 }) {
        EXPECT_GT(InText(slot, 0x808080), 0) << slot;
        EXPECT_EQ(InText(slot, Red), 0) << slot;
    }
    // Mode 2: the selection's parent and its children.
    box->FocusColourMode = 2;
    box->Relayout(-1);
    // Item 1 is the parent of the selected item 2 and keeps its colour; item 0, the grandparent,
    // kept it in mode 3 but is dimmed here.
    EXPECT_GT(InText(1, Red), 0);
    EXPECT_GT(InText(0, 0x808080), 0);
}

TEST_F(TreeBoxPaintingTest, ItemColoursAndTheColourEventColourTheText)
{
    Make();
    Load({ { Solid, 0, 0 }, { Solid, 0, 0 }, { Solid, 0, 0 } });
    SetHeaderInt(0, item_record::kForeColourOffset, 0x00AA00);
    SetHeaderInt(1, item_record::kBackColourOffset, 0x00FFFF);
    box->Relayout(-1);
    EXPECT_GT(InText(0, 0x00AA00), 0);
    // Item 1 has only its back colour set. InText counts any pixel of the cell, so the fill behind
    // the glyphs is enough.
    EXPECT_GT(InText(1, 0x00FFFF), 0);
    EXPECT_GT(InText(2, 0x000000), 0);
    box->RaiseItemTextColour = 1;
    // The handler receives the colour chosen so far and returns the one to draw. Handing it back
    // unchanged is what keeps item 0 at 0x00AA00.
    box->ItemTextColour.Bind(window.get(),
        [](rg_TovrinShuXingKuang*, int32_t item, int32_t colour) { return item == 2 ? 0xFF0000 : colour; });
    box->Relayout(-1);
    EXPECT_GT(InText(2, 0xFF0000), 0);
    EXPECT_GT(InText(0, 0x00AA00), 0);
}

TEST_F(TreeBoxPaintingTest, BoldRowsAreDrawnHeavier)
{
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) { b.TextColour = Red; });
    // State 1 makes the first row bold; both rows have the same text, so only the weight can
    // change the count.
    Load({ { Solid, 0, 1 }, { Solid, 0, 0 } });
    EXPECT_GT(InText(0, Red), InText(1, Red));
    EXPECT_GE(box->RowHitRight[0], box->RowHitRight[1]);
}

TEST_F(TreeBoxPaintingTest, CheckBoxesShowTheirThreeStatesAndNoneForState3)
{
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) { b.CheckBoxes = 1; });
    Load(Levels({ 0, 0, 0, 0 }));
    for (int32_t item = 0; item < 4; ++item)
        SetHeaderByte(item, item_record::kCheckOffset, uint8_t(item));
    box->Relayout(-1);
    const int32_t e = box->ExpandBoxSize;
    // The box is centred with the odd pixel above it: a row of 22 and a box of 13 give (22 - 13 +
    // 1) / 2 = 5.
    const auto boxTop = [&](int32_t slot) { return RowTop(slot) + (box->RowHeight - e + 1) / 2; };
    for (int32_t slot = 0; slot < 3; ++slot) {
        ASSERT_NE(box->RowCheckBoxX[slot], rg_TovrinShuXingKuang::NoColumn);
        EXPECT_EQ(PixelAt(box->RowCheckBoxX[slot], boxTop(slot) + e / 2), Rgb(0xFF0000)) << slot;
    }
    const int32_t x = box->RowCheckBoxX[0];
    EXPECT_EQ(PixelAt(x + e / 2, boxTop(0) + e / 2), Rgb(0xFFFFFF));
    EXPECT_EQ(PixelAt(x + e / 2, boxTop(1) + e / 2), Rgb(0x6666FF));
    // Partly ticked: the lower-left half.
    EXPECT_EQ(PixelAt(x + 4, boxTop(2) + e - 5), Rgb(0x6666FF));
    EXPECT_EQ(PixelAt(x + e - 5, boxTop(2) + 4), Rgb(0xFFFFFF));
    // State 3 keeps the column but draws no box.
    EXPECT_EQ(box->RowCheckBoxX[3], rg_TovrinShuXingKuang::NoColumn);
    EXPECT_EQ(PixelAt(x, boxTop(3) + e / 2), Rgb(0xFFFFFF));
    EXPECT_EQ(box->RowHitLeft[3], box->RowHitLeft[0]);
    // A click on the box steps it: 0 -> 1 -> 0 with CheckMode 2.
    QTest::mouseClick(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, QPoint(x + 7, boxTop(0) + 7));
    EXPECT_EQ(PixelAt(x + e / 2, boxTop(0) + e / 2), Rgb(0x6666FF));
}

TEST_F(TreeBoxPaintingTest, IconsAreDrawnCentredAndAnIndexOutsideTheListDrawsNone)
{
    Make();
    // The last picture added sizes the icon cell.
    box->AddImage(PictureBytes(10, 10, 0x00AA00));
    box->AddImage(PictureBytes(16, 16, Red));
    ASSERT_EQ(box->IconSize, 16);
    // Only two pictures were added, so image 2 of the last item is outside the list.
    Load(Levels({ 0, 0, 0 })); // images 0, 1 and 2
    SetHeaderInt(0, item_record::kSelectedImageOffset, 1);
    box->Relayout(-1);
    const auto iconCentre = [&](int32_t slot) {
        // In a row of 22 the 16 pixel cell starts (22 - 16 + 1) / 2 = 3 down, which puts its
        // centre at 11.
        return QPoint(box->RowHitLeft[slot] + 8, RowTop(slot) + (box->RowHeight - 16 + 1) / 2 + 8);
    };
    EXPECT_EQ(PixelAt(iconCentre(0).x(), iconCentre(0).y()), Rgb(0x00AA00));
    // A 10 pixel picture in a 16 pixel cell starts 3 pixels in, so pixel 1 is still background;
    // the 16 pixel picture of item 1 covers it.
    EXPECT_EQ(PixelAt(box->RowHitLeft[0] + 1, iconCentre(0).y()), Rgb(0xFFFFFF)); // the small one is centred
    EXPECT_EQ(PixelAt(iconCentre(1).x(), iconCentre(1).y()), Rgb(Red));
    EXPECT_EQ(PixelAt(box->RowHitLeft[1] + 1, iconCentre(1).y()), Rgb(Red));
    EXPECT_EQ(PixelAt(iconCentre(2).x(), iconCentre(2).y()), Rgb(0xFFFFFF));
    // The selected item draws its selected image.
    box->SelectItem(0);
    EXPECT_EQ(PixelAt(iconCentre(0).x(), iconCentre(0).y()), Rgb(Red));
}

TEST_F(TreeBoxPaintingTest, ExpandBoxesShowPlusOrMinusAndSiblingsAreJoined)
{
    Make();
    // "a" is collapsed and hides a1, so slots 0 to 4 show a, b, b1, b2 and c.
    Load({ { "a", 0, 0 }, { "a1", 1, 0 }, { "b", 0, 2 }, { "b1", 1, 0 }, { "b2", 1, 0 }, { "c", 0, 0 } });
    const int32_t e = box->ExpandBoxSize;
    // The middle of the box, where the strokes cross: 6 for a box of 13. The probes at offset 5
    // sit on one stroke only, which is how plus and minus are told apart.
    const int32_t m = (e - 4) / 2 + 2;
    const auto boxTop = [&](int32_t slot) { return RowTop(slot) + (box->RowHeight - e + 1) / 2; };
    // Collapsed "a": plus; expanded "b": minus only; leaf "c": no box.
    const int32_t x = box->RowExpandBoxX[0];
    EXPECT_EQ(PixelAt(x + m, boxTop(0) + 5), Rgb(0));
    EXPECT_EQ(PixelAt(x + 5, boxTop(0) + m), Rgb(0));
    EXPECT_EQ(PixelAt(x + m, boxTop(1) + 5), Rgb(0xFFFFFF));
    EXPECT_EQ(PixelAt(x + 5, boxTop(1) + m), Rgb(0));
    EXPECT_EQ(PixelAt(x + 2, boxTop(1) + 5), Rgb(0xFF8080));
    EXPECT_EQ(box->RowExpandBoxX[4], rg_TovrinShuXingKuang::NoColumn);
    // b1 and b2 are joined Margin pixels left of their column, with stubs.
    const int32_t column = 6 + (6 + e);
    const int32_t my2 = RowTop(2) + box->RowHeight / 2;
    const int32_t my3 = RowTop(3) + box->RowHeight / 2;
    EXPECT_EQ(PixelAt(column - 6, (my2 + my3) / 2), Rgb(0xC0C0C0));
    EXPECT_EQ(PixelAt(column + e / 2, my3), Rgb(0xC0C0C0));
    // No line runs up from a first child to its parent.
    EXPECT_NE(PixelAt(column - 6, RowTop(2) - 2), Rgb(0xC0C0C0));
}

TEST_F(TreeBoxPaintingTest, TextsCarryTheCountAndLongNamesAreCut)
{
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) {
        // Only level 0 items with descendants get the count: "b" has none, and "y" is at level 1
        // although it has a child.
        b.CountSuffixLevel = 0;
        b.RaiseItemDisplayText = 1;
    });
    std::map<int32_t, Text> drawn;
    // The handler records the text it is offered for each item; a later pass overwrites the
    // earlier entry.
    box->ItemDisplayText.Bind(window.get(), [&](rg_TovrinShuXingKuang*, int32_t item, Text& text) {
        drawn[item] = text;
        return 0;
    });
    const Text longName = Text(1500, QChar('n'));
    Load({ { "a", 0, 2 }, { "x", 1, 0 }, { "y", 1, 2 }, { "z", 2, 0 }, { "b", 0, 0 },
        { longName + QStringLiteral("\r\n"), 0, 0 } });
    // The count takes in the whole branch, x, y and z, not just the two direct children.
    EXPECT_EQ(drawn[0], QStringLiteral("a (3)"));
    EXPECT_EQ(drawn[4], QStringLiteral("b"));
    EXPECT_EQ(drawn[2], QStringLiteral("y"));
    // The name is cut to 1000 characters and two dots are added, which also drops the line break
    // at its end. The tip holds the cut name without the dots.
    EXPECT_EQ(drawn[5], longName.left(1000) + QStringLiteral(".."));
    EXPECT_EQ(box->RowTips[5], longName.left(1000));
    EXPECT_EQ(box->RowHitRight[0] - box->RowHitLeft[0], MeasureWidthOf(*box, QStringLiteral("a (3)")));
    // A handler's text is what is drawn and measured.
    box->ItemDisplayText.Bind(window.get(), [](rg_TovrinShuXingKuang*, int32_t item, Text& text) {
        if (item == 4)
            text = QStringLiteral("longer text");
        return 0;
    });
    box->Relayout(-1);
    EXPECT_EQ(box->RowHitRight[4] - box->RowHitLeft[4], MeasureWidthOf(*box, QStringLiteral("longer text")));
}

TEST_F(TreeBoxPaintingTest, SiblingLinesRunOutOfTheViewWithAndWithoutTheCaches)
{
    for (const bool cached : { false, true }) {
        // Room for four rows of 22 pixels, so the ten children never fit and their line has to
        // leave the view.
        Make(1.0, 320, 4 * 22 + 6);
        box->ItemHeight = 19;
        std::vector<ItemSpec> items { { "P", 0, 2 } };
        for (int i = 0; i < 10; ++i)
            items.push_back({ QStringLiteral("c%1").arg(i), 1, 0 });
        items.push_back({ "Q", 0, 0 });
        // This must be set before the items are laid out: with the tasks off the siblings are
        // found by scanning, otherwise UseCaches builds the indexes and waits for them.
        box->IndexTasksOff = cached ? 0 : 1;
        Fill(*box, items);
        if (cached) {
            ASSERT_TRUE(UseCaches(*box));
        }
        box->Relayout(4); // c3 to c6 in view
        ASSERT_EQ(box->RowItems.first(), 4) << cached;
        const int32_t lx = 6 + (6 + box->ExpandBoxSize) - 6;
        const int32_t bottom = Picture().height() - 2;
        EXPECT_EQ(PixelAt(lx, 1), Rgb(0xC0C0C0)) << cached;
        EXPECT_EQ(PixelAt(lx, bottom), Rgb(0xC0C0C0)) << cached;
        // From the first child the line does not run up out of the view.
        box->Relayout(1);
        EXPECT_NE(PixelAt(lx, 1), Rgb(0xC0C0C0)) << cached;
        EXPECT_EQ(PixelAt(lx, bottom), Rgb(0xC0C0C0)) << cached;
        // With the last child in view it does not run down.
        box->Relayout(8);
        EXPECT_EQ(PixelAt(lx, 1), Rgb(0xC0C0C0)) << cached;
        EXPECT_NE(PixelAt(lx, RowTop(3) + box->RowHeight - 1), Rgb(0xC0C0C0)) << cached;
        // Box and window are dropped so that the second round's Make starts afresh.
        box.reset();
        window.reset();
    }
}

TEST_F(TreeBoxPaintingTest, AHandlerThatAlwaysAsksForARelayoutDoesNotHoldThePass)
{
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) { b.RaiseItemDisplayText = 1; });
    int asked = 0;
    box->ItemDisplayText.Bind(window.get(), [&](rg_TovrinShuXingKuang* from, int32_t, Text&) {
        ++asked;
        // The relayout is requested from inside the pass that is drawing this item.
        from->Relayout(-1);
        return 0;
    });
    Load(Levels({ 0, 0, 0 }));
    EXPECT_EQ(box->RowItems, IntArray({ 0, 1, 2 }));
    // Three items need three calls in one pass, so more than three means the request led to
    // further drawing; that Load returned at all shows the repeats are bounded.
    EXPECT_GT(asked, 3);
    EXPECT_EQ(box->RelayoutLatch.Running.load(), 0);
}

} // namespace
