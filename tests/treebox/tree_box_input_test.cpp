// The tree box's keys, presses, double clicks and hovering, its in-place
// rename with the owner's veto and the name check, and drags with their
// zones, drop report and auto-scroll.
#include "tree_box_fixture.h"

#include "platform/message_loop.h"
#include "platform/window_helpers.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

struct Selection {
    int32_t item;
    int32_t cause;
    int32_t same;
    bool operator==(const Selection&) const = default;
};

class TreeBoxInputTest : public TreeBoxTest {
protected:
    void Watch()
    {
        box->OnSelectionChanged(
            window.get(), [this](rg_TovrinShuXingKuang*, int32_t item, int32_t cause, int32_t same) {
                selections.append({ item, cause, same });
                return 0;
            });
        box->OnKeyDown(window.get(), [this](rg_TovrinShuXingKuang*, int32_t key, int32_t) {
            keys.append(key);
            return 0;
        });
    }
    void Key(int32_t key, int32_t flags = 0) { box->HandleKeyDown(key, flags); }

    QList<Selection> selections;
    QList<int32_t> keys;
};

TEST_F(TreeBoxInputTest, UpAndDownWrapAroundTheVisibleRows)
{
    Make();
    Load(Levels({ 0, 0, 0, 0, 0 }));
    Watch();
    box->SelectItem(4);
    Key(VirtualKey::Down);
    EXPECT_EQ(box->SelectedItem, 0);
    Key(VirtualKey::Up);
    EXPECT_EQ(box->SelectedItem, 4);
    EXPECT_EQ(selections.last(), (Selection { 4, 2, 0 }));
    EXPECT_EQ(box->SelectionCause, 0);
    EXPECT_EQ(keys, QList<int32_t>({ VirtualKey::Down, VirtualKey::Up }));
    // No selection: Down goes to row 2, Up to the last row.
    box->SelectItem(-1);
    Key(VirtualKey::Down);
    EXPECT_EQ(box->SelectedItem, 1);
    box->SelectItem(-1);
    Key(VirtualKey::Up);
    EXPECT_EQ(box->SelectedItem, 4);
    // Keys typed on the row surface and on the scroll bars come here too.
    QTest::keyClick(&box->RowSurface, Qt::Key_Down);
    EXPECT_EQ(box->SelectedItem, 0);
    QTest::keyClick(&box->VerticalBar.ViewPainter, Qt::Key_Down);
    EXPECT_EQ(box->SelectedItem, 1);
}

// The focus given to the box (its owner's "give the tree the keys") reaches
// the row surface, which takes the keys: the next key moves the selection.
TEST_F(TreeBoxInputTest, FocusGivenToTheBoxReachesThePartThatTakesTheKeys)
{
    Make();
    Load(Levels({ 0, 0, 0 }));
    QLineEdit other(window.get());
    other.show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
    other.setFocus();
    ASSERT_TRUE(other.hasFocus());
    box->SelectItem(0);
    box->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), &box->RowSurface);
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(box->SelectedItem, 1);
}

TEST_F(TreeBoxInputTest, UpAndDownSkipCollapsedChildrenAndAHiddenSelectionCountsAsNone)
{
    Make();
    Load({ { "a", 0, 0 }, { "a1", 1, 0 }, { "b", 0, 2 }, { "b1", 1, 0 }, { "c", 0, 0 } });
    Watch();
    box->SelectItem(0);
    Key(VirtualKey::Down);
    EXPECT_EQ(box->SelectedItem, 2);
    Key(VirtualKey::Down);
    EXPECT_EQ(box->SelectedItem, 3);
    // A selection hidden inside a collapsed parent: Down selects row 2.
    box->AutoRedraw = 0;
    box->SelectItem(1);
    box->AutoRedraw = 1;
    Key(VirtualKey::Down);
    EXPECT_EQ(box->SelectedItem, 2);
}

