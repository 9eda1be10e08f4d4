/*
 * Drives the combo box through its own handlers and through simulated input, then compares its
 * public state, geometry and drawn pixels. List tests need no window; the others use fixtures that
 * put the box in a small one. The first ToggleList call opens the list and the next closes it,
 * choosing the row in HoverRow, so a test sets HoverRow between the two and uses -1 to choose
 * nothing. Colour picker, tip box and desktop opener are registered through free functions,
 * outlive a test and have to be reset.
 */
#include "widgets/combo/combo_box.h"

#include "platform/clipboard.h"
#include "platform/colours.h"
#include "platform/dpi_scale.h"
#include "platform/key_state.h"
#include "platform/shell_open.h"
#include "widgets/dialog_hooks.h"

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The fields stand in the same order as in a list line: text, value, icon, extra, colour.
struct ItemValues {
    Text text;
    int32_t value, icon, extra, colour;
};

void ExpectItems(const rg_TovrinZuGeKuang1& box, const std::vector<ItemValues>& expected)
{
    // The fatal check leaves this helper before the loop, so a short list cannot lead to reading
    // rows that are not there.
    ASSERT_EQ(box.ItemCount(), int32_t(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const rg_TovrinXiangMu* item = box.Item(int32_t(i));
        EXPECT_EQ(item->Text, expected[i].text) << i;
        EXPECT_EQ(item->Value, expected[i].value) << i;
        EXPECT_EQ(item->IconIndex, expected[i].icon) << i;
        EXPECT_EQ(item->Extra, expected[i].extra) << i;
        EXPECT_EQ(item->TextColour, expected[i].colour) << i;
    }
}

TEST(ComboItemList, ListTextForms)
{
    rg_TovrinZuGeKuang1 box;
    box.SetListText(QStringLiteral("A\r\nB\r\n"));
    ExpectItems(box, { { "A", 0, 0, -1, 0 }, { "B", 0, 0, -1, 0 }, { "", 0, 0, -1, 0 } });
    // Without CRLF, lines ending in a lone newline are taken in pairs, the second becoming a field
    // of the first. A and B make one item whose value reads as 0, and the unpaired C is dropped.
    box.SetListText(QStringLiteral("A\nB\nC"));
    ExpectItems(box, { { "A", 0, 0, -1, 0 } });
    EXPECT_EQ(box.ListText, QStringLiteral("A|B"));
    // Pairing comes before the split into fields, so this reads as A|1|B|2: value 1, icon 0 from
    // the letter B, extra 2.
    box.SetListText(QStringLiteral("A|1\nB|2"));
    ExpectItems(box, { { "A", 1, 0, 2, 0 } });
    box.SetListText(QStringLiteral("Red\n255\nBlue\n16711680"));
    ExpectItems(box, { { "Red", 255, 0, -1, 0 }, { "Blue", 16711680, 0, -1, 0 } });
    box.SetListText(Text());
    EXPECT_EQ(box.ItemCount(), 0);

    // Fields: escapes only in the text, integers as _wtoi or "0x" reads them.
    box.SetListText(
        QStringLiteral("Warning{124}Error|2|5||255\r\na|0x1F|1F| 12|-5|f\r\nx|{124}\r\nb|0xFFFFFFFF"));
    // Number parsing stops at the first character that does not fit, so 1F gives 1, while 0x1F
    // gives 31 and 0xFFFFFFFF wraps to -1. An empty or absent extra becomes -1, and a sixth field
    // is ignored.
    ExpectItems(box,
        { { "Warning|Error", 2, 5, -1, 255 }, { "a", 31, 1, 12, -5 }, { "x", 0, 0, -1, 0 },
            { "b", -1, 0, -1, 0 } });
    // With the flag off, an item without an icon field gets -1 instead of the first icon, 0.
    box.EmptyIconIsFirst = 0;
    box.SetListText(QStringLiteral("a"));
    ExpectItems(box, { { "a", 0, -1, -1, 0 } });
}

TEST(ComboItemList, SeparatorDirectivePersists)
{
    rg_TovrinZuGeKuang1 box;
    // A first line holding the directive sets the field separator and does not become an item
    // itself.
    box.SetListText(QStringLiteral("{参数分隔符};\r\nA;3"));
    ExpectItems(box, { { "A", 3, 0, -1, 0 } });
    // The semicolon from the previous list still applies, so the value field is "4|x", which reads
    // as 4.
    box.SetListText(QStringLiteral("B;4|x"));
    ExpectItems(box, { { "B", 4, 0, -1, 0 } });
    EXPECT_EQ(box.FieldSeparator, QStringLiteral(";"));
    box.SetListText(QStringLiteral("{参数分隔符}##\r\nC##5"));
    ExpectItems(box, { { "C", 5, 0, -1, 0 } });
    // Nothing after the directive means no separator at all, so even the usual bar stays part of
    // the text.
    box.SetListText(QStringLiteral("{参数分隔符}\r\nD|6"));
    ExpectItems(box, { { "D|6", 0, 0, -1, 0 } });
}

TEST(ComboItemList, SelectionBeforeAndAfterTheListArrives)
{
    rg_TovrinZuGeKuang1 box;
    int changing = 0;
    box.SelectionChanging.Bind([&](rg_TovrinZuGeKuang1*, const Text&) { return ++changing, 0; });
    // There are no rows yet, so the index is kept as a request and applied once a list is set.
    box.SelectItem(5);
    EXPECT_EQ(box.CurrentIndex, -1);
    EXPECT_EQ(box.RequestedIndex, 5);
    box.SetListText(QStringLiteral("0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6"));
    EXPECT_EQ(box.GetCurrentIndex(), 5);
    EXPECT_EQ(box.GetText(), QStringLiteral("5"));
    EXPECT_EQ(changing, 1);
    box.SelectItem(5); // text unchanged: no event
    EXPECT_EQ(changing, 1);

    // A handler may keep the old text while the index moves.
    box.SelectionChanging.Bind([](rg_TovrinZuGeKuang1*, const Text&) { return 1; });
    box.SelectItem(2);
    EXPECT_EQ(box.CurrentIndex, 2);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("5"));

    // The handler bound above still answers 1, yet the field takes the new text. A text that no
    // row has leaves nothing current.
    box.SelectByText(QStringLiteral("不存在"));
    EXPECT_EQ(box.GetCurrentIndex(), -1);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("不存在"));
    EXPECT_EQ(box.GetText(), Text()); // list-only style with nothing current
    // In this style the field is editable, and GetText returns what it holds even without a
    // current row.
    box.Style = 1;
    EXPECT_EQ(box.GetText(), QStringLiteral("不存在"));
}

