// The preview: the document goes into the preview page as it is, the page is
// reloaded each time, runs none of the note's scripts and loads no local file
// outside the inserted files.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "app/editors/preview.h"
#include "platform/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/web_page.h"

namespace {

// Gives each test its own folder and browser, and turns the browser's asynchronous loads and
// script results into calls that wait for them.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = ToProgramPath(temp_.NativePath()) + QLatin1Char('\\');
        // QImage::save does not create folders, so the path has to exist first.
        QDir().mkpath(temp_.NativePathOf(QStringLiteral("editor/filedata/img")));
        // The width of 4 is what a test later reads back as proof that the picture was loaded.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(temp_.NativePathOf(QStringLiteral("editor/filedata/img/inside.png"))));
        ASSERT_TRUE(image.save(temp_.NativePathOf(QStringLiteral("outside.png"))));
        // Bound before the browser is prepared, so no completion is missed. The argument is
        // ignored: loads_ counts completed navigations, whatever their outcome.
        browser_.NavigationCompleted.Bind([this](bool) {
            ++loads_;
            return 0;
        });
        PreparePreviewBrowser(browser_, folder_);
    }

    bool ShowAndWait(const Text& document)
    {
        // Read before the document is shown, so that a load completing during that call still
        // counts as a new one.
        const int before = loads_;
        const bool written = ShowPreviewDocument(browser_, folder_, document);
        return WaitUntil([&] { return loads_ > before; }, 30000) && written;
    }
    // Page scripts are off; the test reads the page from a world of its own.
    QString Eval(const QString& script)
    {
        // Stays as the result if no answer comes in time, which keeps a missing answer apart from
        // an empty string such as an unset title.
        QString result = QStringLiteral("(none)");
        bool done = false;
        browser_.WebView()->page()->runJavaScript(
            script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                result = v.toString();
                done = true;
            });
        WaitUntil([&] { return done; }, 30000);
        return result;
    }

    // Members are destroyed in reverse order, so the browser goes before the folder it loads from.
    TempFolder temp_;
    Text folder_;
    BrowserBox browser_;
    int loads_ = 0;
};

TEST_F(PreviewTest, DocumentIsWrittenAsItIsAndReloadedEachTime)
{
    const Text markdown = QStringLiteral("# 标题\r\n\r\n*不转换* \"quotes\"\r\n");
    ASSERT_TRUE(ShowAndWait(markdown));
    // Compares raw bytes, so a changed line ending or an added byte order mark would fail here.
    EXPECT_EQ(ReadWholeFile(PreviewFilePath(folder_)), markdown.toUtf8())
        << "UTF-8 without a mark, unchanged";
    EXPECT_EQ(browser_.Address(), PreviewFilePath(folder_));
    EXPECT_TRUE(Eval(QStringLiteral("document.body.textContent")).contains(QStringLiteral("# 标题")));

    // The same address again: the page is reloaded with the new document.
    ASSERT_TRUE(ShowAndWait(QStringLiteral("<p id=\"p\">第二篇</p>")));
    // Only the second document has this element, so finding it shows that the old page was
    // replaced.
    EXPECT_EQ(Eval(QStringLiteral("document.getElementById('p').textContent")), QStringLiteral("第二篇"));
}

TEST_F(PreviewTest, NoteScriptsDoNotRunAndOnlyInsertedFilesLoad)
{
    // The note tries to run script in two ways, a script element and an error handler. The outside
    // picture does exist, so its failure to load cannot come from a missing file.
    const Text html
        = QStringLiteral("<p>预览</p>"
                         "<img id=\"inside\" src=\"filedata/img/inside.png\">"
                         "<img id=\"outside\" src=\"%1\">"
                         "<script>document.title = 'ran';</script>"
                         "<img src=\"nothing.png\" onerror=\"document.title = 'ran too'\">")
              .arg(QUrl::fromLocalFile(temp_.NativePathOf(QStringLiteral("outside.png"))).toString());
    ASSERT_TRUE(ShowAndWait(html));
    // A completed navigation need not mean that the pictures are settled. Without this wait, a
    // width of 0 could just mean that a picture was still loading.
    ASSERT_TRUE(
        WaitUntil([&] { return Eval(QStringLiteral("document.readyState")) == QStringLiteral("complete"); }));
    EXPECT_EQ(Eval(QStringLiteral("document.title")), QString());
    EXPECT_EQ(Eval(QStringLiteral("document.getElementById('inside').naturalWidth")), QStringLiteral("4"));
    EXPECT_EQ(Eval(QStringLiteral("document.getElementById('outside').naturalWidth")), QStringLiteral("0"));
}

} // namespace
