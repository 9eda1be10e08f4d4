// The program's side of the editor pages against the real pages: loading,
// reading back, modes, selections and find, and the pages that do not
// answer: missing, hung, crashed or sent elsewhere, none of which may ever
// hand back a text that a save would store.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>

#include "app/editors/web_editor_pages.h"
#include "platform/files.h"
#include "platform/process_stat.h"
#include "tests/support/slow_page.h"
#include "tests/support/temp_folder.h"
#include "tests/support/web_page.h"

namespace {

// Whether a thread of the process was ready to run at each of many looks
// over two seconds: one that keeps working on its own, as a find that was
// not ended would. A loaded machine keeps a thread with little work left
// ready to run for seconds too (waiting for a processor): such a thread is
// done within one of several such spans, one that works without end in none.
bool AThreadKeepsRunning(qint64 pid)
{
    constexpr int Spans = 10;
    constexpr int Looks = 20;
    for (int span = 0; span < Spans; ++span) {
        std::map<QString, int> running;
        for (int look = 0; look < Looks; ++look) {
            for (const QString& task :
                QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QList<QByteArray> fields
                    = ProcStatFields(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(task));
                if (!fields.isEmpty() && fields[0] == "R")
                    ++running[task];
            }
            QTest::qWait(100);
        }
        bool oneRanThroughout = false;
        for (const auto& [task, count] : running)
            oneRanThroughout = oneRanThroughout || count == Looks;
        if (!oneRanThroughout)
            return false;
    }
    return true;
}

// The processor time the process's main thread (a page's scripts run there)
// has used, in milliseconds; -1 when it cannot be read.
qint64 MainThreadCpuMs(qint64 pid)
{
    return ClockTicksToMs(StatCpuTicks(ProcStatFields(QStringLiteral("/proc/%1/task/%1/stat").arg(pid))));
}

Text ProgramFolderOfBuild()
{
    return ToProgramPath(QStringLiteral(NOTES_PROGRAM_DIR)) + QLatin1Char('\\');
}

class WebEditorPagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        html_ = new BrowserBox;
        markdown_ = new BrowserBox;
        pages_ = new WebEditorPages(*html_, *markdown_, ProgramFolderOfBuild());
        // Limits that a busy test machine meets; the hang test sets its own.
        pages_->ScriptTimeoutMs = 10000;
    }
    static void TearDownTestSuite()
    {
        delete pages_;
        delete html_;
        delete markdown_;
        pages_ = nullptr;
    }
    WebEditorPages& Pages() { return *pages_; }

    static BrowserBox* html_;
    static BrowserBox* markdown_;
    static WebEditorPages* pages_;
};
BrowserBox* WebEditorPagesTest::html_ = nullptr;
BrowserBox* WebEditorPagesTest::markdown_ = nullptr;
WebEditorPages* WebEditorPagesTest::pages_ = nullptr;

TEST_F(WebEditorPagesTest, ModeSettingsHoldUntilThePagesLoadThenApplyOnce)
{
    // Nothing loaded yet: the settings are what the program stores.
    Pages().HtmlEditorMode = 1;
    Pages().MarkdownEditorMode = 1;
    EXPECT_EQ(Pages().IsWebEditorAltMode(WebEditorType::Html), 1);
    Pages().MarkdownEditorMode = 0;
    EXPECT_EQ(Pages().IsWebEditorAltMode(WebEditorType::Markdown), 0);
    ScriptStatus status = ScriptStatus::Answered;
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Markdown, &status), Text());
    EXPECT_NE(status, ScriptStatus::Answered);

    Pages().MarkdownEditorMode = 1;
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("# 一"), WebEditorType::Markdown));
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("<p>一</p>"), WebEditorType::Html));
    EXPECT_TRUE(Pages().MarkdownPageReady());
    EXPECT_TRUE(Pages().HtmlPageReady());
    EXPECT_EQ(Pages().IsWebEditorAltMode(WebEditorType::Markdown), 1);
    EXPECT_EQ(Pages().IsWebEditorAltMode(WebEditorType::Html), 1);
    // Later changes are the user's; loading again does not apply the setting.
    Pages().SetWebEditorMode(WebEditorType::Markdown, -3);
    Pages().SetWebEditorMode(WebEditorType::Html, 0);
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("# 二"), WebEditorType::Markdown));
    EXPECT_EQ(Pages().IsWebEditorAltMode(WebEditorType::Markdown), 0);
    EXPECT_EQ(Pages().IsWebEditorAltMode(WebEditorType::Html), 0);
    Pages().SetWebEditorMode(WebEditorType::Markdown, 5);
    EXPECT_EQ(Pages().IsWebEditorAltMode(WebEditorType::Markdown), 1);
    Pages().SetWebEditorMode(WebEditorType::Markdown, 0);
    EXPECT_EQ(Pages().IsWebEditorAltMode(0), 0);
}

