// The tree box as a control: its defaults, image list, events and stream;
// row geometry at each DPI factor, hit records, the relayout pass and the
// scroll bars.
#include "tree_box_fixture.h"

#include "platform/byte_stream.h"

namespace {

// The box is built on the stack without Make, so it has no parent and no window: these are the
// values the constructor alone leaves behind.
TEST_F(TreeBoxTest, NewBoxHasItsDefaults)
{
    rg_TovrinShuXingKuang fresh;
    EXPECT_EQ(fresh.SelectedItem, -1);
    EXPECT_EQ(fresh.GetSelectedItem(), -1);
    EXPECT_EQ(fresh.ItemCount, 0);
    EXPECT_EQ(fresh.HeaderSize, 30);
    EXPECT_EQ(fresh.ItemMarker, ByteBuffer("\x01\x02\x03\x04", 4));
    EXPECT_EQ(fresh.CheckMode, 2);
    EXPECT_EQ(fresh.FontSize, 11);
    EXPECT_EQ(fresh.Margin, 6);
    EXPECT_EQ(fresh.RowGap, 3);
    EXPECT_EQ(fresh.ShowLines, 1);
    EXPECT_EQ(fresh.AutoRedraw, 1);
    EXPECT_EQ(fresh.HoverItem, -1);
    EXPECT_EQ(fresh.DimTextColour, 0x808080);
    EXPECT_EQ(fresh.GetDesignWidth(), 500);
    EXPECT_EQ(fresh.GetDesignHeight(), 350);
    // The two flags together add 16 bytes, 38 against 22. The default HeaderSize of 30 lies
    // between these two.
    EXPECT_EQ(rg_TovrinShuXingKuang::GetItemHeaderSize(true, true), 38);
    EXPECT_EQ(rg_TovrinShuXingKuang::GetItemHeaderSize(false, false), 22);
    // Equality holds only for the box itself.
    rg_TovrinShuXingKuang other;
    EXPECT_TRUE(fresh.IsEqual(fresh));
    EXPECT_FALSE(fresh.IsEqual(other));
}

TEST_F(TreeBoxTest, CreatedBoxHasItsChildrenAndShowsNoBarsWhenEmpty)
{
    Make();
    EXPECT_TRUE(box->RowSurface.isVisible());
    EXPECT_FALSE(box->DrawingSurface.isVisible());
    EXPECT_FALSE(box->RenameBox.isVisible());
    EXPECT_FALSE(box->VerticalBar.isVisible());
    EXPECT_FALSE(box->HorizontalBar.isVisible());
    EXPECT_EQ(box->VerticalBar.Vertical, 1);
    EXPECT_EQ(box->VisibleRowCount, 0);
    EXPECT_TRUE(box->RowItems.isEmpty());
    box->Clear();
    // An emptied row list is not zero bytes long: two bytes remain after Clear, so code must not
    // take an empty buffer as the sign of no rows.
    EXPECT_EQ(box->VisibleRowList, ByteBuffer("\x03\x04", 2));
}

TEST_F(TreeBoxTest, AddImageSizesTheIconCellAndRefusesPicturesThatDoNotDecode)
{
    Make();
    EXPECT_EQ(box->AddImage(PictureBytes(16, 24, 0x0000FF)), 0);
    // IconSize is one number for both directions and follows the longest side met so far: 24 from
    // the 16 x 24 picture, then 32 from the 32 x 16 one.
    EXPECT_EQ(box->IconSize, 24);
    EXPECT_EQ(box->AddImage(PictureBytes(32, 16, 0x00FF00)), 1);
    EXPECT_EQ(box->IconSize, 32);
    // The modes list grows in step with ImageList, one entry per accepted picture, so an image's
    // index serves both.
    EXPECT_EQ(box->ImageRasterModes, IntArray({ -1, -1 }));
    // Omitted bytes and bytes that are no picture are refused alone.
    EXPECT_EQ(box->AddImage(), -1);
    EXPECT_EQ(box->AddImage(ByteBuffer("not a picture")), -1);
    EXPECT_EQ(box->ImageList.size(), 2);
    EXPECT_EQ(box->IconSize, 32);
}

// One DPI factor and the side in pixels that the expand box must have there.
struct GeometryCase {
    double dpi;
    int32_t expandBox;
};

// TreeBoxTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class TreeBoxGeometry : public TreeBoxTest, public ::testing::WithParamInterface<GeometryCase> { };

TEST_P(TreeBoxGeometry, RowPartsLieWhereTheDpiFactorPutsThem)
{
    const GeometryCase c = GetParam();
    Make(c.dpi);
    box->AddImage(PictureBytes(16, 16, 0x0000FF));
    // State 2 on a, b and c opens the whole chain down to d, so the five items are five rows and
    // slot numbers equal item numbers.
    Load({ { "a", 0, 2 }, { "b", 1, 2 }, { "c", 2, 2 }, { "d", 3, 0 }, { "e", 0, 0 } });
    const int32_t e = c.expandBox;
    EXPECT_EQ(box->ExpandBoxSize, e);
    // The tallest part sets the row height. At factor 1.25 the expand box's 19 beats the icon's
    // 16, while at 1.0 the icon beats the box's 15.
    EXPECT_EQ(box->RowHeight, qMax(qMax(e, box->TextHeight), 16));
    ASSERT_EQ(box->RowItems, IntArray({ 0, 1, 2, 3, 4 }));
    // The level-2 row "c" has children: its expand box is at 6 + 2 (6 + e).
    EXPECT_EQ(box->RowExpandBoxX[2], 6 + 2 * (6 + e));
    // A plain number checks the formula itself at one factor: 6 + 2 * (6 + 15) = 48.
    if (c.dpi == 1.0) {
        EXPECT_EQ(box->RowExpandBoxX[2], 48);
    }
    // Its text starts e + 4 later, plus 16 + 6 for the icon cell.
    const int32_t textX = 6 + 2 * (6 + e) + e + 4 + 16 + 6;
    // The hit area starts at the icon, not at the text. At factor 1.0 the text is at 48 + 15 + 4 +
    // 22 = 89 and the area begins at 67.
    EXPECT_EQ(box->RowHitLeft[2], textX - 16 - 6);
    EXPECT_EQ(box->RowHitRight[2], textX + MeasureWidthOf(*box, "c"));
    // Leaves have no expand box; no check boxes are drawn.
    EXPECT_EQ(box->RowExpandBoxX[3], rg_TovrinShuXingKuang::NoColumn);
    // The row arrays are indexed by slot, so a part that is absent holds NoColumn. Leaving the
    // entry out would shift the rows after it.
    EXPECT_EQ(box->RowCheckBoxX[0], rg_TovrinShuXingKuang::NoColumn);
    const int32_t pitch = box->RowGap + box->RowHeight;
    // A row cut off at the bottom counts as in view. With a pitch of 26, 220 holds 8 whole rows
    // and 12 pixels more, which makes 9.
    EXPECT_EQ(box->RowsInView, 220 / pitch + (220 % pitch != 0 ? 1 : 0));
}

// The sizes are not simply 15 times the factor, rounded: that would give 30 at 2.0, where 31 is
// expected. All four are odd numbers.
INSTANTIATE_TEST_SUITE_P(Factors, TreeBoxGeometry,
    ::testing::Values(GeometryCase { 1.0, 15 }, GeometryCase { 1.25, 19 }, GeometryCase { 1.5, 23 },
        GeometryCase { 2.0, 31 }));

TEST_F(TreeBoxTest, CheckBoxesAndIndentsMoveTheIconAndText)
{
    // The options are set before the window exists, so the first layout already uses them.
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) {
        b.CheckBoxes = 1;
        b.NoCheckBoxLevel = 1;
        b.LeftIndent = 10;
        b.Level1Indent = 5;
    });
    Load({ { "a", 0, 2 }, { "b", 1, 0 } });
    // Level 0: 6 + 10; level 1 also gets the level-1 indent.
    EXPECT_EQ(box->RowCheckBoxX[0], 16 + 15 + 4);
    // No image was added, so there is no icon cell and the hit area starts right after the check
    // box: 16 + 19 + 21 = 56.
    EXPECT_EQ(box->RowHitLeft[0], 16 + 15 + 4 + 15 + 6);
    const int32_t x1 = 6 + 10 + (6 + 15) + 5;
    // x1 is 42. The leaf b still keeps the 15 + 4 of an expand box it does not have. Its check-box
    // position is recorded as 61 although its level reserves no room, and the hit area below
    // starts at the same 61.
    EXPECT_EQ(box->RowCheckBoxX[1], x1 + 15 + 4);
    // Level 1 reserves no check-box room for its text.
    EXPECT_EQ(box->RowHitLeft[1], x1 + 15 + 4);
}

