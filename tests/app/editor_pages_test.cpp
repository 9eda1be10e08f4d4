// The editor pages as the program drives them: every script it runs in them,
// read back the way the program reads answers, and the messages they post.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QWebEngineView>

#include <memory>
#include <vector>

#include "core/texts/browser_script.h"
#include "core/texts/escaping.h"
#include "platform/browser_box.h"
#include "tests/support/web_page.h"

namespace {

QString EditorFile(const QString& name)
{
    return QStringLiteral(NOTES_PROGRAM_DIR "/editor/") + name;
}

// One page in its own browser box, loaded once for a whole suite.
class EditorPage {
public:
    EditorPage(const QString& file, const QString& object)
        : object_(object)
    {
        box_.resize(900, 600);
        box_.show();
        box_.WebMessageReceived.Bind([this](const WebMessageArgs& m) {
            messages_.push_back(m);
            return 0;
        });
        box_.NewWindowRequested.Bind([this](const Text& address) {
            newWindows_.push_back(address);
            return 1;
        });
        box_.NavigationStarting.Bind([this](const Text& address) {
            navigations_.push_back(address);
            return 0;
        });
        bool finished = false;
        box_.NavigationCompleted.Bind([&](bool ok) {
            finished = true;
            loaded_ = ok;
            return 0;
        });
        box_.Navigate(QUrl::fromLocalFile(EditorFile(file)).toString());
        WaitUntil([&] { return finished; }, 30000);
        box_.NavigationCompleted.Unbind();
        // The program polls until the page reports ready; so does the test,
        // with a bound.
        ready_ = loaded_
            && WaitUntil(
                [&] { return Read(Call(QStringLiteral("isReady();"))) == QStringLiteral("1"); }, 30000);
    }

    bool Ready() const { return ready_; }
    BrowserBox& Box() { return box_; }
    std::vector<WebMessageArgs>& Messages() { return messages_; }
    std::vector<Text>& NewWindows() { return newWindows_; }
    std::vector<Text>& Navigations() { return navigations_; }

    // "window.<object>." + call
    QString Call(const QString& call) const
    {
        return QStringLiteral("window.") + object_ + QStringLiteral(".") + call;
    }

    // A call whose answer the program uses, read as the program reads it
    // (RunBrowserScriptForText). Like the program, the tests wait for the
    // page while it lives and works: a loaded machine makes it slow, not
    // wrong. These tests are of the pages, not of when the program takes a
    // page for hung: a loaded machine may hold a page's work on a megabyte
    // document back far longer than the program's limits.
    Text Read(const QString& script, ScriptStatus* status = nullptr, int32_t keepQuotes = 0)
    {
        Text result = box_.ExecuteScriptWhileAlive(script, Limits(), status);
        UnescapeScriptText(result, 0);
        if (keepQuotes == 0 && result.size() > 1)
            result = result.mid(1, result.size() - 2);
        return result;
    }
    // A call whose answer the program does not use.
    void Run(const QString& script) { box_.ExecuteScriptWhileAlive(script, Limits()); }
    // A script of the test's own, with its raw JSON answer.
    Text Eval(const QString& script) { return box_.ExecuteScriptWhileAlive(script, Limits()); }

    // Sends the key to the page's input widget and returns once the page has
    // dispatched it, however long a loaded machine holds it back: what the
    // key did (or did not do) is then there to be read.
    void Press(QWidget* input, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A key with modifiers comes after their own keydowns: only the
        // key's counts.
        Run(QStringLiteral(
            "if (window.testKeysSeen === undefined) { window.testKeysSeen = 0;"
            " document.addEventListener('keydown', (e) => {"
            " if (!['Control', 'Shift', 'Alt', 'Meta'].includes(e.key)) ++window.testKeysSeen; },"
            " true); }"));
        const int seen = Eval(QStringLiteral("window.testKeysSeen")).toInt();
        QTest::keyClick(input, key, modifiers);
        EXPECT_TRUE(WaitUntil([&] { return Eval(QStringLiteral("window.testKeysSeen")).toInt() > seen; }))
            << "the page never saw the key";
    }

    // The document setter with the text as the program puts it into a
    // script, and the note's selection with it when start is given.
    void SetDocument(const QString& setter, const Text& text, int start = -1, int end = -1)
    {
        const QString range
            = start < 0 ? QString() : QStringLiteral(", {\"start\":%1, \"end\":%2}").arg(start).arg(end);
        Run(Call(setter + QStringLiteral("('") + EscapeForScriptString(text) + QStringLiteral("'") + range
            + QStringLiteral(");")));
    }

    // The widget that takes the keys typed into the page, once the page's
    // element (a CSS selector) has the focus as after the user's click. A
    // script's focus puts the browser's caret at the element's start; the
    // Markdown editor puts its own selection back only when it hears of
    // that caret within 200 ms, which a loaded machine may not give it. The
    // page is held here for longer, so that every run is the loaded one: a
    // selection a test wants is set after the focus, as the user's click
    // sets its own.
    QWidget* FocusedInput(const QString& element)
    {
        box_.WebView()->setFocus();
        Run(QStringLiteral("document.querySelector('%1').focus();"
                           " for (const until = Date.now() + 300; Date.now() < until;) {}")
                .arg(element));
        return box_.WebView()->focusProxy();
    }

    void SetRange(int start, int end)
    {
        Run(Call(QStringLiteral("setSelectionRange({\"start\":%1, \"end\":%2});").arg(start).arg(end)));
    }
    // The selection as the note store reads it: the answer without its braces.
    std::pair<int, int> Range()
    {
        const Text inner = Read(Call(QStringLiteral("getSelectionRange();")));
        const QJsonObject object
            = QJsonDocument::fromJson((QStringLiteral("{") + inner + QStringLiteral("}")).toUtf8()).object();
        return { object.value(QStringLiteral("start")).toInt(-1),
            object.value(QStringLiteral("end")).toInt(-1) };
    }
    // window.<object>.find(text, backwards, matchCase, false, regex), as the
    // find command builds it.
    Text Find(const Text& text, bool backwards, bool matchCase, bool regex, ScriptStatus* status = nullptr)
    {
        const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
        return Read(Call(QStringLiteral("find('") + EscapeForScriptString(text) + QStringLiteral("',")
                        + flag(backwards) + QStringLiteral(",") + flag(matchCase) + QStringLiteral(",false,")
                        + flag(regex) + QStringLiteral(");")),
            status);
    }

    // Waits for the next message the page posts, after `before` of them.
    bool NextMessage(size_t before, QJsonObject& object, int timeoutMs = 60000)
    {
        if (!WaitUntil([&] { return messages_.size() > before; }, timeoutMs))
            return false;
        const WebMessageArgs& message = messages_[before];
        if (!message.IsString)
            return false;
        object = QJsonDocument::fromJson(message.String.toUtf8()).object();
        return true;
    }

private:
    static LivePageLimits Limits()
    {
        LivePageLimits limits;
        limits.idleMs = 60000;
        limits.totalMs = 600000;
        return limits;
    }

