/*
 * Drives a path box without a user: each test sets a path, calls the mouse, key and timer handlers
 * directly and reads the public fields they change. A text is cut into Segments, drawing fills
 * SegmentStarts and SegmentEnds, a move over those ranges sets HotIndex, and a press acts on the
 * hot place by raising an event or opening the text field Edit. So the tests send a move before
 * they press.
 */
#include "widgets/pathbox/path_box.h"

#include "platform/dpi_scale.h"
#include "platform/virtual_keys.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const Text Link = QString::fromUtf16(u"\U0001F517");

class PathBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDpiScale(1.0);
        window.resize(700, 100);
        window.show();
        box.Separator = QStringLiteral("\\");
        box.CreateWindow(&window, 0, 0, 600, 30);
    }
    // Moves the pointer over the middle of segment k.
    void HoverSegment(int32_t k)
    {
        // Takes the middle of the drawn range, so it needs a segment that was drawn; y = 10 lies
        // inside the box height of 30.
        box.HandleSurfaceMouse(MouseEventKind::Move, (box.SegmentStarts[k] + box.SegmentEnds[k]) / 2, 10);
    }

    QWidget window;
    rg_TovrinLuJingKuang box;
};

TEST_F(PathBoxTest, SegmentsOfAChinesePath)
{
    box.SetText(QStringLiteral("笔记本\\笔记1\\子笔记1"));
    // Index 0 is the link sign, so parts sit at odd indexes and separators at even ones from 2 on.
    EXPECT_EQ(box.Segments, (TextArray { Link, "笔记本", "\\", "笔记1", "\\", "子笔记1" }));
    int32_t isSeparator = -1;
    EXPECT_EQ(box.PathUpTo(3, &isSeparator), QStringLiteral("笔记本\\笔记1"));
    EXPECT_EQ(isSeparator, 0);
    // Index 4 is the separator after 笔记1: it yields the same path as index 3, and only isSeparator
    // tells them apart.
    EXPECT_EQ(box.PathUpTo(4, &isSeparator), QStringLiteral("笔记本\\笔记1"));
    EXPECT_EQ(isSeparator, 1);
    EXPECT_EQ(box.PathUpTo(0, &isSeparator), Text());
    EXPECT_EQ(box.PathUpTo(6), Text());

    // Every segment was drawn side by side.
    for (int k = 1; k < 6; ++k)
        EXPECT_EQ(box.SegmentStarts[k], box.SegmentEnds[k - 1]) << k;
    EXPECT_GT(box.SegmentEnds[5], box.SegmentStarts[5]);

    // Clicking the second part reports the path up to it.
    Text clicked;
    box.SegmentClicked.Bind([&](rg_TovrinLuJingKuang*, const Text& path, int32_t) {
        clicked = path;
        return 0;
    });
    HoverSegment(3);
    EXPECT_EQ(box.HotIndex, 3);
    box.HandleSurfaceMouse(MouseEventKind::LeftDown, box.SegmentStarts[3] + 2, 10);
    EXPECT_EQ(clicked, QStringLiteral("笔记本\\笔记1"));
}

TEST_F(PathBoxTest, TaggedPartsEmptyPartsAndTheMarker)
{
    // Two separators in a row keep an empty part between them, and a bracketed tail becomes a
    // segment of its own with no separator before it.
    box.SetText(QStringLiteral("a\\\\name[tag]"));
    EXPECT_EQ(box.Segments, (TextArray { Link, "a", "\\", "", "\\", "name", "[tag]" }));
    // A part that is bracketed as a whole is not cut, nor is a lone closing bracket.
    box.SetPath(QStringLiteral("[whole]\\x\\]\\y\\[z]"));
    EXPECT_EQ(box.Segments, (TextArray { Link, "[whole]", "\\", "x", "\\", "]", "\\", "y", "\\", "[z]" }));
    box.PlainMode = 1;
    box.SetPath(QStringLiteral("name[tag]"));
    EXPECT_EQ(box.Segments, (TextArray { Link, "name[tag]" }));
    box.PlainMode = 0;

    int changed = 0;
    box.TextChanged.Bind([&](rg_TovrinLuJingKuang*) { return ++changed; });
    box.SetText(QStringLiteral("p"));
    box.SetText(QStringLiteral("p")); // raised even when the path stays
    EXPECT_EQ(changed, 2);
    // This text is shown as a segment but not taken as the path: PathText stays p and TextChanged
    // is not raised.
    box.SetText(QStringLiteral("[qv]"));
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(box.PathText, QStringLiteral("p"));
    EXPECT_EQ(box.Segments, (TextArray { Link, "[qv]" }));

    box.HintText = QStringLiteral("输入路径");
    box.SetPath(Text());
    // With no path the hint is joined to the link sign in one segment, so the array has one entry,
    // not two.
    EXPECT_EQ(box.Segments, (TextArray { Link + QStringLiteral("输入路径") }));
}