TEST(ComboItemList, ItemOperationsKeepTheCurrentItem)
{
    rg_TovrinZuGeKuang1 box;
    box.SetListText(QStringLiteral("a\r\nb\r\nc"));
    box.SelectItem(1);
    // The item goes in at row 0, so the current index has to move from 1 to 2 to stay on "b".
    box.InsertItem(QStringLiteral("new"), int32_t(0x80000000), Text());
    EXPECT_EQ(box.GetItemText(0), QStringLiteral("new"));
    EXPECT_EQ(box.Item(0)->IconIndex, int32_t(0x80000000)); // used unchanged
    EXPECT_EQ(box.GetCurrentIndex(), 2);
    EXPECT_EQ(box.GetText(), QStringLiteral("b"));
    // Removing a row before the current one moves the index back, removing one after it changes
    // nothing, and removing the current row itself leaves -1.
    box.RemoveItem(0);
    EXPECT_EQ(box.GetCurrentIndex(), 1);
    EXPECT_EQ(box.GetText(), QStringLiteral("b"));
    box.RemoveItem(2);
    EXPECT_EQ(box.GetCurrentIndex(), 1);
    box.RemoveItem(1);
    EXPECT_EQ(box.GetCurrentIndex(), -1);
    box.RemoveItem(7); // outside the list: nothing

    // Row 0 still holds "a", so these land in rows 1 to 4. The third argument names a group, and
    // the value is the group's number by first appearance: 甲 is 0, 乙 is 1, and the second 甲 is 0
    // again.
    box.AddItem(QStringLiteral("t1"), int32_t(0x80000000), QStringLiteral("甲"));
    box.AddItem(QStringLiteral("t2"), 3, QStringLiteral("乙"));
    box.AddItem(QStringLiteral("t3"), 3, QStringLiteral("甲"));
    box.AddItem(QStringLiteral("[-]"), 3, Text());
    EXPECT_EQ(box.GetItemValue(1), 0);
    EXPECT_EQ(box.GetItemValue(2), 1);
    EXPECT_EQ(box.GetItemValue(3), 0);
    // AddItem turns this icon number into 0, whereas InsertItem above stored it as given.
    EXPECT_EQ(box.Item(1)->IconIndex, 0);
    EXPECT_EQ(box.Item(1)->Extra, -1);
    EXPECT_EQ(box.FindSeparatorItem(), 4);
    // An index outside the list is ignored when writing and gives an empty text or 0 when reading.
    box.SetItemText(9, QStringLiteral("x"));
    EXPECT_EQ(box.GetItemText(9), Text());
    EXPECT_EQ(box.GetItemValue(-1), 0);
}

// A combo box shown in a window, its list measured.
class ShownCombo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pixel positions expected in these tests hold for an unscaled layout, so the scale is
        // fixed first.
        SetDpiScale(1.0);
        window.resize(400, 300);
        window.show();
    }
    // A test may register a picker that refers to its own local variables, so it must not stay
    // registered after that test.
    void TearDown() override { RegisterColourPicker(nullptr); }

    void Create(int x, int y, int w = 200, int h = 30)
    {
        box.CreateWindow(&window, x, y, w, h);
        box.show();
        ASSERT_EQ(box.Shown, 1);
        // Set after creation so that row positions do not depend on the installed font.
        box.TextHeight = 15; // row height 20 with the padding of 5
    }
    void Fill(int n)
    {
        TextArray lines;
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("项目%1").arg(i);
        box.SetListText(lines.join(QStringLiteral("\r\n")));
    }

    // The window is declared before the box because members are destroyed in reverse order. The
    // box leaves its parent first; otherwise the window would try to delete a child that is not on
    // the heap.
    QWidget window;
    rg_TovrinZuGeKuang1 box;
};

TEST_F(ShownCombo, ListOpensDownOrUpByTheRoomLeft)
{
    Create(10, 10);
    Fill(10);
    EXPECT_EQ(box.GetRowHeight(), 20);
    box.ToggleList();
    EXPECT_EQ(box.DroppedDown, 1);
    EXPECT_EQ(box.ListAbove, 0);
    // Ten rows of 20 plus the padding of 5. The window leaves 300 - 10 - 30 = 260 below the field,
    // so nothing is cut, and the whole control grows to 30 + 205 = 235.
    EXPECT_EQ(box.ListHeight, 205);
    EXPECT_EQ(box.GetVisibleRowCount(), 10);
    EXPECT_EQ(box.geometry(), QRect(10, 10, 200, 235));
    EXPECT_FALSE(box.ScrollBar && box.ScrollBar->isVisibleTo(&box));
    // Closing takes the hovered row as the choice; -1 makes this a plain close.
    box.HoverRow = -1;
    box.ToggleList();
    EXPECT_EQ(box.geometry(), QRect(10, 10, 200, 30));

    // Near the bottom with more room above: opens upwards and moves up.
    box.setGeometry(10, 250, 200, 30);
    // Only 300 - 250 - 30 = 20 pixels remain below against 250 above. The control's top therefore
    // moves up by the list height, 250 - 205 = 45, and the field stays where it was on screen.
    box.ToggleList();
    EXPECT_EQ(box.ListAbove, 1);
    EXPECT_EQ(box.ListHeight, 205);
    EXPECT_EQ(box.geometry(), QRect(10, 45, 200, 235));
    box.ToggleList();
    EXPECT_EQ(box.geometry(), QRect(10, 250, 200, 30));

    // More room below than above: downwards, shortened to the room below.
    box.setGeometry(10, 60, 200, 30);
    Fill(30);
    box.ToggleList();
    EXPECT_EQ(box.ListAbove, 0);
    // Thirty rows would need 605 pixels. Below the field there are 210 and above it 60, so the
    // larger side wins and the list is cut to it.
    EXPECT_EQ(box.ListHeight, 300 - 60 - 30);
    ASSERT_TRUE(box.ScrollBar);
    EXPECT_TRUE(box.ScrollBar->isVisibleTo(&box));
    EXPECT_EQ(box.ScrollBar->Maximum, 30 - box.GetVisibleRowCount() + 1);
    // The wheel scrolls the open list: a notch towards the user shows later rows.
    EXPECT_TRUE(box.HandleWheel(-1));
    EXPECT_EQ(box.FirstVisibleRow, 1);
    EXPECT_TRUE(box.HandleWheel(1));
    EXPECT_EQ(box.FirstVisibleRow, 0);
    box.ToggleList();
    EXPECT_FALSE(box.ScrollBar->isVisibleTo(&box));
}