// A surface y with the slot and the third of that slot that HitTest must find for it.
struct HitCase {
    int32_t y;
    int32_t slot;
    int32_t zone;
};

TEST_F(TreeBoxTest, HitRecordsGiveTheSlotAndTheThirdOfIt)
{
    // A fixed item height of 19 makes the pitch 19 + 3 = 22 whatever the font, which the y values
    // below rely on.
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) {
        b.ItemHeight = 19;
        b.CheckBoxes = 1;
    });
    Load(Levels({ 0, 1, 0, 0 }));
    ASSERT_EQ(box->RowHeight, 19);
    // The parent starts collapsed, so without this slot 1 would hold item 2 and not the child,
    // item 1.
    box->SetExpanded(0, true, false);
    // Slot 1 spans y 28 to 49: 22 pixels of row and gap.
    const HitCase cases[] = { { 40, 1, 1 }, { 28, 1, 0 }, { 35, 1, 0 }, { 36, 1, 1 }, { 42, 1, 1 },
        { 43, 1, 2 }, { 49, 1, 2 }, { 6, 0, 0 }, { 2, 0, 0 }, { 50, 2, 0 } };
    // A third of 22 is 7.33 pixels, so offsets 0 to 7 are zone 0, 8 to 14 zone 1 and 15 to 21 zone
    // 2. The cases sit on both sides of each border: y 35 and 36, 42 and 43, 49 and 50. The y of 2
    // lies in the margin above the first row and still belongs to slot 0.
    for (const HitCase& c : cases) {
        // No expected part or zone is -5, so an output that HitTest fails to write shows up as a
        // mismatch.
        int32_t part = -5;
        int32_t zone = -5;
        const int32_t item = box->HitTest(box->RowHitLeft[c.slot] + 1, c.y, part, zone);
        // HitTest has a side effect besides its outputs: it leaves the slot it found in MouseRow.
        EXPECT_EQ(box->MouseRow, c.slot) << c.y;
        EXPECT_EQ(item, box->RowItems[c.slot]) << c.y;
        EXPECT_EQ(part, RowPart::Item) << c.y;
        EXPECT_EQ(zone, c.zone) << c.y;
    }
    int32_t part = 0;
    int32_t zone = 7;
    // The edges of the item area are outside it; the boxes are found inside.
    EXPECT_EQ(box->HitTest(box->RowHitLeft[0], 10, part, zone), 0);
    // The row is found from y alone, so the item is still 0 here. Callers must look at the part to
    // know whether the item itself was hit.
    EXPECT_NE(part, RowPart::Item);
    box->HitTest(box->RowHitRight[0], 10, part, zone);
    EXPECT_EQ(part, RowPart::Elsewhere);
    // An offset of 7 is the middle of a box 15 pixels wide at factor 1.0.
    box->HitTest(box->RowExpandBoxX[0] + 7, 10, part, zone);
    EXPECT_EQ(part, RowPart::ExpandBox);
    box->HitTest(box->RowCheckBoxX[0] + 7, 10, part, zone);
    EXPECT_EQ(part, RowPart::CheckBox);
    // Below the rows: part -1, item -1, the zone kept.
    zone = 7;
    // Four rows of 22 under a margin of 6 end at y 94, so 200 is well below them.
    EXPECT_EQ(box->HitTest(20, 200, part, zone), -1);
    EXPECT_EQ(part, RowPart::BelowRows);
    EXPECT_EQ(zone, 7);
}