    QString object_;
    BrowserBox box_;
    bool loaded_ = false;
    bool ready_ = false;
    std::vector<WebMessageArgs> messages_;
    std::vector<Text> newWindows_;
    std::vector<Text> navigations_;
};

// Texts that must come back exactly: quotes, backslashes, CR LF, tabs,
// Chinese, blank lines, escapes that look like line breaks, a lone CR.
const std::vector<Text>& RoundTripTexts()
{
    static const std::vector<Text> texts = {
        QStringLiteral("It's a \\ test\r\n"),
        QStringLiteral("say \"hi\" and 'bye'\r\n\\n is not a line break, \\\\ two backslashes\r\n"),
        QStringLiteral("中文笔记：第一行\r\n第二行\t制表符\r\n\r\n  缩进的第四行"),
        QStringLiteral("%u4E2D stays, \\u4E2D too; </script> and ${x} `tick`"),
        QStringLiteral("emoji 😀 and a surrogate pair 𠀀 end"),
        QStringLiteral("one\r\ntwo\r\n"),
        QString(),
    };
    return texts;
}

class MarkdownPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        page_ = new EditorPage(QStringLiteral("md.html"), QStringLiteral("MarkdownEditor"));
    }
    static void TearDownTestSuite()
    {
        delete page_;
        page_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(page_->Ready());
        page_->Run(page_->Call(QStringLiteral("setMode(\"split\");")));
    }
    EditorPage& Page() { return *page_; }
    void Set(const Text& text, int start = -1, int end = -1)
    {
        page_->SetDocument(QStringLiteral("setMarkdown"), text, start, end);
    }
    Text Get() { return page_->Read(page_->Call(QStringLiteral("getMarkdown();"))); }

    static EditorPage* page_;
};
EditorPage* MarkdownPageTest::page_ = nullptr;

class HtmlPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        page_ = new EditorPage(QStringLiteral("html.html"), QStringLiteral("HtmlEditor"));
    }
    static void TearDownTestSuite()
    {
        delete page_;
        page_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(page_->Ready());
        page_->Run(page_->Call(QStringLiteral("setMode(\"design\");")));
    }
    EditorPage& Page() { return *page_; }
    void Set(const Text& text, int start = -1, int end = -1)
    {
        page_->SetDocument(QStringLiteral("setHTML"), text, start, end);
    }
    Text Get() { return page_->Read(page_->Call(QStringLiteral("getHTML();"))); }
    bool Source()
    {
        return page_->Read(page_->Call(QStringLiteral("getMode();"))) == QStringLiteral("source");
    }

    static EditorPage* page_;
};
EditorPage* HtmlPageTest::page_ = nullptr;

// --- Markdown page ----------------------------------------------------------

TEST(EditorPagesTest, PagesAreBuiltIntoTheProgramFolderWithTheirLicences)
{
    for (const char* name : { "md.html", "md.js", "md-preview-worker.js", "find-worker.js", "md.css",
             "html.html", "html.js", "html.css", "preview.html", "licenses/jodit.txt",
             "licenses/dompurify.txt", "licenses/markdown-it.txt", "licenses/@codemirror__view.txt" })
        EXPECT_TRUE(QFile::exists(EditorFile(QString::fromLatin1(name)))) << name;
}

TEST(EditorPagesTest, ScriptsGiveNothingBeforeThePageExists)
{
    BrowserBox box;
    ScriptStatus status = ScriptStatus::Answered;
    EXPECT_EQ(
        RunBrowserScriptForText(box, QStringLiteral("window.MarkdownEditor.isReady();"), 0, &status), Text());
    EXPECT_EQ(status, ScriptStatus::NoWebView);
}

TEST_F(MarkdownPageTest, DocumentRoundTripsExactly)
{
    for (const Text& text : RoundTripTexts()) {
        Set(text);
        ScriptStatus status = ScriptStatus::NoAnswer;
        EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getMarkdown();")), &status), text);
        EXPECT_EQ(status, ScriptStatus::Answered);
    }
}

TEST_F(MarkdownPageTest, TypedTextComesBackWithCrLfLineEnds)
{
    Set(QStringLiteral("第一行\r\n第二行"));
    // Restoring a selection leaves the focus alone; the user clicks into the editor.
    QWidget* input = Page().FocusedInput(QStringLiteral(".cm-content"));
    ASSERT_NE(input, nullptr);
    Page().SetRange(3, 3);
    QTest::keyClicks(input, QStringLiteral("ab'\\"));
    ASSERT_TRUE(WaitUntil([&] { return Get() == QStringLiteral("第一行ab'\\\r\n第二行"); }))
        << Get().toStdString();
    EXPECT_EQ(Page().Range(), std::make_pair(7, 7));
}

// Returns once the page has drawn its next frames, counted by the page
// itself however long a loaded machine takes to draw them.
void WaitForFrames(EditorPage& page, int frames)
{
    page.Run(QStringLiteral("window.testFramesDrawn = 0;"
                            " requestAnimationFrame(function next() {"
                            " if (++window.testFramesDrawn < %1) requestAnimationFrame(next); });")
                 .arg(frames));
    EXPECT_TRUE(WaitUntil(
        [&] { return page.Eval(QStringLiteral("window.testFramesDrawn")) == QString::number(frames); },
        60000));
}

// The offset of the page's scrolling box once the page has drawn its next
// frames (the editors scroll while they measure).
int ScrollOffset(EditorPage& page, const QString& box)
{
    WaitForFrames(page, 10);
    return page.Eval(QStringLiteral("document.querySelector('%1').scrollTop").arg(box)).toInt();
}

// Lines enough to scroll the editor well past its first screen.
Text LongNote(const QString& name)
{
    Text text;
    for (int line = 1; line <= 300; ++line)
        text += QStringLiteral("%1 第%2行 a line of the note\r\n").arg(name).arg(line);
    return text;
}

TEST_F(MarkdownPageTest, ANoteOpensScrolledAsIfItsSelectionWereMadeFromTheTop)
{
    const Text note = LongNote(QStringLiteral("笔记"));
    const int middle = int(note.size() / 2);
    // Where the caret's line stands in the view once the page has laid it
    // out: two readings in a row, each once the page has drawn its next
    // frames, agree. The scroll offset itself is no
    // measure, since it counts lines never drawn at their estimated height,
    // which depend on what the editor measured before.
    const auto caretLineInView = [&] {
        const auto read = [&] {
            return Page()
                .Eval(QStringLiteral("(() => { const s = document.querySelector('.cm-scroller');"
                                     " const line = document.querySelector('.cm-activeLine');"
                                     " return Math.round(line.getBoundingClientRect().top"
                                     " - s.getBoundingClientRect().top); })()"))
                .toInt();
        };
        WaitForFrames(Page(), 6);
        int last = read();
        for (int i = 0; i < 50; ++i) {
            WaitForFrames(Page(), 6);
            const int now = read();
            if (now == last)
                return now;
            last = now;
        }
        return last;
    };
    // From the top of the editor.
    Set(QStringLiteral("短"));
    ASSERT_EQ(ScrollOffset(Page(), QStringLiteral(".cm-scroller")), 0);
    Set(note);
    Page().SetRange(middle, middle);
    ASSERT_GT(ScrollOffset(Page(), QStringLiteral(".cm-scroller")), 0);
    const int caretLineFromTop = caretLineInView();
    ASSERT_GT(caretLineFromTop, 0);
    // From another note scrolled to its end: the caret's line at the same
    // place in the view.
    const Text other = LongNote(QStringLiteral("别的"));
    Set(other);
    Page().SetRange(int(other.size()), int(other.size()));
    ASSERT_GT(ScrollOffset(Page(), QStringLiteral(".cm-scroller")), 0);
    Set(note);
    Page().SetRange(middle, middle);
    EXPECT_EQ(caretLineInView(), caretLineFromTop);
    // The selection given with the text, as a switch gives it, opens the
    // note the same way.
    Set(other);
    Page().SetRange(int(other.size()), int(other.size()));
    Set(note, middle, middle);
    EXPECT_EQ(Page().Range(), std::make_pair(middle, middle));
    EXPECT_EQ(caretLineInView(), caretLineFromTop);
    Set(note, middle - 4, int(note.size()) + 50);
    // The editor keeps "\n" line ends: its document is shorter by one per line.
    const int length = int(note.size() - note.count(QStringLiteral("\r\n")));
    EXPECT_EQ(Page().Range(), std::make_pair(middle - 4, length));
    // Without a selection the note opens at its top.
    Set(note);
    EXPECT_EQ(ScrollOffset(Page(), QStringLiteral(".cm-scroller")), 0);
}