TEST_F(ShownCombo, ChoosingRowsByClick)
{
    Create(10, 10);
    // The fifth field is the text colour. Here the values 1 and 255 also mark rows that cannot be
    // chosen.
    box.SetListText(QStringLiteral("a\r\n[-]\r\ngrey|0|0|0|1\r\nred|0|0|0|255\r\nb"));
    int changed = 0;
    int clicking = 0;
    box.SelectionChanged.Bind([&](rg_TovrinZuGeKuang1*) { return ++changed; });
    box.ItemClicking.Bind([&](rg_TovrinZuGeKuang1*, int32_t) { return ++clicking, 0; });
    // The separator, the two marked rows and a row past the end: hovering each one while closing
    // must leave the selection alone.
    for (const int32_t row : { 1, 2, 3, 9 }) {
        box.ToggleList();
        box.HoverRow = row;
        box.ToggleList();
        EXPECT_EQ(box.DroppedDown, 0);
        EXPECT_EQ(box.GetCurrentIndex(), -1) << row;
    }
    // Neither event is raised for a refused row, not even the one that precedes a choice.
    EXPECT_EQ(changed + clicking, 0);
    box.ToggleList();
    // A move over the fifth row makes it the hovered one.
    box.OnListMouseMove(&box.ViewPainter, 20, 30 + 2 + 4 * 20 + 5, 0);
    // Rows start half the padding below the field, at 30 + 2 = 32. Four rows of 20 further is 112,
    // and the extra 5 puts the pointer inside the row with index 4.
    EXPECT_EQ(box.HoverRow, 4);
    box.ToggleList();
    EXPECT_EQ(box.GetText(), QStringLiteral("b"));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(clicking, 1);

    // An opening handler may keep the list closed; a field-click handler
    // answering 1 keeps it closed, 2 does not.
    box.DropDownOpening.Bind([](rg_TovrinZuGeKuang1*) { return 1; });
    box.ToggleList();
    EXPECT_EQ(box.DroppedDown, 0);
    // The opening handler has to go, or it would keep the list closed and hide what the
    // field-click handler does.
    box.DropDownOpening.Unbind();
    box.FieldClick.Bind([](rg_TovrinZuGeKuang1*) { return 1; });
    box.HandleSurfaceMouse(MouseEventKind::LeftDown, 5, 5, 0);
    box.HandleSurfaceMouse(MouseEventKind::LeftUp, 5, 5, 0);
    EXPECT_EQ(box.DroppedDown, 0);
    box.FieldClick.Bind([](rg_TovrinZuGeKuang1*) { return 2; });
    box.HandleSurfaceMouse(MouseEventKind::LeftDown, 5, 5, 0);
    box.HandleSurfaceMouse(MouseEventKind::LeftUp, 5, 5, 0);
    EXPECT_EQ(box.DroppedDown, 1);

    // A disabled combo box ignores clicks.
    box.HoverRow = -1;
    // The list is still open from the last click, so it is closed without a choice before the box
    // is disabled.
    box.ToggleList();
    box.Disabled = 1;
    box.HandleSurfaceMouse(MouseEventKind::LeftDown, 5, 5, 0);
    box.HandleSurfaceMouse(MouseEventKind::LeftUp, 5, 5, 0);
    EXPECT_EQ(box.DroppedDown, 0);
}

TEST_F(ShownCombo, EmptyListClickPastesWhenAsked)
{
    Create(10, 10);
    box.Style = 1;
    SetClipboardText(QStringLiteral("剪贴板"));
    box.HandleSurfaceMouse(MouseEventKind::LeftDown, 5, 5, 0);
    box.HandleSurfaceMouse(MouseEventKind::LeftUp, 5, 5, 0);
    // Pasting is off by default: clicking an empty list changes nothing until PasteWhenEmpty is
    // set.
    EXPECT_EQ(box.Edit.text(), Text());
    box.PasteWhenEmpty = 1;
    box.HandleSurfaceMouse(MouseEventKind::LeftDown, 5, 5, 0);
    box.HandleSurfaceMouse(MouseEventKind::LeftUp, 5, 5, 0);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("剪贴板"));
    EXPECT_EQ(box.DroppedDown, 0);
}

TEST_F(ShownCombo, WheelFollowsTheSignOfTheTurn)
{
    Create(10, 10);
    Fill(3);
    int changed = 0;
    box.SelectionChanged.Bind([&](rg_TovrinZuGeKuang1*) { return ++changed; });
    // Outside the control: handled, nothing moves.
    EXPECT_TRUE(box.HandleWheel(1));
    EXPECT_EQ(box.GetCurrentIndex(), -1);
    // Hot stands for the pointer being over the control; the wheel changes the selection of a
    // closed box just in that state.
    box.Hot = 1;
    EXPECT_TRUE(box.HandleWheel(1)); // away from the user, none current: the last
    EXPECT_EQ(box.GetCurrentIndex(), 2);
    EXPECT_TRUE(box.HandleWheel(3)); // several notches away count as one step up
    EXPECT_EQ(box.GetCurrentIndex(), 1);
    EXPECT_TRUE(box.HandleWheel(-1));
    EXPECT_EQ(box.GetCurrentIndex(), 2);
    EXPECT_TRUE(box.HandleWheel(-1)); // wraps to the first
    EXPECT_EQ(box.GetCurrentIndex(), 0);
    EXPECT_TRUE(box.HandleWheel(1)); // and back to the last
    EXPECT_EQ(box.GetCurrentIndex(), 2);
    // One event for each move: from none to 2, then 1, 2, 0 and 2. The turn made outside the
    // control adds none.
    EXPECT_EQ(changed, 5);
    // Without the indicator the wheel is not taken, and false tells the caller that the turn was
    // left unhandled.
    box.HideIndicator = 1;
    EXPECT_FALSE(box.HandleWheel(1));
    EXPECT_EQ(box.GetCurrentIndex(), 2);
}