TEST_F(WebEditorPagesTest, NotesGoInAndComeBackWithTheirLineEnds)
{
    const Text note = QStringLiteral("It's a \\ test\r\n\"中文\"\t制表\r\n");
    for (int32_t type : { WebEditorType::Html, WebEditorType::Markdown }) {
        ASSERT_TRUE(Pages().LoadWebEditor(note, type));
        ScriptStatus status = ScriptStatus::NoAnswer;
        EXPECT_EQ(Pages().GetWebEditorText(type, &status), note);
        EXPECT_EQ(status, ScriptStatus::Answered);
        ASSERT_TRUE(Pages().LoadWebEditor(Text(), type));
        EXPECT_EQ(Pages().GetWebEditorText(type, &status), Text());
        EXPECT_EQ(status, ScriptStatus::Answered) << "an empty note is a real answer";
    }
}

TEST_F(WebEditorPagesTest, ASaveReadsTheDocumentAndItsSelectionInOneCall)
{
    const Text notes[] = { QStringLiteral("<p>零一二三四五</p>\r\n<p>\"引号\" \\ {\"start\":9}</p>"),
        QStringLiteral("零一二三四五\r\n\"引号\" \\ {\"start\":9}\r\n") };
    for (int32_t type : { WebEditorType::Html, WebEditorType::Markdown }) {
        const Text& note = notes[type == WebEditorType::Html ? 0 : 1];
        ASSERT_TRUE(Pages().LoadWebEditor(note, type));
        Pages().SetWebSelectionRange(type, 1, 3);
        ScriptStatus status = ScriptStatus::NoAnswer;
        Text selection;
        EXPECT_EQ(Pages().GetWebEditorTextAndSelection(type, selection, &status), note);
        EXPECT_EQ(status, ScriptStatus::Answered);
        EXPECT_EQ(selection, QStringLiteral("\"start\":1,\"end\":3"));
    }
}

// Regression: a note's file may hold a lone UTF-16 surrogate. Once the note
// was edited, the save read gave three replacement characters for each lone
// unit; it gives one, and the rest of the note as it is.
TEST_F(WebEditorPagesTest, ALoneSurrogateComesBackAsOneReplacementCharacter)
{
    const QString high(QChar(0xD800));
    const QString low(QChar(0xDC00));
    const QString pair = QStringLiteral("😀");
    const QString one(QChar::ReplacementCharacter);
    const struct {
        const char* what;
        QString note;
        QString read;
    } cases[] = {
        { "a lone high at the start", high + "ab", one + "ab" },
        { "a lone low in the middle", "a" + low + "b", "a" + one + "b" },
        { "a lone high at the end", "ab" + high, "ab" + one },
        { "a lone high before a pair", "a" + high + pair + "b", "a" + one + pair + "b" },
        { "a lone low after a pair", "a" + pair + low + "b", "a" + pair + one + "b" },
        { "a low before a high", "a" + low + high + "b", "a" + one + one + "b" },
        // The note's own replacement characters come back as they are.
        { "a replacement character", "a" + one + "b", "a" + one + "b" },
        { "three replacement characters in a row", "a" + one + one + one + "b", "a" + one + one + one + "b" },
        { "a lone high after replacement characters", one + one + high + "b", one + one + one + "b" },
    };
    for (int32_t type : { WebEditorType::Html, WebEditorType::Markdown }) {
        const bool html = type == WebEditorType::Html;
        const auto document = [html](const QString& body) {
            return html ? QStringLiteral("<p>") + body + QStringLiteral("</p>") : body;
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(html ? "HTML: " : "Markdown: ") + c.what);
            ASSERT_TRUE(Pages().LoadWebEditor(document(c.note), type, Text(), true));
            // The user's edit: the whole document replaced by an edited one.
            ASSERT_TRUE(Pages().ReplaceWebEditorText(document(c.note + QStringLiteral("改")), type));
            ScriptStatus status = ScriptStatus::NoAnswer;
            Text selection;
            bool asOpened = true;
            EXPECT_EQ(Pages().GetWebEditorTextAndSelection(type, selection, &status, &asOpened),
                document(c.read + QStringLiteral("改")));
            EXPECT_EQ(status, ScriptStatus::Answered);
            EXPECT_FALSE(asOpened);
            EXPECT_EQ(Pages().GetWebEditorText(type, &status), document(c.read + QStringLiteral("改")));
        }
    }
}

