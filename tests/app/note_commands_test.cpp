// The note tools of the real main window: the popup menus' commands, the
// buttons on the left and right click, files inserted into web notes through
// the pages' messages, renaming in place and moving nodes by dragging.
#include "tests/app/main_window_support.h"
#include "tests/app/window_input.h"

#include "core/globals/info_box_hook.h"
#include "dialogs/input_box.h"
#include "dialogs/message_box.h"
#include "dialogs/register_dialogs.h"
#include "dialogs/tip_box.h"
#include "notestore/store_prompts.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/shell_open.h"
#include "tests/dialogs/dialog_test_support.h"
#include "tests/support/process_stand_ins.h"
#include "widgets/dialog_hooks.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Box = rg_TovrinXinXiKuangLei;

// Answers the next count message boxes in turn and keeps their texts.
void AnswerBoxes(std::shared_ptr<QStringList> texts, int count, QList<Box*> answered = {})
{
    if (count == 0)
        return;
    AnswerNextDialog<Box>(
        [texts, count, answered](Box* box) {
            texts->append(box->Message);
            AnswerBoxes(texts, count - 1, answered + QList<Box*> { box });
            box->close();
        },
        answered);
}

// Answers the note store's next prompt with its OK (or only) button.
std::shared_ptr<bool> AnswerStorePrompt(bool accept = true)
{
    auto shown = std::make_shared<bool>(false);
    AnswerNextModal<QMessageBox>([shown, accept](QMessageBox* box) {
        *shown = true;
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (accept && ok)
            ok->click();
        else
            box->reject();
    });
    return shown;
}

class NoteCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { WriteStandInPages(folder, "design"); }

    void TearDown() override
    {
        for (Box* box : OpenDialogsOf<Box>())
            box->DestroyWindow();
    }

    Text Root() const { return folder.ProgramPath() + QStringLiteral("\\"); }

    std::unique_ptr<rg_ZhuChuangKouLei> OpenWindow() { return OpenMainWindow(Root()); }

    // The index of the item with the path, -1 when none.
    static int32_t ItemOf(rg_ZhuChuangKouLei& window, const Text& path)
    {
        return ItemOfPath(window.NoteTreeBox, path);
    }

    // Opens the node with the path in the real tree.
    static int32_t Open(rg_ZhuChuangKouLei& window, const Text& path)
    {
        const int32_t item = ItemOf(window, path);
        EXPECT_GE(item, 0) << path.toStdString();
        window.NoteTreeBox.SelectItem(item);
        EXPECT_TRUE(WaitUntil([&] { return window.OpenNodePath == path && window.OpenNodeFilled == 1; }));
        return item;
    }

    // The messages the page received, as the page holds them.
    static QJsonArray Received(BrowserBox& page)
    {
        const Text json = page.ExecuteScriptSync(QStringLiteral("JSON.stringify(window.received)"), 60000);
        const QJsonDocument wrapped = QJsonDocument::fromJson((QStringLiteral("[") + json + u']').toUtf8());
        return QJsonDocument::fromJson(wrapped.array().at(0).toString().toUtf8()).array();
    }

    static bool StoreFileExists(const Text& root, const Text& nodePath, const char* extension)
    {
        return FileExists(root + QStringLiteral("元库\\") + nodePath + QString::fromLatin1(extension));
    }

    TempFolder folder;
};

// ---- Page messages and inserted files ---------------------------------------

TEST_F(NoteCommandsTest, APictureChosenFromEitherPageIsCopiedBelowFiledataAndTheAskingPageIsTold)
{
    auto window = OpenWindow();
    TempFolder outside;
    const QString cat = outside.NativePathOf(QStringLiteral("cat.png"));
    WriteTestFile(cat, QByteArray("PNG-BYTES"));

    struct Case {
        BrowserBox* page;
        int32_t type;
    };
    for (const Case c : { Case { &window->MarkdownBrowser, 2 }, Case { &window->HtmlBrowser, 1 } }) {
        SCOPED_TRACE(c.type);
        Open(*window, c.type == 2 ? QStringLiteral("Calvenor\\MD") : QStringLiteral("Calvenor\\网页"));
        const int32_t before = Received(*c.page).size();
        QString title;
        ChooseFileInNextDialog(cat, &title);
        const qint64 earliest = QDateTime::currentSecsSinceEpoch();
        // Posted by the page itself, as the editors do.
        c.page->ExecuteScriptSync(
            QStringLiteral(
                "window.chrome.webview.postMessage(JSON.stringify({action:'selectLocalImage',id:7}))"),
            PageAnswerLimitMs);
        ASSERT_TRUE(WaitUntil([&] { return Received(*c.page).size() > before; }));
        EXPECT_EQ(title, QStringLiteral("选择本地图片文件："));

        const QJsonObject reply
            = QJsonDocument::fromJson(Received(*c.page).last().toString().toUtf8()).object();
        EXPECT_EQ(reply.value(QStringLiteral("action")).toString(), QStringLiteral("localImageSelected"));
        EXPECT_EQ(reply.value(QStringLiteral("id")).toInt(), 7);
        const QString path = reply.value(QStringLiteral("path")).toString();
        // Both pages copy a cat.png; within one second the second copy takes
        // a name of its own.
        const QRegularExpression shape(
            QStringLiteral("^filedata/img/(\\d{6})/(\\d{2})/(\\d+)(-\\d+)?_cat\\.png$"));
        const QRegularExpressionMatch match = shape.match(path);
        ASSERT_TRUE(match.hasMatch()) << path.toStdString();
        const QDateTime now = QDateTime::currentDateTime();
        EXPECT_EQ(match.captured(1), now.toString(QStringLiteral("yyyyMM")));
        EXPECT_EQ(match.captured(2), now.toString(QStringLiteral("dd")));
        EXPECT_GE(match.captured(3).toLongLong(), earliest);
        QFile copy(folder.NativePathOf(QStringLiteral("editor/") + path));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArray("PNG-BYTES"));
    }
    // The Markdown page got only its own answer.
    EXPECT_EQ(Received(window->MarkdownBrowser).size(), 1);

    // A file that already is an inserted file keeps its path; nothing is copied.
    const QString inserted = folder.NativePathOf(QStringLiteral("editor/filedata/all/202001/02/5_doc.txt"));
    WriteTestFile(inserted, QByteArray("x"));
    ChooseFileInNextDialog(inserted);
    window->OnWebMessage(
        &window->MarkdownBrowser, QStringLiteral("{\"action\":\"selectLocalFileForLink\",\"n\":\"k\"}"));
    ASSERT_TRUE(WaitUntil([&] { return Received(window->MarkdownBrowser).size() == 2; }));
    const QJsonObject reply
        = QJsonDocument::fromJson(Received(window->MarkdownBrowser).last().toString().toUtf8()).object();
    EXPECT_EQ(reply.value(QStringLiteral("action")).toString(), QStringLiteral("localFileSelectedForLink"));
    EXPECT_EQ(
        reply.value(QStringLiteral("path")).toString(), QStringLiteral("filedata/all/202001/02/5_doc.txt"));
    EXPECT_EQ(reply.value(QStringLiteral("n")).toString(), QStringLiteral("k"));
    EXPECT_FALSE(QDir(folder.NativePathOf(QStringLiteral("editor/filedata/all")))
                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                     .contains(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMM"))));
}

// Regression: two files of the same name inserted within one second were
// copied to one name, and the first note showed the second file. A copy
// takes a name of its own; no inserted file is ever replaced.
TEST_F(NoteCommandsTest, FilesOfTheSameNameInsertedInOneSecondGetNamesOfTheirOwn)
{
    auto window = OpenWindow();
    Open(*window, QStringLiteral("Calvenor\\MD"));
    // Earlier copies lie under every name the next half minute would give.
    const QDateTime now = QDateTime::currentDateTime();
    const QString day = QStringLiteral("editor/filedata/img/") + now.toString(QStringLiteral("yyyyMM")) + u'/'
        + now.toString(QStringLiteral("dd")) + u'/';
    QStringList earlier;
    for (qint64 second = now.toSecsSinceEpoch(); second < now.toSecsSinceEpoch() + 30; ++second) {
        earlier.append(folder.NativePathOf(day + QString::number(second) + QStringLiteral("_cat.png")));
        WriteTestFile(earlier.last(), QByteArray("EARLIER"));
    }
    TempFolder outside;
    QStringList paths;
    for (const char* content : { "FIRST", "SECOND" }) {
        const QString cat = outside.NativePathOf(QString::fromLatin1(content) + QStringLiteral("/cat.png"));
        WriteTestFile(cat, QByteArray(content));
        ChooseFileInNextDialog(cat);
        window->OnWebMessage(&window->MarkdownBrowser, QStringLiteral("{\"action\":\"selectLocalImage\"}"));
        ASSERT_TRUE(WaitUntil([&] { return Received(window->MarkdownBrowser).size() == paths.size() + 1; }));
        paths.append(QJsonDocument::fromJson(Received(window->MarkdownBrowser).last().toString().toUtf8())
                         .object()
                         .value(QStringLiteral("path"))
                         .toString());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^filedata/img/\\d{6}/\\d{2}/\\d+-\\d+_cat\\.png$"))
                        .match(paths.last())
                        .hasMatch())
            << paths.last().toStdString();
    }
    ASSERT_NE(paths[0].toStdString(), paths[1].toStdString());
    for (int i = 0; i < 2; ++i) {
        QFile copy(folder.NativePathOf(QStringLiteral("editor/") + paths[i]));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArray(i == 0 ? "FIRST" : "SECOND"));
    }
    for (const QString& file : earlier) {
        QFile copy(file);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArray("EARLIER")) << file.toStdString();
    }
}