TEST_F(ShownCombo, TipsWithModeHints)
{
    Create(10, 10);
    box.ColourMode = 1;
    // With no tip of its own, the box shows the colour hint alone.
    box.SetTip(Text());
    EXPECT_EQ(box.ShownTip, QStringLiteral("如果需要定位上次颜色，按住Ctrl键再弹出列表"));
    box.LinkMode = 1;
    // The link hint goes in brackets right after the own tip, and the colour hint follows as a
    // sentence of its own.
    box.SetTip(QStringLiteral("x"));
    EXPECT_EQ(
        box.ShownTip, QStringLiteral("x（右击可以打开网址）。如果需要定位上次颜色，按住Ctrl键再弹出列表"));
}

TEST_F(ShownCombo, ColourListChoices)
{
    Create(10, 10);
    box.ColourMode = 1;
    // The value field holds the row's colour. The -2 in row 0 marks the custom entry, which stands
    // for whatever colour is stored in the box.
    box.SetListText(QStringLiteral("自定义|-2\r\n蓝|16711680\r\n绿|65280"));
    int colourChanged = 0;
    box.ColourChanged.Bind([&](rg_TovrinZuGeKuang1*) { return ++colourChanged; });
    box.SetColour(16711680);
    EXPECT_EQ(box.GetCurrentIndex(), 1);
    // No row has this colour, so the custom row becomes current and GetColour answers from the
    // stored colour.
    box.SetColour(0x123456);
    EXPECT_EQ(box.GetCurrentIndex(), 0);
    EXPECT_EQ(box.GetColour(), 0x123456);

    box.ToggleList();
    box.HoverRow = 1;
    box.ToggleList();
    EXPECT_EQ(box.CustomColour, 16711680);
    // Choosing a row by hand raises the event; the two SetColour calls above did not.
    EXPECT_EQ(colourChanged, 1);

    // Row 0 opens the picker: cancelled, the previous row comes back.
    int picks = 0;
    // The picker receives the present colour as its starting point, and -1 as its answer means
    // cancelled.
    RegisterColourPicker([&](QWidget*, int32_t colour) {
        ++picks;
        EXPECT_EQ(colour, 16711680);
        return -1;
    });
    box.ToggleList();
    box.HoverRow = 0;
    box.ToggleList();
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(box.GetCurrentIndex(), 1);
    EXPECT_EQ(colourChanged, 1);
    // A picked colour that a row has makes that row current.
    RegisterColourPicker([](QWidget*, int32_t) { return 65280; });
    // The stored colour becomes 65280, and because row 2 has that value the selection moves there
    // instead of staying on the custom row.
    box.ToggleList();
    box.HoverRow = 0;
    box.ToggleList();
    EXPECT_EQ(box.GetCurrentIndex(), 2);
    EXPECT_EQ(box.CustomColour, 65280);
    EXPECT_EQ(colourChanged, 2);

    // Outside colour mode SetColour only stores the colour.
    box.ColourMode = 0;
    box.SetColour(7);
    EXPECT_EQ(box.CustomColour, 7);
    EXPECT_EQ(box.GetCurrentIndex(), 2);
}

TEST_F(ShownCombo, LinkItemsOpenThroughTheDesktop)
{
    Create(10, 10);
    QList<QUrl> opened;
    SetDesktopOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    // Fills the list with one item, right-clicks it and returns the first address opened, or an
    // empty text if none was. Clearing the record first keeps an earlier call's address out of the
    // result.
    auto rightClick = [&](const Text& text) {
        opened.clear();
        box.SetListText(text);
        box.SelectItem(0);
        box.OnRightClick(&box.ViewPainter);
        return opened.isEmpty() ? Text() : opened.first().toString();
    };
    box.LinkMode = 1;
    // In this mode the address may follow a title and a space, and the missing scheme is added.
    EXPECT_EQ(rightClick(QStringLiteral("主页 example.com")), QStringLiteral("http://example.com"));
    EXPECT_EQ(rightClick(QStringLiteral("a b c")), Text());
    // QUrl puts the scheme and host into lower case, so the expected text differs from the item.
    EXPECT_EQ(rightClick(QStringLiteral("HTTPS://EXAMPLE.COM/x")), QStringLiteral("https://example.com/x"));
    EXPECT_EQ(rightClick(QStringLiteral("mailto:a@example.com")), QStringLiteral("mailto:a@example.com"));
    box.LinkMode = 2;
    EXPECT_EQ(rightClick(QStringLiteral("example.org")), QStringLiteral("http://www.example.org"));
    EXPECT_EQ(
        rightClick(QStringLiteral("WWW.example.org")), QStringLiteral("http://WWW.example.org").toLower());
    // An item starting "http" without being an address is not taken for one.
    EXPECT_EQ(
        rightClick(QStringLiteral("httpd.example.org")), QStringLiteral("http://www.httpd.example.org"));
    box.LinkMode = 0;
    EXPECT_EQ(rightClick(QStringLiteral("example.com")), Text());
    // The opener writes to a local list of this test and would otherwise be called after that list
    // is gone.
    SetDesktopOpener(nullptr);

    // Editable: the clipboard's text goes into the field.
    box.Style = 1;
    box.SetListText(QStringLiteral("x\r\nabc"));
    SetClipboardText(QStringLiteral("abc"));
    int rightClicks = 0;
    box.RightClick.Bind([&](rg_TovrinZuGeKuang1*) { return ++rightClicks; });
    // The pasted text equals the second item, so that row becomes current as well. The RightClick
    // event is still raised.
    box.OnRightClick(&box.ViewPainter);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("abc"));
    EXPECT_EQ(box.GetCurrentIndex(), 1);
    EXPECT_EQ(rightClicks, 1);
}