TEST_F(WebEditorPagesTest, SelectionsAndFind)
{
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("零一二三四五\r\nabc abc"), WebEditorType::Markdown));
    Pages().SetWebSelectionRange(WebEditorType::Markdown, 3, 7);
    const Text rangeText = Pages().GetWebSelectionRangeText(WebEditorType::Markdown);
    EXPECT_TRUE(rangeText.startsWith(QLatin1Char('{')) && rangeText.endsWith(QLatin1Char('}')))
        << "read whole";
    int32_t start = -1;
    int32_t end = -1;
    Pages().GetWebSelectionRange(WebEditorType::Markdown, start, end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 7);
    EXPECT_EQ(Pages().GetWebSelectionStart(WebEditorType::Markdown), 3);
    EXPECT_EQ(Pages().GetWebSelectedText(WebEditorType::Markdown), QStringLiteral("三四五\r\n"));
    Pages().SetWebSelectionRange(WebEditorType::Markdown, 0, 0, QStringLiteral("{\"start\":8, \"end\":8}"));
    EXPECT_EQ(Pages().GetWebTextAfterCursor(WebEditorType::Markdown), QStringLiteral("bc abc"));
    EXPECT_EQ(Pages().FindInWebEditor(QStringLiteral("abc"), 0, 1, 0, WebEditorType::Markdown),
        QStringLiteral("abc"));
    EXPECT_EQ(Pages().GetWebSelectionStart(WebEditorType::Markdown), 11);
    EXPECT_EQ(Pages().FindInWebEditor(QStringLiteral("a.c"), 1, 1, 1, WebEditorType::Markdown),
        QStringLiteral("abc"));
    EXPECT_EQ(Pages().GetWebSelectionStart(WebEditorType::Markdown), 7);
    EXPECT_EQ(Pages().FindInWebEditor(QStringLiteral("abc"), 0, 1, 0, 0), Text());

    // Design mode gives the selection's markup, which the program strips.
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("<p>零<b>一二</b>三</p>"), WebEditorType::Html));
    Pages().SetWebSelectionRange(WebEditorType::Html, 1, 4);
    EXPECT_EQ(Pages().GetWebSelectedText(WebEditorType::Html), QStringLiteral("一二三"));
    EXPECT_EQ(Pages().GetWebTextAfterCursor(WebEditorType::Html), QStringLiteral("一二三"));
    Pages().SetWebEditorMode(WebEditorType::Html, 1);
    Pages().SetWebSelectionRange(WebEditorType::Html, 3, 7);
    EXPECT_EQ(Pages().GetWebSelectedText(WebEditorType::Html), QStringLiteral("零<b>"));
    Pages().SetWebEditorMode(WebEditorType::Html, 0);
}

