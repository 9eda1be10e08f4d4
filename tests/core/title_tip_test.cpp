/*
 * Tests the tip that ShowTitleCountdownTip appends to the main window's title. The fixture
 * registers a plain QWidget as the main window, and the tests call the function and read the title
 * back. The saved title and the info box hook are global, so the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>

#include "tests/support/text_literal.h"

#include "core/globals/info_box_hook.h"
#include "core/globals/program_globals.h"
#include "core/globals/title_tip.h"

#include <QWidget>

namespace {

class TitleTip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty saved title makes the first call in a test take the title from this window.
        SavedMainWindowTitle.clear();
        window_.setWindowTitle(T("笔记 v1"));
        RegisteredMainWindow = &window_;
    }
    void TearDown() override
    {
        RegisteredMainWindow = nullptr;
        SavedMainWindowTitle.clear();
        RegisterInfoBox(nullptr);
    }
    QWidget window_;
};

} // namespace

TEST_F(TitleTip, ShowsAndRestores)
{
    ShowTitleCountdownTip(T("正在读取子目录：D:\\a"), Text());
    EXPECT_EQ(window_.windowTitle(), T("笔记 v1 - 正在读取子目录：D:\\a"));
    // A count of 3 puts the wait before the tip; "0" and the non-number "abc" below leave the
    // plain tip.
    ShowTitleCountdownTip(T("下一步"), T("3"));
    EXPECT_EQ(window_.windowTitle(), T("笔记 v1 - 等待 3 秒后，下一步"));
    ShowTitleCountdownTip(T("x"), T("0"));
    EXPECT_EQ(window_.windowTitle(), T("笔记 v1 - x"));
    ShowTitleCountdownTip(T("x"), T("abc"));
    EXPECT_EQ(window_.windowTitle(), T("笔记 v1 - x"));
    ShowTitleCountdownTip(Text(), Text());
    EXPECT_EQ(window_.windowTitle(), T("笔记 v1"));
}

TEST_F(TitleTip, OwnTitleIsTakenOnce)
{
    ShowTitleCountdownTip(Text(), Text()); // takes the title, sets it again
    EXPECT_EQ(window_.windowTitle(), T("笔记 v1"));
    window_.setWindowTitle(T("changed"));
    ShowTitleCountdownTip(T("tip"), Text());
    EXPECT_EQ(window_.windowTitle(), T("笔记 v1 - tip"));
}

TEST_F(TitleTip, WithoutMainWindowOnlyTells)
{
    RegisteredMainWindow = nullptr;
    Text shown;
    Text caption;
    uint32_t flags = 0;
    // The hook writes to locals of this test, so TearDown has to clear it.
    RegisterInfoBox([&](const Text& text, uint32_t iconFlags, const Text& title) {
        shown = text;
        flags = iconFlags;
        caption = title;
    });
    ShowTitleCountdownTip(T("tip"), Text());
    EXPECT_EQ(shown, T("还没有设置主窗口指针，无法设置标题提示"));
    EXPECT_EQ(caption, T("信息:"));
    EXPECT_EQ(flags, 64u);
    EXPECT_TRUE(SavedMainWindowTitle.isEmpty());
    EXPECT_EQ(window_.windowTitle(), T("笔记 v1"));
}
