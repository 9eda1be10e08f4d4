/*
 * Runs short scripts in a web page through RunBrowserScriptForText and checks both the text that
 * comes back and the ScriptStatus written beside it. The fixture loads one blank page and its
 * tests share it; SetUp ends a test before its body when that load failed. The case of a box
 * without a web view stands outside the fixture, as it needs no page.
 */
#include <gtest/gtest.h>

#include "core/texts/browser_script.h"
#include "tests/support/web_page.h"

namespace {

class BrowserScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        page_ = new TestPage(QByteArray("<!doctype html><html><body></body></html>"));
        loaded_ = page_->Load();
    }
    static void TearDownTestSuite()
    {
        delete page_;
        page_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(loaded_); }

    static TestPage* page_;
    static bool loaded_;
};

TestPage* BrowserScriptTest::page_ = nullptr;
bool BrowserScriptTest::loaded_ = false;

} // namespace

TEST_F(BrowserScriptTest, AnswersAsText)
{
    struct Case {
        const char* script;
        int keepQuotes;
        QString text;
    };
    // With keepQuotes 0 the first and last characters of the JSON answer are cut, whatever they
    // are: 42 leaves nothing, true leaves ru, and an object loses its braces. A single character
    // such as 7 stays whole. A lone \n becomes \r\n, an existing \r\n is not doubled, and the
    // object's keys come out sorted, end before start.
    const Case cases[] = {
        { "'ab\\nc'", 0, QStringLiteral("ab\r\nc") },
        { "'ab\\r\\nc\\rd\\te'", 0, QStringLiteral("ab\r\nc\rd\te") },
        { "'say \"hi\"'", 0, QStringLiteral("say \"hi\"") },
        { "'back\\\\nslash'", 0, QStringLiteral("back\\nslash") },
        { "'中文\\b\\f%u4E2D\\u0001'", 0, QStringLiteral("中文\b\f%u4E2D\u0001") },
        { "'ab'", 1, QStringLiteral("\"ab\"") },
        { "42", 1, QStringLiteral("42") },
        { "42", 0, QString() },
        { "7", 0, QStringLiteral("7") },
        { "7", 1, QStringLiteral("7") },
        { "true", 0, QStringLiteral("ru") },
        { "({start: 3, end: 7})", 0, QStringLiteral("\"end\":7,\"start\":3") },
    };
    for (const Case& c : cases) {
        // Starts on a value other than the expected one, so a call that leaves the status
        // untouched fails.
        ScriptStatus status = ScriptStatus::NoValue;
        EXPECT_EQ(
            RunBrowserScriptForText(page_->Box(), QString::fromUtf8(c.script), c.keepQuotes, &status), c.text)
            << c.script << " keepQuotes " << c.keepQuotes;
        EXPECT_EQ(status, ScriptStatus::Answered) << c.script;
    }
}

// An empty document is an answer; a page that gives nothing is not.
TEST_F(BrowserScriptTest, EmptyStringIsAnAnswer)
{
    ScriptStatus status = ScriptStatus::NoValue;
    // An empty QString compares equal to a null one, so only the status tells this case from the
    // scripts below.
    EXPECT_EQ(RunBrowserScriptForText(page_->Box(), QStringLiteral("''"), 0, &status), QString());
    EXPECT_EQ(status, ScriptStatus::Answered);
    for (const char* script : { "undefined", "null", "window.NoSuchEditor.getHTML();" }) {
        status = ScriptStatus::Answered;
        EXPECT_EQ(RunBrowserScriptForText(page_->Box(), QString::fromUtf8(script), 0, &status), QString())
            << script;
        EXPECT_EQ(status, ScriptStatus::NoValue) << script;
    }
}

TEST_F(BrowserScriptTest, SlowAnswerIsNoAnswer)
{
    ScriptStatus status = ScriptStatus::Answered;
    // The loop keeps the script busy for 700 ms before it returns; the wait for an answer has to
    // end sooner, and the late text must not be handed out.
    const QString script
        = QStringLiteral("(function(){var t=Date.now();while(Date.now()-t<700){}return 'late';})()");
    EXPECT_EQ(RunBrowserScriptForText(page_->Box(), script, 0, &status), QString());
    EXPECT_EQ(status, ScriptStatus::NoAnswer);
}

TEST(BrowserScript, NoWebViewRunsNothing)
{
    BrowserBox box;
    ScriptStatus status = ScriptStatus::Answered;
    EXPECT_EQ(RunBrowserScriptForText(box, QStringLiteral("'x'"), 1, &status), QString());
    EXPECT_EQ(status, ScriptStatus::NoWebView);
    // The status pointer can be left out.
    EXPECT_EQ(RunBrowserScriptForText(box, QStringLiteral("'x'"), 0), QString());
}