// A find with a regular expression goes on from the page's selection either
// way, with or without case, in both pages, and selects its hit. One that
// backtracks without end is given up after the limit and told as too
// costly; the page answers calls while it runs and after it.
TEST_F(WebEditorPagesTest, RegexFindsGoOnFromTheSelectionAndACostlyOneIsGivenUpWhileThePageAnswers)
{
    const Text run = Text(34, u'a') + QStringLiteral("!");
    const struct {
        const char* what;
        int32_t type;
        Text note;
        Text costly;
    } cases[] = {
        { "Markdown", WebEditorType::Markdown, QStringLiteral("abc ABC xyz abc"), run },
        { "HTML", WebEditorType::Html, QStringLiteral("<p>abc ABC xyz abc</p>"),
            QStringLiteral("<p>") + run + QStringLiteral("</p>") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Pages().LoadWebEditor(c.note, c.type));
        Pages().SetWebSelectionRange(c.type, 0, 0);
        bool tooCostly = true;
        EXPECT_EQ(Pages().FindInWebEditor(QStringLiteral("a.c"), 0, 1, 1, c.type, &tooCostly),
            QStringLiteral("abc"));
        EXPECT_FALSE(tooCostly);
        EXPECT_EQ(Pages().GetWebSelectionStart(c.type), 0);
        EXPECT_EQ(Pages().FindInWebEditor(QStringLiteral("a.c"), 0, 1, 1, c.type), QStringLiteral("abc"));
        EXPECT_EQ(Pages().GetWebSelectionStart(c.type), 12);
        EXPECT_EQ(Pages().FindInWebEditor(QStringLiteral("a.c"), 1, 0, 1, c.type), QStringLiteral("ABC"));
        EXPECT_EQ(Pages().GetWebSelectionStart(c.type), 4);
        EXPECT_EQ(Pages().FindInWebEditor(QStringLiteral("a.c"), 1, 1, 1, c.type), QStringLiteral("abc"));
        EXPECT_EQ(Pages().GetWebSelectionStart(c.type), 0);
        EXPECT_EQ(Pages().FindInWebEditor(QStringLiteral("x.z"), 1, 1, 1, c.type, &tooCostly), Text());
        EXPECT_FALSE(tooCostly);

        ASSERT_TRUE(Pages().LoadWebEditor(c.costly, c.type));
        Pages().SetWebSelectionRange(c.type, 0, 0);
        // A call of the program's own, made while the find runs.
        ScriptStatus during = ScriptStatus::NoAnswer;
        QTimer::singleShot(1000, [&] { Pages().GetWebEditorText(c.type, &during); });
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(Pages().FindInWebEditor(QStringLiteral("(a+)+$"), 0, 1, 1, c.type, &tooCostly), Text());
        EXPECT_TRUE(tooCostly);
        EXPECT_LE(took.elapsed(), 20000) << "the find held the page";
        EXPECT_EQ(during, ScriptStatus::Answered) << "the page did not answer while the find ran";
        EXPECT_FALSE(Pages().IsPageHung(c.type));
        EXPECT_FALSE(AThreadKeepsRunning(Pages().Browser(c.type).RenderProcessId()))
            << "the find given up on still works";
        ScriptStatus status = ScriptStatus::NoAnswer;
        EXPECT_EQ(Pages().GetWebEditorText(c.type, &status), c.costly);
        EXPECT_EQ(status, ScriptStatus::Answered);
        // The next find with a pattern runs again.
        EXPECT_EQ(Pages().FindInWebEditor(QStringLiteral("a{3}!"), 0, 1, 1, c.type, &tooCostly),
            QStringLiteral("aaa!"));
        EXPECT_FALSE(tooCostly);
    }
}

TEST_F(WebEditorPagesTest, HugeNotesOpenAndComeBackWhole)
{
    // About 10 MB of UTF-16 text in each editor.
    Text markdown;
    Text html;
    for (int line = 0; markdown.size() < 5'000'000; ++line) {
        markdown += QStringLiteral("第%1行：中文和 ASCII 'quotes' \\ backslash\r\n").arg(line);
        html += QStringLiteral("<p>第%1行：中文和 &amp; \"quotes\"</p>\r\n").arg(line);
    }
    // This build checks every memory access of the program's side; the
    // limits here are for a slow machine, not for the program.
    Pages().ScriptTimeoutMs = 60000;
    Pages().PageWait.totalMs = -1;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Pages().LoadWebEditor(markdown, WebEditorType::Markdown));
    ScriptStatus status = ScriptStatus::NoAnswer;
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Markdown, &status), markdown);
    EXPECT_EQ(status, ScriptStatus::Answered);
    const qint64 markdownMs = clock.restart();
    ASSERT_TRUE(Pages().LoadWebEditor(html, WebEditorType::Html));
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Html, &status), html);
    EXPECT_EQ(status, ScriptStatus::Answered);
    std::printf("10 MB Markdown in and out: %lld ms; HTML: %lld ms\n", (long long)markdownMs,
        (long long)clock.elapsed());
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("小"), WebEditorType::Markdown));
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("<p>小</p>"), WebEditorType::Html));
    Pages().ScriptTimeoutMs = 10000;
    Pages().PageWait = LivePageLimits();
}

