/*
 * Checks that the window title shows the version and that an address or path is opened, or copied
 * to the clipboard with a message when it cannot be. Opened addresses are collected in
 * desktop.Opened and messages in messages, so a test can tell which way a call went. OpenUrlOrPath
 * may rewrite the text passed to it, which is why the tests pass variables.
 */
#include "widgets/windows/title_helpers.h"

#include "core/globals/info_box_hook.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/shell_open.h"
#include "tests/support/process_stand_ins.h"
#include "tests/support/temp_folder.h"

#include <QFile>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class TitleHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Caption and text are joined into one entry. The handler holds a pointer to this fixture,
        // so it must be taken out before the fixture goes.
        RegisterInfoBox(
            [this](const Text& text, uint32_t, const Text& caption) { messages.append(caption + text); });
    }
    void TearDown() override { RegisterInfoBox(nullptr); }
    DesktopStandIn desktop;
    TextArray messages;
};

TEST_F(TitleHelpersTest, VersionReplacesEveryPlaceholder)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("笔记 v[版本名称] ([版本名称])"));
    ShowVersionInTitle(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("笔记 v1.3.0.0 (1.3.0.0)"));
    window.setWindowTitle(QStringLiteral("笔记 [版本]"));
    ShowVersionInTitle(&window);
    // A bracketed word other than the exact placeholder is left alone.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("笔记 [版本]"));
}

TEST_F(TitleHelpersTest, WebAddressesOpenAndLoseTheSearchSitesPrefix)
{
    Text address = QStringLiteral("https://www.duckduckgo.com/?q=笔记");
    EXPECT_TRUE(OpenUrlOrPath(address));
    EXPECT_EQ(address, QStringLiteral("https://duckduckgo.com/?q=笔记"));
    Text mail = QStringLiteral("mailto:someone@example.org");
    EXPECT_TRUE(OpenUrlOrPath(mail));
    ASSERT_EQ(desktop.Opened.size(), 2);
    EXPECT_EQ(desktop.Opened[0].host(), QStringLiteral("duckduckgo.com"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TitleHelpersTest, OtherSchemesAndMissingFilesFailToTheClipboard)
{
    Text script = QStringLiteral("javascript://alert(1)");
    EXPECT_FALSE(OpenUrlOrPath(script));
    Text missing = QStringLiteral("\\tmp\\没有这个文件.txt");
    EXPECT_FALSE(OpenUrlOrPath(missing));
    // The path is shown and copied as the file system writes it.
    EXPECT_EQ(GetClipboardText(), QStringLiteral("/tmp/没有这个文件.txt"));
    // The refused script address gave a message too, hence two.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.last(),
        QStringLiteral(
            "信息:打开失败：/tmp/没有这个文件.txt\r\n\r\n已将该地址复制，请手动到我的电脑粘贴打开！"));
    EXPECT_TRUE(desktop.Opened.isEmpty());
}

TEST_F(TitleHelpersTest, DocumentsOpenAndProgramsAreOnlyShownInTheirFolder)
{
    TempFolder folder;
    const Text document = folder.ProgramPath() + QStringLiteral("\\笔记.txt");
    const Text program = folder.ProgramPath() + QStringLiteral("\\setup.sh");
    ASSERT_TRUE(WriteFileAtomic(document, "text"));
    ASSERT_TRUE(WriteFileAtomic(program, "#!/bin/sh\n"));
    Text target = document;
    EXPECT_TRUE(OpenUrlOrPath(target));
    target = program;
    EXPECT_TRUE(OpenUrlOrPath(target));
    ASSERT_EQ(desktop.Opened.size(), 2);
    EXPECT_EQ(desktop.Opened[0].toLocalFile(), ToNativePath(document));
    // A program counts as success too, but what was opened is its folder, so the script is not
    // run.
    EXPECT_EQ(desktop.Opened[1].toLocalFile(), ToNativePath(folder.ProgramPath()));
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
