// A window that shows each drawn widget, photographed on a real X server.
// The test starts this test program again on the X server (the suite itself
// runs on the offscreen platform) and saves the picture beside the test
// programs as demo_window.png.
#include "treebox/tree_box.h"
#include "widgets/combo/combo_box.h"
#include "widgets/controls/check_box.h"
#include "widgets/controls/drawn_button.h"
#include "widgets/controls/scroll_bar.h"
#include "widgets/drawing/colour_helpers.h"
#include "widgets/drawing/text_measure.h"
#include "widgets/editing/code_edit_box.h"
#include "widgets/icons/icon_cache.h"
#include "widgets/pathbox/path_box.h"

#include "platform/colours.h"
#include "platform/svg_kit.h"
#include "tests/support/screenshot_child.h"

#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Set in the child that takes the picture: where it saves it.
const char* const ChildMark = "NOTES_DEMO_WINDOW_CHILD";

// The combo boxes, the path box and the code-edit box, right of the other
// widgets (from x = 650): a combo box whose list is open, a colour list, a
// date-time field, the code-edit box with Chinese lines and a path box.
struct ComboPathAndEditor {
    rg_TovrinZuGeKuang1 list;
    rg_TovrinZuGeKuang1 colours;
    rg_TovrinZuGeKuang1 dateTime;
    rg_TovrinHuoHuaBianJiKuang1 editor;
    rg_TovrinLuJingKuang path;

    explicit ComboPathAndEditor(QWidget* window)
    {
        // Captions, modes and styles are set before CreateWindow, and the list contents and
        // selection after it.
        list.Caption = QStringLiteral("语速");
        list.ShowNumbers = 1;
        list.NoteColour = 0x808080;
        list.CreateWindow(window, 660, 10, 190, 30);
        list.SetListText(
            QStringLiteral("很慢\r\n慢\r\n[-]\r\n正常 (默认)\r\n快\r\n很快|0|0|0|1\r\n极快|0|0|0|255"));
        list.SelectItem(3);
        // The list opens once the window is on the screen.
        QTimer::singleShot(0, &list, [this] {
            // The timer belongs to the list, so Qt drops the call if the list is destroyed first.
            // The lambda holds this object's address, which stays put because the window keeps it
            // behind a unique_ptr.
            list.ToggleList();
            // No pointer is over the list, so the hovered row is set by hand and Relayout is
            // called to bring it into the picture.
            list.HoverRow = 4;
            list.Relayout();
        });

        colours.ColourMode = 1;
        colours.CreateWindow(window, 860, 10, 190, 30);
        // Each entry is a caption and a colour in decimal, with blue in the high byte: 16711680 is
        // 0xFF0000, blue, and 33023 is 0x0080FF, orange.
        colours.SetListText(QStringLiteral("自定义|-2\r\n蓝|16711680\r\n绿|65280\r\n橙|33023"));
        colours.SetColour(16711680);

        dateTime.Style = 1;
        dateTime.DateTimeEdit = 1;
        dateTime.CreateWindow(window, 860, 50, 190, 30);
        dateTime.Edit.setText(QStringLiteral("2024/05/06 12:30:45"));
        // Position 6 lies between the two digits of the month "05", which makes that the field
        // under the cursor when the step is made.
        dateTime.Edit.setCursorPosition(6);
        dateTime.StepDateTimeField(-1);

        editor.CreateWindow(window, 860, 90, 190, 190);
        TextArray lines;
        // Twelve lines bring the line numbers to two digits before the margin is updated.
        for (int i = 1; i <= 12; ++i)
            lines << QStringLiteral("第%1行：笔记的正文").arg(i);
        editor.SetText(lines.join(QStringLiteral("\n")));
        editor.UpdateLineNumberMargin();

        path.Separator = QStringLiteral("\\");
        path.PlainMode = 1;
        path.CreateWindow(window, 660, 296, 390, 30);
        path.SetText(QStringLiteral("笔记本\\笔记1\\子笔记1"));
        path.HotIndex = 3;
        path.Redraw();
    }
};