// Regression: a read or a load gave up after a fixed time, so a page busy
// with a large document lost the edit it held. A page that is alive and at
// work is waited for, however long it takes; only one that is stopped,
// works on one call past every bound, or is gone gives no text, and a note
// put into it meanwhile is never left editable.
TEST_F(WebEditorPagesTest, ABusyPageIsWaitedForAndOnlyAHungOrLostOneGivesNoText)
{
    const QString object = QStringLiteral("window.MarkdownEditor");
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("旧笔记"), WebEditorType::Markdown));
    ScriptStatus status = ScriptStatus::NoAnswer;

    // Busy: the read and the set are held back longer than any fixed limit
    // the program had (3 s and 500 ms), and arrive whole.
    Pages().PageWait.idleMs = 2000;
    HoldBackPageCall(*markdown_, object, QStringLiteral("getMarkdown"), 6000);
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Markdown, &status), QStringLiteral("旧笔记"));
    EXPECT_EQ(status, ScriptStatus::Answered);
    HoldBackPageCall(*markdown_, object, QStringLiteral("setMarkdown"), 3000);
    EXPECT_TRUE(Pages().LoadWebEditor(QStringLiteral("新笔记"), WebEditorType::Markdown));
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Markdown, &status), QStringLiteral("新笔记"));

    // Hung: a stopped page does no work; after idleMs it gives no text, and
    // a note put in meanwhile is shown read-only once the page goes on.
    {
        StoppedPage stopped(*markdown_);
        ASSERT_TRUE(stopped.Stopped());
        EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Markdown, &status), Text());
        EXPECT_EQ(status, ScriptStatus::NoAnswer);
        EXPECT_FALSE(Pages().LoadWebEditor(QStringLiteral("第三篇"), WebEditorType::Markdown));
    }
    const auto editable = [&] {
        return markdown_->ExecuteScriptSync(
            QStringLiteral("document.querySelector('.cm-content').contentEditable"), PageAnswerLimitMs);
    };
    EXPECT_EQ(editable(), QStringLiteral("\"false\""));
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Markdown, &status), Text())
        << "a page that took a note after the load gave up holds no note";

    // A page at work on one call past totalMs counts as hung too. totalMs
    // is processor time: the call works until the page's thread has run
    // twice as long, however long a loaded machine makes that, so that
    // the page is still at work when it is given up on and while the steps
    // after look at it. It is not given up on before its thread has spent
    // totalMs: the program reads the same count, between the two reads here.
    Pages().PageWait.totalMs = 1000;
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("第四篇"), WebEditorType::Markdown));
    EXPECT_EQ(editable(), QStringLiteral("\"true\""));
    const qint64 pagePid = markdown_->RenderProcessId();
    const qint64 ranBefore = MainThreadCpuMs(pagePid);
    HoldBackPageCallForWork(*markdown_, object, QStringLiteral("getMarkdown"), 2 * Pages().PageWait.totalMs);
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Markdown, &status), Text());
    EXPECT_EQ(status, ScriptStatus::NoAnswer);
    ASSERT_GE(ranBefore, 0);
    EXPECT_GT(MainThreadCpuMs(pagePid) - ranBefore, Pages().PageWait.totalMs);
    Pages().PageWait = LivePageLimits();
    // Taken for hung, the page is not waited for again until it answers a
    // look, once its work is done: a call fails at once (with no bound on
    // the wait, a call that waited would not come back).
    EXPECT_TRUE(Pages().IsPageHung(WebEditorType::Markdown));
    Pages().PageWait = LivePageLimits { 3600000, -1 };
    EXPECT_FALSE(Pages().LoadWebEditor(QStringLiteral("不等"), WebEditorType::Markdown));
    Pages().PageWait = LivePageLimits();
    // The rest of its work first: a loaded machine may take long over it.
    ASSERT_TRUE(WaitUntil(
        [&] { return !Pages().IsPageHung(WebEditorType::Markdown); }, PageWorkCapMs + PageAnswerLimitMs));

    // Gone: a page whose process ends during a read gives no text at once.
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("第五篇"), WebEditorType::Markdown));
    HoldBackPageCall(*markdown_, object, QStringLiteral("getMarkdown"), 30000);
    QTimer::singleShot(1000, [&] { KillPageProcess(*markdown_); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Markdown, &status), Text());
    EXPECT_NE(status, ScriptStatus::Answered);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_FALSE(Pages().MarkdownPageReady());
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("重新载入"), WebEditorType::Markdown));
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Markdown, &status), QStringLiteral("重新载入"));
}