TEST_F(NoteCommandsTest, MediaGoesBelowItsKindAndTheReplyReachesThePageThatAsked)
{
    auto window = OpenWindow();
    Open(*window, QStringLiteral("Calvenor\\MD"));
    TempFolder outside;
    const QString clip = outside.NativePathOf(QStringLiteral("clip.mp4"));
    WriteTestFile(clip, QByteArray("VIDEO"));
    ChooseFileInNextDialog(clip);
    window->OnWebMessage(&window->MarkdownBrowser,
        QStringLiteral("{\"action\":\"selectLocalMedia\",\"mediaType\":\"video\"}"));
    ASSERT_TRUE(WaitUntil([&] { return Received(window->MarkdownBrowser).size() == 1; }));
    const QJsonObject reply
        = QJsonDocument::fromJson(Received(window->MarkdownBrowser).last().toString().toUtf8()).object();
    EXPECT_EQ(reply.value(QStringLiteral("action")).toString(), QStringLiteral("localMediaSelected"));
    EXPECT_TRUE(reply.value(QStringLiteral("path")).toString().startsWith(QStringLiteral("filedata/video/")));
    EXPECT_EQ(Received(window->HtmlBrowser).size(), 0);
}

TEST_F(NoteCommandsTest, UnknownAndHostileMessagesAreRefusedAndNothingIsWritten)
{
    auto window = OpenWindow();
    Open(*window, QStringLiteral("Calvenor\\MD"));
    // Unknown action: the whole message under "浏览器未知请求：".
    auto seen = AnswerNextBox();
    const Text unknown = QStringLiteral("{\"action\":\"formatDisk\"}");
    window->OnWebMessage(&window->HtmlBrowser, unknown);
    ASSERT_TRUE(WaitUntil([&] { return seen->Shown; }));
    EXPECT_EQ(seen->Message, unknown);
    EXPECT_EQ(seen->Title, QStringLiteral("浏览器未知请求："));

    // A media kind that is no known kind never becomes a folder.
    for (const char* message : { "{\"action\":\"selectLocalMedia\",\"mediaType\":\"../x\"}",
             "{\"action\":\"selectLocalMedia\",\"mediaType\":\"a/b\"}", "not json", "[1,2]" }) {
        SCOPED_TRACE(message);
        auto refused = AnswerNextBox();
        window->OnWebMessage(&window->MarkdownBrowser, QString::fromUtf8(message));
        ASSERT_TRUE(WaitUntil([&] { return refused->Shown; }));
        EXPECT_EQ(refused->Title, QStringLiteral("浏览器未知请求："));
    }
    EXPECT_FALSE(QDir(folder.NativePathOf(QStringLiteral("editor/filedata"))).exists());
    EXPECT_FALSE(QDir(folder.NativePathOf(QStringLiteral("x"))).exists());

    // The preview's messages are not the editors': no dialog, no queue.
    window->OnWebMessage(&window->PreviewBrowser, QStringLiteral("{\"action\":\"selectLocalImage\"}"));
    EXPECT_TRUE(window->WebMessageQueue.isEmpty());

    // Two messages that arrive before their handling are both handled, in turn.
    auto texts = std::make_shared<QStringList>();
    AnswerBoxes(texts, 2);
    window->OnWebMessage(&window->MarkdownBrowser, QStringLiteral("{\"action\":\"one\"}"));
    window->OnWebMessage(&window->HtmlBrowser, QStringLiteral("{\"action\":\"two\"}"));
    EXPECT_EQ(window->WebMessageQueue.size(), 2);
    ASSERT_TRUE(WaitUntil([&] { return texts->size() == 2; }));
    EXPECT_EQ(*texts,
        QStringList({ QStringLiteral("{\"action\":\"one\"}"), QStringLiteral("{\"action\":\"two\"}") }));
}

// Regression: an unknown message was shown whole, and a box laying out a
// megabyte of text held the window for seconds. The box shows its beginning.
TEST_F(NoteCommandsTest, ALongUnknownMessageShowsOnlyItsBeginning)
{
    auto window = OpenWindow();
    Open(*window, QStringLiteral("Calvenor\\MD"));
    auto seen = AnswerNextBox();
    const Text message = QStringLiteral("{\"action\":\"") + Text(100000, u'x') + QStringLiteral("\"}");
    window->OnWebMessage(&window->HtmlBrowser, message);
    ASSERT_TRUE(WaitUntil([&] { return seen->Shown; }));
    EXPECT_EQ(seen->Title, QStringLiteral("浏览器未知请求："));
    EXPECT_EQ(seen->Message.toStdString(), (message.left(300) + QStringLiteral("…")).toStdString());
}