// Builds the whole scene in its constructor, with fixed positions and states set by hand in place
// of mouse input. The screenshot test checks single pixels at these positions, so moving a widget
// or changing its colours means changing the test as well.
class DemoWindow : public QWidget {
public:
    DemoWindow()
    {
        setWindowTitle(QStringLiteral("Drawn widgets"));
        resize(960, 400);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, ColourFromBgr(0xFFFFFF));
        setPalette(p);

        // The vector owns the button and the caller gets a plain pointer. It stays valid as the
        // vector grows, because only the unique_ptr moves and not the button. An icon of 0 means
        // none.
        auto button = [this](const Text& caption, int32_t icon, int x, int y, int w, int h) {
            auto b = std::make_unique<rg_TovrinAnNiu1>();
            b->SetFont(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"));
            b->SetCaption(caption);
            if (icon != 0)
                b->SetIcon(icon);
            b->CreateWindow(this, x, y, w, h);
            buttons.push_back(std::move(b));
            return buttons.back().get();
        };
        button(QStringLiteral("新建"), 508, 10, 10, 92, 44);
        rg_TovrinAnNiu1* hover = button(QStringLiteral("查找"), 512, 110, 10, 92, 44);
        // The state is written straight into the field, so Redraw has to be called for it to show.
        hover->VisualState = ButtonVisualState::Hover;
        hover->Redraw();
        rg_TovrinAnNiu1* toggle = button(QStringLiteral("网页"), 509, 210, 10, 92, 44);
        toggle->SetCheckable(1);
        toggle->SetBackColourPressed(0xFFFFFF);
        toggle->SetBorderColourPressed(0xFF8800);
        toggle->SetChecked(1);
        rg_TovrinAnNiu1* disabled = button(QStringLiteral("停止朗读"), 511, 310, 10, 113, 44);
        disabled->SetDisabled(1);
        rg_TovrinAnNiu1* themed = button(QStringLiteral("主题色"), 0, 430, 10, 92, 44);
        themed->SetThemeColour(0x004488);
        rg_TovrinAnNiu1* progress = button(QStringLiteral("进度 60%"), 0, 530, 10, 100, 44);
        progress->ProgressColour = LightenColour(0x008000);
        progress->Progress = 60;
        progress->Redraw();
        rg_TovrinAnNiu1* lines = button(QStringLiteral("两行的\r\n标题"), 0, 10, 64, 92, 50);
        lines->CentreLines = 1;
        lines->Redraw();
        rg_TovrinAnNiu1* left = button(QStringLiteral("疑点说明"), 505, 110, 64, 139, 31);
        left->SetCentred(0);

        // The check box class derives from the button class, so the same vector can own both.
        auto check = [this](const Text& caption, int32_t checked, int x, int y) {
            auto c = std::make_unique<rg_TovrinXuanZhongKuang1>();
            c->ParentBackColour = 0xFFFFFF;
            c->SetCaption(caption);
            c->SetChecked(checked);
            c->CreateWindow(this, x, y, 79, 27);
            buttons.push_back(std::move(c));
        };
        check(QStringLiteral("粗体"), 1, 260, 66);
        check(QStringLiteral("斜体"), 0, 345, 66);

        horizontal.CreateWindow(this, 10, 130, 500, 17);
        horizontal.SetPosition(30);
        vertical.Vertical = 1;
        vertical.CreateWindow(this, 610, 64, 17, 260);
        vertical.UpdateGeometry();
        // The maximum comes before the position, so that 4 is set against the new range of 10.
        vertical.SetMaximum(10);
        vertical.SetPosition(4);

        // Every built-in icon at 24 pixels.
        icons.CreateWindow(this, 10, 160, 590, 130);
        icons.SetBackColour(0xFFFFFF);
        icons.ClearCanvas();
        icons.DrawPicture(2, 2, DecodePicture(LoadPackIcon(500, 129, 40, true)));
        // Counts the icons drawn, not the ids tried, so an id without a picture leaves no gap in
        // the grid.
        int n = 0;
        for (int32_t id = 501; id <= 551; ++id) {
            const QSize size = id == 513 ? QSize(10, 7) : QSize(24, 24);
            const QImage picture = DecodePicture(LoadPackIcon(id, size.width(), size.height(), true));
            if (picture.isNull())
                continue;
            // Twenty icons to a row, 29 pixels apart, with rows 28 apart below the large picture.
            // The 22nd icon (n = 21) lands at x = 2 + 29 = 31 and y = 46 + 28 = 74. The narrow
            // icon 513 is moved right by (24 - 10) / 2 = 7 to centre it in its cell.
            icons.DrawPicture(2 + (n % 20) * 29 + (24 - size.width()) / 2, 46 + (n / 20) * 28, picture);
            ++n;
        }
        icons.ShowCanvas();

        // A path shortened with ".." to fit.
        shortened.setFont(buttons.front()->font());
        shortened.CreateWindow(this, 10, 300, 300, 24);
        Text path = QStringLiteral("笔记本\\一个名字很长很长的笔记\\子笔记\\更深的一层");
        ShortenToFit(&shortened, path, 290);
        shortened.SetBackColour(0xF0FFF0);
        shortened.ClearCanvas();
        shortened.SetTextColour(0x008000);
        shortened.DrawTextAt(4, 2, path);
        shortened.ShowCanvas();

        // The final size, which the test expects of the picture. It makes room for the right-hand
        // widgets, which reach x = 1050, and for the tree, which ends at y = 730.
        resize(1070, 740);
        controls = std::make_unique<ComboPathAndEditor>(this);
        BuildTree();
    }