TEST_F(MarkdownPageTest, UndoNeverBringsBackTheNoteBefore)
{
    Set(QStringLiteral("旧"));
    QWidget* input = Page().FocusedInput(QStringLiteral(".cm-content"));
    ASSERT_NE(input, nullptr);
    Page().SetRange(1, 1);
    QTest::keyClicks(input, QStringLiteral("ab"));
    ASSERT_TRUE(WaitUntil([&] { return Get() == QStringLiteral("旧ab"); })) << Get().toStdString();
    Set(QStringLiteral("新"));
    Page().Press(input, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Get(), QStringLiteral("新"));
}

TEST_F(MarkdownPageTest, ModesSwitchAndHideThePreview)
{
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getMode();"))), QStringLiteral("split"));
    Set(QStringLiteral("# 标题\r\n\r\n正文 *强调*"));
    // The preview follows shortly after the document.
    EXPECT_TRUE(WaitUntil([&] {
        return Page().Eval(QStringLiteral("(document.querySelector('#preview h1') || {}).textContent"))
            == QStringLiteral("\"标题\"");
    }));
    Page().Run(Page().Call(QStringLiteral("setMode(\"editor-only\");")));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getMode();"))), QStringLiteral("editor-only"));
    EXPECT_EQ(Page().Eval(QStringLiteral("getComputedStyle(document.getElementById('preview')).display")),
        QStringLiteral("\"none\""));
    // An unknown mode changes nothing.
    Page().Run(Page().Call(QStringLiteral("setMode(\"Split\");")));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getMode();"))), QStringLiteral("editor-only"));
    Page().Run(Page().Call(QStringLiteral("setMode(\"split\");")));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getMode();"))), QStringLiteral("split"));
    EXPECT_EQ(Get(), QStringLiteral("# 标题\r\n\r\n正文 *强调*"));
}

TEST_F(MarkdownPageTest, SelectionRangesSelectTextAndClamp)
{
    Set(QStringLiteral("零一二三四五六七八九 abc\r\ndef"));
    EXPECT_EQ(Page().Range(), std::make_pair(0, 0)) << "a new document starts at its beginning";
    Page().SetRange(3, 7);
    EXPECT_EQ(Page().Range(), std::make_pair(3, 7));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getSelectedText();"))), QStringLiteral("三四五六"));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getTextAfterCursor();"))),
        QStringLiteral("三四五六七八九 abc\r\ndef"));
    // Positions count the page's characters, with one for each line end.
    Page().SetRange(13, 15);
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getSelectedText();"))), QStringLiteral("c\r\n"));
    Page().SetRange(-5, 99999);
    EXPECT_EQ(Page().Range(), std::make_pair(0, 18));
    Page().SetRange(9, 2);
    EXPECT_EQ(Page().Range(), std::make_pair(2, 9)) << "a backwards range is the same range";
    // A range without its end member is a caret.
    Page().Run(Page().Call(QStringLiteral("setSelectionRange({\"start\":4});")));
    EXPECT_EQ(Page().Range(), std::make_pair(4, 4));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getSelectedText();"))), Text());
}

TEST_F(MarkdownPageTest, FindGoesBothWaysWithAndWithoutAPattern)
{
    Set(QStringLiteral("abc ABC abc\r\nx.y xzy 'q'"));
    ScriptStatus status;
    EXPECT_EQ(Page().Find(QStringLiteral("abc"), false, true, false), QStringLiteral("abc"));
    EXPECT_EQ(Page().Range(), std::make_pair(0, 3));
    EXPECT_EQ(Page().Find(QStringLiteral("abc"), false, true, false), QStringLiteral("abc"));
    EXPECT_EQ(Page().Range(), std::make_pair(8, 11));
    // No wrapping at the end: the program searches the other way itself.
    EXPECT_EQ(Page().Find(QStringLiteral("abc"), false, true, false, &status), Text());
    EXPECT_NE(status, ScriptStatus::Answered);
    EXPECT_EQ(Page().Range(), std::make_pair(8, 11)) << "nothing found leaves the selection";
    EXPECT_EQ(Page().Find(QStringLiteral("abc"), true, false, false), QStringLiteral("ABC"));
    EXPECT_EQ(Page().Range(), std::make_pair(4, 7));
    EXPECT_EQ(Page().Find(QStringLiteral("abc"), true, true, false), QStringLiteral("abc"));
    EXPECT_EQ(Page().Range(), std::make_pair(0, 3));
    EXPECT_EQ(Page().Find(QStringLiteral("abc"), true, true, false), Text());

    // A pattern, and the same text as plain text.
    Page().SetRange(0, 0);
    EXPECT_EQ(Page().Find(QStringLiteral("x.y"), false, true, false), QStringLiteral("x.y"));
    EXPECT_EQ(Page().Find(QStringLiteral("x.y"), false, true, false), Text());
    EXPECT_EQ(Page().Find(QStringLiteral("x.y"), false, true, true), QStringLiteral("xzy"));
    EXPECT_EQ(Page().Range(), std::make_pair(16, 19));
    EXPECT_EQ(Page().Find(QStringLiteral("[a-c]{3}"), true, true, true), QStringLiteral("abc"));
    EXPECT_EQ(Page().Range(), std::make_pair(8, 11));
    EXPECT_EQ(Page().Find(QStringLiteral("[a-c]{3}"), true, false, true), QStringLiteral("ABC"));
    // Quotes and a broken pattern.
    Page().SetRange(0, 0);
    EXPECT_EQ(Page().Find(QStringLiteral("'q'"), false, true, false), QStringLiteral("'q'"));
    EXPECT_EQ(Page().Find(QStringLiteral("(unclosed"), true, true, true, &status), Text());
    EXPECT_EQ(Page().Find(QString(), false, true, false), Text());
}