TEST_F(NoteCommandsTest, NewWindowRequestsOpenWebAndMailAddressesAndExistingFilesOutsideAndNothingElse)
{
    auto window = OpenWindow();
    DesktopStandIn desktop;
    TempFolder outside;
    const QString document = outside.NativePathOf(QStringLiteral("a b.txt"));
    WriteTestFile(document, QByteArray("doc"));
    const QString script = outside.NativePathOf(QStringLiteral("run.sh"));
    WriteTestFile(script, QByteArray("#!/bin/sh\n"));
    const QString documentUrl = QUrl::fromLocalFile(document).toString(QUrl::FullyEncoded);

    // Links with a new-window target, followed in the page itself.
    Open(*window, QStringLiteral("Calvenor\\MD"));
    BrowserBox& page = window->MarkdownBrowser;
    const auto follow = [&](const QString& href) {
        page.ExecuteScriptSync(QStringLiteral("(() => { const a = document.createElement('a'); a.href = '")
                + href
                + QStringLiteral("'; a.target = '_blank'; document.body.appendChild(a); a.click(); "
                                 "a.remove(); return 1; })()"),
            PageAnswerLimitMs);
    };
    follow(QStringLiteral("https://example.invalid/page?q=1"));
    ASSERT_TRUE(WaitUntil([&] { return desktop.Opened.size() == 1; }));
    EXPECT_EQ(desktop.Opened.last(), QUrl(QStringLiteral("https://example.invalid/page?q=1")));
    follow(documentUrl);
    ASSERT_TRUE(WaitUntil([&] { return desktop.Opened.size() == 2; }));
    EXPECT_EQ(desktop.Opened.last().toLocalFile(), document);
    // The page stayed where it was, and no window of the program opened.
    EXPECT_EQ(page.WebView()->url().fileName(), QStringLiteral("md.html"));
    EXPECT_EQ(page.ExecuteScriptSync(QStringLiteral("window.MarkdownEditor.isReady()"), PageAnswerLimitMs),
        QStringLiteral("1"));

    // What the browser box reports, address by address: the web, mail and
    // existing files go to the desktop (a script only shown in its folder);
    // every other address is refused. Each request counts as handled.
    struct Case {
        QString address;
        QString opens; // empty: nothing is opened
    };
    const Case cases[] = {
        { QStringLiteral("http://example.invalid/"), QStringLiteral("http://example.invalid/") },
        { QStringLiteral("mailto:someone@example.invalid"),
            QStringLiteral("mailto:someone@example.invalid") },
        { documentUrl, QUrl::fromLocalFile(document).toString() },
        { QUrl::fromLocalFile(script).toString(), QUrl::fromLocalFile(outside.NativePath()).toString() },
        { QStringLiteral("javascript:alert(1)"), QString() },
        { QUrl::fromLocalFile(outside.NativePathOf(QStringLiteral("missing.txt"))).toString(), QString() },
        { QStringLiteral("ftp://example.invalid/file"), QString() },
        { QStringLiteral("data:text/html,<b>x</b>"), QString() },
        { QStringLiteral("about:blank"), QString() },
        { QStringLiteral("chrome://settings"), QString() },
        { QStringLiteral("vbscript:msgbox(1)"), QString() },
        { document, QString() }, // a bare path is no address
        { QString(), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        desktop.Opened.clear();
        EXPECT_EQ(window->OnNewWindowRequested(c.address), 1);
        // The opening waits for the request's callback to end.
        EXPECT_TRUE(desktop.Opened.isEmpty());
        QCoreApplication::sendPostedEvents(window.get(), QEvent::MetaCall);
        if (c.opens.isEmpty()) {
            EXPECT_TRUE(desktop.Opened.isEmpty()) << desktop.Opened.first().toString().toStdString();
        } else {
            ASSERT_EQ(desktop.Opened.size(), 1);
            EXPECT_EQ(desktop.Opened.first(), QUrl(c.opens));
        }
    }
    EXPECT_TRUE(OpenDialogsOf<Box>().isEmpty());
}

TEST_F(NoteCommandsTest, AnEditorPageThatLeftItsFileIsNotHeardAndTheProgramsOwnPageComesBack)
{
    auto window = OpenWindow();
    Text path = QStringLiteral("Calvenor\\MD");
    window->NoteStore.SaveNodeText(QStringLiteral("原来的笔记"), path);
    Open(*window, path);
    ASSERT_EQ(window->GetWebEditorText(2), QStringLiteral("原来的笔记"));
    BrowserBox& page = window->MarkdownBrowser;
    const QUrl own = page.WebView()->url();
    QList<QUrl> visited;
    QObject watcher;
    QObject::connect(page.WebView()->page(), &QWebEnginePage::urlChanged, &watcher,
        [&](const QUrl& url) { visited.append(url); });
    const auto noteFileText = [&] {
        Text node = path;
        return window->NoteStore.ReadNodeText(node, 0);
    };
    const auto filesBelowFiledata = [&] {
        int count = 0;
        QDirIterator it(folder.NativePathOf(QStringLiteral("editor/filedata")), QDir::Files,
            QDirIterator::Subdirectories);
        for (; it.hasNext(); it.next())
            ++count;
        return count;
    };

    // The page goes to about:blank, which the engine never asks about: the
    // program loads its own page again, with the open note in it.
    page.ExecuteScriptSync(QStringLiteral("location.href = 'about:blank'; 1"), PageAnswerLimitMs);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return visited.contains(QUrl(QStringLiteral("about:blank"))) && page.WebView()->url() == own
                && window->WebPageReady(2) && window->OpenNodeFilled == 1;
        },
        30000));
    EXPECT_EQ(window->GetWebEditorText(2), QStringLiteral("原来的笔记"));
    EXPECT_EQ(noteFileText(), QStringLiteral("原来的笔记"));
    // Its messages are heard again.
    TempFolder outside;
    const QString cat = outside.NativePathOf(QStringLiteral("cat.png"));
    WriteTestFile(cat, QByteArray("PNG"));
    ChooseFileInNextDialog(cat);
    page.ExecuteScriptSync(
        QStringLiteral("window.chrome.webview.postMessage(JSON.stringify({action:'selectLocalImage'})); 1"),
        PageAnswerLimitMs);
    ASSERT_TRUE(WaitUntil([&] { return Received(page).size() == 1; }));
    EXPECT_EQ(filesBelowFiledata(), 1);

    // Without its page file the program cannot take the page back: it stays
    // at about:blank, and what comes from there is not listened to.
    const QString pageFile = folder.NativePathOf(QStringLiteral("editor/md.html"));
    ASSERT_TRUE(QFile::rename(pageFile, pageFile + QStringLiteral(".away")));
    visited.clear();
    page.ExecuteScriptSync(QStringLiteral("location.href = 'about:blank'; 1"), PageAnswerLimitMs);
    ASSERT_TRUE(WaitUntil([&] { return page.WebView()->url() == QUrl(QStringLiteral("about:blank")); }));
    ASSERT_TRUE(WaitUntil([&] { return !window->WebPageReady(2); }));
    QTest::qWait(300);
    page.ExecuteScriptSync(
        QStringLiteral("window.chrome.webview.postMessage(JSON.stringify({action:'selectLocalImage'})); "
                       "window.chrome.webview.postMessage('{\"action\":\"formatDisk\"}'); 1"),
        PageAnswerLimitMs);
    for (const char* message : { "{\"action\":\"selectLocalImage\"}", "{\"action\":\"formatDisk\"}" })
        window->OnWebMessage(&page, QString::fromUtf8(message));
    EXPECT_TRUE(window->WebMessageQueue.isEmpty());
    QTest::qWait(500);
    EXPECT_TRUE(window->WebMessageQueue.isEmpty());
    EXPECT_TRUE(OpenDialogsOf<Box>().isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(filesBelowFiledata(), 1);
    // Nothing is saved from it: the note keeps its file.
    window->OnTimer(&window->AutoSaveTimer);
    Text other = QStringLiteral("Calvenor\\文本");
    Open(*window, other);
    EXPECT_EQ(noteFileText(), QStringLiteral("原来的笔记"));

    // With the file back, opening the note brings the program's page back,
    // and its messages are handled again.
    ASSERT_TRUE(QFile::rename(pageFile + QStringLiteral(".away"), pageFile));
    Open(*window, path);
    EXPECT_EQ(page.WebView()->url(), own);
    EXPECT_EQ(window->GetWebEditorText(2), QStringLiteral("原来的笔记"));
    auto seen = AnswerNextBox();
    page.ExecuteScriptSync(
        QStringLiteral("window.chrome.webview.postMessage('{\"action\":\"formatDisk\"}'); 1"),
        PageAnswerLimitMs);
    ASSERT_TRUE(WaitUntil([&] { return seen->Shown; }));
    EXPECT_EQ(seen->Title, QStringLiteral("浏览器未知请求："));
    EXPECT_EQ(seen->Message, QStringLiteral("{\"action\":\"formatDisk\"}"));
}

// ---- Menu commands ------------------------------------------------------------

TEST_F(NoteCommandsTest, TypeChangeSavesReloadsAndWritesTheTypeAtOnce)
{
    const Text root = Root();
    auto window = OpenWindow();
    const Text path = QStringLiteral("Calvenor\\文本2"); // plain text with children
    const int32_t item = Open(*window, path);
    window->PlainEditor.SetText(QStringLiteral("# 标题"));
    window->OnMenuCommand(MenuCommand::ToMarkdown);
    EXPECT_EQ(window->OpenNodeType, 2);
    EXPECT_EQ(window->NoteTreeBox.GetItemData(item), 2);
    EXPECT_EQ(window->NoteTreeBox.GetItemImage(item), 6);
    EXPECT_EQ(window->GetWebEditorText(2), QStringLiteral("# 标题"));
    Text nodePath = path;
    EXPECT_EQ(
        rg_ShuBiJiLei::NodeMetaGetInt(window->NoteStore.ReadNodeMeta(nodePath), rg_ShuBiJiLei::MetaTypeKey),
        2);
    // Again: nothing happens.
    window->OnMenuCommand(MenuCommand::ToMarkdown);
    EXPECT_EQ(window->OpenNodeType, 2);
    window->OnMenuCommand(MenuCommand::ToHtml);
    EXPECT_EQ(window->NoteTreeBox.GetItemImage(item), 4);
    EXPECT_EQ(window->GetWebEditorText(1), QStringLiteral("# 标题"));
    window->close();
    auto again = OpenWindow();
    EXPECT_EQ(again->NoteTreeBox.GetItemData(ItemOf(*again, path)), 1);
}

