/*
 * Checks the window helpers on real Qt widgets: rectangles relative to a parent or to the screen,
 * titles, menu check marks and key state. Null widgets and menus give an empty rectangle, empty
 * text or false.
 */
#include "platform/window_helpers.h"

#include "platform/key_state.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(WindowHelpers, RectanglesRelativeToTheParent)
{
    QWidget top;
    top.setGeometry(100, 80, 300, 200);
    QWidget panel(&top);
    panel.setGeometry(20, 30, 150, 100);
    QWidget child(&panel);
    child.setGeometry(5, 7, 40, 20);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top, 30000));
    EXPECT_EQ(GetWindowRectInParent(&child, false, true), QRect(5, 7, 40, 20));
    EXPECT_EQ(GetWindowRectInParent(&child, true, true), QRect(5, 7, 40, 20));
    // The expected corner is mapped from the panel, not summed as 100+20+5 and 80+30+7, because
    // the window manager may place the top window elsewhere.
    const QPoint origin = panel.mapToGlobal(QPoint(5, 7));
    EXPECT_EQ(GetWindowRectInParent(&child, false, false), QRect(origin, QSize(40, 20)));
    // A top-level window has no parent: its screen rectangle.
    EXPECT_EQ(GetWindowRectInParent(&top, true, true), top.frameGeometry());
    EXPECT_EQ(GetWindowRectInParent(nullptr, true, true), QRect());
}

TEST(WindowHelpers, WindowTextIsTheTitle)
{
    QWidget window;
    EXPECT_EQ(ReadWindowText(&window), Text());
    window.setWindowTitle(QStringLiteral("笔记"));
    EXPECT_EQ(ReadWindowText(&window), QStringLiteral("笔记"));
    EXPECT_EQ(ReadWindowText(nullptr), Text());
}

TEST(WindowHelpers, ToggleMenuCheckFlipsTheItemWithTheId)
{
    QMenu menu;
    QMenu* sub = menu.addMenu(QStringLiteral("更多"));
    QAction* item = sub->addAction(QStringLiteral("总在最前"));
    item->setData(8011);
    // The result is the new check state, so two calls give true, then false. An unknown id also
    // gives false, and the item is found inside a submenu.
    EXPECT_TRUE(ToggleMenuCheck(8011, &menu));
    EXPECT_FALSE(ToggleMenuCheck(8011, &menu));
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(ToggleMenuCheck(9999, &menu));
    EXPECT_FALSE(ToggleMenuCheck(8011, nullptr));
}

TEST(WindowHelpers, IsKeyDownAsksTheTracker)
{
    // Key state outlives a single test, so it is cleared before the first check.
    ClearPointerState();
    QWidget w;
    w.show();
    EXPECT_FALSE(IsKeyDown(VirtualKey::Control));
    QTest::keyPress(&w, Qt::Key_Control);
    EXPECT_TRUE(IsKeyDown(VirtualKey::Control));
    QTest::keyRelease(&w, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_FALSE(IsKeyDown(VirtualKey::Control));
}

} // namespace