TEST_F(TreeBoxInputTest, UpOrDownIsDroppedWhileTheLastOneIsHandled)
{
    Make();
    Load(Levels({ 0, 0, 0, 0 }));
    Watch();
    box->SelectItem(0);
    int inner = 0;
    box->OnSelectionChanged(window.get(), [&](rg_TovrinShuXingKuang*, int32_t, int32_t, int32_t) {
        // A handler that pumps messages lets another key arrive meanwhile.
        if (inner++ == 0)
            box->HandleKeyDown(VirtualKey::Down, 0);
        return 0;
    });
    Key(VirtualKey::Down);
    EXPECT_EQ(box->SelectedItem, 1);
    EXPECT_EQ(keys, QList<int32_t>({ VirtualKey::Down }));
    Key(VirtualKey::Down);
    EXPECT_EQ(box->SelectedItem, 2);
}

TEST_F(TreeBoxInputTest, RightAndLeftExpandAndCollapseTheSelectionAndSpliceItsRows)
{
    Make();
    Load({ { "a", 0, 1 }, { "a1", 1, 2 }, { "a11", 2, 0 }, { "a2", 1, 0 }, { "b", 0, 0 } });
    Watch();
    EXPECT_EQ(box->VisibleRowCount, 2);
    box->SelectItem(0);
    Key(VirtualKey::Right);
    EXPECT_EQ(box->GetItemState(0), 3); // bold kept
    EXPECT_EQ(box->VisibleRowCount, 5);
    EXPECT_EQ(box->RowItems, IntArray({ 0, 1, 2, 3, 4 }));
    Key(VirtualKey::Right); // already expanded: rows stay
    EXPECT_EQ(box->VisibleRowCount, 5);
    Key(VirtualKey::Left);
    EXPECT_EQ(box->GetItemState(0), 1);
    EXPECT_EQ(box->VisibleRowCount, 2);
    EXPECT_EQ(box->RowItems, IntArray({ 0, 4 }));
    EXPECT_EQ(box->SelectedItem, 0); // Left never moves to the parent
    // The owner may refuse.
    box->BeforeExpandToggle.Bind(window.get(), [](rg_TovrinShuXingKuang*, int32_t) { return 1; });
    Key(VirtualKey::Right);
    EXPECT_EQ(box->GetItemState(0), 1);
    EXPECT_EQ(keys.size(), 4);
}

TEST_F(TreeBoxInputTest, PressesSelectToggleAndCheck)
{
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) { b.CheckBoxes = 1; });
    Load({ { "a", 0, 0 }, { "a1", 1, 0 }, { "b", 0, 0 } });
    Watch();
    QList<int32_t> toggled;
    QList<int32_t> mouseDowns;
    int rightClicks = 0;
    box->ExpandToggled.Bind(
        window.get(), [&](rg_TovrinShuXingKuang*, int32_t item) { return toggled.append(item), 0; });
    box->CheckToggled.Bind(
        window.get(), [&](rg_TovrinShuXingKuang*, int32_t item) { return toggled.append(10 + item), 0; });
    box->ItemMouseDown.Bind(
        window.get(), [&](rg_TovrinShuXingKuang*, int32_t item) { return mouseDowns.append(item), 0; });
    box->OnRightClick(window.get(), [&](rg_TovrinShuXingKuang*) { return ++rightClicks; });

    const int32_t y0 = RowTop(0) + box->RowHeight / 2;
    QTest::mouseClick(
        &box->RowSurface, Qt::LeftButton, Qt::NoModifier, QPoint(box->RowExpandBoxX[0] + 7, y0));
    EXPECT_EQ(toggled, QList<int32_t>({ 0 }));
    EXPECT_EQ(box->RowItems, IntArray({ 0, 1, 2 }));
    QTest::mouseClick(
        &box->RowSurface, Qt::LeftButton, Qt::NoModifier, QPoint(box->RowCheckBoxX[1] + 7, RowTop(1) + 5));
    EXPECT_EQ(toggled.last(), 11);
    TreeItemLocator locator;
    EXPECT_EQ(box->GetItemCheck(1, locator), 1);

    QTest::mouseClick(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, TextPoint(2));
    EXPECT_EQ(selections.last(), (Selection { 2, 1, 0 }));
    EXPECT_EQ(mouseDowns.last(), 2);
    // Again on the same item: no event unless ReselectNotifies.
    const auto count = selections.size();
    QTest::mouseClick(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, TextPoint(2));
    EXPECT_EQ(selections.size(), count);
    box->ReselectNotifies = 1;
    QTest::mouseClick(&box->RowSurface, Qt::RightButton, Qt::NoModifier, TextPoint(2));
    EXPECT_EQ(selections.last(), (Selection { 2, 3, 1 }));
    EXPECT_EQ(rightClicks, 1);
    // Outside every item.
    box->ClickEmptyClearsSelection = 1;
    QTest::mouseClick(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(mouseDowns.last(), -1);
    EXPECT_EQ(box->SelectedItem, -1);
    EXPECT_EQ(selections.last(), (Selection { -1, 1, 0 }));
}