TEST_F(ShownCombo, FloatsInTheTopLevelWindowAndComesBackToItsLayout)
{
    QWidget panel(&window);
    panel.setGeometry(20, 150, 300, 60);
    auto* layout = new QHBoxLayout(&panel);
    layout->setContentsMargins(5, 5, 5, 5);
    // Declared after the panel so that this widget and the box below are destroyed first. The
    // panel would otherwise try to delete widgets that live on the stack.
    QWidget left;
    layout->addWidget(&left);
    rg_TovrinZuGeKuang1 floating;
    floating.CreateWindow(&panel, 0, 0, 150, 30);
    layout->addWidget(&floating);
    panel.show();
    floating.TextHeight = 15;
    floating.SetListText(QStringLiteral("一\r\n二\r\n三"));
    // The layout places its widgets while events are processed; before that the geometry is not
    // yet the one to come back to.
    QApplication::processEvents();
    const QRect home = floating.geometry();
    int closed = 0;
    floating.DropDownClosed.Bind([&](rg_TovrinZuGeKuang1*) { return ++closed; });
    floating.ToggleList();
    // Field and list need 30 + 65 = 95 pixels, more than the panel's 60, so while open the box
    // becomes a child of the top-level window.
    EXPECT_EQ(floating.parentWidget(), &window);
    // The home position is relative to the panel. Adding the panel's own offset gives the same
    // spot in window coordinates.
    EXPECT_EQ(floating.geometry().topLeft(), home.topLeft() + QPoint(20, 150));
    EXPECT_EQ(layout->indexOf(&floating), -1);
    floating.HoverRow = -1;
    floating.ToggleList();
    EXPECT_EQ(floating.parentWidget(), &panel);
    EXPECT_EQ(closed, 1);
    EXPECT_NE(layout->indexOf(&floating), -1);
    // Being back in the layout is not enough: the old geometry returns once the layout has run
    // again.
    QApplication::processEvents();
    EXPECT_EQ(floating.geometry(), home);
}

class DateTimeField : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 100);
        window.show();
        // Both settings are made before the window is created, so the box comes up as an editable
        // date and time field.
        box.Style = 1;
        box.DateTimeEdit = 1;
        box.CreateWindow(&window, 0, 0, 250, 30);
        box.show();
    }
    // Puts the caret at a character position and lets the field pick the part around it. The -1
    // stands for no key: it selects the part without changing the text.
    void At(const Text& text, int caret)
    {
        box.Edit.setText(text);
        box.Edit.setCursorPosition(caret);
        box.StepDateTimeField(-1);
    }
    Text Selected() const { return box.Edit.selectedText(); }

    QWidget window;
    rg_TovrinZuGeKuang1 box;
};

TEST_F(DateTimeField, ArrowsStepAndWrap)
{
    At(QStringLiteral("2024/05/06 12:30:45"), 6);
    EXPECT_EQ(Selected(), QStringLiteral("05"));
    // The arrow keys arrive as numbers: 37 left, 38 up, 39 right and 40 down. An answer of 1 means
    // the key was taken.
    EXPECT_EQ(box.StepDateTimeField(38), 1);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("2024/06/06 12:30:45"));
    EXPECT_EQ(Selected(), QStringLiteral("06"));
    At(QStringLiteral("2024/01/06"), 6);
    box.StepDateTimeField(40);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("2024/12/06"));

    // Years run from 1990 to the current one and wrap between them, so the upper end has to be
    // read from the clock.
    const Text thisYear = QString::number(QDate::currentDate().year());
    At(thisYear + QStringLiteral("/01/06"), 1);
    box.StepDateTimeField(38);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("1990/01/06"));
    box.StepDateTimeField(40);
    EXPECT_EQ(box.Edit.text(), thisYear + QStringLiteral("/01/06"));

    // Left and right move between parts; not past either end.
    At(QStringLiteral("2024/05/06 12:30:45"), 6);
    box.StepDateTimeField(39);
    EXPECT_EQ(Selected(), QStringLiteral("06"));
    EXPECT_EQ(box.Edit.selectionStart(), 8);
    box.StepDateTimeField(39);
    EXPECT_EQ(Selected(), QStringLiteral("12"));
    // From the hour, three steps left pass the day and the month and reach the year. A fourth is
    // taken but has nowhere to go.
    box.StepDateTimeField(37);
    box.StepDateTimeField(37);
    box.StepDateTimeField(37);
    EXPECT_EQ(Selected(), QStringLiteral("2024"));
    EXPECT_EQ(box.StepDateTimeField(37), 1);
    EXPECT_EQ(Selected(), QStringLiteral("2024"));
    At(QStringLiteral("2024/05/06 12:30:45"), 18);
    EXPECT_EQ(box.StepDateTimeField(39), 1);
    EXPECT_EQ(Selected(), QStringLiteral("45"));
    EXPECT_EQ(box.StepDateTimeField(0x41), 1); // a letter changes nothing
    EXPECT_EQ(box.Edit.text(), QStringLiteral("2024/05/06 12:30:45"));
    EXPECT_EQ(box.StepDateTimeField(-1), 0);

    // A time: the first part is the hour.
    At(QStringLiteral("08:15"), 0);
    box.StepDateTimeField(40);
    box.StepDateTimeField(40);
    box.StepDateTimeField(40);
    box.StepDateTimeField(40);
    box.StepDateTimeField(40);
    box.StepDateTimeField(40);
    box.StepDateTimeField(40);
    box.StepDateTimeField(40);
    box.StepDateTimeField(40);
    // Eight steps down lead from 08 to 00, and the ninth wraps to 23.
    EXPECT_EQ(box.Edit.text(), QStringLiteral("23:15"));
    // Minutes wrap from 59 to 00 without carrying into the hour.
    At(QStringLiteral("08:59"), 4);
    box.StepDateTimeField(38);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("08:00"));
}