TEST_F(WebEditorPagesTest, ACrashedPageIsReportedAndLoadsAgain)
{
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("<p>崩溃前</p>"), WebEditorType::Html));
    int32_t crashed = 0;
    Pages().PageCrashed.Bind([&](int32_t type) {
        crashed = type;
        return 0;
    });
    const qint64 pid = html_->WebView()->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return crashed != 0; }, 30000));
    EXPECT_EQ(crashed, WebEditorType::Html);
    EXPECT_FALSE(Pages().HtmlPageReady());
    ScriptStatus status = ScriptStatus::Answered;
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Html, &status), Text());
    EXPECT_NE(status, ScriptStatus::Answered);
    // Reopening the node loads the page again.
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("<p>崩溃后</p>"), WebEditorType::Html));
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Html, &status), QStringLiteral("<p>崩溃后</p>"));
    EXPECT_EQ(status, ScriptStatus::Answered);
    Pages().PageCrashed.Unbind();
}

// Regression: a page whose process ended before the engine told of it (a
// loaded machine tells late) was taken for hung by a read; once taken for
// lost, its next load went into the ended process and was dropped with the
// telling, and the page never came back. The read gives no text at once, and
// the next load waits for the telling and loads the page anew.
TEST_F(WebEditorPagesTest, APageEndedBeforeTheEngineToldIsLostAndItsNextLoadWaitsForTheTelling)
{
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("结束前"), WebEditorType::Markdown));
    int crashes = 0;
    Pages().PageCrashed.Bind([&](int32_t) {
        ++crashes;
        return 0;
    });
    UnheardPageEnd ended(*markdown_);
    ASSERT_TRUE(ended.Ended());
    ScriptStatus status = ScriptStatus::Answered;
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Markdown, &status), Text());
    EXPECT_NE(status, ScriptStatus::Answered);
    EXPECT_FALSE(Pages().MarkdownPageReady());
    EXPECT_FALSE(Pages().IsPageHung(WebEditorType::Markdown));
    QTimer::singleShot(1500, [&] { ended.Tell(); });
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("结束后"), WebEditorType::Markdown));
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Markdown, &status), QStringLiteral("结束后"));
    EXPECT_EQ(status, ScriptStatus::Answered);
    EXPECT_GE(crashes, 1);
    Pages().PageCrashed.Unbind();
}

TEST_F(WebEditorPagesTest, APageIsNeverReplacedByAnotherAddress)
{
    ASSERT_TRUE(Pages().LoadWebEditor(QStringLiteral("留在这里"), WebEditorType::Markdown));
    markdown_->ExecuteScriptSync(QStringLiteral("location.href='https://example.invalid/';"), 2000);
    markdown_->ExecuteScriptSync(QStringLiteral("location.href='file:///etc/hostname';"), 2000);
    QTest::qWait(500);
    ScriptStatus status;
    EXPECT_EQ(Pages().GetWebEditorText(WebEditorType::Markdown, &status), QStringLiteral("留在这里"));
    EXPECT_EQ(status, ScriptStatus::Answered);
}