TEST_F(TreeBoxInputTest, DoubleClickTogglesTheRowsOwnItemOnce)
{
    Make();
    Load({ { "a", 0, 0 }, { "a1", 1, 0 }, { "b", 0, 0 }, { "b1", 1, 0 } });
    QList<int32_t> asked;
    box->BeforeExpandToggle.Bind(
        window.get(), [&](rg_TovrinShuXingKuang*, int32_t item) { return asked.append(item), 0; });
    // The pointer rests on another row than the one clicked: the clicked
    // row's item is the one toggled.
    box->HandleMouseMove(TextPoint(0).x(), TextPoint(0).y());
    QTest::mouseClick(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, TextPoint(1));
    box->HoverItem = 0;
    QTest::mouseDClick(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, TextPoint(1));
    EXPECT_EQ(asked, QList<int32_t>({ 2 }));
    EXPECT_EQ(box->GetItemState(2), 2);
    EXPECT_EQ(box->GetItemState(0), 0);
    EXPECT_EQ(box->RowItems, IntArray({ 0, 2, 3 }));
    EXPECT_EQ(GetAsyncKeyState(VirtualKey::LeftButton), 0);
}

TEST_F(TreeBoxInputTest, HoverRaisesItsEventOncePerItemAndShowsTheRowTip)
{
    Make(1.0, 160, 150);
    Load({ { "a", 0, 0 }, { Text(80, QChar('x')), 0, 0 } });
    QList<int32_t> hovered;
    box->OnHoverItemChanged(
        window.get(), [&](rg_TovrinShuXingKuang*, int32_t item) { return hovered.append(item), 0; });
    box->ToolTipText = QStringLiteral("tip");
    box->HandleMouseMove(box->RowHitLeft[1] + 2, RowTop(1) + 3);
    box->HandleMouseMove(box->RowHitLeft[1] + 4, RowTop(1) + 4);
    EXPECT_EQ(hovered, QList<int32_t>({ 1 }));
    EXPECT_EQ(box->HoverItem, 1);
    // The clipped row's tip is its text joined to the box's own tip.
    EXPECT_EQ(box->RowTips[1], Text(80, QChar('x')));
    EXPECT_EQ(box->RowToolTips().TipOf(&box->RowSurface), Text(80, QChar('x')) + QStringLiteral(" | tip"));
    box->HandleMouseMove(box->RowHitLeft[0] + 2, RowTop(0) + 3);
    EXPECT_EQ(hovered, QList<int32_t>({ 1, 0 }));
    EXPECT_EQ(box->RowToolTips().TipOf(&box->RowSurface), QStringLiteral("tip"));
    box->HandleMouseMove(2, 140);
    EXPECT_EQ(box->HoverItem, -1);
    EXPECT_EQ(box->RowToolTips().TipOf(&box->RowSurface), Text());
    EXPECT_EQ(hovered.size(), 2);
}