TEST_F(TreeBoxTest, TallTreeShowsTheVerticalBarAndScrollsByRows)
{
    Make();
    Load(Levels(std::vector<int32_t>(60, 0)));
    EXPECT_EQ(box->VisibleRowCount, 60);
    EXPECT_EQ(box->VerticalBarShown, 1);
    EXPECT_TRUE(box->VerticalBar.isVisible());
    // Positions count from 1. With 10 rows in view the maximum is 52, which puts row 51 at the top
    // and leaves 9 rows to show, so the last row is not the one cut off at the bottom.
    EXPECT_EQ(box->VerticalBar.Maximum, 60 - box->RowsInView + 2);
    EXPECT_EQ(box->VerticalBar.Total, 60);
    // Position p shows the item of row p at the top.
    box->VerticalBar.SetPosition(10);
    EXPECT_EQ(box->TopItem, 9);
    EXPECT_EQ(box->RowItems.first(), 9);
    // The wheel moves one row per notch, up for a forward turn.
    box->HandleWheel(3);
    EXPECT_EQ(box->TopItem, 6);
    // Qt counts 120 units per wheel notch, so -240 is two notches backwards and the top goes from
    // 6 to 8. Sending the event to the row surface also tests the way from there to the box.
    QWheelEvent wheel(QPointF(20, 20), box->RowSurface.mapToGlobal(QPointF(20, 20)), QPoint(),
        QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&box->RowSurface, &wheel);
    EXPECT_EQ(box->TopItem, 8);
    // Clearing shows nothing and puts the bar back.
    box->Clear();
    EXPECT_EQ(box->VerticalBarShown, 0);
    EXPECT_TRUE(box->RowItems.isEmpty());
    EXPECT_EQ(box->TopItem, 0);
}