    // A note tree of a few hundred items: icons, expanded and collapsed
    // parents, bold and coloured items, a selection and a drop mark.
    void BuildTree()
    {
        tree.SetFontName(QStringLiteral("微软雅黑"));
        tree.FontSize = 10;
        tree.ExtraValueField = 1;
        tree.HeaderSize = rg_TovrinShuXingKuang::GetItemHeaderSize(true, true);
        tree.DragEnabled = 1;
        tree.DropFeedbackMode = 2;
        tree.CountSuffixLevel = 0;
        // Automatic redrawing is off while the items go in and comes back on before the selection
        // and the layout.
        tree.AutoRedraw = 0;
        tree.CreateWindow(this, 10, 350, 300, 380);
        // Loaded in this order, the pictures are images 0, 1 and 2, used below for notebooks,
        // notes and the appendix.
        for (const int32_t icon : { 508, 509, 510 })
            tree.AddImage(LoadPackIcon(icon, 16, 16, false));
        // Each notebook adds itself, nine notes and one appendix under the third note: 30 * 11 =
        // 330 items.
        for (int32_t book = 0; book < 30; ++book) {
            const int32_t top
                = tree.InsertChildItem(-1, QStringLiteral("笔记本 %1").arg(book + 1), 0, 0, false);
            for (int32_t note = 0; note < 9; ++note) {
                const int32_t child = tree.InsertChildItem(
                    top, QStringLiteral("笔记 %1-%2").arg(book + 1).arg(note + 1), 1, 0, false);
                if (note == 2)
                    tree.InsertChildItem(child, QStringLiteral("附录"), 2, 0, false);
            }
        }
        // Counted from 0 in the order of insertion, item 0 is the first notebook, 3 its third note
        // and 4 the appendix below that note. Both parents must be open for the selected item 4 to
        // show. The next sibling of 0 is the second notebook.
        tree.SetExpanded(0, true, false);
        tree.SetExpanded(3, true, false);
        tree.SetExpanded(tree.GetNextSibling(0), true, false);
        // The empty optional and the two Leave constants keep the text, image and user data, so
        // only the last value changes.
        tree.SetItem(
            2, std::nullopt, rg_TovrinShuXingKuang::LeaveImage, rg_TovrinShuXingKuang::LeaveUserData, 1);
        tree.AutoRedraw = 1;
        tree.SelectItem(4);
        tree.Relayout(-1);
        // The mark of a drag held over the middle of the seventh row.
        tree.Dragging = 1;
        tree.MouseRow = 6;
        // Read after the layout above, so that the row is counted with the opened parents in
        // place.
        tree.MouseHit.Item = tree.RowItems.value(6);
        tree.MouseHit.Part = RowPart::Item;
        tree.MouseHit.Zone = DropZone::Onto;
        tree.Relayout(-1);
    }