class TreeBoxRenameTest : public TreeBoxInputTest {
protected:
    void SetUp() override
    {
        TreeBoxInputTest::SetUp();
        Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) { b.RenameOnClick = 1; });
        box->AddImage(PictureBytes(16, 16, 0x0000FF));
        Load({ { QStringLiteral("笔记"), 0, 0 }, { "b", 0, 0 } });
        box->OnAfterRename(
            window.get(), [this](rg_TovrinShuXingKuang*, int32_t item, const Text& old, const Text& now) {
                renames.append(Text::number(item) + ':' + old + '>' + now);
                return veto;
            });
    }
    void Type(const Text& name)
    {
        // QTest types ASCII only: the text is put in, Enter is typed.
        box->RenameBox.selectAll();
        box->RenameBox.insert(name);
        QTest::keyClick(&box->RenameBox, Qt::Key_Return);
    }

    TextArray renames;
    int veto = 0;
};

TEST_F(TreeBoxRenameTest, F2OpensTheBoxOverTheTextAndEnterWritesTheName)
{
    box->SelectItem(0);
    Key(VirtualKey::F1 + 1);
    ASSERT_TRUE(box->RenameBox.isVisible());
    EXPECT_EQ(box->Renaming, 1);
    EXPECT_EQ(box->RenameBox.selectedText(), QStringLiteral("笔记"));
    EXPECT_EQ(box->RenameBox.x(), box->RowHitLeft[0] + 16 + 6 - 1);
    EXPECT_EQ(box->RenameBox.y(), RowTop(0));
    EXPECT_GE(box->RenameBox.width(), 3 * box->TextHeight);
    Type(QStringLiteral("新的名字"));
    EXPECT_FALSE(box->RenameBox.isVisible());
    EXPECT_EQ(box->Renaming, 0);
    EXPECT_EQ(box->GetItemText(0), QStringLiteral("新的名字"));
    EXPECT_EQ(renames, TextArray({ QStringLiteral("0:笔记>新的名字") }));
    EXPECT_GT(box->RowHitRight[0], box->RowHitLeft[0] + MeasureWidthOf(*box, QStringLiteral("新的名字")));
}

TEST_F(TreeBoxRenameTest, VetoAndRefusalKeepTheOldName)
{
    box->SelectItem(1);
    veto = 1;
    ASSERT_EQ(box->BeginRename(1, -1), 1);
    Type(QStringLiteral("c"));
    EXPECT_EQ(box->GetItemText(1), QStringLiteral("b"));
    EXPECT_EQ(renames.size(), 1);
    // A name that cannot be a file name is refused before the owner is asked.
    veto = 0;
    for (const Text& bad : { Text(), QStringLiteral("x:y"), QStringLiteral(".."), QStringLiteral("a\\b") }) {
        ASSERT_EQ(box->BeginRename(1, -1), 1);
        box->RenameBox.setText(bad);
        QTest::keyClick(&box->RenameBox, Qt::Key_Return);
        EXPECT_EQ(box->GetItemText(1), QStringLiteral("b"));
        EXPECT_EQ(box->Renaming, 0);
    }
    EXPECT_EQ(renames.size(), 1);
    // BeforeRename may refuse, or change the name shown.
    box->BeforeRename.Bind(window.get(), [](rg_TovrinShuXingKuang*, int32_t, Text& name) {
        name = QStringLiteral("shown");
        return 0;
    });
    ASSERT_EQ(box->BeginRename(1, -1), 1);
    EXPECT_EQ(box->RenameBox.text(), QStringLiteral("shown"));
    box->RowSurface.setFocus(); // losing the focus finishes too
    EXPECT_EQ(box->GetItemText(1), QStringLiteral("shown"));
    box->BeforeRename.Bind(window.get(), [](rg_TovrinShuXingKuang*, int32_t, Text&) { return 1; });
    EXPECT_EQ(box->BeginRename(1, -1), 0);
    EXPECT_FALSE(box->RenameBox.isVisible());
}