TEST_F(TreeBoxTest, EnsureVisibleScrollsTheItemOntoTheLastRowInView)
{
    Make();
    // Every fourth item is a collapsed parent of the three after it, so the 80 items start as 20
    // rows.
    std::vector<ItemSpec> items;
    for (int i = 0; i < 80; ++i)
        items.push_back({ Text::number(i), i % 4 == 0 ? 0 : 1, 0 });
    Load(items);
    // Item 61 lies inside the collapsed item 60.
    box->SelectItem(61);
    EXPECT_EQ(box->GetItemState(60), 2);
    // SelectItem opened the parent to give item 61 a row. The check comes first because indexOf
    // would return -1 for a missing item.
    ASSERT_TRUE(box->RowItems.contains(61));
    const int32_t pitch = box->RowGap + box->RowHeight;
    // Only whole rows count here, unlike RowsInView, which includes the cut one: the selected row
    // must be fully readable.
    const int32_t inView = 220 / pitch;
    EXPECT_EQ(box->RowItems.indexOf(61), inView - 1);
    // Back to the top.
    box->SelectItem(0);
    EXPECT_EQ(box->TopItem, 0);
    EXPECT_EQ(box->VerticalBar.Position, 1);
}

TEST_F(TreeBoxTest, WideRowsShowTheHorizontalBarAndScrollTheSurface)
{
    Make(1.0, 200, 150);
    Load({ { Text(300, QChar('W')), 0, 0 }, { "b", 0, 0 } });
    EXPECT_EQ(box->HorizontalBarShown, 1);
    EXPECT_TRUE(box->HorizontalBar.isVisible());
    EXPECT_GT(box->SurfaceWidth, 200);
    EXPECT_EQ(box->SurfaceLeft, 0);
    // The long row is clipped: its tip is its text.
    EXPECT_EQ(box->RowTips[0], Text(300, QChar('W')));
    EXPECT_EQ(box->RowTips[1], Text());
    box->HorizontalBar.SetPosition(3);
    // Positions count from 1 and one step is a text height, so position 3 moves the surface left
    // by two of them.
    EXPECT_EQ(box->SurfaceLeft, -2 * box->TextHeight);
    box->HorizontalBar.SetPosition(box->HorizontalBar.Maximum);
    // The last position does not go by whole steps: the right edge of the surface meets the right
    // edge of the view, with no blank strip beyond it.
    EXPECT_EQ(box->SurfaceLeft, box->RowSurface.width() - box->SurfaceWidth);
    // Alt+Right steps the bar; without the bar it does nothing.
    box->HorizontalBar.SetPosition(1);
    box->HandleKeyDown(VirtualKey::Right, 0x4000);
    EXPECT_EQ(box->HorizontalBar.Position, 2);
    // With that flag the key goes to the bar and leaves the item's expand state alone.
    EXPECT_EQ(box->GetItemState(0), 0);
    // Setting the field by itself changes nothing on screen. The relayout applies it, and also
    // takes back the scrolled offset, since no bar is left to undo it.
    box->NoHorizontalScrollBar = 1;
    box->Relayout(-1);
    EXPECT_EQ(box->HorizontalBarShown, 0);
    EXPECT_EQ(box->SurfaceLeft, 0);
}