TEST_F(MarkdownPageTest, ImageAndFileRequestsInsertTheProgramsReply)
{
    Set(QStringLiteral("前后"));
    Page().SetRange(1, 1);
    const size_t before = Page().Messages().size();
    Page().Run(QStringLiteral("document.getElementById('image').click();"));
    QJsonObject request;
    ASSERT_TRUE(Page().NextMessage(before, request));
    EXPECT_EQ(request.value(QStringLiteral("action")).toString(), QStringLiteral("selectLocalImage"));
    // The reply is the request with its action and path set, as a string.
    request.insert(QStringLiteral("action"), QStringLiteral("localImageSelected"));
    request.insert(QStringLiteral("path"), QStringLiteral("filedata/img/202601/05/1736035200_cat 猫(1).png"));
    Page().Box().PostWebMessageAsString(
        QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    const Text withImage
        = QStringLiteral("前![cat 猫(1).png](filedata/img/202601/05/1736035200_cat%20猫%281%29.png)后");
    ASSERT_TRUE(WaitUntil([&] { return Get() == withImage; })) << Get().toStdString();

    Page().Run(QStringLiteral("document.getElementById('file').click();"));
    ASSERT_TRUE(Page().NextMessage(before + 1, request));
    EXPECT_EQ(request.value(QStringLiteral("action")).toString(), QStringLiteral("selectLocalFileForLink"));
    request.insert(QStringLiteral("action"), QStringLiteral("localFileSelectedForLink"));
    request.insert(QStringLiteral("path"), QStringLiteral("filedata/all/202601/05/1736035200_报告.pdf"));
    Page().Box().PostWebMessageAsString(
        QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(WaitUntil([&] {
        return Get().contains(QStringLiteral("[报告.pdf](filedata/all/202601/05/1736035200_报告.pdf)"));
    })) << Get().toStdString();

    // Replies to nothing the page asked, and messages that are not JSON, change nothing.
    const Text now = Get();
    Page().Box().PostWebMessageAsString(
        QStringLiteral("{\"action\":\"localImageSelected\",\"path\":\"x.png\",\"id\":\"999\"}"));
    Page().Box().PostWebMessageAsString(QStringLiteral("not json"));
    Page().Box().PostWebMessageAsJson(QStringLiteral("[1,2]"));
    QTest::qWait(300);
    EXPECT_EQ(Get(), now);
}

TEST_F(MarkdownPageTest, AReplyForAnEarlierNoteIsNotInsertedIntoTheNext)
{
    Set(QStringLiteral("第一篇"));
    const size_t before = Page().Messages().size();
    Page().Run(QStringLiteral("document.getElementById('image').click();"));
    QJsonObject request;
    ASSERT_TRUE(Page().NextMessage(before, request));
    Set(QStringLiteral("第二篇"));
    request.insert(QStringLiteral("action"), QStringLiteral("localImageSelected"));
    request.insert(QStringLiteral("path"), QStringLiteral("filedata/img/1/1/1_a.png"));
    Page().Box().PostWebMessageAsString(
        QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    QTest::qWait(300);
    EXPECT_EQ(Get(), QStringLiteral("第二篇"));
}

TEST_F(MarkdownPageTest, MarkupInANoteRunsNoScriptAndLinksStayOutside)
{
    const size_t before = Page().Messages().size();
    Set(QStringLiteral(
        "<img src=\"nothing.png\" onerror=\"window.chrome.webview.postMessage('ran')\">\r\n\r\n"
        "<script>window.chrome.webview.postMessage('ran too')</script>\r\n\r\n"
        "[外部](https://example.invalid/page) [js](javascript:window.chrome.webview.postMessage('ran "
        "three'))"));
    // The preview comes from a worker, later on a busy machine; once it is
    // in, the image has had time to fail.
    ASSERT_TRUE(WaitUntil([&] {
        return Page().Eval(QStringLiteral("document.querySelectorAll('#preview a[href^=\"https\"]').length"))
            == QStringLiteral("1");
    }));
    QTest::qWait(500);
    EXPECT_EQ(Page().Messages().size(), before);
    EXPECT_EQ(Page().Eval(
                  QStringLiteral("document.querySelectorAll('#preview [onerror], #preview script').length")),
        QStringLiteral("0"));

    const size_t navigations = Page().Navigations().size();
    Page().Run(QStringLiteral("document.querySelector('#preview a[href^=\"https\"]').click();"));
    ASSERT_TRUE(WaitUntil([&] { return !Page().NewWindows().empty(); }));
    EXPECT_EQ(Page().NewWindows().back(), QStringLiteral("https://example.invalid/page"));
    QTest::qWait(300);
    EXPECT_EQ(Page().Navigations().size(), navigations) << "the page never leaves itself";
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("isReady();"))), QStringLiteral("1"));
    EXPECT_EQ(Page().Messages().size(), before);
}

// A long note's preview is the note's HTML as one document: markup of the
// note's own that wraps many blocks keeps them, a reference defined at the
// end serves a link at the start, and a change typed into the middle shows
// with everything else still there.
TEST_F(MarkdownPageTest, ALongNotesPreviewIsTheWholeNote)
{
    Text text = QStringLiteral("开头有[参考]链接。\r\n\r\n");
    for (int i = 1; i <= 60; ++i)
        text += QStringLiteral("## 第%1节\r\n\r\n第%1段，*强调*，").arg(i) + Text(200, QChar(u'字'))
            + QStringLiteral("\r\n\r\n");
    text += QStringLiteral("<div class=\"wrap\">\r\n\r\n");
    for (int i = 1; i <= 30; ++i)
        text += QStringLiteral("包着的第%1段 ").arg(i) + Text(300, QChar(u'文')) + QStringLiteral("\r\n\r\n");
    text += QStringLiteral("</div>\r\n\r\n```\r\n代码\r\n\r\n还是代码\r\n```\r\n\r\n");
    text += QStringLiteral("## 末节\r\n\r\n[参考]: https://example.invalid/ref\r\n");
    Set(text);
    const auto count = [&](const QString& selector) {
        return Page().Eval(QStringLiteral("document.querySelectorAll('%1').length").arg(selector)).toInt();
    };
    const auto whole = [&] {
        EXPECT_EQ(count(QStringLiteral("#preview h2")), 61);
        EXPECT_EQ(count(QStringLiteral("#preview div.wrap > p")), 30);
        EXPECT_EQ(count(QStringLiteral("#preview a[href=\"https://example.invalid/ref\"]")), 1);
        EXPECT_EQ(Page().Eval(QStringLiteral("document.querySelector('#preview pre code').textContent")),
            QStringLiteral("\"代码\\n\\n还是代码\\n\""));
    };
    ASSERT_TRUE(WaitUntil([&] { return count(QStringLiteral("#preview h2")) == 61; }));
    whole();

    // A word typed at the start of the 30th section.
    const qsizetype index = text.indexOf(QStringLiteral("第30段"));
    // The page counts one character for each CR LF.
    const int at = int(index - text.left(index).count(u'\r'));
    QWidget* input = Page().FocusedInput(QStringLiteral(".cm-content"));
    ASSERT_NE(input, nullptr);
    Page().SetRange(at, at);
    QTest::keyClicks(input, QStringLiteral("abc"));
    ASSERT_TRUE(WaitUntil([&] {
        return Page().Eval(QStringLiteral("[...document.querySelectorAll('#preview p')]"
                                          ".some(p => p.textContent.startsWith('abc第30段'))"))
            == QStringLiteral("true");
    }));
    whole();
}