TEST_F(TreeBoxRenameTest, ClickOnTheSelectedTextRenamesAfterADelay)
{
    QTest::mouseClick(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, TextPoint(0));
    EXPECT_EQ(box->RenameArmed, 0); // the first click only selects
    // A click on the icon arms nothing.
    QTest::mouseClick(
        &box->RowSurface, Qt::LeftButton, Qt::NoModifier, QPoint(box->RowHitLeft[0] + 8, RowTop(0) + 8));
    EXPECT_EQ(box->RenameArmed, 0);
    // Released on another row: disarmed, no timer.
    QTest::mousePress(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, TextPoint(0));
    EXPECT_EQ(box->RenameArmed, 1);
    QTest::mouseRelease(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, TextPoint(1));
    EXPECT_EQ(box->RenameArmed, 0);
    EXPECT_FALSE(box->RenameTimer.IsRunning());
    // A double click cancels it.
    QTest::mouseClick(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, TextPoint(0));
    QTest::mouseDClick(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, TextPoint(0));
    QTest::qWait(400);
    EXPECT_FALSE(box->RenameBox.isVisible());
    // The user goes on to another control before the delay has run out (a
    // loaded machine runs the timer late): nothing typed there becomes a name.
    QLineEdit elsewhere(window.get());
    elsewhere.show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
    QTest::mouseClick(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, TextPoint(0));
    ASSERT_TRUE(box->RowSurface.hasFocus());
    ASSERT_TRUE(box->RenameTimer.IsRunning());
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    QTest::keyClicks(&elsewhere, "abc");
    QTest::qWait(400);
    EXPECT_FALSE(box->RenameBox.isVisible());
    EXPECT_EQ(elsewhere.text(), QStringLiteral("abc"));
    // Click and wait.
    QTest::mouseClick(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, TextPoint(0));
    EXPECT_TRUE(box->RenameTimer.IsRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->RenameBox.isVisible(); }, 30000));
    EXPECT_EQ(box->RenameItem, 0);
}

class TreeBoxDragTest : public TreeBoxInputTest {
protected:
    void Track()
    {
        box->OnDragHover(window.get(),
            [this](rg_TovrinShuXingKuang*, const rg_TovrinShuXingKuangZuoBiao& press,
                const rg_TovrinShuXingKuangZuoBiao& now) {
                hovers.append(QList<int32_t> { press.Item, now.Item, now.Part, now.Zone });
                return 0;
            });
        box->OnDrop(window.get(),
            [this](rg_TovrinShuXingKuang*, const rg_TovrinShuXingKuangZuoBiao& press,
                const rg_TovrinShuXingKuangZuoBiao& drop) {
                drops.append(QList<int32_t> { press.Item, drop.Item, drop.Part, drop.Zone });
                return 0;
            });
    }
    QPoint At(int32_t slot, int32_t offsetInSlot) const
    {
        return QPoint(TextPoint(slot).x(), RowTop(slot) + offsetInSlot);
    }

    QList<QList<int32_t>> hovers;
    QList<QList<int32_t>> drops;
};