TEST_F(PathBoxTest, NarrowBoxShortensTheSegmentThatDoesNotFit)
{
    box.setGeometry(0, 0, 120, 30);
    QApplication::processEvents();
    box.SetText(QStringLiteral("一个很长的笔记本名字\\另一个笔记\\第三个"));
    EXPECT_GT(box.SegmentEnds[1], 0);
    // The first part is cut to stay inside the 120 pixels; segment 3 finds no room after it and
    // has an end of 0.
    EXPECT_LE(box.SegmentEnds[1], 119);
    EXPECT_EQ(box.SegmentEnds[3], 0); // not drawn
}

TEST_F(PathBoxTest, HoverCursorsAndEvents)
{
    box.SetText(QStringLiteral("甲\\乙"));
    Text hot;
    box.HotSegmentChanged.Bind([&](rg_TovrinLuJingKuang*, const Text& path, int32_t) {
        hot = path;
        return 0;
    });
    box.HandleSurfaceMouse(MouseEventKind::Move, 590, 10);
    // There are four segments, 0 to 3, so 4 stands for the blank space after them; the event then
    // carries the text -1 instead of a path.
    EXPECT_EQ(box.HotIndex, 4);
    EXPECT_EQ(hot, QStringLiteral("-1"));
    EXPECT_EQ(box.ViewPainter.cursor().shape(), Qt::IBeamCursor);
    HoverSegment(2);
    EXPECT_EQ(box.ViewPainter.cursor().shape(), Qt::PointingHandCursor);
    HoverSegment(1);
    EXPECT_EQ(box.ViewPainter.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(hot, QStringLiteral("甲"));
    box.HandleLeave(&box.ViewPainter);
    EXPECT_EQ(box.HotIndex, -1);
    EXPECT_EQ(box.MouseOutside, 1);
}

TEST_F(PathBoxTest, EditingAPath)
{
    box.SetText(QStringLiteral("甲\\乙"));
    // A right release over the link segment opens the editor only in plain mode.
    HoverSegment(0);
    box.HandleSurfaceMouse(MouseEventKind::RightUp, 5, 10);
    EXPECT_TRUE(box.Edit.isHidden());

    Text started;
    box.EditStarted.Bind([&](rg_TovrinLuJingKuang*, const Text& path) {
        started = path;
        return 0;
    });
    int blank = 0;
    box.BlankClicked.Bind([&](rg_TovrinLuJingKuang*) { return ++blank; });
    box.HandleSurfaceMouse(MouseEventKind::Move, 590, 10);
    // Pressing the blank space swaps the drawn view for the text field, fills it with the current
    // path and raises both EditStarted and BlankClicked.
    box.HandleSurfaceMouse(MouseEventKind::LeftDown, 590, 10);
    EXPECT_FALSE(box.Edit.isHidden());
    EXPECT_TRUE(box.ViewPainter.isHidden());
    EXPECT_EQ(box.Edit.text(), QStringLiteral("甲\\乙"));
    EXPECT_EQ(started, QStringLiteral("甲\\乙"));
    EXPECT_EQ(blank, 1);

    // Enter commits; a handler answering non-zero keeps the old path.
    int changed = 0;
    box.TextChanged.Bind([&](rg_TovrinLuJingKuang*) { return ++changed; });
    box.EditCommitted.Bind([](rg_TovrinLuJingKuang*, const Text&, const Text&) { return 1; });
    box.Edit.setText(QStringLiteral("丙"));
    box.HandleEditKey(VirtualKey::Escape);
    // Escape neither closes the field nor commits, so Return still has 丙 to offer to the handler.
    EXPECT_FALSE(box.Edit.isHidden());
    box.HandleEditKey(VirtualKey::Return);
    EXPECT_TRUE(box.Edit.isHidden());
    EXPECT_EQ(box.PathText, QStringLiteral("甲\\乙"));
    EXPECT_EQ(changed, 0);

    Text old;
    Text edited;
    box.EditCommitted.Bind([&](rg_TovrinLuJingKuang*, const Text& from, const Text& to) {
        old = from;
        edited = to;
        return 0;
    });
    box.PlainMode = 1;
    HoverSegment(0);
    box.HandleSurfaceMouse(MouseEventKind::RightUp, 5, 10);
    ASSERT_FALSE(box.Edit.isHidden());
    box.Edit.setText(QStringLiteral("丙\\丁"));
    box.HandleEditKey(VirtualKey::Return);
    // The handler gets the old path first and the typed one second; its 0 lets the path change,
    // which raises TextChanged once.
    EXPECT_EQ(old, QStringLiteral("甲\\乙"));
    EXPECT_EQ(edited, QStringLiteral("丙\\丁"));
    EXPECT_EQ(box.PathText, QStringLiteral("丙\\丁"));
    EXPECT_EQ(changed, 1);

    // Setting a path while editing ends the editor without committing.
    box.HandleSurfaceMouse(MouseEventKind::Move, 590, 10);
    box.HandleSurfaceMouse(MouseEventKind::LeftDown, 590, 10);
    ASSERT_FALSE(box.Edit.isHidden());
    box.SetPath(QStringLiteral("戊"));
    EXPECT_TRUE(box.Edit.isHidden());
    EXPECT_EQ(edited, QStringLiteral("丙\\丁"));
}

TEST_F(PathBoxTest, PressOutsideClosesTheEditorButADragFromInsideDoesNot)
{
    box.SetText(QStringLiteral("甲"));
    box.HandleSurfaceMouse(MouseEventKind::Move, 590, 10);
    box.HandleSurfaceMouse(MouseEventKind::LeftDown, 590, 10);
    ASSERT_FALSE(box.Edit.isHidden());
    box.HandleLeave(&box.Edit);
    EXPECT_EQ(box.CloseTimer.Interval(), 10);
    // Held after a press that began in the field: keeps polling.
    box.HandleEditMouse(MouseEventKind::LeftDown, 5, 5);
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(650, 80));
    box.HandleCloseTick();
    EXPECT_FALSE(box.Edit.isHidden());
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(650, 80));
    // The tick after the release clears PressInEdit; without that the next press would still count
    // as the drag and the field would stay open.
    box.HandleCloseTick();
    EXPECT_EQ(box.PressInEdit, 0);
    // A fresh press outside closes it.
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(650, 80));
    box.HandleCloseTick();
    EXPECT_TRUE(box.Edit.isHidden());
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(650, 80));
}

TEST(PathBoxHelpers, FindUnescaped)
{
    EXPECT_EQ(FindUnescaped(QStringLiteral("[a"), QStringLiteral("["), 0, false), 0);
    // The bracket at index 2 follows a backslash and is skipped, so the one at 4 is found.
    EXPECT_EQ(FindUnescaped(QStringLiteral("a\\[b[c"), QStringLiteral("["), 0, false), 4);
    EXPECT_EQ(FindUnescaped(QStringLiteral("a\\[b"), QStringLiteral("["), 0, false), -1);
    EXPECT_EQ(FindUnescaped(QStringLiteral("xAbc"), QStringLiteral("ab"), 0, true), 1);
}

} // namespace