// A find that jumps far into a long note takes the preview along: the hit's
// text comes into the preview's visible area, also when the jump comes before
// the preview is there, and back up again; so does a note that opens at its
// selection. A list of 30,000 items is one block of the note's HTML, too long
// for a part of its own; thousands of paragraphs are many parts.
TEST_F(MarkdownPageTest, ThePreviewShowsWhereTheCaretJumpedInALongNote)
{
    struct Shape {
        const char* name;
        const char* start; // of each line
        const char* end;
        int lines;
    };
    for (const Shape& shape :
        { Shape { "list", "- ", "\r\n", 30000 }, Shape { "paragraphs", "", "\r\n\r\n", 6000 } }) {
        SCOPED_TRACE(shape.name);
        Text note;
        for (int i = 0; i < shape.lines; ++i)
            note += QLatin1String(shape.start) + QStringLiteral("item %1").arg(i) + QLatin1String(shape.end);
        const auto item = [](int i) { return QStringLiteral("item %1").arg(i); };
        const auto shownInPreview = [&](const QString& text) {
            return WaitUntil([&] {
                return Page().Eval(QStringLiteral(
                           "(() => { const pane = document.getElementById('preview');"
                           " const view = pane.getBoundingClientRect();"
                           " const hit = [...pane.querySelectorAll('li, p')].find(e => e.textContent === "
                           "'%1');"
                           " if (!hit) return false;"
                           " const box = hit.getBoundingClientRect();"
                           " return box.height > 0 && box.top >= view.top && box.bottom <= view.bottom; })()")
                                       .arg(text))
                    == QStringLiteral("true");
            });
        };
        Set(note);
        const QString last = item(shape.lines - 1);
        ASSERT_EQ(Page().Find(last, false, true, false), last);
        EXPECT_TRUE(shownInPreview(last));
        const QString middle = item(shape.lines / 2);
        ASSERT_EQ(Page().Find(middle, true, true, false), middle);
        EXPECT_TRUE(shownInPreview(middle));

        Set(QStringLiteral("短"));
        const QString opened = item(shape.lines * 2 / 3);
        const qsizetype index = note.indexOf(opened);
        // The page counts one character for each CR LF.
        const int at = int(index - note.left(index).count(u'\r'));
        Set(note, at, at);
        EXPECT_TRUE(shownInPreview(opened));
    }
}

// Beyond a million characters the live preview pauses with a notice; the
// next shorter note has its preview again.
TEST_F(MarkdownPageTest, APreviewPausesForAVeryLongNoteAndComesBackAfter)
{
    Set(QStringLiteral("# 短\r\n"));
    ASSERT_TRUE(WaitUntil([&] {
        return Page().Eval(QStringLiteral("(document.querySelector('#preview h1') || {}).textContent"))
            == QStringLiteral("\"短\"");
    }));
    // Over a million characters in the page, which has one for each CR LF.
    Text large;
    while (large.size() <= 1'100'000)
        large += QStringLiteral("很长的笔记，一行又一行。\r\n");
    Set(large);
    const QString notice = QStringLiteral("\"文档太长，实时预览已暂停。\"");
    EXPECT_TRUE(WaitUntil([&] {
        return Page().Eval(QStringLiteral("document.getElementById('preview').textContent")) == notice;
    }));
    Set(QStringLiteral("# 又短了\r\n"));
    EXPECT_TRUE(WaitUntil([&] {
        return Page().Eval(QStringLiteral("document.getElementById('preview').textContent.trim()"))
            == QStringLiteral("\"又短了\"");
    }));
}

TEST_F(MarkdownPageTest, ScreenshotOfSplitMode)
{
    Set(QStringLiteral("# 笔记标题\r\n\r\n中文正文，**加粗**和*强调*。\r\n\r\n- 第一项\r\n- "
                       "第二项\r\n\r\n```\r\ncode\r\n```\r\n"));
    EXPECT_TRUE(WaitUntil([&] {
        return Page().Eval(QStringLiteral("document.querySelectorAll('#preview pre').length"))
            == QStringLiteral("1");
    }));
    const QImage shot = Page().Box().grab().toImage();
    EXPECT_FALSE(shot.isNull());
    QDir().mkpath(QStringLiteral("screenshots"));
    shot.save(QStringLiteral("screenshots/editor_markdown_split.png"));
}

// --- HTML page --------------------------------------------------------------

TEST_F(HtmlPageTest, DocumentRoundTripsExactlyInBothModes)
{
    std::vector<Text> texts = RoundTripTexts();
    texts.push_back(
        QStringLiteral("<p>It's a \\ test</p>\r\n<p>\"引号\" &amp; 中文</p>\r\n<!-- note -->\r\n"));
    texts.push_back(QStringLiteral("<table><tr><td>格</td></tr></table><div\tclass='x'>x</div>"));
    for (const char* mode : { "design", "source" }) {
        Page().Run(Page().Call(QStringLiteral("setMode(\"%1\");").arg(QLatin1String(mode))));
        for (const Text& text : texts) {
            Set(text);
            ScriptStatus status = ScriptStatus::NoAnswer;
            EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getHTML();")), &status), text) << mode;
            EXPECT_EQ(status, ScriptStatus::Answered);
        }
    }
    // A switch of mode without an edit keeps the document as it was set.
    Set(texts[7]);
    Page().Run(Page().Call(QStringLiteral("setMode(\"design\");")));
    EXPECT_EQ(Get(), texts[7]);
}

TEST_F(HtmlPageTest, TypedTextAndToolbarChangesAreSaved)
{
    Set(QStringLiteral("<p>正文</p>"));
    QWidget* input = Page().FocusedInput(QStringLiteral(".jodit-wysiwyg"));
    Page().SetRange(1, 1);
    QTest::keyClicks(input, QStringLiteral("ab"));
    ASSERT_TRUE(WaitUntil([&] { return Get() == QStringLiteral("<p>正ab文</p>"); })) << Get().toStdString();

    // A toolbar command, pressed and clicked as a user does.
    Set(QStringLiteral("<p>加粗</p>"));
    Page().SetRange(0, 2);
    Page().Run(
        QStringLiteral("(function(){const b=document.querySelector('.jodit-toolbar-button_bold button');"
                       "b.dispatchEvent(new MouseEvent('mousedown',{bubbles:true}));b.click();})()"));
    EXPECT_TRUE(WaitUntil([&] { return Get().contains(QStringLiteral("<strong>加粗</strong>")); }))
        << Get().toStdString();
}

TEST_F(HtmlPageTest, UndoNeverBringsBackTheNoteBefore)
{
    Set(QStringLiteral("<p>旧</p>"));
    QWidget* input = Page().FocusedInput(QStringLiteral(".jodit-wysiwyg"));
    Page().SetRange(1, 1);
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, QStringLiteral("ab"));
    ASSERT_TRUE(WaitUntil([&] { return Get() == QStringLiteral("<p>旧ab</p>"); })) << Get().toStdString();
    Set(QStringLiteral("<p>新</p>"));
    Page().Press(input, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Get(), QStringLiteral("<p>新</p>"));
}