TEST_F(TreeBoxDragTest, DragMarksTheZonesAndReportsTheDrop)
{
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) {
        b.DragEnabled = 1;
        b.ItemHeight = 19;
    });
    Load(Levels({ 0, 0, 0, 0 }));
    Track();
    QTest::mousePress(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(0, 10));
    EXPECT_EQ(box->DragArmed, 1);
    // Moving inside the same part and zone starts nothing.
    QTest::mouseMove(&box->RowSurface, At(0, 11));
    EXPECT_EQ(box->Dragging, 0);
    // The next row's upper, middle and lower thirds: one hover each.
    QTest::mouseMove(&box->RowSurface, At(2, 1));
    EXPECT_EQ(box->Dragging, 1);
    EXPECT_EQ(box->RowSurface.cursor().shape(), Qt::WhatsThisCursor);
    QTest::mouseMove(&box->RowSurface, At(2, 2));
    QTest::mouseMove(&box->RowSurface, At(2, 11));
    QTest::mouseMove(&box->RowSurface, At(2, 20));
    EXPECT_EQ(hovers, (QList<QList<int32_t>> { { 0, 2, 2, 0 }, { 0, 2, 2, 1 }, { 0, 2, 2, 2 } }));
    // The lower third is marked by a line at the row's bottom.
    const int32_t bottom = RowTop(2) + box->RowHeight;
    EXPECT_GT(
        CountColour(0xC0C0C0, box->RowHitLeft[2] + 1, bottom - 1, box->RowHitRight[2] - 1, bottom + 1), 0);
    QTest::mouseRelease(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(2, 20));
    EXPECT_EQ(drops, (QList<QList<int32_t>> { { 0, 2, 2, 2 } }));
    EXPECT_EQ(box->Dragging, 0);
    EXPECT_EQ(box->DragArmed, 0);
    EXPECT_EQ(box->RowSurface.cursor().shape(), Qt::ArrowCursor);
    // The mark is gone.
    EXPECT_EQ(
        CountColour(0xC0C0C0, box->RowHitLeft[2] + 1, bottom - 1, box->RowHitRight[2] - 1, bottom + 1), 0);

    // Below the rows the drop target is -1; the middle third is framed.
    QTest::mousePress(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(1, 10));
    QTest::mouseMove(&box->RowSurface, At(3, 11));
    EXPECT_GT(
        CountColour(0xC0C0C0, box->RowHitLeft[3] - 3, RowTop(3) - 3, box->RowHitLeft[3] - 1, RowTop(3) + 10),
        0);
    QTest::mouseMove(&box->RowSurface, QPoint(40, 200));
    QTest::mouseRelease(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, QPoint(40, 200));
    EXPECT_EQ(drops.last(), (QList<int32_t> { 1, -1, -1, 1 }));
}

TEST_F(TreeBoxDragTest, AReleaseTheSurfaceNeverSawEndsTheDragWithoutADrop)
{
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) { b.DragEnabled = 1; });
    Load(Levels({ 0, 0, 0 }));
    Track();
    QTest::mousePress(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(0, 5));
    QTest::mouseMove(&box->RowSurface, At(1, 10));
    ASSERT_EQ(box->Dragging, 1);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(330, 230));
    EXPECT_EQ(GetAsyncKeyState(VirtualKey::LeftButton), 0);
    box->HandleMouseMove(At(2, 10).x(), At(2, 10).y());
    EXPECT_TRUE(drops.isEmpty());
    EXPECT_EQ(box->Dragging, 0);
    EXPECT_EQ(box->DragArmed, 0);
    EXPECT_EQ(box->RowSurface.cursor().shape(), Qt::ArrowCursor);
    // No drag starts with DragEnabled off, and PressHit stays as it was.
    box->DragEnabled = 0;
    QTest::mousePress(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(2, 5));
    QTest::mouseMove(&box->RowSurface, At(0, 5));
    QTest::mouseRelease(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(0, 5));
    EXPECT_EQ(box->PressHit.Item, 0);
    EXPECT_TRUE(drops.isEmpty());
}