TEST_F(TreeBoxTest, HiddenBoxRaisesHiddenAndDrawsAgainWhenShown)
{
    Make();
    int hidden = 0;
    box->Hidden.Bind(window.get(), [&](rg_TovrinShuXingKuang*) { return ++hidden; });
    Load(Levels({ 0, 0 }));
    box->hide();
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(box->Shown, 0);
    box->InsertChildItem(-1, QStringLiteral("c"), -1, 0, false);
    // RowItems describes the rows last painted, while VisibleRowCount follows the tree at once.
    // The two differ until the box is shown again.
    EXPECT_EQ(box->RowItems, IntArray({ 0, 1 })); // nothing drawn while hidden
    EXPECT_EQ(box->VisibleRowCount, 3); // the rows themselves are current
    box->show();
    EXPECT_EQ(box->Shown, 1);
    // Showing the box is enough to paint the waiting row; the test calls no Relayout.
    EXPECT_EQ(box->RowItems, IntArray({ 0, 1, 2 }));
}

TEST_F(TreeBoxTest, ResizeWithTheButtonHeldRelaysOutOnceReleased)
{
    Make();
    Load(Levels(std::vector<int32_t>(40, 0)));
    const int32_t before = box->RowsInView;
    // The point lies outside the box, which covers 320 x 220 of a 340 x 240 window. What counts is
    // that the button is down, not where it was pressed.
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(330, 230));
    box->resize(320, 120);
    EXPECT_TRUE(box->ResizeTimer.IsRunning());
    // While the button is held the timer runs instead of a layout, so the row figures are still
    // those of the old height.
    EXPECT_EQ(box->RowsInView, before);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(330, 230));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box->ResizeTimer.IsRunning(); }, 30000));
    EXPECT_LT(box->RowsInView, before);
}

TEST_F(TreeBoxTest, StreamCarriesTheItemsAndOptionsAndAssignmentCopiesThem)
{
    Make();
    box->ExtraValueField = 0;
    box->CountSuffixLevel = 0;
    box->FocusColourMode = 2;
    box->SetFontName(QStringLiteral("宋体"));
    Load({ { "甲", 0, 2 }, { "乙", 1, 0 } });
    ByteStream out;
    box->SaveToStream(out);
    rg_TovrinShuXingKuang copy;
    // The copy reads from a stream of its own made from the written bytes. Neither it nor the
    // assigned box below ever gets a window, so loading and assigning must work without one.
    ByteStream in(out.Bytes());
    copy.LoadFromStream(in);
    EXPECT_TRUE(in.Usable());
    EXPECT_EQ(copy.ItemBuffer, box->ItemBuffer);
    EXPECT_EQ(copy.ItemCount, 2);
    EXPECT_EQ(copy.CountSuffixLevel, 0);
    EXPECT_EQ(copy.FocusColourMode, 2);
    EXPECT_EQ(copy.FontName, QStringLiteral("宋体"));
    EXPECT_EQ(copy.GetItemText(1), QStringLiteral("乙"));
    rg_TovrinShuXingKuang assigned;
    ASSERT_TRUE(assigned.AssignFrom(*box));
    EXPECT_EQ(assigned.ItemBuffer, box->ItemBuffer);
    EXPECT_EQ(assigned.GetParentItem(1), 0);
    // The contents match, yet IsEqual is false because it compares identity. To compare contents,
    // compare ItemBuffer as above.
    EXPECT_FALSE(assigned.IsEqual(*box));
}