TEST_F(DateTimeField, HugeNumbersInTheTextDoNotOverflow)
{
    // The month has more digits than a 32-bit integer can hold; stepping up from it is expected to
    // land on 01.
    At(QStringLiteral("2024/99999999999/06"), 7);
    box.StepDateTimeField(38);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("2024/01/06"));
    // This is the lowest 32-bit value, so one step down, or a multiplication by ten for a typed
    // digit, would leave the range. The check covers just the untouched minutes.
    At(QStringLiteral("-2147483648:00"), 3);
    box.StepDateTimeField(40);
    box.StepDateTimeField(0x39);
    box.StepDateTimeField(0x39);
    EXPECT_EQ(box.Edit.text().right(3), QStringLiteral(":00"));
}

TEST_F(DateTimeField, TypedDigits)
{
    At(QStringLiteral("2024/05/06 12:30:45"), 12);
    // The first digit replaces the part, zero-filled, and the next is appended: 1 gives 01, then 5
    // gives 15.
    box.StepDateTimeField(0x31);
    EXPECT_EQ(Selected(), QStringLiteral("01"));
    box.StepDateTimeField(0x35);
    EXPECT_EQ(Selected(), QStringLiteral("15"));
    At(QStringLiteral("2024/05/06 12:30:45"), 12);
    box.StepDateTimeField(0x33);
    // 35 is no hour, so the 5 starts the part afresh as its first digit, which the digit count of
    // 1 shows. The following 1 would make 51 and starts over too.
    box.StepDateTimeField(0x35);
    EXPECT_EQ(Selected(), QStringLiteral("05"));
    EXPECT_EQ(box.DateTimeDigits, 1);
    box.StepDateTimeField(0x31);
    EXPECT_EQ(Selected(), QStringLiteral("01"));

    At(QStringLiteral("2024/05/06"), 2);
    TextArray seen;
    for (const int32_t key : { 0x32, 0x30, 0x32, 0x34 }) {
        box.StepDateTimeField(key);
        seen << Selected();
    }
    // The year takes four digits and passes through values below 1990, so its lower limit cannot
    // be applied while typing is under way.
    EXPECT_EQ(seen, (TextArray { "0002", "0020", "0202", "2024" }));
    EXPECT_EQ(box.Edit.text(), QStringLiteral("2024/05/06"));
}

TEST_F(DateTimeField, DayIsLimitedByMonthAndYear)
{
    // February 2023 has 28 days, so stepping up from the last one wraps to 01; the leap year below
    // still has a 29th.
    At(QStringLiteral("2023/02/28"), 9);
    box.StepDateTimeField(38);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("2023/02/01"));
    At(QStringLiteral("2024/02/28"), 9);
    box.StepDateTimeField(38);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("2024/02/29"));
    At(QStringLiteral("2024/04/01"), 9);
    box.StepDateTimeField(40);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("2024/04/30"));
    // A month with fewer days pulls the day back.
    At(QStringLiteral("2024/01/31 10:00:00"), 6);
    // February 2024 has no 31st, so the day becomes 29. The selection stays on the month, which
    // lets the user go on stepping.
    box.StepDateTimeField(38);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("2024/02/29 10:00:00"));
    EXPECT_EQ(Selected(), QStringLiteral("02"));
}

TEST_F(DateTimeField, KeysAndWheelOfTheEditFieldGoToTheField)
{
    At(QStringLiteral("2024/05/06"), 6);
    int keys = 0;
    // The handler answers 1 for the first key, and the step takes place all the same.
    box.EditKeyDown.Bind([&](rg_TovrinZuGeKuang1*, int32_t, int32_t) { return ++keys; });
    EXPECT_TRUE(box.HandleEditKey(38, 0, 0));
    EXPECT_EQ(box.Edit.text(), QStringLiteral("2024/06/06"));
    EXPECT_EQ(keys, 1);
    // A turn towards the user steps down, like the down arrow.
    EXPECT_TRUE(box.HandleEditWheel(-1));
    EXPECT_EQ(box.Edit.text(), QStringLiteral("2024/05/06"));
    EXPECT_TRUE(box.HandleEditMouse(MouseEventKind::RightDown));

    // Typing reaches nothing but the field's steps, from keys or an input method.
    box.Edit.setFocus();
    QTest::keyClicks(&box.Edit, QStringLiteral("ab"));
    // Text from an input method arrives as a commit event and not as key presses, so it needs a
    // check separate from the keys above.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("汉"));
    QApplication::sendEvent(&box.Edit, &composed);
    EXPECT_EQ(box.Edit.text(), QStringLiteral("2024/05/06"));
}

TEST(ComboRows, NumbersZeroFilledToACommonWidth)
{
    // The second argument is the row count, and its number of digits sets the width: two for 12,
    // three for 100. The last argument turns the zero filling on.
    EXPECT_EQ(ComboRowNumberPrefix(1, 12, 1), QStringLiteral("01."));
    EXPECT_EQ(ComboRowNumberPrefix(12, 12, 1), QStringLiteral("12."));
    EXPECT_EQ(ComboRowNumberPrefix(1, 12, 0), QStringLiteral("1."));
    EXPECT_EQ(ComboRowNumberPrefix(7, 100, 1), QStringLiteral("007."));
    // Row number 0 gets no prefix at all.
    EXPECT_EQ(ComboRowNumberPrefix(0, 12, 1), Text());
}

TEST(ComboProtocol, StreamAndCopy)
{
    rg_TovrinZuGeKuang1 box;
    box.Caption = QStringLiteral("查找内容");
    box.SetListText(QStringLiteral("a|1\r\nb|2"));
    box.SelectItem(1);
    ByteStream out;
    box.SaveToStream(out);
    rg_TovrinZuGeKuang1 back;
    // Reading starts from the bytes just written, so both directions of the format have to agree
    // on the fields and their order.
    ByteStream in(out.Bytes());
    back.LoadFromStream(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(back.Caption, QStringLiteral("查找内容"));
    EXPECT_EQ(back.CurrentIndex, 1);
    rg_TovrinZuGeKuang1 copy;
    copy.CopyFrom(box);
    ASSERT_EQ(copy.ItemCount(), 2);
    EXPECT_NE(copy.Item(0), box.Item(0)); // items are cloned
    EXPECT_TRUE(copy.Item(0)->IsEqual(*box.Item(0)));
    // The items compare equal by content, but a box does not count as equal to its own copy, only
    // to itself.
    EXPECT_FALSE(copy.IsEqual(box));
    EXPECT_TRUE(box.IsEqual(box));
}

} // namespace