TEST_F(NoteCommandsTest, NodeOperationsTogglesAndOptionsOfTheMenus)
{
    const Text root = Root();
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;

    // Move: the view is saved 5 s after the last move.
    Open(*window, QStringLiteral("Calvenor\\MD"));
    window->OnMenuCommand(MenuCommand::MoveUp);
    EXPECT_EQ(tree.GetItemText(1), QStringLiteral("MD"));
    EXPECT_EQ(window->TreeSaveTimer.Interval(), 5000);
    window->OnMenuCommand(MenuCommand::MoveDown);
    EXPECT_EQ(tree.GetItemText(2), QStringLiteral("MD"));

    // Cut and paste through the real tree: the files follow.
    Open(*window, QStringLiteral("Calvenor\\网页"));
    window->OnMenuCommand(MenuCommand::Cut);
    tree.SelectItem(ItemOf(*window, QStringLiteral("Calvenor\\MD2")));
    window->OnMenuCommand(MenuCommand::PasteAsFirstChild);
    EXPECT_GE(ItemOf(*window, QStringLiteral("Calvenor\\MD2\\网页")), 0);
    EXPECT_EQ(ItemOf(*window, QStringLiteral("Calvenor\\网页")), -1);
    EXPECT_TRUE(StoreFileExists(root, QStringLiteral("Calvenor\\MD2\\网页"), ".json"));
    EXPECT_FALSE(StoreFileExists(root, QStringLiteral("Calvenor\\网页"), ".json"));

    // Copy and paste as the last child of another node.
    Open(*window, QStringLiteral("Calvenor\\文本"));
    window->OnMenuCommand(MenuCommand::Copy);
    tree.SelectItem(ItemOf(*window, QStringLiteral("Calvenor\\文本2")));
    window->OnMenuCommand(MenuCommand::PasteAsLastChild);
    EXPECT_GE(ItemOf(*window, QStringLiteral("Calvenor\\文本")), 0);
    EXPECT_GE(ItemOf(*window, QStringLiteral("Calvenor\\文本2\\文本")), 0);
    EXPECT_TRUE(StoreFileExists(root, QStringLiteral("Calvenor\\文本2\\文本"), ".json"));

    // Recycle tree: shown and hidden with the check mark; the editors take
    // the width back.
    const int32_t fullWidth = window->PlainEditor.width();
    window->OnMenuCommand(MenuCommand::ShowRecycleTree);
    EXPECT_TRUE(window->TreeMenu.IsItemChecked(MenuCommand::ShowRecycleTree));
    EXPECT_TRUE(window->RecycleTreeBox.isVisible());
    EXPECT_LT(window->PlainEditor.width(), fullWidth);
    window->OnMenuCommand(MenuCommand::ShowRecycleTree);
    EXPECT_FALSE(window->RecycleTreeBox.isVisible());
    EXPECT_EQ(window->PlainEditor.width(), fullWidth);

    // Path box.
    const bool pathShown = window->TreeMenu.IsItemChecked(MenuCommand::ShowPathBox);
    window->OnMenuCommand(MenuCommand::ShowPathBox);
    EXPECT_EQ(window->PathBox.isVisible(), !pathShown);
    EXPECT_EQ(window->TreeMenu.IsItemChecked(MenuCommand::ShowPathBox), !pathShown);
    window->OnMenuCommand(MenuCommand::ShowPathBox);
    EXPECT_EQ(window->PathBox.isVisible(), pathShown);

    // Option check marks.
    for (auto [menu, id] : { std::pair<PlatformMenu*, int32_t> { &window->FindMenu, MenuCommand::IgnoreCase },
             { &window->CalcMenu, MenuCommand::ComputeOnEquals },
             { &window->CalcMenu, MenuCommand::ComputeOnEnter },
             { &window->CalcMenu, MenuCommand::NoNewLineOnEnter },
             { &window->CalcMenu, MenuCommand::CtrlEnterSkipsCompute } }) {
        const bool before = menu->IsItemChecked(id);
        window->OnMenuCommand(id);
        EXPECT_EQ(menu->IsItemChecked(id), !before) << id;
    }

    // Rename starts the in-place edit on the selected node.
    window->OnMenuCommand(MenuCommand::Rename);
    EXPECT_EQ(tree.Renaming, 1);
    tree.setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // The expression help in its own box.
    window->Texts.ExpressionHelp = QStringLiteral("帮助文字");
    auto help = AnswerNextBox();
    window->OnMenuCommand(MenuCommand::ExpressionHelp);
    EXPECT_TRUE(help->Shown);
    EXPECT_EQ(help->Message, QStringLiteral("帮助文字"));

    // Delete into the recycle store, then restore it by cut and paste.
    const Text deleted = QStringLiteral("Calvenor\\MD");
    Open(*window, deleted);
    window->OnButtonClick(&window->DeleteButton, 0);
    EXPECT_EQ(ItemOf(*window, deleted), -1);
    ASSERT_EQ(window->RecycleTreeBox.GetItemCount(-1), 1);
    window->RecycleTreeBox.SelectItem(0);
    window->OnMenuCommand(MenuCommand::RecycleCut);
    EXPECT_EQ(window->NoteStore.PasteMarkSource, 1);
    tree.SelectItem(ItemOf(*window, QStringLiteral("Calvenor")));
    window->OnMenuCommand(MenuCommand::PasteAsLastChild);
    EXPECT_GE(ItemOf(*window, deleted), 0);
    EXPECT_EQ(window->RecycleTreeBox.GetItemCount(-1), 0);

    // Unknown ids do nothing.
    for (int32_t id : { 62900, 62910, 62924, 62940, 62950, 1 })
        EXPECT_EQ(window->OnMenuCommand(id), 0);
}

// ---- Buttons ------------------------------------------------------------------

TEST_F(NoteCommandsTest, NewNodeButtonsOnLeftAndRightClick)
{
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;
    const Text anchor = QStringLiteral("Calvenor\\文本2");
    Open(*window, anchor);
    const int32_t level = tree.GetItemLevel(ItemOf(*window, anchor));

    // Left click: a plain first child, selected and open.
    window->OnButtonClick(&window->NewTextNodeButton, 0);
    int32_t added = tree.GetSelectedItem();
    EXPECT_EQ(tree.GetItemLevel(added), level + 1);
    EXPECT_EQ(added, ItemOf(*window, anchor) + 1);
    EXPECT_EQ(tree.GetItemData(added), 0);
    EXPECT_EQ(window->TreeSaveTimer.Interval(), 1000);

    // Right click on "HTML": a sibling before, and the type panel hides.
    Open(*window, anchor);
    window->NewNodeTypePanel.show();
    window->OnButtonRightClick(&window->NewHtmlNodeButton);
    added = tree.GetSelectedItem();
    EXPECT_EQ(tree.GetItemLevel(added), level);
    EXPECT_EQ(added + 1, ItemOf(*window, anchor));
    EXPECT_EQ(tree.GetItemData(added), 1);
    EXPECT_FALSE(window->NewNodeTypePanel.isVisible());
    EXPECT_EQ(window->OpenNodeType, 1);

    window->OnButtonRightClick(&window->NewMarkdownNodeButton);
    EXPECT_EQ(tree.GetItemData(tree.GetSelectedItem()), 2);
    EXPECT_EQ(tree.GetItemLevel(tree.GetSelectedItem()), level);

    // Right click on "删除": deleted for good after the confirmation.
    const Text gone = tree.GetItemPath(-1);
    auto confirm = AnswerStorePrompt();
    window->OnButtonRightClick(&window->DeleteButton);
    EXPECT_TRUE(*confirm);
    EXPECT_EQ(ItemOf(*window, gone), -1);
    EXPECT_EQ(window->RecycleTreeBox.GetItemCount(-1), 0);
}

