// Start-up without the main window: the product texts, the settings file,
// the guard around the start routine and the web-engine check.
#include <gtest/gtest.h>

#include <QFile>

#include "app/startup/product_texts.h"
#include "app/startup/web_engine_check.h"
#include "core/globals/program_globals.h"
#include "platform/clipboard.h"
#include "platform/system_message_box.h"
#include "tests/support/temp_folder.h"

namespace {

// Checks the product texts and the search for the web engine's files, then what happens when those
// are missing. EnsureWebViewRuntime gets the files, the question box and the address opener as
// arguments, so the fixture passes recording functions and no real box or browser opens. The
// outcome is kept in the global WebViewRuntimeConfirmed, which lets later checks pass at once, so
// the fixture sets it to 0 before and after each of its tests.
TEST(StartupTest, ProductTextsAreSetOnce)
{
    SetProductTexts();
    EXPECT_EQ(ProductDisplayName, QStringLiteral("Tovrin·Calvenor"));
    EXPECT_TRUE(ProductDescription.contains(QStringLiteral("Tovrin")));
    EXPECT_GT(ProductDescription.size(), 300);
    const Text before = ProductDescription;
    ProductDescription = QStringLiteral("changed by a language pack");
    SetProductTexts();
    EXPECT_EQ(ProductDescription, QStringLiteral("changed by a language pack"));
    // The text is a global, so it is put back for tests that run later in the same process.
    ProductDescription = before;
}

// Needs the web engine installed on the machine that runs the tests.
TEST(StartupTest, WebEngineOfThisMachineIsFound)
{
    EXPECT_TRUE(WebEngineFilesPresent(InstalledWebEngineFiles()));
}

class WebEngineCheckTest : public ::testing::Test {
protected:
    void SetUp() override { WebViewRuntimeConfirmed = 0; }
    void TearDown() override { WebViewRuntimeConfirmed = 0; }

    // Files of an engine that is not there.
    WebEngineFiles Missing()
    {
        // Nothing has been created at these paths. The last test creates them one by one to turn
        // this missing engine into a present one.
        WebEngineFiles files;
        files.HelperCandidates.append(temp_.NativePathOf(QStringLiteral("QtWebEngineProcess")));
        files.Resources.append(temp_.NativePathOf(QStringLiteral("qtwebengine_resources.pak")));
        return files;
    }

    // Gives 1 when the program may go on, with the engine present or the question declined, and 0
    // when the user chose the instructions.
    int32_t Check(const WebEngineFiles& files, int32_t answer)
    {
        return EnsureWebViewRuntime(
            files,
            [&](const Text& text, const Text& caption, uint32_t flags) {
                questions_.push_back(text);
                captions_.push_back(caption);
                flags_ = flags;
                // Read inside the question, the only moment that shows the address was copied
                // before the user answered.
                clipboardAtQuestion_ = GetClipboardText();
                return answer;
            },
            [&](const Text& address) { opened_.push_back(address); });
    }

    TempFolder temp_;
    TextArray questions_;
    TextArray captions_;
    uint32_t flags_ = 0;
    Text clipboardAtQuestion_;
    TextArray opened_;
};

TEST_F(WebEngineCheckTest, PresentEngineAsksNothing)
{
    EXPECT_EQ(Check(InstalledWebEngineFiles(), MessageBoxResult::Ok), 1);
    EXPECT_TRUE(questions_.isEmpty());
    EXPECT_EQ(WebViewRuntimeConfirmed, 1);
    // Once confirmed, later checks pass without looking.
    EXPECT_EQ(Check(Missing(), MessageBoxResult::Ok), 1);
    EXPECT_TRUE(questions_.isEmpty());
}

TEST_F(WebEngineCheckTest, MissingEngineOffersTheInstructions)
{
    // Replaces whatever was on the clipboard, so an address left there earlier cannot satisfy the
    // check below.
    SetClipboardText(QStringLiteral("something else"));
    EXPECT_EQ(Check(Missing(), MessageBoxResult::Ok), 0);
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_EQ(questions_[0],
        QStringLiteral(
            "本机缺少Edge运行时组件，是否弹出下载，再手动安装？\r\n安装后才能使用软件的浏览器功能！"));
    EXPECT_EQ(captions_[0], QStringLiteral("下载地址已复制"));
    EXPECT_EQ(flags_, 33u);
    EXPECT_EQ(clipboardAtQuestion_, WebEngineHelpAddress)
        << "the address is on the clipboard before the answer";
    EXPECT_EQ(opened_, TextArray { WebEngineHelpAddress });
    // Still 0, so the next check looks for the files again.
    EXPECT_EQ(WebViewRuntimeConfirmed, 0);
}

TEST_F(WebEngineCheckTest, DecliningRunsOnWithoutAskingAgain)
{
    EXPECT_EQ(Check(Missing(), MessageBoxResult::Cancel), 1);
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_EQ(WebViewRuntimeConfirmed, 1);
    EXPECT_EQ(Check(Missing(), MessageBoxResult::Cancel), 1);
    // The first refusal set the confirmed flag, so the second check passes with the engine still
    // missing and the count stays at one.
    EXPECT_EQ(questions_.size(), 1);
}

TEST_F(WebEngineCheckTest, HelperWithoutResourcesOrNotExecutableIsMissing)
{
    WebEngineFiles files = Missing();
    QFile helper(files.HelperCandidates[0]);
    // Creates an empty file without the right to execute, so existing alone is not enough for the
    // helper.
    ASSERT_TRUE(helper.open(QIODevice::WriteOnly));
    helper.close();
    EXPECT_FALSE(WebEngineFilesPresent(files)) << "not executable";
    helper.setPermissions(helper.permissions() | QFileDevice::ExeOwner);
    EXPECT_FALSE(WebEngineFilesPresent(files)) << "no resources";
    QFile resources(files.Resources[0]);
    ASSERT_TRUE(resources.open(QIODevice::WriteOnly));
    resources.close();
    // Empty files suffice: the helper exists and is executable, and the resource file exists.
    EXPECT_TRUE(WebEngineFilesPresent(files));
}

} // namespace