namespace {

// Adds reading of drawn pixels to the shown box, and removes the tip box a test may have
// registered with references to its locals.
class ComboDrawing : public ShownCombo {
protected:
    void TearDown() override
    {
        RegisterTipBox(nullptr);
        ShownCombo::TearDown();
    }
    // The canvas pixel as a 0x00BBGGRR colour.
    int32_t Pixel(int x, int y) const
    {
        return BgrFromColour(QColor(box.BufferPainter.Canvas().pixel(x, y)));
    }
    int32_t RowTop(int row) const { return box.FieldHeight + box.PadPixels() + row * box.GetRowHeight(); }
};

TEST_F(ComboDrawing, ColourListSwatches)
{
    Create(10, 10, 200, 30);
    box.ColourMode = 1;
    box.CustomColour = 0x0000FF;
    // The first row shows the stored custom colour. The low three bytes of -1 give white,
    // 0xFF000000 stands for the system's button face and 0 is plain black.
    box.SetListText(QStringLiteral("自定义|-2\r\n白|-1\r\n面|0xFF000000\r\n黑|0"));
    box.ToggleList();
    // The right part of the swatch, clear of its name (the list's scroll bar,
    // made when the list opened, keeps its width free even while hidden).
    const int x = 200 - 5 - 19 - 10;
    // With rows of 20 and text of 15 this is 2 + 2 = 4 pixels.
    const int inset = (box.GetRowHeight() - box.TextHeight) / 2 + 2;
    EXPECT_EQ(Pixel(x, RowTop(0) + inset), 0x0000FF);
    EXPECT_EQ(Pixel(x, RowTop(1) + inset), 0xFFFFFF);
    EXPECT_EQ(Pixel(x, RowTop(2) + inset), SystemButtonFaceColour());
    EXPECT_EQ(Pixel(x, RowTop(3) + inset), 0x000000);
}

TEST_F(ComboDrawing, HoveredRowTipsAndTheOwnTipComingBack)
{
    QStringList shown;
    RegisterTipBox([&](QWidget*, QWidget*, const Text& text, int32_t, int32_t, int32_t, int32_t, int32_t) {
        shown << text;
    });
    // A width of 120 is too narrow for the second item's text, which is what makes its row show a
    // tip.
    Create(10, 10, 120, 30);
    box.SetTip(QStringLiteral("自己的提示"));
    const Text longText = QStringLiteral("一个很长很长很长很长很长很长很长的项目");
    box.SetListText(QStringLiteral("短\r\n") + longText);
    box.ToggleList();
    box.HoverRow = 1;
    box.Relayout();
    // A row that is cut off shows its full text as the tip, and the box's own tip is put aside in
    // the meantime.
    EXPECT_EQ(box.ShownTip, longText);
    EXPECT_EQ(box.SavedTip, QStringLiteral("自己的提示"));
    // This row fits and needs no tip. The own one stays put aside until the pointer is over no
    // row.
    box.HoverRow = 0;
    box.Relayout();
    EXPECT_EQ(box.ShownTip, Text());
    box.HoverRow = -1;
    box.Relayout();
    EXPECT_EQ(box.ShownTip, QStringLiteral("自己的提示"));
    EXPECT_EQ(box.SavedTip, Text());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("自己的提示"));
}

TEST_F(ComboDrawing, IndicatorAndEditFieldPlaces)
{
    Create(10, 10, 200, 30);
    box.Style = 1;
    box.Relayout();
    const int withIndicator = box.Edit.geometry().right();
    // Integer division makes this 200 - 3 - 7 = 190.
    EXPECT_EQ(box.GetIndicatorLeft(), 200 - 30 / 8 - 30 / 4);
    // The point is x 191 and y (30 - 21 - 2) / 2 + 1 = 4, one pixel inside the indicator's top
    // left corner.
    EXPECT_EQ(Pixel(box.GetIndicatorLeft() + 1, (30 - 3 * 7 - 2 * 1) / 2 + 1), 0xFFF2FA);
    box.HideIndicator = 1;
    box.Relayout();
    // Hiding the indicator hands its space to the edit field.
    EXPECT_GT(box.Edit.geometry().right(), withIndicator);
    EXPECT_GE(box.Edit.geometry().right(), 200 - 4);
    EXPECT_NE(Pixel(200 - 30 / 8 - 30 / 4 + 1, (30 - 3 * 7 - 2 * 1) / 2 + 1), 0xFFF2FA);
}

TEST_F(ComboDrawing, OpeningScrollsToTheChoice)
{
    Create(10, 10, 200, 30);
    window.resize(400, 150); // room for a few rows only
    box.Style = 1;
    Fill(20);
    // The text goes straight into the field, so no row is current until opening the list looks it
    // up.
    box.Edit.setText(QStringLiteral("项目7"));
    box.ToggleList();
    EXPECT_EQ(box.GetCurrentIndex(), 7);
    const int visible = box.GetVisibleRowCount();
    ASSERT_GT(visible, 0);
    EXPECT_LE(box.FirstVisibleRow, 7);
    // Together with the check above this places row 7 between the first and last visible rows,
    // wherever exactly the list scrolled.
    EXPECT_GE(box.FirstVisibleRow + visible - 1, 7);
    box.HoverRow = -1;
    box.ToggleList();
    // This setting keeps the list at its first row although row 7 is still the choice.
    box.OpenScroll = 2;
    box.ToggleList();
    EXPECT_EQ(box.FirstVisibleRow, 0);
}