TEST_F(NoteCommandsTest, ContentButtonsPanelsTopMostTrayAndHelp)
{
    auto window = OpenWindow();
    // Plain node: copy, clear, paste.
    Open(*window, QStringLiteral("Calvenor\\文本"));
    window->PlainEditor.SetText(QStringLiteral("纯文本"));
    window->OnButtonClick(&window->CopyContentButton, 0);
    EXPECT_EQ(GetClipboardText(), QStringLiteral("纯文本"));
    window->OnButtonClick(&window->ClearContentButton, 0);
    EXPECT_EQ(window->PlainEditor.GetText(), Text());
    SetClipboardText(QStringLiteral("剪贴板"));
    window->OnButtonClick(&window->PasteContentButton, 0);
    EXPECT_EQ(window->PlainEditor.GetText(), QStringLiteral("剪贴板"));

    // Markdown node: paste replaces the page's whole document.
    Open(*window, QStringLiteral("Calvenor\\MD"));
    window->LoadWebEditor(QStringLiteral("旧"), 2);
    window->OnButtonClick(&window->PasteContentButton, 0);
    EXPECT_EQ(window->GetWebEditorText(2), QStringLiteral("剪贴板"));
    window->OnButtonClick(&window->ClearContentButton, 0);
    EXPECT_EQ(window->GetWebEditorText(2), Text());
    window->LoadWebEditor(QStringLiteral("网页内容"), 2);
    window->OnButtonClick(&window->CopyContentButton, 0);
    EXPECT_EQ(GetClipboardText(), QStringLiteral("网页内容"));

    // The clipboard into the find box.
    SetClipboardText(QStringLiteral("找我"));
    window->OnButtonClick(&window->PasteFindTextButton, 0);
    EXPECT_EQ(window->FindTextCombo.GetText(), QStringLiteral("找我"));

    // Panels: checked shows, unchecked hides.
    for (auto [toggle, panel] :
        { std::pair<rg_TovrinAnNiu1*, QWidget*> { &window->FindPanelButton, &window->FindPanel },
            { &window->ReadAloudButton, &window->ReadAloudPanel },
            { &window->FontButton, &window->FontPanel } }) {
        toggle->Checked = 1;
        window->OnButtonClick(toggle, 0);
        EXPECT_TRUE(panel->isVisible());
        toggle->Checked = 0;
        window->OnButtonClick(toggle, 0);
        EXPECT_FALSE(panel->isVisible());
    }

    // Always on top.
    window->TopMostButton.Checked = 1;
    window->OnButtonClick(&window->TopMostButton, 0);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window->TopMostButton.Checked = 0;
    window->OnButtonClick(&window->TopMostButton, 0);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Tray icon on and off.
    window->TrayButton.Checked = 1;
    window->OnButtonClick(&window->TrayButton, 0);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_TRUE(window->IsTrayIconShown());
    }
    window->TrayButton.Checked = 0;
    window->OnButtonClick(&window->TrayButton, 0);
    EXPECT_FALSE(window->IsTrayIconShown());

    // Help: the description, read-only, in the input box.
    Text shown;
    AnswerNextDialog<rg_TovrinShuRuKuangLei>([&shown](rg_TovrinShuRuKuangLei* box) {
        shown = box->windowTitle();
        box->close();
    });
    window->OnButtonClick(&window->HelpButton, 0);
    EXPECT_FALSE(shown.isEmpty());

    // Compute options open on the right click only; a left click does nothing.
    EXPECT_EQ(window->OnButtonClick(&window->CalculateButton, 0), 0);
}

// ---- Rename and drag and drop ------------------------------------------------

// A delete for good whose files could not be moved named the note's file in
// the program's form ("\…\MD2.txt"). The message names it as the system
// writes paths, as every other message of the store does.
TEST_F(NoteCommandsTest, AFailedDeleteForGoodNamesTheNotesFileAsTheSystemWritesIt)
{
    auto window = OpenWindow();
    const Text note = QStringLiteral("Calvenor\\文本");
    Open(*window, note);
    QStringList messages;
    RegisterNoteStoreMessageBox([&](const Text& text, uint32_t, const Text&, int32_t) {
        messages.append(text);
        return 1; // OK
    });
    const auto unregister = qScopeGuard([] { RegisterNoteStoreMessageBox(nullptr); });

    // The note's folder refuses to give its files up.
    const QString notesFolder = folder.NativePathOf(QStringLiteral("元库/Calvenor"));
    ASSERT_TRUE(QFile::setPermissions(notesFolder,
        QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther));
    {
        PermissionsHeld held;
        ASSERT_TRUE(held.IsActive());
        window->OnButtonRightClick(&window->DeleteButton);
    }
    ASSERT_TRUE(QFile::setPermissions(
        notesFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The question, and the failure with the system's reason.
    ASSERT_EQ(messages.size(), 2) << messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(messages[1],
        QStringLiteral("删除本地文件失败，笔记保持原样：")
            + folder.NativePathOf(QStringLiteral("元库/Calvenor/文本.txt")) + QStringLiteral("\r\n原因：")
            + qt_error_string(EACCES));
    for (const QString& message : messages)
        EXPECT_FALSE(message.contains(u'\\')) << message.toStdString();
    // The note stays, its files with it.
    EXPECT_GE(ItemOf(*window, note), 0);
    EXPECT_TRUE(StoreFileExists(Root(), note, ".json"));
}

// ---- A full disk ----------------------------------------------------------------

namespace {

// Fills the file system that holds the folder (a native path) with one file,
// until not one byte more goes in; false when it stopped for another reason.
bool FillDisk(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/填满.bin"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(64 * 1024, 'x');
    bool full = true;
    for (qsizetype size = block.size(); size > 0 && full; size /= 2) {
        while (::write(fd, block.constData(), size_t(size)) > 0) { }
        full = errno == ENOSPC;
    }
    ::close(fd);
    return full;
}

// The relative path and size of every file below the folder (a native path).
QStringList FilesAndSizes(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.append(path.mid(folder.size()) + u' ' + QString::number(it.fileInfo().size()));
    }
    files.sort();
    return files;
}

// The child run of a test that works on a disk of its own: the folder where
// that disk is mounted.
const char* const OwnDiskFolder = "NOTES_OWN_DISK_FOLDER";

// Runs the current test again in a process of its own that sees a small file
// system of its own (16 MB) mounted on the folder (a native path, made here),
// as another disk; the mount lives in the process's own mount namespace, so
// no other process sees it. The child's failures fail the test; it is skipped
// where the system lets no process mount a file system.
void RunCurrentTestOnADiskOfItsOwn(const QString& folder)
{
    QDir().mkpath(folder);
    const auto unshareRuns = [](const QStringList& options) {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), options + QStringList { QStringLiteral("true") });
        return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0;
    };
    // A mount namespace as root, or through a user namespace.
    QStringList options { QStringLiteral("--mount") };
    if (!unshareRuns(options)) {
        options = { QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount") };
        if (!unshareRuns(options))
            GTEST_SKIP() << "this system lets no process mount a file system of its own";
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(OwnDiskFolder), folder);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("unshare"),
        options
            + QStringList { QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount -t tmpfs -o size=16m tmpfs \"$1\" || exit 77; shift; exec \"$@\""),
                QStringLiteral("sh"), folder, QCoreApplication::applicationFilePath(),
                QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name()) });
    ASSERT_TRUE(child.waitForFinished(240000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    if (child.exitCode() == 77)
        GTEST_SKIP() << "this system lets no process mount a file system of its own";
    EXPECT_EQ(child.exitCode(), 0) << "the child's failures are above";
}

// Every item's path in pre-order.
QStringList ItemPaths(TreeBoxControl& tree)
{
    QStringList paths;
    for (int32_t i = 0; i < tree.GetItemCount(-1); ++i)
        paths.append(tree.GetItemPath(i));
    return paths;
}

} // namespace