TEST_F(TreeBoxTest, OwnerBindersBindAndANullTargetUnbinds)
{
    Make();
    Load(Levels({ 0, 0, 0 }));
    QObject owner;
    QList<int32_t> selections;
    int keys = 0;
    box->OnSelectionChanged(&owner, [&](rg_TovrinShuXingKuang* from, int32_t item, int32_t cause, int32_t) {
        EXPECT_EQ(from, box.get());
        // Item and cause are packed into one number: 10 is item 1 selected by code, cause 0, and
        // 22 is item 2 selected by a key, cause 2.
        selections.append(item * 10 + cause);
        return 0;
    });
    box->OnKeyDown(&owner, [&](rg_TovrinShuXingKuang*, int32_t, int32_t) { return ++keys; });
    box->OnRightClick(&owner, [](rg_TovrinShuXingKuang*) { return 0; });
    box->OnHoverItemChanged(&owner, [](rg_TovrinShuXingKuang*, int32_t) { return 0; });
    box->OnAfterRename(&owner, [](rg_TovrinShuXingKuang*, int32_t, const Text&, const Text&) { return 0; });
    box->OnDragHover(&owner,
        [](rg_TovrinShuXingKuang*, const rg_TovrinShuXingKuangZuoBiao&, const rg_TovrinShuXingKuangZuoBiao&) {
            return 0;
        });
    box->OnDrop(&owner,
        [](rg_TovrinShuXingKuang*, const rg_TovrinShuXingKuangZuoBiao&, const rg_TovrinShuXingKuangZuoBiao&) {
            return 0;
        });
    EXPECT_TRUE(box->RightClick.IsBound() && box->Drop.IsBound() && box->DragHover.IsBound());
    box->SelectItem(1);
    QTest::keyClick(&box->RowSurface, Qt::Key_Down);
    EXPECT_EQ(selections, QList<int32_t>({ 10, 22 }));
    EXPECT_EQ(keys, 1);
    box->OnKeyDown(nullptr, {});
    box->OnSelectionChanged(nullptr, {});
    EXPECT_FALSE(box->KeyDown.IsBound());
    EXPECT_FALSE(box->SelectionChanged.IsBound());
}

TEST_F(TreeBoxTest, AFontThatCannotBeUsedFallsBackToTheDefault)
{
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) {
        // Name, size and colour are all out of the ordinary at once, so a layout that comes
        // through has coped with the three together.
        b.SetFontName(QStringLiteral("没有这种字体, 12"));
        b.FontSize = -40;
        b.TextColour = 0x7FFFFFFF;
    });
    Load(Levels({ 0, 1 }));
    // Row height and pitch build on the text height, so it has to stay above zero whatever the
    // font settings say.
    EXPECT_GT(box->TextHeight, 0);
    EXPECT_GE(box->RowHeight, box->TextHeight);
    // Item 1 sits inside the collapsed item 0, so one row is the full list here.
    EXPECT_EQ(box->RowItems, IntArray({ 0 }));
}

TEST_F(TreeBoxTest, DroppedFilesAreReportedOnceTheLastOneArrives)
{
    Make();
    QList<TextArray> drops;
    box->FilesDropped.Bind(window.get(), [&](rg_TovrinShuXingKuang*, const TextArray& paths) {
        drops.append(paths);
        return 0;
    });
    box->FileDropReceiver.ReceiveDrop({ QStringLiteral("C:\\a.txt"), QStringLiteral("C:\\笔记") });
    // Two paths make one event that carries both in their order. The assertion also guards the
    // index on the next line.
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops[0], TextArray({ QStringLiteral("C:\\a.txt"), QStringLiteral("C:\\笔记") }));
}