TEST_F(HtmlPageTest, ALargeDocumentIsEditedAsSourceAndComesBackWhole)
{
    Text large;
    for (int line = 0; large.size() < 1'200'000; ++line)
        large += QStringLiteral("<p>第%1行 'x' \\ &amp;</p>\r\n").arg(line);
    Set(large);
    EXPECT_EQ(Get(), large);
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getMode();"))), QStringLiteral("design"))
        << "the user's mode is kept for the next note";
    Page().SetRange(3, 5);
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getSelectedText(true);"))), QStringLiteral("第0"));
    EXPECT_EQ(Page().Find(QStringLiteral("第1000行"), false, true, false), QStringLiteral("第1000行"));
    // Typing in the plain box is a change like any other: the keys replace
    // the selection.
    QWidget* input = Page().FocusedInput(QStringLiteral("#large .cm-content"));
    ASSERT_NE(input, nullptr);
    Page().SetRange(3, 5);
    QTest::keyClicks(input, QStringLiteral("ab"));
    const Text edited = large.left(3) + QStringLiteral("ab") + large.mid(5);
    EXPECT_TRUE(WaitUntil([&] { return Get() == edited; }, 30000)) << Get().left(40).toStdString();
    // The next ordinary note goes back into the visual editor.
    Set(QStringLiteral("<p>小</p>"));
    EXPECT_EQ(Get(), QStringLiteral("<p>小</p>"));
    EXPECT_EQ(Page().Eval(QStringLiteral("document.getElementById('large').hidden")), QStringLiteral("true"));
}

// The clear and paste buttons replace a document too long for the visual
// editor, or put one in, in the text box: Ctrl+Z there brings the document
// before back.
TEST_F(HtmlPageTest, AReplacementInTheLargeTextBoxIsTakenBackByUndo)
{
    Text large;
    for (int line = 0; large.size() < 1'200'000; ++line)
        large += QStringLiteral("<p>第%1行</p>\r\n").arg(line);
    const Text small = QStringLiteral("<p>小</p>");
    const std::pair<Text, Text> cases[] = { { large, Text() }, { large, small }, { small, large } };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(std::to_string(before.size()) + " to " + std::to_string(after.size()));
        Set(before);
        EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("replaceDocument('") + EscapeForScriptString(after)
                      + QStringLiteral("');"))),
            QStringLiteral("1"));
        EXPECT_TRUE(Get() == after) << Get().size();
        QWidget* input = Page().FocusedInput(QStringLiteral("#large .cm-content"));
        ASSERT_NE(input, nullptr);
        Page().Press(input, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(Get() == before) << Get().size();
        Page().Press(input, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(Get() == before) << "undo stops at the note as it opened: " << Get().size();
    }
    Set(small);
}

// The browser lays out and hands to its input handling the whole text of the
// element that takes the keys, at every key: in the plain box of a long
// document that element holds only the lines in view, wherever the caret is,
// so that a key costs what the edit costs.
TEST_F(HtmlPageTest, TheLargeDocumentsBoxTakesKeysInAnElementOfTheLinesInView)
{
    Text large;
    for (int line = 0; large.size() < 1'200'000; ++line)
        large += QStringLiteral("<p>第%1行</p>\r\n").arg(line);
    for (const int caret : { 0, int(large.size() * 3 / 5) }) {
        SCOPED_TRACE(caret);
        Set(large, caret, caret);
        // Clicked into, as the user does.
        const QStringList box
            = Page()
                  .Eval(QStringLiteral(
                      "(function(){const r=document.getElementById('large')"
                      ".getBoundingClientRect();return [r.x+r.width/2,r.y+r.height/2].join(',');})()"))
                  .remove(QLatin1Char('"'))
                  .split(QLatin1Char(','));
        ASSERT_EQ(box.size(), 2);
        QWebEngineView* view = Page().Box().WebView();
        view->setFocus();
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, Qt::NoModifier,
            QPoint(int(box[0].toDouble()), int(box[1].toDouble())));
        ASSERT_TRUE(WaitUntil([&] {
            return Page().Eval(QStringLiteral("!!document.activeElement.closest('#large')"))
                == QStringLiteral("true");
        }));
        const int held
            = Page()
                  .Eval(QStringLiteral(
                      "(function(){const e=document.activeElement;"
                      "return (typeof e.value === 'string' ? e.value : e.textContent).length;})()"))
                  .toInt();
        EXPECT_GT(held, 0);
        EXPECT_LT(held, 100'000);
    }
    Set(QStringLiteral("<p>小</p>"));
}

// Keys typed into the plain box of a long document are undone back to the
// note exactly as it opened, never into the note before; a read-only note
// takes no edit there.
TEST_F(HtmlPageTest, TheLargeDocumentsBoxUndoesTypingAndStaysReadOnly)
{
    Text first;
    Text second;
    for (int line = 0; first.size() < 1'200'000; ++line) {
        first += QStringLiteral("<p>第%1行</p>\r\n").arg(line);
        second += QStringLiteral("<p>行%1</p>\r\n").arg(line);
    }
    Set(first);
    QWidget* input = Page().FocusedInput(QStringLiteral("#large .cm-content"));
    ASSERT_NE(input, nullptr);
    Page().SetRange(3, 3);
    QTest::keyClicks(input, QStringLiteral("ab"));
    ASSERT_TRUE(
        WaitUntil([&] { return Get() == first.left(3) + QStringLiteral("ab") + first.mid(3); }, 30000))
        << Get().left(40).toStdString();
    // Twice: keys far apart on a loaded machine are two steps; the history
    // ends at the note as it opened.
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return Get() == first; }, 30000)) << Get().left(40).toStdString();

    // Undo in the next note finds nothing of this one: the key typed after
    // it shows that it was taken.
    QTest::keyClicks(input, QStringLiteral("cd"));
    ASSERT_TRUE(WaitUntil([&] { return Get() != first; }, 30000));
    Set(second);
    input = Page().FocusedInput(QStringLiteral("#large .cm-content"));
    Page().SetRange(3, 3);
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(input, 'e');
    EXPECT_TRUE(WaitUntil([&] { return Get() != second; }, 30000));
    EXPECT_TRUE(Get() == second.left(3) + QStringLiteral("e") + second.mid(3))
        << Get().left(40).toStdString();

    Set(first);
    Page().Run(Page().Call(QStringLiteral("setReadOnly(true);")));
    EXPECT_EQ(Page().Eval(QStringLiteral("document.querySelector('#large .cm-content').isContentEditable")),
        QStringLiteral("false"));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("replaceDocument('');"))), QStringLiteral("0"));
    EXPECT_TRUE(Get() == first);
    Page().Run(Page().Call(QStringLiteral("setReadOnly(false);")));
    EXPECT_EQ(Page().Eval(QStringLiteral("document.querySelector('#large .cm-content').isContentEditable")),
        QStringLiteral("true"));
    Set(QStringLiteral("<p>小</p>"));
}