    std::vector<std::unique_ptr<rg_TovrinAnNiu1>> buttons;
    rg_TovrinGunDongTiao1 horizontal;
    rg_TovrinGunDongTiao1 vertical;
    Painter icons;
    Painter shortened;
    std::unique_ptr<ComboPathAndEditor> controls;
    rg_TovrinShuXingKuang tree;
};

TEST(DemoWindow, ScreenshotOnTheXServer)
{
    // In the child process the variable is set and holds the path for the picture. The return at
    // the end of this branch keeps the child from starting another one.
    if (qEnvironmentVariableIsSet(ChildMark)) {
        DemoWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        // Waiting runs the event loop, which lets the timer open the combo box's list and the
        // widgets paint before the picture is taken.
        QTest::qWait(300);
        const QPixmap shot = window.screen()->grabWindow(window.winId());
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(qEnvironmentVariable(ChildMark)));
        return;
    }
    // The filter makes the child run just this test. An empty path means that there is no picture
    // to check, and the test is skipped.
    const QString path
        = RunScreenshotChild(ChildMark, QStringLiteral("DemoWindow.*"), QStringLiteral("demo_window.png"));
    if (path.isEmpty())
        GTEST_SKIP() << "no X server of the test's own (Xvfb)";
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull()) << path.toStdString();
    EXPECT_EQ(shot.size(), QSize(1070, 740));
    // The scroll bar's background and the normal button's border came through.
    EXPECT_EQ(shot.pixel(200, 131), ColourFromBgr(0xECECEC).rgb());
    EXPECT_EQ(shot.pixel(10, 10), ColourFromBgr(0xC0C0C0).rgb());
    // The combo box's field frame, its open list's frame below the field, and
    // the path box's first segment.
    EXPECT_EQ(shot.pixel(700, 10), ColourFromBgr(0xAD9EB1).rgb());
    // The field ends at y = 40, so a frame pixel at y = 120 on its left edge can only belong to
    // the open list.
    EXPECT_EQ(shot.pixel(660, 120), ColourFromBgr(0xC0C0C0).rgb());
    EXPECT_EQ(shot.pixel(663, 300), ColourFromBgr(0x0060C0).rgb());
    // The tree shows its selection, its drop mark and its vertical bar.
    int selection = 0;
    int mark = 0;
    // Scans the tree's own rectangle and counts exact colour matches. Lower bounds are used
    // because the exact number depends on how the text and edges are drawn.
    for (int y = 350; y < 730; ++y) {
        for (int x = 10; x < 310; ++x) {
            selection += shot.pixel(x, y) == ColourFromBgr(0xC06000).rgb() ? 1 : 0;
            mark += shot.pixel(x, y) == ColourFromBgr(0xC0C0C0).rgb() ? 1 : 0;
        }
    }
    EXPECT_GT(selection, 100);
    EXPECT_GT(mark, 50);
    int bar = 0;
    // Column 300 is ten pixels inside the tree's right edge. The bar is needed because 30
    // notebooks, 18 opened notes and one appendix make 49 rows, too many for 380 pixels.
    for (int y = 350; y < 730; ++y)
        bar += shot.pixel(300, y) == ColourFromBgr(0xECECEC).rgb() ? 1 : 0;
    EXPECT_GT(bar, 50);
}

} // namespace