TEST(WebEditorPagesElsewhereTest, PagesWorkFromAProgramFolderWithChineseAndBlanksInItsPath)
{
    TempFolder temp;
    const QString editor = temp.NativePathOf(QStringLiteral("笔记 程序/editor"));
    ASSERT_TRUE(QDir().mkpath(editor));
    for (const char* name : { "md.html", "md.js", "md-preview-worker.js", "md.css" })
        ASSERT_TRUE(QFile::copy(QStringLiteral(NOTES_PROGRAM_DIR "/editor/") + QLatin1String(name),
            editor + QLatin1Char('/') + QLatin1String(name)));
    BrowserBox html;
    BrowserBox markdown;
    WebEditorPages pages(html, markdown, temp.ProgramPathOf(QStringLiteral("笔记 程序")) + QLatin1Char('\\'));
    pages.ScriptTimeoutMs = 10000;
    ASSERT_TRUE(pages.LoadWebEditor(QStringLiteral("搬过家的笔记"), WebEditorType::Markdown));
    ScriptStatus status;
    EXPECT_EQ(pages.GetWebEditorText(WebEditorType::Markdown, &status), QStringLiteral("搬过家的笔记"));
}

TEST(WebEditorPagesMissingTest, AMissingPageIsGivenUpOnAndNeverSaved)
{
    TempFolder empty;
    BrowserBox html;
    BrowserBox markdown;
    WebEditorPages pages(html, markdown, empty.ProgramPath() + QLatin1Char('\\'));
    EXPECT_FALSE(pages.LoadWebEditor(QStringLiteral("笔记"), WebEditorType::Markdown));
    EXPECT_FALSE(pages.MarkdownPageReady());
    ScriptStatus status = ScriptStatus::Answered;
    EXPECT_EQ(pages.GetWebEditorText(WebEditorType::Markdown, &status), Text());
    EXPECT_NE(status, ScriptStatus::Answered);
}

// Regression: the wait for a page to report ready had a fixed limit (10 s):
// on a loaded machine the first load of a page took longer, the open gave up
// while the page was at work, and what the user typed meanwhile was dropped.
// A page at work on its load is waited for as long as it works; one that has
// loaded and does nothing without reporting ready (a broken page) is given
// up on once it has been idle the rule's time, and watched until it does.
TEST(WebEditorPagesLoadTest, APageAtWorkOnItsLoadIsWaitedForAndAnIdleOneNotReadyIsGivenUp)
{
    struct Case {
        const char* name;
        int loadWorkMs; // the page's script works this long before its editor is there
        bool getsReady;
    };
    const Case cases[] = {
        { "busy load", 5000, true },
        { "idle, never ready", 0, false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        const QString editor = folder.NativePathOf(QStringLiteral("editor"));
        ASSERT_TRUE(QDir().mkpath(editor));
        QFile file(editor + QStringLiteral("/md.html"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(
            "<!doctype html><html><body><script>"
            "const until = Date.now() + %1; while (Date.now() < until) {}"
            "window.readyLater = %2;"
            "window.MarkdownEditor = { text: '', isReady() { return window.readyLater ? 1 : 0; },"
            " setMarkdown(v) { this.text = v; }, getMarkdown() { return this.text; } };"
            "</script></body></html>")
                       .arg(test.loadWorkMs)
                       .arg(test.getsReady ? QStringLiteral("true") : QStringLiteral("false"))
                       .toUtf8());
        file.close();
        BrowserBox html;
        BrowserBox markdown;
        WebEditorPages pages(html, markdown, folder.ProgramPath() + QLatin1Char('\\'));
        // Far below the page's work: no time limit of the wait may end it.
        pages.PageWait.idleMs = 1500;
        bool readyLater = false;
        pages.PageReady.Bind([&](int32_t) {
            readyLater = true;
            return 0;
        });
        EXPECT_EQ(pages.LoadWebEditor(QStringLiteral("载入时等待"), WebEditorType::Markdown), test.getsReady);
        ScriptStatus status = ScriptStatus::NoAnswer;
        if (test.getsReady) {
            EXPECT_EQ(pages.GetWebEditorText(WebEditorType::Markdown, &status), QStringLiteral("载入时等待"));
            continue;
        }
        EXPECT_FALSE(pages.MarkdownPageReady());
        // Once the broken page reports ready after all, the window hears of it.
        markdown.ExecuteScriptSync(QStringLiteral("window.readyLater = true;"), 10000);
        EXPECT_TRUE(WaitUntil([&] { return readyLater; }, 30000));
        EXPECT_TRUE(pages.MarkdownPageReady());
    }
}

} // namespace