TEST_F(ComboDrawing, ColourListOpensAtTheTopUnlessCtrlIsHeld)
{
    Create(10, 10, 200, 30);
    window.resize(400, 150);
    box.ColourMode = 1;
    TextArray lines { QStringLiteral("自定义|-2") };
    for (int i = 1; i < 20; ++i)
        lines << QStringLiteral("色%1|%2").arg(i).arg(i * 1000);
    box.SetListText(lines.join(QStringLiteral("\r\n")));
    // Row i has the colour i * 1000, so this makes row 15 current, well below what the short
    // window can show.
    box.SetColour(15000);
    box.ToggleList();
    EXPECT_EQ(box.FirstVisibleRow, 0);
    box.HoverRow = -1;
    box.ToggleList();
    // The key has to be down while the list opens, because that is when the scroll position is
    // chosen.
    QTest::keyPress(&window, Qt::Key_Control);
    box.ToggleList();
    QTest::keyRelease(&window, Qt::Key_Control);
    ClearPointerState();
    EXPECT_GT(box.FirstVisibleRow, 0);
    EXPECT_GE(box.FirstVisibleRow + box.GetVisibleRowCount() - 1, 15);
}

TEST_F(ComboDrawing, MouseEnterOnceAndMovesEveryTime)
{
    Create(10, 10, 200, 30);
    int enters = 0;
    int moves = 0;
    box.MouseEnter.Bind([&](rg_TovrinZuGeKuang1*) { return ++enters; });
    box.MouseMove.Bind([&](rg_TovrinZuGeKuang1*, int32_t, int32_t, int32_t) { return ++moves; });
    box.OnListMouseMove(&box.ViewPainter, 10, 10, 0);
    box.OnListMouseMove(&box.ViewPainter, 12, 10, 0);
    box.OnListMouseMove(&box.BufferPainter, 12, 10, 0); // not the visible surface
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(box.Hot, 1);
    box.OnListMouseMove(&box.ViewPainter, 195, 10, 0);
    EXPECT_EQ(box.IndicatorHot, 1);
    // Leaving resets the hot state, so the next move counts as a new entry.
    box.HandleLeave();
    EXPECT_EQ(box.Hot, 0);
    box.OnListMouseMove(&box.ViewPainter, 12, 10, 0);
    EXPECT_EQ(enters, 2);
    box.Disabled = 1;
    box.OnListMouseMove(&box.ViewPainter, 13, 10, 0);
    // Two moves at first, one over the indicator and one after coming back; the disabled box adds
    // none.
    EXPECT_EQ(moves, 4);
}

} // namespace

namespace {

TEST_F(ShownCombo, FocusGivenToTheBoxReachesThePartThatTakesTheKeys)
{
    box.Style = 1;
    Create(10, 10);
    window.activateWindow();
    // Keyboard focus takes effect in an active window, and activation is up to the window system,
    // so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    box.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &box.Edit);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    EXPECT_EQ(box.GetText(), QStringLiteral("abc"));

    rg_TovrinZuGeKuang1 listOnly;
    listOnly.CreateWindow(&window, 10, 100, 200, 30);
    listOnly.show();
    listOnly.setFocus();
    // A list-only box has no editable field, so its drawing surface takes the keys instead.
    EXPECT_EQ(QApplication::focusWidget(), &listOnly.ViewPainter);
}

TEST_F(ShownCombo, RealClicksOpenTheListAndChooseARow)
{
    Create(10, 10);
    box.TextHeight = 0;
    box.OnCreated(); // the font's own line height
    box.SetListText(QStringLiteral("甲\r\n乙\r\n丙"));
    int changed = 0;
    box.SelectionChanged.Bind([&](rg_TovrinZuGeKuang1*) { return ++changed; });
    const QPoint field(40, 15);
    // The move comes before the click because the row under the pointer is tracked by mouse moves,
    // and the click then acts on it.
    QTest::mouseMove(&box.ViewPainter, field);
    QTest::mouseClick(&box.ViewPainter, Qt::LeftButton, Qt::NoModifier, field);
    ASSERT_EQ(box.DroppedDown, 1);
    EXPECT_GT(box.height(), 30);
    // The vertical position is the field's 30, half the padding, one full row and half a row more:
    // the middle of the second row at whatever height the font gives.
    const QPoint second(40, 30 + box.PadPixels() / 2 + box.GetRowHeight() + box.GetRowHeight() / 2);
    QTest::mouseMove(&box.ViewPainter, second);
    EXPECT_EQ(box.HoverRow, 1);
    QTest::mouseClick(&box.ViewPainter, Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_EQ(box.DroppedDown, 0);
    EXPECT_EQ(box.GetText(), QStringLiteral("乙"));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(box.height(), 30);
}

} // namespace

namespace {

TEST_F(ShownCombo, PressOutsideClosesTheListUnlessItBeganInside)
{
    Create(10, 10);
    Fill(30);
    box.ToggleList();
    ASSERT_TRUE(box.ScrollBar && box.ScrollBar->isVisibleTo(&box));
    // Leaving the open list starts a timer that looks for presses elsewhere. The test calls its
    // tick directly and so does not wait for the 50 ms.
    box.HandleLeave();
    EXPECT_EQ(box.CloseTimer.Interval(), 50);
    // A press that began on the list's scroll bar, held outside.
    box.ScrollBar->LeftButtonDown.Fire(box.ScrollBar.get(), 1, 1, 0);
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(390, 290));
    box.HandleCloseTick();
    EXPECT_EQ(box.DroppedDown, 1);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(390, 290));
    // With the button up, this tick forgets where the press began but leaves the list open. From
    // here on a press outside counts as a new one.
    box.HandleCloseTick();
    EXPECT_EQ(box.PressInside, 0);
    EXPECT_EQ(box.DroppedDown, 1);
    // A fresh press outside closes it.
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(390, 290));
    box.HandleCloseTick();
    EXPECT_EQ(box.DroppedDown, 0);
    // The timer ends with the list, as there is nothing left to watch for.
    EXPECT_FALSE(box.CloseTimer.IsRunning());
    EXPECT_EQ(box.height(), 30);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(390, 290));
}

} // namespace