TEST_F(HtmlPageTest, ModesAreDesignAndSource)
{
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getMode();"))), QStringLiteral("design"));
    Page().Run(Page().Call(QStringLiteral("setMode(\"source\");")));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getMode();"))), QStringLiteral("source"));
    Page().Run(Page().Call(QStringLiteral("setMode(\"Design\");")));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getMode();"))), QStringLiteral("source"));
    Page().Run(Page().Call(QStringLiteral("setMode(\"design\");")));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getMode();"))), QStringLiteral("design"));
}

TEST_F(HtmlPageTest, SourceEditsReachTheDocumentAtOnce)
{
    Page().Run(Page().Call(QStringLiteral("setMode(\"source\");")));
    Set(QStringLiteral("<p>源码</p>"));
    Page().Run(QStringLiteral("(function(){const a=document.querySelector('textarea.jodit-source__mirror');"
                              "a.value='<p>改过的 \\'源码\\'</p>';a.dispatchEvent(new Event('input'));})()"));
    EXPECT_EQ(Get(), QStringLiteral("<p>改过的 '源码'</p>"));
    Page().Run(Page().Call(QStringLiteral("setMode(\"design\");")));
    EXPECT_EQ(Get(), QStringLiteral("<p>改过的 '源码'</p>"));
}

TEST_F(HtmlPageTest, DesignSelectionCountsTheVisibleText)
{
    Set(QStringLiteral("<p>零一二三</p><p>a<b>b</b>c</p>"));
    EXPECT_EQ(Page().Range(), std::make_pair(0, 0));
    Page().SetRange(2, 5);
    EXPECT_EQ(Page().Range(), std::make_pair(2, 5));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getSelectedText(true);"))),
        QStringLiteral("<p>二三</p><p>a</p>"));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getSelectedText();"))), QStringLiteral("二三a"));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getTextAfterCursor(true);"))),
        QStringLiteral("<p>二三</p><p>a<b>b</b>c</p>"));
    Page().SetRange(0, 1000);
    EXPECT_EQ(Page().Range(), std::make_pair(0, 7));
    // Reading the document back leaves the selection where it was.
    Get();
    EXPECT_EQ(Page().Range(), std::make_pair(0, 7));
    // A selection given with the text, as a switch gives it.
    Set(QStringLiteral("<p>零一二三</p><p>a<b>b</b>c</p>"), 2, 5);
    EXPECT_EQ(Page().Range(), std::make_pair(2, 5));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getSelectedText();"))), QStringLiteral("二三a"));
}

// At every point of the document where a selection may begin or end (in a
// text, between elements, in an empty one, at the very end), the position
// is the length of the text before the point: all of a range's text from
// the document's start to there.
TEST_F(HtmlPageTest, DesignSelectionCountsTheTextBeforeEveryPoint)
{
    Set(QStringLiteral("<p>零一<b>二<i>三</i></b>四</p><p></p><ul><li>a</li><li><br></li></ul>"
                       "<!-- 注 --><p>end<span></span></p>"));
    const Text mismatches = Page().Eval(QStringLiteral(R"((() => {
  const top = document.querySelector('.jodit-wysiwyg');
  const points = [];
  const visit = (node) => {
    const length = node.nodeType === Node.TEXT_NODE ? node.data.length : node.childNodes.length;
    for (let offset = 0; offset <= length; ++offset) points.push([node, offset]);
    for (const child of node.childNodes) visit(child);
  };
  visit(top);
  const wrong = [];
  for (const [node, offset] of points) {
    const range = document.createRange();
    range.setStart(top, 0);
    range.setEnd(node, offset);
    window.getSelection().setBaseAndExtent(node, offset, node, offset);
    const got = window.HtmlEditor.getSelectionRange();
    if (got.start !== range.toString().length || got.end !== got.start)
      wrong.push(node.nodeName + ' ' + offset + ': ' + got.start + ' not ' + range.toString().length);
  }
  return points.length > 20 ? wrong.join('; ') : 'too few points';
})())"));
    EXPECT_EQ(mismatches, QStringLiteral("\"\""));
}

// The page counts the selection's positions once the document and the
// selection have been still for a while; whatever changes after that count,
// in the same script as the read or before it, the read follows.
TEST_F(HtmlPageTest, ASelectionCountedWhileStillFollowsEveryLaterChange)
{
    struct Change {
        const char* what;
        const char* script; // top: the editor's text element
    };
    const Change changes[] = {
        { "text added before the caret",
            "top.querySelector('p').firstChild.data = '加' + top.querySelector('p').firstChild.data;" },
        { "a paragraph put in before",
            "const p = document.createElement('p'); p.textContent = '新段落';"
            " top.insertBefore(p, top.firstChild);" },
        { "earlier text taken out", "top.querySelector('b').remove();" },
        { "the caret moved within its text",
            "const s = window.getSelection(); s.collapse(s.focusNode, s.focusOffset - 1);" },
        { "text typed at the caret", "document.execCommand('insertText', false, 'xy');" },
        { "a new document",
            "window.HtmlEditor.setHTML('<p>零一二三四五六七八九十</p><p>甲乙丙丁戊己庚辛</p>',"
            " { start: 14, end: 14 });" },
    };
    const QString positions = QStringLiteral(
        "const top = document.querySelector('.jodit-wysiwyg'); const s = window.getSelection();"
        " const before = document.createRange(); before.setStart(top, 0);"
        " before.setEnd(s.focusNode, s.focusOffset); const got = window.HtmlEditor.getSelectionRange();"
        " return got.start + ' ' + got.end + ' / ' + before.toString().length;");
    for (const Change& change : changes) {
        for (const bool sameScript : { true, false }) {
            SCOPED_TRACE(
                std::string(change.what) + (sameScript ? ", read in the same script" : ", read after"));
            Set(QStringLiteral("<p>零一<b>二三</b>四</p><p>五六七八九</p><p>十甲乙丙丁</p>"), 11, 11);
            // Longer than the page waits for stillness; its count runs on
            // the first idle moment after that, before this one.
            Page().Run(QStringLiteral(
                "window.testStill = false;"
                " setTimeout(() => requestIdleCallback(() => { window.testStill = true; }), 1500);"));
            ASSERT_TRUE(WaitUntil(
                [&] { return Page().Eval(QStringLiteral("window.testStill")) == QStringLiteral("true"); },
                60000));
            const QString edit
                = QStringLiteral("{ const top = document.querySelector('.jodit-wysiwyg'); %1 }")
                      .arg(QString::fromUtf8(change.script));
            QString read;
            if (sameScript) {
                read = Page().Eval(QStringLiteral("(() => { %1 %2 })()").arg(edit, positions));
            } else {
                Page().Run(edit);
                read = Page().Eval(QStringLiteral("(() => { %1 })()").arg(positions));
            }
            const QStringList parts = read.mid(1, read.size() - 2).split(QStringLiteral(" / "));
            ASSERT_EQ(parts.size(), 2) << read.toStdString();
            EXPECT_EQ(parts[0].toStdString(), (parts[1] + QLatin1Char(' ') + parts[1]).toStdString());
        }
    }
}