TEST_F(TreeBoxTest, RowSurfaceLosingTheFocusRaisesLostFocus)
{
    Make();
    int lost = 0;
    box->LostFocus.Bind(window.get(), [&](rg_TovrinShuXingKuang*) { return ++lost; });
    // Though a child of the window, it lives on the stack. It is destroyed when the test body
    // ends, before TearDown deletes the window, so it is not deleted twice.
    QLineEdit other(window.get());
    other.show();
    window->activateWindow();
    box->RowSurface.setFocus();
    // The surface must really hold the focus first, otherwise it has none to lose.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->RowSurface.hasFocus(); }, 30000));
    other.setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lost > 0; }, 30000));
}

TEST_F(TreeBoxTest, AViewKeptAtTheEndFollowsTheEndWhenTheThumbIsReleased)
{
    Make(1.0, 200, 150);
    std::vector<ItemSpec> items(30, ItemSpec { Text(60, QChar('W')), 0, 0 });
    Load(items);
    ASSERT_EQ(box->HorizontalBarShown, 1);
    box->VerticalBar.SetPosition(box->VerticalBar.Maximum);
    const int32_t oldMaximum = box->VerticalBar.Maximum;
    // The new row raises the maximum by one while the bar stands at its old end. KeepScrollAtEnd
    // remembers that the view was at the end.
    box->InsertChildItem(-1, QStringLiteral("more"), -1, 0, false);
    EXPECT_EQ(box->VerticalBar.Maximum, oldMaximum + 1);
    EXPECT_EQ(box->KeepScrollAtEnd, 1);
    // The event is fired by hand in place of a real thumb drag. Its handler clears the flag and
    // moves the bar to the new maximum, which brings item 30, the added one, into the last row.
    box->VerticalBar.ThumbReleased.Fire(&box->VerticalBar);
    EXPECT_EQ(box->KeepScrollAtEnd, 0);
    EXPECT_EQ(box->VerticalBar.Position, box->VerticalBar.Maximum);
    EXPECT_EQ(box->RowItems.last(), 30);
}

TEST_F(TreeBoxTest, AssigningOrLoadingABoxKeepsItsOwnRunningWorkers)
{
    rg_TovrinShuXingKuang working;
    working.UseTaskPool = 1;
    Fill(working, Levels({ 0, 1, 0 }));
    ASSERT_TRUE(UseCaches(working));
    ASSERT_EQ(working.TaskPool.TargetThreadCount.load(), 4);
    rg_TovrinShuXingKuang other;
    other.TaskPool.MaxThreads = 8;
    Fill(other, Levels({ 0, 1, 2, 1 }));
    ASSERT_TRUE(working.AssignFrom(other));
    // Assignment copies the pool's setting, MaxThreads 8, but not its running state: the target
    // stays at the 4 threads this box started.
    EXPECT_EQ(working.TaskPool.TargetThreadCount.load(), 4);
    EXPECT_EQ(working.TaskPool.MaxThreads, 8);
    EXPECT_EQ(working.UseTaskPool, 0);
    // The assignment also copied UseTaskPool as 0, so it is switched on again before the caches
    // are used.
    working.UseTaskPool = 1;
    ASSERT_TRUE(UseCaches(working));
    // Before the assignment item 2 was at level 0 and had no parent. The answer 1 shows that the
    // parents come from the new items, not from caches of the old ones.
    EXPECT_EQ(working.GetParentItem(2), 1);
    ByteStream out;
    other.SaveToStream(out);
    ByteStream in(out.Bytes());
    working.LoadFromStream(in);
    EXPECT_EQ(working.TaskPool.TargetThreadCount.load(), 4);
    working.UseTaskPool = 1;
    ASSERT_TRUE(UseCaches(working));
    // Item 3 is at level 1, so the search passes items 2 and 1 and ends at item 0.
    EXPECT_EQ(working.GetParentItem(3), 0);
}

} // namespace