// Regression: a rename on a full disk showed two messages, neither of which
// said the rename was not made: the failed save of the note's caret before
// it, and the failed write of the new view, which named the operation's own
// file in "临时数据". The other tree operations added a third, their own.
// Each operation now says once that it was not made, why (the system's
// reason), and that the notes are as they were; a question takes the place
// of the message where the operation asks one. The disk is a small file
// system of its own, filled up, that only a child run of the test sees.
TEST_F(NoteCommandsTest, ATreeOperationOnAFullDiskSaysOnceThatItWasNotMadeAndWhy)
{
    const QString disk = qEnvironmentVariable(OwnDiskFolder);
    if (disk.isEmpty()) {
        RunCurrentTestOnADiskOfItsOwn(folder.NativePathOf(QStringLiteral("小盘")));
        return;
    }
    // The program folder is the disk: its editor pages, and a store that the
    // first start makes.
    QDir().mkpath(disk + QStringLiteral("/editor"));
    for (const QFileInfo& page :
        QDir(folder.NativePathOf(QStringLiteral("editor"))).entryInfoList(QDir::Files))
        ASSERT_TRUE(
            QFile::copy(page.absoluteFilePath(), disk + QStringLiteral("/editor/") + page.fileName()));
    const Text root = ToProgramPath(disk) + u'\\';
    QStringList messages;
    RegisterNoteStoreMessageBox([&](const Text& text, uint32_t flags, const Text&, int32_t) {
        messages.append(text);
        return (flags & 0x0F) == 4 ? 7 : 1; // No to a Yes/No question, else OK
    });
    const auto unregister = qScopeGuard([] { RegisterNoteStoreMessageBox(nullptr); });
    LoadProgramSettings(root);
    auto window = OpenMainWindow(root);
    TreeBoxControl& tree = window->NoteTreeBox;
    rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;
    const TextArray& texts = window->NoteStore.OperationTexts;

    // While there is room: the plain notes get a text to put the caret
    // in, and the recycle store an entry.
    const Text plain = QStringLiteral("Calvenor\\文本");
    const Text parent = QStringLiteral("Calvenor\\文本2");
    const Text child = QStringLiteral("Calvenor\\文本2\\子文本");
    const Text text = QStringLiteral("0123456789abcdef");
    for (const Text& note : { plain, parent, child }) {
        Open(*window, note);
        editor.SetText(text);
    }
    Open(*window, QStringLiteral("Calvenor\\MD"));
    for (const Text& note : { plain, parent, child })
        ASSERT_EQ(NodeFileText(root, note), text) << note.toStdString();
    window->OnButtonClick(&window->DeleteButton, 0);
    ASSERT_EQ(window->RecycleTreeBox.GetItemCount(-1), 1);
    Open(*window, plain);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    const auto selectRecycleEntry = [&] { window->RecycleTreeBox.SelectItem(0); };
    const QString reasonLine
        = QStringLiteral("\r\n") + texts[rg_ShuBiJiLei::TextReason] + qt_error_string(ENOSPC);
    struct Case {
        const char* what;
        std::function<void()> setUp; // with the note to save open at the end
        std::function<void()> run;
        QString told; // the beginning of the one message
        bool withReason; // the message ends with the system's reason
        int confirmedFirst; // questions answered OK before the operation
    };
    const Case cases[] = {
        { "rename", [&] { Open(*window, plain); },
            [&] {
                QTest::keyClick(&tree.RowSurface, Qt::Key_F2);
                ASSERT_TRUE(Eventually([&] { return tree.RenameBox.isVisible(); }));
                QTest::keyClick(&tree.RenameBox, Qt::Key_A, Qt::ControlModifier);
                TypeText(&tree.RenameBox, QStringLiteral("新名"));
                QTest::keyClick(&tree.RenameBox, Qt::Key_Return);
            },
            texts[rg_ShuBiJiLei::TextRenameNotMade] + QStringLiteral("Calvenor/文本"), true, 0 },
        { "move right", [&] { Open(*window, parent); },
            [&] { window->OnMenuCommand(MenuCommand::MoveRight); }, texts[rg_ShuBiJiLei::TextMoveRightFailed],
            true, 0 },
        { "move left", [&] { Open(*window, child); }, [&] { window->OnMenuCommand(MenuCommand::MoveLeft); },
            texts[rg_ShuBiJiLei::TextMoveLeftFailed], true, 0 },
        { "cut and paste",
            [&] {
                Open(*window, plain);
                window->OnMenuCommand(MenuCommand::Cut);
                Open(*window, parent);
            },
            [&] { window->OnMenuCommand(MenuCommand::PasteAsLastChild); },
            texts[rg_ShuBiJiLei::TextPasteContentFailed], true, 0 },
        { "copy and paste",
            [&] {
                Open(*window, plain);
                window->OnMenuCommand(MenuCommand::Copy);
                Open(*window, parent);
            },
            [&] { window->OnMenuCommand(MenuCommand::PasteAsLastChild); },
            texts[rg_ShuBiJiLei::TextPasteFailed], false, 0 },
        { "delete into the recycle store", [&] { Open(*window, plain); },
            [&] { window->OnButtonClick(&window->DeleteButton, 0); }, texts[rg_ShuBiJiLei::TextBackupFailed],
            true, 0 },
        { "delete for good", [&] { Open(*window, plain); },
            [&] { window->OnButtonRightClick(&window->DeleteButton); },
            texts[rg_ShuBiJiLei::TextDeleteFilesFailed], true, 1 },
        { "restore",
            [&] {
                selectRecycleEntry();
                window->OnMenuCommand(MenuCommand::RecycleCut);
                Open(*window, parent);
            },
            [&] { window->OnMenuCommand(MenuCommand::PasteAsLastChild); },
            texts[rg_ShuBiJiLei::TextPasteContentFailed], true, 0 },
        { "purge",
            [&] {
                selectRecycleEntry();
                Open(*window, plain);
            },
            [&] { window->OnMenuCommand(MenuCommand::RecycleDelete); },
            texts[rg_ShuBiJiLei::TextChangeNotMade], true, 0 },
    };

    ASSERT_TRUE(FillDisk(disk));
    int32_t caret = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        const QStringList notes = ItemPaths(tree);
        const QStringList recycled = ItemPaths(window->RecycleTreeBox);
        const QStringList store = FilesAndSizes(disk + QStringLiteral("/元库"));
        const QStringList recycleStore = FilesAndSizes(disk + QStringLiteral("/回收库"));
        // The caret moved: the save before the operation writes it.
        editor.Call(Sci::SCI_GOTOPOS, ++caret);
        messages.clear();
        c.run();
        ASSERT_EQ(messages.size(), c.confirmedFirst + 1)
            << messages.join(QStringLiteral(" | ")).toStdString();
        const QString message = messages.last();
        EXPECT_TRUE(message.startsWith(c.told)) << message.toStdString();
        EXPECT_EQ(message.endsWith(reasonLine), c.withReason) << message.toStdString();
        for (const QString& own : { QStringLiteral("临时数据"), window->NoteStore.ViewFileName,
                 QStringLiteral(".json"), QStringLiteral("\\") })
            EXPECT_FALSE(message.contains(own)) << message.toStdString();
        // Everything as it was.
        EXPECT_EQ(ItemPaths(tree), notes);
        EXPECT_EQ(ItemPaths(window->RecycleTreeBox), recycled);
        EXPECT_EQ(FilesAndSizes(disk + QStringLiteral("/元库")), store);
        EXPECT_EQ(FilesAndSizes(disk + QStringLiteral("/回收库")), recycleStore);
        EXPECT_FALSE(
            QFileInfo::exists(disk + QStringLiteral("/临时数据/") + rg_ShuBiJiLei::ChangeRecordName));
    }

    // With room again the rename is made, without a word.
    ASSERT_TRUE(QFile::remove(disk + QStringLiteral("/填满.bin")));
    Open(*window, plain);
    messages.clear();
    EXPECT_EQ(window->OnNoteTreeRenamed(
                  &tree, tree.GetSelectedItem(), QStringLiteral("文本"), QStringLiteral("新名")),
        0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(StoreFileExists(root, QStringLiteral("Calvenor\\新名"), ".txt"));
    window->close();
}