// A press on a row whose release the surface never sees (a message box took
// the mouse while the press was handled), or whose drag the focus left, must
// not become a drag: the next move onto another row, and the next click, drop
// nothing. Nor does an unsteady click that crosses a third of its row.
TEST_F(TreeBoxDragTest, APressThatLostItsReleaseOrFocusStartsNoDrag)
{
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) {
        b.DragEnabled = 1;
        b.ItemHeight = 30;
    });
    Load(Levels({ 0, 0, 0, 0 }));
    Track();
    QLineEdit elsewhere(window.get());
    elsewhere.setGeometry(0, 225, 100, 10);
    elsewhere.show();
    // What happens while the press on row 0 is handled.
    std::function<void()> duringPress;
    box->OnSelectionChanged(window.get(), [&](rg_TovrinShuXingKuang*, int32_t, int32_t, int32_t) {
        if (duringPress)
            duringPress();
        return 0;
    });
    const std::vector<std::pair<const char*, std::function<void()>>> cases {
        { "a message box answered while the press is handled",
            [&] {
                QDialog box(window.get());
                QPushButton ok(QStringLiteral("OK"), &box);
                QObject::connect(&ok, &QPushButton::clicked, &box, &QDialog::accept);
                QTimer::singleShot(50, &ok, [&] { QTest::mouseClick(&ok, Qt::LeftButton); });
                box.exec();
            } },
        { "another widget took the focus", [&] { elsewhere.setFocus(); } },
    };
    for (const auto& [what, loseIt] : cases) {
        SCOPED_TRACE(what);
        box->SelectItem(3);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
        box->RowSurface.setFocus();
        duringPress = loseIt;
        QTest::mousePress(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(0, 15));
        duringPress = nullptr;
        QTest::mouseMove(&box->RowSurface, At(2, 15));
        EXPECT_EQ(box->Dragging, 0);
        EXPECT_TRUE(hovers.isEmpty());
        QTest::mouseClick(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(2, 15));
        EXPECT_TRUE(drops.isEmpty());
        EXPECT_EQ(box->DragArmed, 0);
        hovers.clear();
        drops.clear();
    }

    // Within the drag distance a move into the next third is no drag.
    box->RowSurface.setFocus();
    QTest::mousePress(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(1, 8));
    QTest::mouseMove(&box->RowSurface, At(1, 8 + DragStartDistance() / 2 + 1));
    ASSERT_NE(box->MouseHit.Zone, box->PressHit.Zone);
    EXPECT_EQ(box->Dragging, 0);
    QTest::mouseRelease(
        &box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(1, 8 + DragStartDistance() / 2 + 1));
    EXPECT_TRUE(hovers.isEmpty());
    EXPECT_TRUE(drops.isEmpty());
}

TEST_F(TreeBoxDragTest, DraggingNearTheBottomScrollsTwoRowsAtMostEvery500Ms)
{
    Make(1.0, 320, 160, [](rg_TovrinShuXingKuang& b) { b.DragEnabled = 1; });
    Load(Levels(std::vector<int32_t>(50, 0)));
    Track();
    const int32_t last = box->RowsInView - 1;
    QTest::mousePress(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(0, 5));
    QTest::mouseMove(&box->RowSurface, At(last - 1, 2));
    EXPECT_EQ(box->TopItem, 2);
    // Within 500 ms another change of target does not scroll (checked only
    // when the machine was quick enough to move again within that time).
    QTest::mouseMove(&box->RowSurface, At(last - 1, 12));
    if (GetTickCount64Ms() - box->LastAutoScrollTick < 450) {
        EXPECT_EQ(box->TopItem, 2);
    }
    const int32_t top = box->TopItem;
    QTest::qWait(600);
    QTest::mouseMove(&box->RowSurface, At(last - 1, 2));
    EXPECT_EQ(box->TopItem, top + 2);
    // Near the top it scrolls back.
    QTest::qWait(600);
    QTest::mouseMove(&box->RowSurface, At(0, 2));
    EXPECT_EQ(box->TopItem, top);
    QTest::mouseRelease(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(0, 2));
    EXPECT_EQ(drops.size(), 1);
}

TEST_F(TreeBoxDragTest, NoRenameStartsDuringADrag)
{
    Make(1.0, 320, 220, [](rg_TovrinShuXingKuang& b) { b.DragEnabled = 1; });
    Load(Levels({ 0, 0 }));
    QTest::mousePress(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(0, 5));
    QTest::mouseMove(&box->RowSurface, At(1, 10));
    box->SelectItem(0);
    EXPECT_EQ(box->BeginRename(0, -1), 0);
    QTest::mouseRelease(&box->RowSurface, Qt::LeftButton, Qt::NoModifier, At(1, 10));
}

} // namespace