TEST_F(HtmlPageTest, SourceSelectionCountsTheSource)
{
    Page().Run(Page().Call(QStringLiteral("setMode(\"source\");")));
    Set(QStringLiteral("<p>中文</p>\r\n<p>x</p>"));
    Page().SetRange(3, 5);
    EXPECT_EQ(Page().Range(), std::make_pair(3, 5));
    Set(QStringLiteral("<p>中文</p>\r\n<p>x</p>"), 3, 5);
    EXPECT_EQ(Page().Range(), std::make_pair(3, 5));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getSelectedText();"))), QStringLiteral("中文"));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getTextAfterCursor();"))),
        QStringLiteral("中文</p>\r\n<p>x</p>"));
}

TEST_F(HtmlPageTest, FindInDesignAndSourceModes)
{
    Set(QStringLiteral("<p>abc <b>ABC</b></p><p>abc x.y</p>"));
    EXPECT_EQ(Page().Find(QStringLiteral("abc"), false, true, false), QStringLiteral("abc"));
    EXPECT_EQ(Page().Find(QStringLiteral("abc"), false, true, false), QStringLiteral("abc"));
    EXPECT_EQ(Page().Range(), std::make_pair(7, 10));
    EXPECT_EQ(Page().Read(Page().Call(QStringLiteral("getSelectedText();"))), QStringLiteral("abc"));
    EXPECT_EQ(Page().Find(QStringLiteral("abc"), false, true, false), Text());
    EXPECT_EQ(Page().Find(QStringLiteral("abc"), true, false, false), QStringLiteral("ABC"));
    EXPECT_EQ(Page().Range(), std::make_pair(4, 7));
    EXPECT_EQ(Page().Find(QStringLiteral("x.y"), false, true, true), QStringLiteral("x.y"));

    Page().Run(Page().Call(QStringLiteral("setMode(\"source\");")));
    Page().SetRange(0, 0);
    EXPECT_EQ(Page().Find(QStringLiteral("<b>"), false, true, false), QStringLiteral("<b>"));
    EXPECT_EQ(Page().Range(), std::make_pair(7, 10));
    EXPECT_EQ(Page().Find(QStringLiteral("</?p>"), true, true, true), QStringLiteral("<p>"));
    EXPECT_EQ(Page().Range(), std::make_pair(0, 3));
}

TEST_F(HtmlPageTest, LocalFileRequestsInsertTheProgramsReply)
{
    Set(QStringLiteral("<p>正文</p>"));
    Page().SetRange(1, 1);
    const struct {
        const char* button;
        const char* action;
        const char* mediaType;
        const char* reply;
        const char* path;
        const char* inserted;
    } cases[] = {
        { "localImage", "selectLocalImage", "", "localImageSelected", "filedata/img/202601/05/1_猫 图.png",
            "<img src=\"filedata/img/202601/05/1_猫%20图.png\" alt=\"猫 图.png\">" },
        // A second copy of the same name in the same second: its stamp has a suffix.
        { "localImage", "selectLocalImage", "", "localImageSelected", "filedata/img/202601/05/1-2_猫 图.png",
            "<img src=\"filedata/img/202601/05/1-2_猫%20图.png\" alt=\"猫 图.png\">" },
        { "localVideo", "selectLocalMedia", "video", "localMediaSelected", "filedata/video/202601/05/2_v.mp4",
            "<video controls=\"\" src=\"filedata/video/202601/05/2_v.mp4\"></video>" },
        { "localAudio", "selectLocalMedia", "audio", "localMediaSelected", "filedata/audio/202601/05/3_a.mp3",
            "<audio controls=\"\" src=\"filedata/audio/202601/05/3_a.mp3\"></audio>" },
        { "localFile", "selectLocalFileForLink", "", "localFileSelectedForLink",
            "filedata/all/202601/05/4_说明.txt",
            "<a href=\"filedata/all/202601/05/4_说明.txt\">说明.txt</a>" },
    };
    for (const auto& c : cases) {
        const size_t before = Page().Messages().size();
        Page().Run(QStringLiteral("document.querySelector('.jodit-toolbar-button_%1 button').click();")
                       .arg(QLatin1String(c.button)));
        QJsonObject request;
        ASSERT_TRUE(Page().NextMessage(before, request)) << c.button;
        EXPECT_EQ(request.value(QStringLiteral("action")).toString(), QLatin1String(c.action));
        EXPECT_EQ(request.value(QStringLiteral("mediaType")).toString(), QLatin1String(c.mediaType));
        request.insert(QStringLiteral("action"), QLatin1String(c.reply));
        request.insert(QStringLiteral("path"), QString::fromUtf8(c.path));
        Page().Box().PostWebMessageAsString(
            QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
        const QString inserted = QString::fromUtf8(c.inserted);
        EXPECT_TRUE(WaitUntil([&] { return Get().contains(inserted); })) << Get().toStdString();
    }
    // Media the Markdown page asked for comes here without an id of this page.
    Page().Box().PostWebMessageAsString(
        QStringLiteral("{\"action\":\"localMediaSelected\",\"mediaType\":\"video\",\"path\":\"filedata/video/"
                       "x/9_m.webm\",\"id\":\"1\"}"));
    EXPECT_TRUE(WaitUntil([&] { return Get().contains(QStringLiteral("filedata/video/x/9_m.webm")); }));
}

TEST_F(HtmlPageTest, ScriptsInANoteNeverRun)
{
    const size_t before = Page().Messages().size();
    for (const char* mode : { "design", "source" }) {
        Page().Run(Page().Call(QStringLiteral("setMode(\"%1\");").arg(QLatin1String(mode))));
        const Text note = QStringLiteral(
            "<p>x</p><img src=\"missing.png\" onerror=\"window.chrome.webview.postMessage('ran')\">"
            "<script>window.chrome.webview.postMessage('ran too')</script>"
            "<svg onload=\"window.chrome.webview.postMessage('ran three')\"></svg>");
        Set(note);
        Page().Run(Page().Call(QStringLiteral("setMode(\"design\");")));
        QTest::qWait(500);
        EXPECT_EQ(Page().Messages().size(), before) << mode;
        EXPECT_EQ(Get(), note) << "the note itself keeps its markup";
    }
}

TEST_F(HtmlPageTest, ScreenshotOfDesignMode)
{
    Set(QStringLiteral("<h1>笔记标题</h1><p>中文正文，<strong>加粗</strong>和<em>强调</em>。</"
                       "p><ul><li>第一项</li><li>第二项</li></ul>"));
    QTest::qWait(500);
    const QImage shot = Page().Box().grab().toImage();
    EXPECT_FALSE(shot.isNull());
    QDir().mkpath(QStringLiteral("screenshots"));
    shot.save(QStringLiteral("screenshots/editor_html_design.png"));
}

TEST(PreviewPageTest, LoadsAsAnEmptyPage)
{
    BrowserBox box;
    bool finished = false;
    bool ok = false;
    box.NavigationCompleted.Bind([&](bool result) {
        finished = true;
        ok = result;
        return 0;
    });
    box.Navigate(QUrl::fromLocalFile(EditorFile(QStringLiteral("preview.html"))).toString());
    ASSERT_TRUE(WaitUntil([&] { return finished; }, 30000));
    EXPECT_TRUE(ok);
    EXPECT_EQ(box.ExecuteScriptSync(QStringLiteral("document.body.textContent.trim()"), 60000),
        QStringLiteral("\"\""));
}

} // namespace