// Regression: a delete into a recycle store whose folder refused the new
// entry (mode 555, or a read-only disk) asked whether to delete for good
// without a word of why. The question gives the system's reason, as on a
// full disk, wherever the folder that refused is.
TEST_F(NoteCommandsTest, ADeleteWhoseBackupARefusingFolderStoppedAsksWithTheReason)
{
    auto window = OpenWindow();
    const Text note = QStringLiteral("Calvenor\\文本");
    QStringList messages;
    RegisterNoteStoreMessageBox([&](const Text& text, uint32_t, const Text&, int32_t) {
        messages.append(text);
        return 7; // No: nothing is deleted for good
    });
    const auto unregister = qScopeGuard([] { RegisterNoteStoreMessageBox(nullptr); });
    const TextArray& texts = window->NoteStore.OperationTexts;
    const QString question = texts[rg_ShuBiJiLei::TextBackupFailed] + QStringLiteral("\r\n")
        + texts[rg_ShuBiJiLei::TextReason] + qt_error_string(EACCES);
    for (const char* refusing : { "回收库", "元库/Calvenor" }) {
        SCOPED_TRACE(refusing);
        Open(*window, note);
        const QString refusingFolder = folder.NativePathOf(QString::fromUtf8(refusing));
        ASSERT_TRUE(QDir().mkpath(refusingFolder));
        SetFolderModes(refusingFolder, 0555);
        messages.clear();
        {
            PermissionsHeld held;
            ASSERT_TRUE(held.IsActive());
            window->OnButtonClick(&window->DeleteButton, 0);
        }
        SetFolderModes(refusingFolder, 0755);
        ASSERT_EQ(messages.size(), 1) << messages.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(messages[0], question);
        EXPECT_GE(ItemOf(*window, note), 0);
        EXPECT_TRUE(StoreFileExists(Root(), note, ".json"));
    }
}

TEST_F(NoteCommandsTest, RenameInPlaceAndAClashIsRefused)
{
    const Text root = Root();
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;
    const int32_t item = Open(*window, QStringLiteral("Calvenor\\文本"));
    window->PlainEditor.SetText(QStringLiteral("改名前"));

    // A sibling's name, A to Z folded: refused, the files keep their names.
    EXPECT_EQ(window->OnNoteTreeRenamed(&tree, item, QStringLiteral("文本"), QStringLiteral("md")), 1);
    EXPECT_TRUE(StoreFileExists(root, QStringLiteral("Calvenor\\文本"), ".json"));

    EXPECT_EQ(window->OnNoteTreeRenamed(&tree, item, QStringLiteral("文本"), QStringLiteral("新名")), 0);
    EXPECT_EQ(window->OpenNodePath, QStringLiteral("Calvenor\\新名"));
    EXPECT_EQ(window->PathBox.PathText, QStringLiteral("Calvenor\\新名"));
    EXPECT_TRUE(StoreFileExists(root, QStringLiteral("Calvenor\\新名"), ".json"));
    // Auto-save writes under the new name.
    window->PlainEditor.SetText(QStringLiteral("改名后"));
    window->OnTimer(&window->AutoSaveTimer);
    EXPECT_TRUE(StoreFileExists(root, QStringLiteral("Calvenor\\新名"), ".txt"));
    EXPECT_FALSE(StoreFileExists(root, QStringLiteral("Calvenor\\文本"), ".txt"));
    // Other trees' renames are not the note tree's.
    EXPECT_EQ(window->OnNoteTreeRenamed(&window->RecycleTreeBox, 0, Text(), QStringLiteral("x")), 0);
    // The new name is in the view the next start reads.
    window->close();
    auto again = OpenWindow();
    EXPECT_GE(ItemOf(*again, QStringLiteral("Calvenor\\新名")), 0);
}

TEST_F(NoteCommandsTest, RenameWarningTipsGoAfterAFewSecondsWhileThePointerRestsOnTheTree)
{
    // The program's own tip box, for this test only.
    RegisterDialogs();
    struct Unregister {
        ~Unregister()
        {
            RegisterTipBox(nullptr);
            RegisterColourPicker(nullptr);
            RegisterInfoBox(nullptr);
        }
    } unregister;
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;
    const int32_t item = Open(*window, QStringLiteral("Calvenor\\文本"));
    tree.SelectItem(item);
    QWidget& rows = tree.RowSurface;
    QCursor::setPos(rows.mapToGlobal(rows.rect().center()));

    // A name no file may have (the tree's own warning) and a sibling's name
    // (the note store's): each would stay 500 ms per character.
    for (const char16_t* name : { u"a/b", u"MD" }) {
        QTest::keyClick(&rows, Qt::Key_F2);
        ASSERT_TRUE(WaitUntil([&] { return tree.RenameBox.isVisible(); }));
        QTest::keyClick(&tree.RenameBox, Qt::Key_A, Qt::ControlModifier);
        TypeText(&tree.RenameBox, QString::fromUtf16(name));
        QTest::keyClick(&tree.RenameBox, Qt::Key_Return);
        const auto tipShown = [] {
            return rg_TovrinDiShiKuangLei::Current() != nullptr
                && rg_TovrinDiShiKuangLei::Current()->isVisible();
        };
        ASSERT_TRUE(WaitUntil(tipShown, 30000)) << QString::fromUtf16(name).toStdString();
        const QPointer<rg_TovrinDiShiKuangLei> tip = rg_TovrinDiShiKuangLei::Current();
        const Text shownText = tip->TipText;
        EXPECT_GT(shownText.size() * 500, 6000) << shownText.toStdString();
        // The tip's own time, which a loaded machine may only lengthen; it is
        // the one tip shown, and it goes.
        EXPECT_GE(tip->AutoCloseTimer.Interval(), 2500) << shownText.toStdString();
        EXPECT_LE(tip->AutoCloseTimer.Interval(), 4500) << shownText.toStdString();
        QElapsedTimer shown;
        shown.start();
        bool another = false;
        EXPECT_TRUE(WaitUntil(
            [&] {
                rg_TovrinDiShiKuangLei* now = rg_TovrinDiShiKuangLei::Current();
                another = another || (now != nullptr && now != tip);
                return now == nullptr;
            },
            60000))
            << shownText.toStdString();
        EXPECT_FALSE(another) << shownText.toStdString();
        EXPECT_GE(shown.elapsed(), 2500) << shownText.toStdString();
        EXPECT_EQ(tree.GetItemText(item), QStringLiteral("文本"));
    }
    window->close();
}

TEST_F(NoteCommandsTest, DraggingShowsWhereTheNodeLandsAndTheDropMovesItsFiles)
{
    const Text root = Root();
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;
    const Text title = window->windowTitle();
    rg_TovrinShuXingKuangZuoBiao source;
    rg_TovrinShuXingKuangZuoBiao hit;
    const int32_t md = ItemOf(*window, QStringLiteral("Calvenor\\MD"));
    hit.Item = md;
    hit.Part = RowPart::Item;
    const char* zones[] = { "同级前面", "作为子级", "同级后面", "同级后面" };
    for (int32_t zone = 0; zone < 4; ++zone) {
        hit.Zone = zone;
        window->OnNoteTreeDragOver(&tree, source, hit);
        EXPECT_TRUE(window->windowTitle().endsWith(
            QStringLiteral("将拖动到的节点：Calvenor\\MD {") + QString::fromUtf8(zones[zone]) + u'}'))
            << window->windowTitle().toStdString();
    }
    hit.Part = RowPart::Elsewhere;
    window->OnNoteTreeDragOver(&tree, source, hit);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("请移动到节点上面")));
    hit.Item = -1;
    window->OnNoteTreeDragOver(&tree, source, hit);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("当前移动位置没有节点")));

    // Drop "文本" onto the middle of "MD": it becomes MD's first child with its files.
    const int32_t text = Open(*window, QStringLiteral("Calvenor\\文本"));
    window->PlainEditor.SetText(QStringLiteral("拖动的内容"));
    source.Item = text;
    hit.Item = ItemOf(*window, QStringLiteral("Calvenor\\MD"));
    hit.Part = RowPart::Item;
    hit.Zone = DropZone::Onto;
    window->OnNoteTreeDrop(&tree, source, hit);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(ItemOf(*window, QStringLiteral("Calvenor\\文本")), -1);
    const int32_t moved = ItemOf(*window, QStringLiteral("Calvenor\\MD\\文本"));
    ASSERT_GE(moved, 0);
    EXPECT_TRUE(StoreFileExists(root, QStringLiteral("Calvenor\\MD\\文本"), ".txt"));
    EXPECT_FALSE(StoreFileExists(root, QStringLiteral("Calvenor\\文本"), ".txt"));
    // Nothing is written under the old path afterwards.
    window->OnTimer(&window->AutoSaveTimer);
    tree.SelectItem(ItemOf(*window, QStringLiteral("Calvenor\\MD2")));
    EXPECT_FALSE(StoreFileExists(root, QStringLiteral("Calvenor\\文本"), ".txt"));
    EXPECT_FALSE(StoreFileExists(root, QStringLiteral("Calvenor\\文本"), ".json"));

    // A drop on its own row, or on the expand box, moves nothing.
    const int32_t count = tree.GetItemCount(-1);
    source.Item = hit.Item = ItemOf(*window, QStringLiteral("Calvenor\\MD2"));
    window->OnNoteTreeDrop(&tree, source, hit);
    hit.Part = RowPart::ExpandBox;
    hit.Item = md;
    window->OnNoteTreeDrop(&tree, source, hit);
    EXPECT_EQ(tree.GetItemCount(-1), count);
    EXPECT_GE(ItemOf(*window, QStringLiteral("Calvenor\\MD2")), 0);

    // A refused drop (into its own subtree) keeps the node open with its edits.
    const Text parentPath = QStringLiteral("Calvenor\\MD2");
    const int32_t parent = Open(*window, parentPath);
    window->LoadWebEditor(QStringLiteral("未保存的修改"), 2);
    source.Item = parent;
    hit.Item = ItemOf(*window, QStringLiteral("Calvenor\\MD2\\子文本"));
    hit.Part = RowPart::Item;
    hit.Zone = DropZone::Onto;
    // The store asks whether to paste a copy instead; no.
    auto refused = AnswerStorePrompt(false);
    window->OnNoteTreeDrop(&tree, source, hit);
    EXPECT_TRUE(*refused);
    EXPECT_EQ(window->OpenNodePath, parentPath);
    EXPECT_EQ(window->GetWebEditorText(2), QStringLiteral("未保存的修改"));
    window->LoadWebEditor(QStringLiteral("之后的修改"), 2);
    window->OnTimer(&window->AutoSaveTimer);
    const ByteBuffer saved
        = ReadWholeFile(root + QStringLiteral("元库\\") + parentPath + QStringLiteral(".txt"));
    EXPECT_EQ(Text(reinterpret_cast<const QChar*>(saved.constData()), saved.size() / 2),
        QStringLiteral("之后的修改"));
}

TEST_F(NoteCommandsTest, RestingOnAnExpandBoxDuringADragTogglesTheItemOnceAfterHalfASecond)
{
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;
    const int32_t folder = ItemOf(*window, QStringLiteral("Calvenor\\文本2"));
    const int32_t dragged = ItemOf(*window, QStringLiteral("Calvenor\\文本"));
    tree.SetExpanded(folder, false, false);
    ASSERT_TRUE(WaitUntil([&] { return !tree.RowItems.contains(folder + 1); }));
    ASSERT_LE(tree.GetItemState(folder), 1);
    const Text ownTitle = window->windowTitle();

    const auto slotOf = [&](int32_t item) { return int32_t(tree.RowItems.indexOf(item)); };
    const auto middleY = [&](int32_t slot) {
        const int32_t pitch = tree.RowHeight + tree.RowGap;
        return slot * pitch + tree.Margin + pitch / 2;
    };
    const auto onText = [&](int32_t item) {
        const int32_t slot = slotOf(item);
        return QPoint((tree.RowHitLeft[slot] + tree.RowHitRight[slot]) / 2, middleY(slot));
    };
    const auto onBox = [&](int32_t item) {
        const int32_t slot = slotOf(item);
        return QPoint(tree.RowExpandBoxX[slot] + tree.ExpandBoxSize / 2, middleY(slot));
    };
    // Moves the pointer without letting any event run in between.
    const auto moveTo = [&](const QPoint& point) { tree.HandleMouseMove(point.x(), point.y()); };

    // The toggles' tips in the title, and when the first one came.
    QStringList tips;
    QElapsedTimer clock;
    qint64 firstToggleMs = -1;
    QObject watcher;
    QObject::connect(window.get(), &QWidget::windowTitleChanged, &watcher, [&](const QString& title) {
        if (!title.contains(QStringLiteral("节点：Calvenor\\文本2")) || title.contains(QStringLiteral("{")))
            return;
        tips.append(title.mid(ownTitle.size()));
        if (firstToggleMs < 0)
            firstToggleMs = clock.elapsed();
    });

    // A real drag: pressed on a node's text, then resting on the collapsed
    // item's expand box. Nothing happens at once; after half a second the
    // item opens and the title says so.
    QTest::mousePress(&tree.RowSurface, Qt::LeftButton, Qt::NoModifier, onText(dragged));
    ASSERT_EQ(tree.DragArmed, 1);
    clock.start();
    QTest::mouseMove(&tree.RowSurface, onBox(folder));
    ASSERT_EQ(tree.Dragging, 1);
    ASSERT_EQ(tree.LastDragHit.Item, folder);
    ASSERT_EQ(tree.LastDragHit.Part, RowPart::ExpandBox);
    EXPECT_LE(tree.GetItemState(folder), 1);
    ASSERT_TRUE(WaitUntil([&] { return tree.GetItemState(folder) > 1; }));
    EXPECT_GE(firstToggleMs, 400) << "the pointer rests half a second first";
    EXPECT_EQ(tips, QStringList { QStringLiteral(" - 展开节点：Calvenor\\文本2") });

    // Off the box and back twice before the first rest is over (as the
    // pointer crossing the box's thirds also reports it): the item is
    // closed once, not closed and opened again.
    tips.clear();
    moveTo(onText(folder));
    moveTo(onBox(folder));
    moveTo(onText(folder));
    moveTo(onBox(folder));
    ASSERT_TRUE(WaitUntil([&] { return tree.GetItemState(folder) <= 1; }));
    QTest::qWait(1500);
    EXPECT_LE(tree.GetItemState(folder), 1);
    EXPECT_EQ(tips, QStringList { QStringLiteral(" - 收缩节点：Calvenor\\文本2") });

    // Leaving the box within the half second: nothing.
    tips.clear();
    moveTo(onBox(folder));
    moveTo(onText(folder));
    QTest::qWait(1500);
    EXPECT_LE(tree.GetItemState(folder), 1);
    EXPECT_TRUE(tips.isEmpty()) << tips.join(u'|').toStdString();

    // Released on the expand box: the drag ends, nothing moves, the title is
    // the window's own again, and the rest that was waiting toggles nothing.
    moveTo(onBox(folder));
    QTest::mouseRelease(&tree.RowSurface, Qt::LeftButton, Qt::NoModifier, onBox(folder));
    EXPECT_EQ(tree.Dragging, 0);
    EXPECT_EQ(window->windowTitle(), ownTitle);
    QTest::qWait(1500);
    EXPECT_LE(tree.GetItemState(folder), 1);
    EXPECT_TRUE(tips.isEmpty()) << tips.join(u'|').toStdString();
    EXPECT_GE(ItemOf(*window, QStringLiteral("Calvenor\\文本")), 0);
    EXPECT_EQ(ItemOf(*window, QStringLiteral("Calvenor\\文本2\\文本")), -1);
}

} // namespace
