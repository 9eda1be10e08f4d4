// The real main window on a temporary program folder: start-up on an empty
// folder, the three editors, saving across switches, auto-save and restart,
// the selection, pages that do not answer or crash, layout, and screenshots.
#include "tests/app/main_window_support.h"
#include "tests/support/utf16_bytes.h"

#include "core/globals/info_box_hook.h"
#include "dialogs/message_box.h"
#include "dialogs/register_dialogs.h"
#include "dialogs/tip_box.h"
#include "platform/dpi_scale.h"
#include "platform/system_message_box.h"
#include "platform/window_helpers.h"
#include "tests/app/dialog_answers.h"
#include "tests/dialogs/dialog_test_support.h"
#include "tests/support/slow_page.h"
#include "widgets/dialog_hooks.h"
#include "widgets/icons/icon_cache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QRandomGenerator>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test is a fresh program run: no settings from an earlier one.
        ForgetProgramSettings();
        WritePages(false, false);
    }

    void WritePages(bool hang, bool neverReady) { WriteStandInPages(folder, "split", hang, neverReady); }

    // Makes the first note of the type the one selected at the next start;
    // its path.
    Text NoteSelectedAtStart(int32_t type)
    {
        WritePages(false, false);
        auto window = OpenWindow();
        const int32_t node = FirstNodeOfType(*window, type);
        window->NoteTreeBox.SelectItem(node);
        const Text nodePath = window->NoteTreeBox.GetItemPath(node);
        EXPECT_TRUE(window->close());
        return nodePath;
    }

    // Starts the window with stand-in pages that are never ready by
    // themselves (LetStandInPageGetReady): the start's open gives up once
    // the page has done nothing for a second and a half.
    std::unique_ptr<rg_ZhuChuangKouLei> StartWithPagesNotReady()
    {
        WritePages(false, true);
        auto window = std::make_unique<rg_ZhuChuangKouLei>(ProgramFolderPath());
        window->WebEditors.PageWait.idleMs = 1500;
        window->CreateAsMainWindow();
        EXPECT_TRUE(WaitUntil([&] { return window->IsReady(); }, WindowReadyLimitMs));
        return window;
    }

    Text ProgramFolderPath() const { return folder.ProgramPath() + QStringLiteral("\\"); }

    std::unique_ptr<rg_ZhuChuangKouLei> OpenWindow() { return OpenMainWindow(ProgramFolderPath()); }

    static int32_t FirstNodeOfType(rg_ZhuChuangKouLei& window, int32_t type)
    {
        TreeBoxControl& tree = window.NoteTreeBox;
        for (int32_t i = 0; i < tree.GetItemCount(-1); ++i)
            if (tree.GetItemData(i) == type)
                return i;
        return -1;
    }

    static int32_t OtherNode(rg_ZhuChuangKouLei&, int32_t item) { return item == 0 ? 1 : 0; }

    Text NodeFileText(const Text& nodePath) const { return ::NodeFileText(ProgramFolderPath(), nodePath); }

    TempFolder folder;
};

TEST_F(MainWindowTest, StartsOnAnEmptyProgramFolderWithTheSampleTreeAndOpensTheSelectedNode)
{
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;
    ASSERT_GT(tree.GetItemCount(-1), 0);
    EXPECT_EQ(tree.GetItemText(0), QStringLiteral("Calvenor"));
    EXPECT_TRUE(FileExists(ProgramFolderPath() + QStringLiteral("元库\\树视图.tree")));
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("1.3.0.0")));
    // The selected node is the open one and its path is in the path box.
    EXPECT_EQ(window->OpenNodePath, tree.GetItemPath(-1));
    EXPECT_EQ(window->PathBox.PathText, tree.GetItemPath(-1));
    EXPECT_TRUE(window->grab().save(ScreenshotPath(QStringLiteral("main_window_start.png"))));
}

// The sample tree of a new program folder opens on a web note: the window
// is on the screen and handles events while the web engine starts and the
// page loads, and the page shows the note once it is ready.
TEST_F(MainWindowTest, TheWindowShowsAndAnswersBeforeTheWebNotesPageIsReady)
{
    auto window = std::make_unique<rg_ZhuChuangKouLei>(ProgramFolderPath());
    window->CreateAsMainWindow();
    const int32_t type = int32_t(window->NoteTreeBox.GetItemData(window->NoteTreeBox.GetSelectedItem()));
    ASSERT_NE(type, 0) << "the sample tree should open on a web note";
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->WebPageReady(type));
    EXPECT_EQ(window->OpenNodeFilled, 0);
    EXPECT_TRUE(window->WebEditorBrowser(type).isVisible()); // the page's place, not the plain editor
    bool answeredBeforeReady = false;
    QTimer::singleShot(0, window.get(), [&] { answeredBeforeReady = !window->WebPageReady(type); });
    ASSERT_TRUE(WaitUntil([&] { return window->IsReady(); }, WindowReadyLimitMs));
    EXPECT_TRUE(answeredBeforeReady);
    EXPECT_EQ(window->OpenNodeFilled, 1);
    EXPECT_EQ(window->OpenNodePath, window->NoteTreeBox.GetItemPath(-1));
    EXPECT_EQ(window->GetWebEditorText(type), NodeFileText(window->OpenNodePath));
}

// A node chosen while the first web note's page is still loading stays the
// open one, and what is typed into it is saved.
TEST_F(MainWindowTest, ANodeChosenWhileTheFirstPageLoadsKeepsWhatIsTyped)
{
    Text plainPath;
    {
        auto window = std::make_unique<rg_ZhuChuangKouLei>(ProgramFolderPath());
        window->CreateAsMainWindow();
        const int32_t plain = FirstNodeOfType(*window, 0);
        ASSERT_GE(plain, 0);
        ASSERT_EQ(window->OpenNodeFilled, 0);
        window->NoteTreeBox.SelectItem(plain);
        plainPath = window->NoteTreeBox.GetItemPath(plain);
        ASSERT_EQ(window->OpenNodePath, plainPath);
        window->PlainEditor.SetText(QStringLiteral("typed while the page loaded"));
        ASSERT_TRUE(WaitUntil([&] { return window->IsReady(); }, WindowReadyLimitMs));
        EXPECT_EQ(window->OpenNodeType, 0);
        EXPECT_EQ(window->OpenNodePath, plainPath);
        EXPECT_EQ(window->PlainEditor.GetText(), QStringLiteral("typed while the page loaded"));
        EXPECT_TRUE(window->close());
    }
    EXPECT_EQ(NodeFileText(plainPath), QStringLiteral("typed while the page loaded"));
}

TEST_F(MainWindowTest, PlainTextPersistsAcrossSwitchesAutoSaveAndARestartWithItsSelection)
{
    const Text text = QStringLiteral("第一行 \"引号\" \\ 反斜杠\r\n第二行\tTab");
    Text nodePath;
    {
        auto window = OpenWindow();
        const int32_t plain = FirstNodeOfType(*window, 0);
        ASSERT_GE(plain, 0);
        window->NoteTreeBox.SelectItem(plain);
        nodePath = window->NoteTreeBox.GetItemPath(plain);
        ASSERT_EQ(window->OpenNodePath, nodePath);
        window->PlainEditor.SetText(text);
        window->PlainEditor.SelectRange(3, 7, false);

        // Away and back: saved on leaving, read back with its selection.
        window->NoteTreeBox.SelectItem(OtherNode(*window, plain));
        EXPECT_EQ(NodeFileText(nodePath), text);
        EXPECT_EQ(window->AutoSaveTimer.Interval(), 60000);
        window->NoteTreeBox.SelectItem(plain);
        EXPECT_EQ(window->PlainEditor.GetText(), text);
        EXPECT_EQ(window->PlainEditor.Call(QsciScintillaBase::SCI_GETSELECTIONSTART), 3);
        EXPECT_EQ(window->PlainEditor.Call(QsciScintillaBase::SCI_GETSELECTIONEND), 7);

        // An auto-save tick writes a change; one that finds none waits longer.
        window->PlainEditor.SetText(text + QStringLiteral("。"));
        window->PlainEditor.SelectRange(2, 2, false);
        window->OnTimer(&window->AutoSaveTimer);
        EXPECT_EQ(NodeFileText(nodePath), text + QStringLiteral("。"));
        window->OnTimer(&window->AutoSaveTimer);
        EXPECT_EQ(window->AutoSaveTimer.Interval(), 1800000);
        EXPECT_TRUE(window->grab().save(ScreenshotPath(QStringLiteral("main_window_plain.png"))));
        window->PlainEditor.SelectRange(4, 5, false);
        EXPECT_TRUE(window->close());
    }
    auto again = OpenWindow();
    EXPECT_EQ(again->NoteTreeBox.GetItemPath(-1), nodePath);
    EXPECT_EQ(again->PlainEditor.GetText(), text + QStringLiteral("。"));
    EXPECT_EQ(again->PlainEditor.Call(QsciScintillaBase::SCI_GETSELECTIONSTART), 4);
    EXPECT_EQ(again->PlainEditor.Call(QsciScintillaBase::SCI_GETSELECTIONEND), 5);
}

// Regression: typing after a switch away from an unchanged note waited for
// the 30-minute idle period. A change in the open note (the plain editor's
// text, input into an editor page) brings the one-minute period back;
// opening a note alone does not.
TEST_F(MainWindowTest, AChangeInTheOpenNoteArmsTheOneMinuteAutoSave)
{
    auto window = OpenWindow();
    for (const int32_t type : { 0, 2 }) {
        SCOPED_TRACE(type);
        const int32_t node = FirstNodeOfType(*window, type);
        window->NoteTreeBox.SelectItem(OtherNode(*window, node));
        window->NoteTreeBox.SelectItem(node);
        ASSERT_TRUE(WaitUntil([&] { return window->OpenNodeFilled == 1; }));
        Text path;
        window->SaveCurrentNode(path);
        ASSERT_EQ(window->AutoSaveTimer.Interval(), 1800000);
        if (type == 0) {
            TypeText(&window->PlainEditor, QStringLiteral("x"));
        } else {
            QWebEngineView* view = window->MarkdownBrowser.WebView();
            TypeText(view->focusProxy() ? view->focusProxy() : view, QStringLiteral("x"));
        }
        EXPECT_EQ(window->AutoSaveTimer.Interval(), 60000);
        EXPECT_TRUE(window->AutoSaveTimer.IsRunning());
        // So does the button that empties the note.
        window->AutoSaveTimer.SetInterval(1800000);
        window->OnButtonClick(&window->ClearContentButton, 0);
        EXPECT_EQ(window->AutoSaveTimer.Interval(), 60000);
    }
}

// Regression: a note whose file was deleted outside the program kept its
// text on screen, but no save wrote it again, and a restart lost it.
TEST_F(MainWindowTest, ANoteFileDeletedOutsideTheProgramIsWrittenAgainFromTheEditor)
{
    auto window = OpenWindow();
    for (const int32_t type : { 0, 2 }) {
        const int32_t node = FirstNodeOfType(*window, type);
        const Text nodePath = window->NoteTreeBox.GetItemPath(node);
        const Text file = ProgramFolderPath() + QStringLiteral("元库\\") + nodePath + QStringLiteral(".txt");
        const Text text = QStringLiteral("屏幕上还在的字 %1").arg(type);
        window->NoteTreeBox.SelectItem(node);
        if (type == 0)
            window->PlainEditor.SetText(text);
        else
            window->LoadWebEditor(text, type);
        window->NoteTreeBox.SelectItem(OtherNode(*window, node));
        ASSERT_EQ(NodeFileText(nodePath), text);
        window->NoteTreeBox.SelectItem(node);
        ASSERT_TRUE(QFile::remove(ToNativePath(file)));
        // Nothing changed in the editor; the file comes back anyway.
        window->NoteTreeBox.SelectItem(OtherNode(*window, node));
        EXPECT_EQ(NodeFileText(nodePath), text) << type;
    }
}

// Both web editors: texts with quotes, backslashes, CR LF and Chinese go in
// and come back unchanged, across switches and a restart, with their selection.
TEST_F(MainWindowTest, WebNotesRoundTripThroughTheirPagesWithTheirSelection)
{
    const Text text = QStringLiteral("<p>It's a \\ test \"q\"</p>\r\n<p>中文</p>\r\n");
    for (int32_t type : { 1, 2 }) {
        SCOPED_TRACE(type);
        Text nodePath;
        {
            auto window = OpenWindow();
            const int32_t node = FirstNodeOfType(*window, type);
            ASSERT_GE(node, 0);
            window->NoteTreeBox.SelectItem(node);
            nodePath = window->NoteTreeBox.GetItemPath(node);
            ASSERT_EQ(window->OpenNodeFilled, 1);
            EXPECT_TRUE(window->WebEditorBrowser(type).isVisible());
            window->LoadWebEditor(text, type);
            window->SetWebSelectionRange(type, 3, 8, Text());
            window->NoteTreeBox.SelectItem(OtherNode(*window, node));
            EXPECT_EQ(NodeFileText(nodePath), text);
            window->NoteTreeBox.SelectItem(node);
            EXPECT_EQ(window->GetWebEditorText(type), text);
            int32_t start = 0;
            int32_t end = 0;
            window->GetWebSelectionRange(type, start, end);
            EXPECT_EQ(start, 3);
            EXPECT_EQ(end, 8);
            EXPECT_TRUE(window->grab().save(ScreenshotPath(
                type == 1 ? QStringLiteral("main_window_html.png") : QStringLiteral("main_window_md.png"))));
            EXPECT_TRUE(window->close());
        }
        auto again = OpenWindow();
        const int32_t node = FirstNodeOfType(*again, type);
        again->NoteTreeBox.SelectItem(node);
        EXPECT_EQ(again->GetWebEditorText(type), text);
        again->NoteTreeBox.SelectItem(OtherNode(*again, node));
    }
}

// A page that does not give its document (here: stopped, as a hung page)
// never empties or rewrites the note: the file keeps its content, and a
// switch asks first.
TEST_F(MainWindowTest, AnUnresponsivePageNeverCausesASave)
{
    const Text stored = QStringLiteral("<p>保存的内容</p>");
    auto window = OpenWindow();
    const LivePageLimits usual = window->WebEditors.PageWait;
    const int32_t node = FirstNodeOfType(*window, 1);
    const Text nodePath = window->NoteTreeBox.GetItemPath(node);
    window->NoteTreeBox.SelectItem(node);
    window->LoadWebEditor(stored, 1);
    window->NoteTreeBox.SelectItem(OtherNode(*window, node));
    ASSERT_EQ(NodeFileText(nodePath), stored);
    window->NoteTreeBox.SelectItem(node);
    ASSERT_EQ(window->OpenNodeFilled, 1);
    window->LoadWebEditor(QString(), 1); // the page now holds nothing
    {
        // Taken for hung sooner than usual; the rest of the test waits for
        // its pages as the program does, however loaded the machine.
        window->WebEditors.PageWait.idleMs = 1500;
        StoppedPage stopped(window->WebEditorBrowser(1));
        ASSERT_TRUE(stopped.Stopped());
        const auto seen = AnswerNextBox(InfoBoxButton::No); // drop the changes
        window->NoteTreeBox.SelectItem(OtherNode(*window, node));
        EXPECT_TRUE(seen->Shown);
        window->WebEditors.PageWait = usual;
    }
    // The user dropped the changes: nothing is left unsaved that a close
    // would ask about, and the file keeps its content.
    EXPECT_EQ(window->LastSaveFailed, 0);
    EXPECT_EQ(NodeFileText(nodePath), stored);
    // Taken for hung, the page is called again once it answers.
    ASSERT_TRUE(WaitUntil([&] { return !window->WebEditors.IsPageHung(1); }));

    // A click made while a switch waits for a busy page is taken up after
    // it: the last node clicked is the one that ends up open.
    window->NoteTreeBox.SelectItem(node);
    window->LoadWebEditor(QStringLiteral("<p>改过</p>"), 1);
    const int32_t plain = FirstNodeOfType(*window, 0);
    const Text plainPath = window->NoteTreeBox.GetItemPath(plain);
    HoldBackPageCall(
        window->WebEditorBrowser(1), QStringLiteral("window.HtmlEditor"), QStringLiteral("getHTML"), 3000);
    QTimer::singleShot(500, window.get(), [&] { window->NoteTreeBox.SelectItem(plain); });
    window->NoteTreeBox.SelectItem(FirstNodeOfType(*window, 2));
    EXPECT_TRUE(WaitUntil([&] { return window->OpenNodePath == plainPath && window->OpenNodeFilled == 1; }));
    EXPECT_EQ(window->OpenNodeType, 0);
    EXPECT_EQ(window->PathBox.PathText, plainPath);
    EXPECT_EQ(NodeFileText(nodePath), QStringLiteral("<p>改过</p>"));
}

// A note's selection record is written when its selection moved, and not
// again when it holds the selection already, whatever way it spells it (by
// hand, another program): each write goes to disk before it counts.
TEST_F(MainWindowTest, ASelectionRecordIsWrittenOnlyWhenTheSelectionMoved)
{
    const Text storeRoot = ProgramFolderPath() + QStringLiteral("元库\\");
    Text paths[3];
    {
        auto window = OpenWindow(); // the first start makes the sample tree
        for (const int32_t type : { 0, 2 })
            paths[type] = window->NoteTreeBox.GetItemPath(FirstNodeOfType(*window, type));
    }
    const auto metaFile = [&](int32_t type) { return storeRoot + paths[type] + QStringLiteral(".json"); };
    for (const int32_t type : { 0, 2 }) {
        const Text meta
            = QStringLiteral("{ \"类型\": %1, \"选择起始位置\": 2, \"选择结束位置\": 5 }\r\n").arg(type);
        const Text text = QStringLiteral("abcdefghij");
        WriteTestFile(ToNativePath(metaFile(type)), Utf16Bytes(meta));
        WriteTestFile(ToNativePath(storeRoot + paths[type] + QStringLiteral(".txt")), Utf16Bytes(text));
    }
    auto window = OpenWindow();
    for (const int32_t type : { 0, 2 }) {
        SCOPED_TRACE(type == 0 ? "plain note" : "Markdown note");
        const int32_t node = ItemOfPath(window->NoteTreeBox, paths[type]);
        ASSERT_GE(node, 0);
        const auto leaveWithSelection = [&](int32_t start, int32_t end) {
            window->NoteTreeBox.SelectItem(node);
            ASSERT_EQ(window->OpenNodeFilled, 1);
            if (type == 0)
                window->PlainEditor.SelectRange(start, end, true);
            else
                window->WebEditors.SetWebSelectionRange(type, start, end, Text());
            window->NoteTreeBox.SelectItem(OtherNode(*window, node));
        };
        const ByteBuffer stored = ReadWholeFile(metaFile(type));
        leaveWithSelection(2, 5);
        EXPECT_EQ(ReadWholeFile(metaFile(type)), stored);

        leaveWithSelection(1, 3);
        const ByteBuffer bytes = ReadWholeFile(metaFile(type));
        const Text written(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
        EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(written, QStringLiteral("选择起始位置")), 1);
        EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(written, QStringLiteral("选择结束位置")), 3);
        EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(written, QStringLiteral("类型")), type);
    }
}

// A switch writes the note it leaves, its text and then its selection
// record, before the next note goes into its editor: both files hold the
// edit when the plain editor takes the next note's text.
TEST_F(MainWindowTest, ASwitchWritesTheTextAndTheSelectionBeforeTheNextNoteOpens)
{
    const Text storeRoot = ProgramFolderPath() + QStringLiteral("元库\\");
    {
        // The first start makes the sample tree; the plain note gets a text,
        // so that its open changes the plain editor's.
        auto window = OpenWindow();
        const Text plain = storeRoot + window->NoteTreeBox.GetItemPath(FirstNodeOfType(*window, 0));
        const Text text = QStringLiteral("plain");
        WriteTestFile(ToNativePath(plain + QStringLiteral(".txt")), Utf16Bytes(text));
    }
    auto window = OpenWindow();
    const int32_t markdown = FirstNodeOfType(*window, 2);
    const Text path = window->NoteTreeBox.GetItemPath(markdown);
    window->NoteTreeBox.SelectItem(markdown);
    ASSERT_EQ(window->OpenNodeFilled, 1);
    // An edit, as typing makes it: the document changes in the page.
    window->WebEditorBrowser(2).ExecuteScriptSync(QStringLiteral("doc.value = 'abcdefg'; 1"), 30000);
    window->WebEditors.SetWebSelectionRange(2, 2, 4, Text());

    Text textAtSetter;
    ByteBuffer metaAtSetter;
    bool setterSeen = false;
    const QMetaObject::Connection seen
        = QObject::connect(&window->PlainEditor, &QsciScintilla::textChanged, [&] {
              if (setterSeen)
                  return;
              setterSeen = true;
              textAtSetter = NodeFileText(path);
              metaAtSetter = ReadWholeFile(storeRoot + path + QStringLiteral(".json"));
          });
    window->NoteTreeBox.SelectItem(FirstNodeOfType(*window, 0));
    QObject::disconnect(seen);
    ASSERT_TRUE(setterSeen);
    EXPECT_EQ(textAtSetter, QStringLiteral("abcdefg"));
    const Text meta(reinterpret_cast<const QChar*>(metaAtSetter.constData()), metaAtSetter.size() / 2);
    EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(meta, QStringLiteral("选择起始位置")), 2);
    EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(meta, QStringLiteral("选择结束位置")), 4);
}

TEST_F(MainWindowTest, APageThatNeverGetsReadyLeavesTheNodeClosedAndUnsaved)
{
    WritePages(false, true);
    const Text storeRoot = ProgramFolderPath() + QStringLiteral("元库\\");
    auto window = std::make_unique<rg_ZhuChuangKouLei>(ProgramFolderPath());
    window->WebEditors.PageWait.idleMs = 1500;
    window->CreateAsMainWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->IsReady(); }, WindowReadyLimitMs));
    const int32_t node = FirstNodeOfType(*window, 2);
    const Text nodePath = window->NoteTreeBox.GetItemPath(node);
    const Text metaFile = storeRoot + nodePath + QStringLiteral(".json");
    const ByteBuffer meta = ReadWholeFile(metaFile);
    window->NoteTreeBox.SelectItem(node);
    EXPECT_EQ(window->OpenNodeFilled, 0);
    EXPECT_EQ(window->OpenNodePath, nodePath);
    Text path;
    EXPECT_EQ(window->SaveCurrentNode(path), 0);
    window->NoteTreeBox.SelectItem(OtherNode(*window, node));
    EXPECT_EQ(ReadWholeFile(metaFile), meta);
    EXPECT_FALSE(FileExists(storeRoot + nodePath + QStringLiteral(".txt")));
}

const Text PageNotReadyNotice = QStringLiteral("编辑页面没有就绪，笔记没有打开，笔记文件保持原样。");

// Regression: at a slow start the selected web note's page was not ready in
// time; the note never opened, and the notice stayed in the title. A note
// whose page gets ready late opens then, as its file has it, and the notice
// goes; the file, unchanged by the user, keeps its bytes.
TEST_F(MainWindowTest, AWebNoteWhosePageIsSlowAtStartOpensOnceThePageIsReady)
{
    // Lone line feeds: a text written back from the page would have CR LF.
    const Text text = QStringLiteral("第一行\n\"第二行\" \\\n");
    const ByteBuffer bytes = Utf16Bytes(text);
    for (const int32_t type : { 2, 1 }) {
        SCOPED_TRACE(type);
        const Text nodePath = NoteSelectedAtStart(type);
        const Text file = ProgramFolderPath() + QStringLiteral("元库\\") + nodePath + QStringLiteral(".txt");
        ASSERT_TRUE(WriteFileAtomic(file, bytes));
        auto window = StartWithPagesNotReady();
        ASSERT_EQ(window->OpenNodePath, nodePath);
        EXPECT_EQ(window->OpenNodeFilled, 0);
        EXPECT_TRUE(window->windowTitle().contains(PageNotReadyNotice))
            << window->windowTitle().toStdString();

        LetStandInPageGetReady(window->WebEditorBrowser(type));
        ASSERT_TRUE(WaitUntil([&] { return window->OpenNodeFilled == 1; }, 30000));
        EXPECT_EQ(window->OpenNodePath, nodePath);
        EXPECT_EQ(window->GetWebEditorText(type), QString(text).replace(u'\n', QStringLiteral("\r\n")));
        EXPECT_FALSE(window->windowTitle().contains(PageNotReadyNotice));
        EXPECT_TRUE(window->close());
        EXPECT_EQ(ReadWholeFile(file), bytes);
    }
}

// Regression: 粘贴 into a page that was not ready waited for it as no
// note's transfer, and the page that got ready in that wait took the text as
// no note's: the open note stayed unfilled and the pasted text was never
// saved. It is now the open note's text, changed from its file.
TEST_F(MainWindowTest, APasteIntoAPageThatGetsReadyMeanwhileBecomesTheOpenNotesTextAndIsSaved)
{
    const Text nodePath = NoteSelectedAtStart(2);
    const Text before = NodeFileText(nodePath);
    auto window = StartWithPagesNotReady();
    ASSERT_EQ(window->OpenNodePath, nodePath);
    ASSERT_EQ(window->OpenNodeFilled, 0);

    // The page gets ready while the paste waits for it.
    window->WebEditors.PageWait.idleMs = PageReadyLimitMs;
    QTimer::singleShot(300, window.get(), [&] { LetStandInPageGetReady(window->WebEditorBrowser(2)); });
    const Text pasted = QStringLiteral("粘贴的内容");
    window->ReplaceOpenNoteText(pasted);
    EXPECT_EQ(window->OpenNodeFilled, 1);
    EXPECT_EQ(window->GetWebEditorText(2), pasted);
    Text path;
    window->SaveCurrentNode(path);
    EXPECT_EQ(NodeFileText(nodePath), pasted) << before.toStdString();
    EXPECT_TRUE(window->close());
}

// A page that never gets ready is told of at each web note that does not
// open; the notice goes from the title once a note opens.
TEST_F(MainWindowTest, ThePagesNoticeLeavesTheTitleOnceANoteOpens)
{
    WritePages(false, true);
    auto window = std::make_unique<rg_ZhuChuangKouLei>(ProgramFolderPath());
    window->WebEditors.PageWait.idleMs = 1500;
    window->CreateAsMainWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->IsReady(); }, WindowReadyLimitMs));
    const int32_t webNote = window->NoteTreeBox.GetSelectedItem();
    ASSERT_NE(window->NoteTreeBox.GetItemData(webNote), 0) << "the sample tree should open on a web note";
    EXPECT_EQ(window->OpenNodeFilled, 0);
    EXPECT_TRUE(window->windowTitle().contains(PageNotReadyNotice));

    window->NoteTreeBox.SelectItem(FirstNodeOfType(*window, 0));
    EXPECT_EQ(window->OpenNodeFilled, 1);
    EXPECT_FALSE(window->windowTitle().contains(PageNotReadyNotice)) << window->windowTitle().toStdString();

    window->NoteTreeBox.SelectItem(webNote);
    EXPECT_EQ(window->OpenNodeFilled, 0);
    EXPECT_TRUE(window->windowTitle().contains(PageNotReadyNotice));
}

// Regression: a close in the first seconds waited for the page that the
// start was loading. A page that has not loaded holds no edit: the close
// ends the wait, asks the page nothing (the editor's mode setting is kept,
// not read from the loading page) and nothing goes into the page after it.
// A page that has loaded has its edit saved at the close.
TEST_F(MainWindowTest, AClosingWindowWaitsForNoPageStillLoadingAndSavesALoadedOnesEdit)
{
    const Text edited = QStringLiteral("# 改过\r\n关闭时保存");
    const auto markdownMode = [&] {
        LoadProgramSettings(ProgramFolderPath());
        ProgramConfig.CurrentSection = QStringLiteral("主界面");
        return ProgramConfig.GetInt(QStringLiteral("MD编辑器模式"), -1);
    };
    Text nodePath;
    {
        markdownMode();
        auto window = OpenWindow();
        const int32_t node = FirstNodeOfType(*window, 2);
        window->NoteTreeBox.SelectItem(node);
        nodePath = window->NoteTreeBox.GetItemPath(node);
        ASSERT_EQ(window->OpenNodeFilled, 1);
        window->SetWebEditorMode(2, 1);
        ASSERT_TRUE(window->LoadWebEditor(edited, 2));
        EXPECT_TRUE(window->close());
    }
    EXPECT_EQ(NodeFileText(nodePath), edited);
    ASSERT_EQ(markdownMode(), 1);

    WritePages(false, true);
    auto window = std::make_unique<rg_ZhuChuangKouLei>(ProgramFolderPath());
    window->WebEditors.PageWait.idleMs = 120000; // only the close may end the wait
    window->CreateAsMainWindow();
    ASSERT_EQ(window->PendingNodeType, 2);
    BrowserBox& page = window->WebEditorBrowser(2);
    // The close comes while the start waits for the page, once the page's
    // script runs (it would answer). A window that still waits long after
    // is let go, so that the test ends.
    bool closed = false;
    bool letGo = false;
    QElapsedTimer sinceClose;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!closed) {
            if (window->IsReady() || page.Address().isEmpty()
                || page.ExecuteScriptSync(QStringLiteral("window.notReady"), 1000) != QStringLiteral("true"))
                return;
            closed = true;
            sinceClose.start();
            window->close();
        } else if (!letGo && sinceClose.elapsed() > 10000) {
            letGo = true;
            LetStandInPageGetReady(page);
        }
    });
    watch.start(50);
    ASSERT_TRUE(WaitUntil([&] { return window->IsReady(); }, 60000));
    watch.stop();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(letGo) << "the closed window went on waiting for the page";
    // The close follows once the open that gave up is over.
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    // The page gets ready now: nothing goes into it.
    if (!letGo)
        LetStandInPageGetReady(page);
    EXPECT_FALSE(WaitUntil([&] { return window->OpenNodeFilled == 1; }, 3000));
    EXPECT_FALSE(window->WebEditors.MarkdownPageReady());
    EXPECT_EQ(NodeFileText(nodePath), edited);
    EXPECT_EQ(markdownMode(), 1) << "the setting was read from the loading page";
}

TEST_F(MainWindowTest, ACrashedPageIsReloadedAndTheNodeReopenedFromItsFile)
{
    const Text stored = QStringLiteral("# 标题\r\n正文");
    auto window = OpenWindow();
    const int32_t node = FirstNodeOfType(*window, 2);
    const Text nodePath = window->NoteTreeBox.GetItemPath(node);
    window->NoteTreeBox.SelectItem(node);
    window->LoadWebEditor(stored, 2);
    Text path;
    window->SaveCurrentNode(path);
    ASSERT_EQ(NodeFileText(nodePath), stored);

    // The end of the render process is waited for, not the page's short
    // time of not being ready: the reload may be over before a wait sees it.
    bool crashed = false;
    QObject watcher;
    QObject::connect(window->MarkdownBrowser.WebView()->page(), &QWebEnginePage::renderProcessTerminated,
        &watcher, [&] { crashed = true; });
    window->MarkdownBrowser.WebView()->page()->triggerAction(QWebEnginePage::Stop);
    window->MarkdownBrowser.WebView()->page()->load(QUrl(QStringLiteral("chrome://crash")));
    ASSERT_TRUE(WaitUntil([&] { return crashed; }, 30000));
    // Nothing is saved from the crashed page...
    path.clear();
    window->SaveCurrentNode(path);
    EXPECT_EQ(NodeFileText(nodePath), stored);
    // ...and once the page is back it holds the node again.
    ASSERT_TRUE(WaitUntil(
        [&] { return window->WebEditors.MarkdownPageReady() && window->OpenNodeFilled == 1; }, 60000));
    EXPECT_EQ(window->GetWebEditorText(2), stored);
}

// A 10 MB note opens without wrapping and without a hang; a file that is no
// clean UTF-16 (binary bytes, an odd length) is shown and, unchanged by the
// user, never written back.
TEST_F(MainWindowTest, HugeAndBinaryNotesOpenAndAreLeftAsTheyAre)
{
    Text hugePath;
    Text binaryPath;
    {
        auto window = OpenWindow();
        TreeBoxControl& tree = window->NoteTreeBox;
        for (int32_t i = 1; i < tree.GetItemCount(-1) && binaryPath.isEmpty(); ++i) {
            if (tree.GetItemData(i) != 0)
                continue;
            (hugePath.isEmpty() ? hugePath : binaryPath) = tree.GetItemPath(i);
        }
        window->close();
    }
    ASSERT_FALSE(binaryPath.isEmpty());
    const Text storeRoot = ProgramFolderPath() + QStringLiteral("元库\\");
    Text huge;
    const Text line = QStringLiteral("一行中文 and ASCII text 0123456789\r\n");
    while (huge.size() < 5 * 1024 * 1024)
        huge += line;
    ASSERT_TRUE(WriteFileAtomic(storeRoot + hugePath + QStringLiteral(".txt"),
        ByteBuffer(reinterpret_cast<const char*>(huge.constData()), huge.size() * 2)));
    ByteBuffer binary;
    for (int i = 0; i < 4097; ++i)
        binary.append(char((i * 131 + 7) % 256));
    binary.append(QByteArray::fromHex("00d800dc00d8")); // lone surrogates
    ASSERT_TRUE(WriteFileAtomic(storeRoot + binaryPath + QStringLiteral(".txt"), binary));

    auto window = OpenWindow();
    ASSERT_TRUE(window->NoteTreeBox.SelectItemByPath(hugePath, false));
    EXPECT_EQ(window->OpenNodePath, hugePath);
    EXPECT_EQ(window->PlainEditor.Call(QsciScintillaBase::SCI_GETWRAPMODE), 0);
    EXPECT_EQ(window->PlainEditor.GetText().size(), huge.size());
    ASSERT_TRUE(window->NoteTreeBox.SelectItemByPath(binaryPath, false));
    EXPECT_EQ(window->PlainEditor.Call(QsciScintillaBase::SCI_GETWRAPMODE), 2);
    window->NoteTreeBox.SelectItemByPath(hugePath, false);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ReadWholeFile(storeRoot + binaryPath + QStringLiteral(".txt")), binary);
    EXPECT_EQ(NodeFileText(hugePath), huge);
}

// The editor of the selected node's type lies on top of the other three.
TEST_F(MainWindowTest, TheEditorOfTheNodesTypeComesToTheFront)
{
    auto window = OpenWindow();
    const auto topmost = [&] {
        QWidget* top = nullptr;
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child == &window->PlainEditor || child == &window->HtmlBrowser
                || child == &window->MarkdownBrowser || child == &window->PreviewBrowser)
                top = child;
        return top;
    };
    const std::pair<int32_t, QWidget*> cases[] = { { 1, &window->HtmlBrowser },
        { 2, &window->MarkdownBrowser }, { 0, &window->PlainEditor }, { 2, &window->MarkdownBrowser } };
    for (const auto& [type, editor] : cases) {
        window->NoteTreeBox.SelectItem(FirstNodeOfType(*window, type));
        EXPECT_EQ(topmost(), editor) << type;
        EXPECT_EQ(window->ShownEditorType, type);
        EXPECT_EQ(window->OpenNodeType, type);
    }
    // Selecting the open node again keeps what the editor holds.
    window->LoadWebEditor(QStringLiteral("# 未保存的修改"), 2);
    window->NoteTreeBox.SelectItem(window->NoteTreeBox.GetSelectedItem());
    EXPECT_EQ(window->GetWebEditorText(2), QStringLiteral("# 未保存的修改"));
}

TEST_F(MainWindowTest, TheTrayIconsLeftClickHidesAndShowsTheWindow)
{
    auto window = OpenWindow();
    ASSERT_TRUE(window->isVisible());
    window->OnTrayNotify(1);
    EXPECT_FALSE(window->isVisible());
    window->OnTrayNotify(1);
    EXPECT_TRUE(window->isVisible());
    // Without a notification area to go to, closing ends the window even
    // with the tray option on, so that it is never left unreachable.
    window->TrayButton.SetChecked(1);
    if (!window->IsTrayIconShown()) {
        EXPECT_TRUE(window->close());
    }
}

// With the tray option on, accepting the offer to get the web engine's
// missing parts only hid the window to the notification area, and the
// program ran on without a window.
TEST_F(MainWindowTest, AcceptingTheWebEngineOfferEndsTheProgramAlsoWithTheTrayOn)
{
    auto window = OpenWindow();
    window->TrayButton.SetChecked(1);
    window->OnButtonClick(&window->TrayButton, 0);
    ASSERT_TRUE(window->IsTrayIconShown());

    WebEngineFiles missing;
    missing.HelperCandidates.append(folder.NativePathOf(QStringLiteral("QtWebEngineProcess")));
    WebViewRuntimeConfirmed = 0;
    TextArray opened;
    QTimer::singleShot(0, window.get(), [&] {
        window->CheckWebEngine(
            missing, [](const Text&, const Text&, uint32_t) { return MessageBoxResult::Ok; },
            [&](const Text& address) { opened.append(address); });
    });
    // The program's event loop ends when the program does; a program that
    // runs on is stopped after a few seconds.
    QTimer runsOn;
    runsOn.setSingleShot(true);
    QObject::connect(&runsOn, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    runsOn.start(5000);
    EXPECT_EQ(QApplication::exec(), 0) << "the program ran on";
    WebViewRuntimeConfirmed = 0;
    EXPECT_EQ(opened, TextArray { WebEngineHelpAddress });
    EXPECT_FALSE(window->isVisible());
}

// The window had no icon of its own, and the notification area showed the
// tray button's icon (503) instead of the program's (520).
TEST_F(MainWindowTest, TheWindowAndTheTrayShowTheProgramsIcon)
{
    const auto pixels
        = [](const QIcon& icon) { return icon.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32); };
    const QImage program = pixels(BuiltinWindowIcon(520));
    ASSERT_FALSE(program.isNull());
    QImage trayButtons;
    ASSERT_TRUE(trayButtons.loadFromData(LoadPackIcon(503, 32, 32, true), "PNG"));
    EXPECT_NE(program, trayButtons.convertToFormat(QImage::Format_ARGB32));
    auto window = OpenWindow();
    EXPECT_EQ(pixels(window->windowIcon()), program);
    window->TrayButton.SetChecked(1);
    window->OnButtonClick(&window->TrayButton, 0);
    auto* tray = window->findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(pixels(tray->icon()), program);
}

TEST_F(MainWindowTest, LayoutGivesTheTreeItsShareAndPlacesPanelsUnderTheToolbar)
{
    auto window = OpenWindow();
    window->resize(1000, 700);
    ASSERT_TRUE(WaitUntil([&] { return window->LastClientWidth == 1000; }));
    EXPECT_EQ(window->NoteTreeBox.width(), 260);
    EXPECT_EQ(window->PlainEditor.x(), 260 + window->TreeSplitter.width());
    EXPECT_EQ(window->PathBox.y() + window->PathBox.height(), 700);
    EXPECT_EQ(window->NoteTreeBox.y(), 46);

    // The find panel's toggle makes room for it under the toolbar.
    window->FindPanelButton.SetChecked(1);
    window->OnButtonClick(&window->FindPanelButton, 0);
    EXPECT_TRUE(window->FindPanel.isVisible());
    EXPECT_EQ(window->FindPanel.y(), 46 + 3);
    EXPECT_EQ(window->NoteTreeBox.y(), 46 + 3 + 27);
    window->FindPanelButton.SetChecked(0);
    window->OnButtonClick(&window->FindPanelButton, 0);
    EXPECT_FALSE(window->FindPanel.isVisible());
    EXPECT_EQ(window->NoteTreeBox.y(), 46);
}

TEST_F(MainWindowTest, ControlsScaleWithTheDpiFactor)
{
    SetDpiScale(1.5);
    {
        rg_ZhuChuangKouLei window(ProgramFolderPath());
        EXPECT_EQ(window.GetDesignWidth(), 1650);
        EXPECT_EQ(window.GetDesignHeight(), 1050);
        window.CreateAsMainWindow();
        EXPECT_EQ(window.NewTextNodeButton.size(), QSize(138, 66));
        window.close();
    }
    SetDpiScale(1.0);
}

TEST_F(MainWindowTest, PreviewWritesTheOpenDocumentAndComesToTheFront)
{
    auto window = OpenWindow();
    const int32_t plain = FirstNodeOfType(*window, 0);
    window->NoteTreeBox.SelectItem(plain);
    window->PlainEditor.SetText(QStringLiteral("<h1>预览</h1>"));
    window->PreviewButton.SetChecked(1);
    window->OnButtonClick(&window->PreviewButton, 0);
    const ByteBuffer written = ReadWholeFile(ProgramFolderPath() + QStringLiteral("editor\\preview.html"));
    EXPECT_EQ(QString::fromUtf8(written), QStringLiteral("<h1>预览</h1>"));
    // The preview is the topmost of the four stacked editors.
    const QList<QWidget*> children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const auto order = [&](QWidget* w) { return children.indexOf(w); };
    EXPECT_GT(order(&window->PreviewBrowser), order(&window->PlainEditor));
    window->PreviewButton.SetChecked(0);
    window->OnButtonClick(&window->PreviewButton, 0);
    EXPECT_EQ(ReadWholeFile(ProgramFolderPath() + QStringLiteral("editor\\preview.html")), written);

    // The preview loads the note's inserted files and no other local file.
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(folder.NativePathOf(QStringLiteral("outside.png"))));
    QDir().mkpath(folder.NativePathOf(QStringLiteral("editor/filedata/img")));
    ASSERT_TRUE(dot.save(folder.NativePathOf(QStringLiteral("editor/filedata/img/inside.png"))));
    window->PlainEditor.SetText(
        QStringLiteral("<img id=\"inside\" src=\"filedata/img/inside.png\">"
                       "<img id=\"relative\" src=\"../outside.png\">"
                       "<img id=\"absolute\" src=\"%1\">")
            .arg(QUrl::fromLocalFile(folder.NativePathOf(QStringLiteral("outside.png"))).toString()));
    window->PreviewButton.SetChecked(1);
    window->OnButtonClick(&window->PreviewButton, 0);
    // Page scripts are off: the test reads the page from a world of its own.
    const auto width = [&](const char* id) {
        const auto result = std::make_shared<std::optional<QString>>();
        window->PreviewBrowser.WebView()->page()->runJavaScript(
            QStringLiteral("document.getElementById('%1').naturalWidth").arg(QString::fromLatin1(id)),
            QWebEngineScript::ApplicationWorld,
            [result](const QVariant& value) { *result = value.toString(); });
        WaitUntil([&] { return result->has_value(); }, 30000);
        return result->value_or(QStringLiteral("(none)"));
    };
    EXPECT_TRUE(WaitUntil([&] { return width("inside") == QStringLiteral("1"); }));
    EXPECT_EQ(width("relative"), QStringLiteral("0"));
    EXPECT_EQ(width("absolute"), QStringLiteral("0"));
}

} // namespace

namespace {

// The same window with the program's own editor pages, built into the
// program folder beside the test programs.
class MainWindowRealPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForgetProgramSettings();
        if (!CopyProgramEditorPages(folder))
            GTEST_SKIP() << "the editor pages are not built";
    }

    Text ProgramFolderPath() const { return folder.ProgramPath() + QStringLiteral("\\"); }

    std::unique_ptr<rg_ZhuChuangKouLei> OpenWindow() { return OpenMainWindow(ProgramFolderPath()); }

    static int32_t NodeOfType(rg_ZhuChuangKouLei& window, int32_t type)
    {
        for (int32_t i = 1; i < window.NoteTreeBox.GetItemCount(-1); ++i)
            if (window.NoteTreeBox.GetItemData(i) == type)
                return i;
        return -1;
    }

    Text NodeFileText(const Text& nodePath) const { return ::NodeFileText(ProgramFolderPath(), nodePath); }

    // Writes bytes as the file of the first note of the type, the program
    // not running; gives the note's path and its file's.
    void WriteNoteFileOfType(int32_t type, const ByteBuffer& bytes, Text& nodePath, Text& file)
    {
        {
            auto window = OpenWindow();
            nodePath = window->NoteTreeBox.GetItemPath(NodeOfType(*window, type));
            window->close();
        }
        file = ProgramFolderPath() + QStringLiteral("元库\\") + nodePath + QStringLiteral(".txt");
        ASSERT_TRUE(WriteFileAtomic(file, bytes));
    }

    // Lets the page paint before the window is photographed.
    static void Settle()
    {
        WaitUntil([] { return false; }, 1500);
    }

    TempFolder folder;
};

// Markdown in split mode and HTML in design mode take a note with quotes,
// backslashes, CR LF and Chinese, give it back unchanged after a switch and
// a restart, and put the selection back.
TEST_F(MainWindowRealPagesTest, WebNotesRoundTripThroughTheProgramsPages)
{
    const std::pair<int32_t, Text> notes[] = {
        { 2,
            QStringLiteral("# 标题\r\n\r\nIt's a \\ test with \"quotes\".\r\n\r\n- 第一项\r\n- 第二项\r\n") },
        { 1, QStringLiteral("<h1>标题</h1><p>It's a \\ test with \"quotes\" and 中文.</p>") },
    };
    for (const auto& [type, text] : notes) {
        SCOPED_TRACE(type);
        Text nodePath;
        Text stored;
        {
            auto window = OpenWindow();
            const int32_t node = NodeOfType(*window, type);
            ASSERT_GE(node, 0);
            window->NoteTreeBox.SelectItem(node);
            nodePath = window->NoteTreeBox.GetItemPath(node);
            ASSERT_EQ(window->OpenNodeFilled, 1);
            EXPECT_EQ(window->IsWebEditorAltMode(type), 0) << "the page opens in its default mode";
            ASSERT_TRUE(window->LoadWebEditor(text, type));
            window->SetWebSelectionRange(type, 3, 5, Text());
            window->NoteTreeBox.SelectItem(0);
            stored = NodeFileText(nodePath);
            if (type == 2)
                EXPECT_EQ(stored, text);
            else
                EXPECT_TRUE(stored.contains(QStringLiteral("It's a \\ test with \"quotes\" and 中文.")));
            window->NoteTreeBox.SelectItem(node);
            EXPECT_EQ(window->GetWebEditorText(type), stored);
            int32_t start = 0;
            int32_t end = 0;
            window->GetWebSelectionRange(type, start, end);
            EXPECT_EQ(std::make_pair(start, end), std::make_pair(3, 5));
            Settle();
            EXPECT_TRUE(window->grab().save(
                ScreenshotPath(type == 1 ? QStringLiteral("main_window_html_design.png")
                                         : QStringLiteral("main_window_markdown_split.png"))));
            EXPECT_TRUE(window->close());
        }
        auto again = OpenWindow();
        EXPECT_EQ(again->NoteTreeBox.GetItemPath(-1), nodePath);
        EXPECT_EQ(again->OpenNodeFilled, 1);
        EXPECT_EQ(again->GetWebEditorText(type), stored);
        again->close();
    }
}

// 201 random bytes, as a note file that is no clean UTF-16: an odd length
// and an unpaired surrogate.
ByteBuffer NoteFileOfRandomBytes()
{
    QRandomGenerator random(201);
    ByteBuffer bytes;
    for (int i = 0; i < 201; ++i)
        bytes.append(char(random.bounded(256)));
    bytes.replace(10, 4, QByteArray::fromHex("00d84100"));
    return bytes;
}

// A selection record left damaged or gone (a system crash may take one
// that went to disk with its text's flush rather than one of its own), or
// one past the note's text, costs the note its caret's place alone: the
// note opens as the type its item holds, with the caret at its start (at
// its end for a place past it), and leaving it writes a whole record again.
TEST_F(MainWindowRealPagesTest, ADamagedOrMissingSelectionRecordCostsTheCaretsPlaceAlone)
{
    const Text storeRoot = ProgramFolderPath() + QStringLiteral("元库\\");
    Text paths[3];
    {
        auto window = OpenWindow(); // the first start makes the sample tree
        for (const int32_t type : { 0, 2 })
            paths[type] = window->NoteTreeBox.GetItemPath(NodeOfType(*window, type));
    }
    const auto metaFile = [&](int32_t type) { return storeRoot + paths[type] + QStringLiteral(".json"); };
    const Text text = QStringLiteral("abcdefghij");
    const struct {
        const char* name;
        const char* record; // "%1" stands for the note's type; null: no file
        qsizetype keptBytes; // the record's first bytes alone; -1: all
        int32_t caret;
    } cases[] = {
        { "gone", nullptr, -1, 0 },
        { "empty", "", -1, 0 },
        { "cut short", "{\"类型\":%1,\"选择起始位置\":7,\"选择结束位置\":7}", 10, 0 },
        { "odd length", "{\"类型\":%1}", 5, 0 },
        { "past the text", "{\"类型\":%1,\"选择起始位置\":50,\"选择结束位置\":60}", -1,
            int32_t(text.size()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int32_t type : { 0, 2 }) {
            WriteTestFile(ToNativePath(storeRoot + paths[type] + QStringLiteral(".txt")), Utf16Bytes(text));
            QFile::remove(ToNativePath(metaFile(type)));
            if (c.record != nullptr) {
                const QByteArray bytes = Utf16Bytes(
                    QString::fromUtf8(c.record).replace(QStringLiteral("%1"), QString::number(type)));
                WriteTestFile(
                    ToNativePath(metaFile(type)), bytes.left(c.keptBytes < 0 ? bytes.size() : c.keptBytes));
            }
        }
        auto window = OpenWindow();
        for (const int32_t type : { 0, 2 }) {
            SCOPED_TRACE(type == 0 ? "plain note" : "Markdown note");
            const int32_t node = ItemOfPath(window->NoteTreeBox, paths[type]);
            ASSERT_GE(node, 0);
            window->NoteTreeBox.SelectItem(0);
            window->NoteTreeBox.SelectItem(node);
            ASSERT_EQ(window->OpenNodeFilled, 1);
            EXPECT_EQ(window->OpenNodeType, type);
            int32_t start = -1;
            int32_t end = -1;
            if (type == 0) {
                EXPECT_EQ(window->PlainEditor.GetText(), text);
                start = int32_t(window->PlainEditor.Call(QsciScintillaBase::SCI_GETSELECTIONSTART));
                end = int32_t(window->PlainEditor.Call(QsciScintillaBase::SCI_GETSELECTIONEND));
                window->PlainEditor.SelectRange(1, 3, true);
            } else {
                EXPECT_EQ(window->GetWebEditorText(type), text);
                window->GetWebSelectionRange(type, start, end);
                window->WebEditors.SetWebSelectionRange(type, 1, 3, Text());
            }
            EXPECT_EQ(start, c.caret);
            EXPECT_EQ(end, c.caret);
            window->NoteTreeBox.SelectItem(0);
            const ByteBuffer bytes = ReadWholeFile(metaFile(type));
            const Text written(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
            EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(written, QStringLiteral("类型")), type);
            EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(written, QStringLiteral("选择起始位置")), 1);
            EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(written, QStringLiteral("选择结束位置")), 3);
        }
        EXPECT_EQ(NodeFileText(paths[0]), text);
        EXPECT_EQ(NodeFileText(paths[2]), text);
    }
}

// Regression: a web note whose file is no clean UTF-16 was written back from
// the page, which cannot hold such a text as it is, at every switch away, auto-save
// tick and close, though nobody changed it; its bytes were lost. Left as
// it was opened, a web note's file keeps its bytes.
TEST_F(MainWindowRealPagesTest, AWebNoteLeftAsItWasOpenedKeepsItsFileByteForByte)
{
    const ByteBuffer noise = NoteFileOfRandomBytes();
    for (const int32_t type : { 2, 1 }) {
        SCOPED_TRACE(type);
        Text nodePath;
        Text file;
        ASSERT_NO_FATAL_FAILURE(WriteNoteFileOfType(type, noise, nodePath, file));

        auto window = OpenWindow();
        TreeBoxControl& tree = window->NoteTreeBox;
        const auto open = [&](int32_t item) {
            ASSERT_TRUE(ClickTreeItem(tree, item));
            ASSERT_TRUE(WaitUntil([&] {
                return window->OpenNodePath == tree.GetItemPath(item) && window->OpenNodeFilled == 1;
            }));
        };
        open(ItemOfPath(tree, nodePath));
        window->OnTimer(&window->AutoSaveTimer);
        EXPECT_EQ(ReadWholeFile(file), noise) << "auto-save";
        open(0);
        EXPECT_EQ(ReadWholeFile(file), noise) << "switch";
        open(ItemOfPath(tree, nodePath));
        EXPECT_TRUE(window->close());
        EXPECT_EQ(ReadWholeFile(file), noise) << "close";
        EXPECT_FALSE(FileExists(file + QStringLiteral(".orig")));
    }
}

// An edited note whose file is no clean UTF-16 keeps the file's bytes beside,
// in "<name>.txt.orig", before the edit is written; a later edit writes over
// the clean file and keeps nothing more. Web and plain notes alike.
TEST_F(MainWindowRealPagesTest, AnEditedNoteKeepsTheBytesThatDidNotDecodeBeside)
{
    const ByteBuffer noise = NoteFileOfRandomBytes();
    for (const int32_t type : { 2, 1, 0 }) {
        SCOPED_TRACE(type);
        Text nodePath;
        Text file;
        ASSERT_NO_FATAL_FAILURE(WriteNoteFileOfType(type, noise, nodePath, file));

        auto window = OpenWindow();
        TreeBoxControl& tree = window->NoteTreeBox;
        const int32_t node = ItemOfPath(tree, nodePath);
        const auto edit = [&](const Text& text) {
            tree.SelectItem(node);
            ASSERT_TRUE(
                WaitUntil([&] { return window->OpenNodePath == nodePath && window->OpenNodeFilled == 1; }));
            if (type == 0)
                window->PlainEditor.SetText(text);
            else
                ASSERT_TRUE(window->LoadWebEditor(text, type));
            tree.SelectItem(0);
        };
        edit(QStringLiteral("<p>改过的笔记</p>"));
        EXPECT_EQ(ReadWholeFile(file + QStringLiteral(".orig")), noise);
        EXPECT_TRUE(NodeFileText(nodePath).contains(QStringLiteral("改过的笔记")));
        edit(QStringLiteral("<p>又改了一次</p>"));
        EXPECT_TRUE(NodeFileText(nodePath).contains(QStringLiteral("又改了一次")));
        EXPECT_EQ(ReadWholeFile(file + QStringLiteral(".orig")), noise);
        EXPECT_FALSE(FileExists(file + QStringLiteral(".orig-2")));
        window->close();
    }
}

TEST_F(MainWindowRealPagesTest, PlainNoteWithChineseTextAndThePreview)
{
    auto window = OpenWindow();
    const int32_t node = NodeOfType(*window, 0);
    window->NoteTreeBox.SelectItem(node);
    window->PlainEditor.SetText(QStringLiteral("纯文本笔记：中文、English 和数字 123。\r\n第二行。"));
    Settle();
    EXPECT_TRUE(window->grab().save(ScreenshotPath(QStringLiteral("main_window_plain_chinese.png"))));

    const int32_t markdown = NodeOfType(*window, 2);
    window->NoteTreeBox.SelectItem(markdown);
    ASSERT_TRUE(window->LoadWebEditor(QStringLiteral("# 预览标题"), 2));
    window->PreviewButton.SetChecked(1);
    window->OnButtonClick(&window->PreviewButton, 0);
    const ByteBuffer written = ReadWholeFile(ProgramFolderPath() + QStringLiteral("editor\\preview.html"));
    EXPECT_EQ(QString::fromUtf8(written), QStringLiteral("# 预览标题"));
    // The preview runs no script: its text is read from the page itself.
    EXPECT_TRUE(WaitUntil([&] {
        // The answer may come after this wait: it goes to a shared place.
        const auto shown = std::make_shared<std::optional<Text>>();
        window->PreviewBrowser.WebView()->page()->toPlainText(
            [shown](const QString& text) { *shown = text; });
        WaitUntil([&] { return shown->has_value(); }, 30000);
        return shown->value_or(Text()).contains(QStringLiteral("预览标题"));
    }));
    Settle();
    EXPECT_TRUE(window->grab().save(ScreenshotPath(QStringLiteral("main_window_preview.png"))));
}

} // namespace

namespace {

// The handlers that route the controls' events act only for the control they
// serve.
TEST_F(MainWindowTest, RoutingHandlersServeOnlyTheirControl)
{
    auto window = OpenWindow();
    // Enter in the find box is taken (the find command runs); other keys and
    // other boxes are left to the box.
    EXPECT_EQ(window->OnFindBoxKey(&window->FindTextCombo, 13), 1);
    EXPECT_EQ(window->OnFindBoxKey(&window->FindTextCombo, 65), 0);
    EXPECT_EQ(window->OnFindBoxKey(&window->MatchModeCombo, 13), 0);

    // A web message of the preview is ignored; the editors' wait in one member.
    window->OnWebMessage(&window->PreviewBrowser, QStringLiteral("{\"a\":1}"));
    EXPECT_TRUE(window->PendingWebMessage.isEmpty());
    // Messages come only from the program's own pages, once they are loaded.
    window->NoteTreeBox.SelectItem(FirstNodeOfType(*window, 2));
    ASSERT_TRUE(WaitUntil([&] { return window->OpenNodeFilled == 1 && window->OpenNodeType == 2; }));
    bool answered = false;
    AnswerNextDialog<rg_TovrinXinXiKuangLei>([&answered](rg_TovrinXinXiKuangLei* box) {
        answered = true;
        box->close();
    });
    window->OnWebMessage(&window->MarkdownBrowser, QStringLiteral("{\"b\":2}"));
    EXPECT_EQ(window->PendingWebMessage, QStringLiteral("{\"b\":2}"));
    EXPECT_TRUE(WaitUntil([&] { return answered; }));

    // The path box: a segment selects its node; a typed path that names no
    // node, or the same path, is refused; one that names a node is taken.
    TreeBoxControl& tree = window->NoteTreeBox;
    const int32_t html = FirstNodeOfType(*window, 1);
    const Text htmlPath = tree.GetItemPath(html);
    window->OnPathSegmentClick(&window->PathBox, htmlPath);
    EXPECT_EQ(tree.GetSelectedItem(), html);
    EXPECT_EQ(window->OpenNodePath, htmlPath);
    EXPECT_EQ(window->OnPathTextChanging(&window->PathBox, htmlPath, htmlPath), 1);
    EXPECT_EQ(window->OnPathTextChanging(&window->PathBox, htmlPath, QStringLiteral("没有\\这个")), 1);
    EXPECT_EQ(window->OnPathTextChanging(&window->PathBox, htmlPath, Text()), 1);
    const int32_t markdown = FirstNodeOfType(*window, 2);
    const Text markdownPath = tree.GetItemPath(markdown);
    window->PathBox.SetPath(markdownPath);
    EXPECT_EQ(window->OnPathTextChanging(&window->PathBox, htmlPath, markdownPath), 0);
    EXPECT_TRUE(WaitUntil([&] { return window->OpenNodePath == markdownPath; }));

    // The splitter gives the tree its new share of the width.
    window->resize(1000, 700);
    ASSERT_TRUE(WaitUntil([&] { return window->LastClientWidth == 1000; }));
    EXPECT_EQ(window->OnSplitterMoved(&window->TreeSplitter, 400), 0);
    EXPECT_DOUBLE_EQ(window->TreeWidthPercent, 40.0);
    EXPECT_EQ(tree.width(), 400);
    window->OnSplitterMoved(&window->PathBox, 100);
    EXPECT_DOUBLE_EQ(window->TreeWidthPercent, 40.0);

    // A page may reload itself.
    EXPECT_EQ(window->OnNavigationStarting(
                  &window->HtmlBrowser, ProgramFolderPath() + QStringLiteral("editor\\html.html")),
        0);
}

} // namespace

namespace {

// The window with the program's own tip box in place of the test programs'
// plain stand-in.
class MainWindowTipsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterDialogs();
    }
    void TearDown() override
    {
        if (rg_TovrinDiShiKuangLei* tip = rg_TovrinDiShiKuangLei::Current())
            tip->Close();
        RegisterTipBox(nullptr);
        RegisterColourPicker(nullptr);
        RegisterInfoBox(nullptr);
        MainWindowTest::TearDown();
    }

    // The tip on the screen, or null.
    static rg_TovrinDiShiKuangLei* ShownTip()
    {
        rg_TovrinDiShiKuangLei* tip = rg_TovrinDiShiKuangLei::Current();
        return tip != nullptr && tip->isVisible() ? tip : nullptr;
    }
    static bool TipShownFor(const QWidget& anchor, const Text& text)
    {
        const rg_TovrinDiShiKuangLei* tip = ShownTip();
        return tip != nullptr && tip->TipText == text
            && tip->AnchorRect == GetWindowRectInParent(&anchor, true, false);
    }
};

// Enter in the find box tells the outcome under the find button as the
// button's click does, and the tip stays while the pointer rests elsewhere.
TEST_F(MainWindowTipsTest, EnterInTheFindBoxShowsTheFindButtonsTips)
{
    auto window = OpenWindow();
    ClickControl(window->FindPanelButton);
    ASSERT_TRUE(window->FindPanel.isVisible());
    QWidget& rows = window->NoteTreeBox.RowSurface;
    QCursor::setPos(rows.mapToGlobal(rows.rect().center()));

    const struct {
        const char16_t* find;
        const char16_t* tipStart;
        const char16_t* tipEnd;
    } cases[] = {
        { u"", u"请先输入查找内容", u"请先输入查找内容" },
        { u"Calvenor", u"已在笔记", u")：Calvenor" },
        { u"哪里都没有的文字", u"未找到(", u")：哪里都没有的文字" },
    };
    for (const auto& c : cases) {
        const Text find = Text::fromUtf16(c.find);
        window->FindTextCombo.SelectByText(find);
        window->FindTextCombo.Edit.setFocus();
        QTest::keyClick(&window->FindTextCombo.Edit, Qt::Key_Return);
        // The find's tip comes, however long a loaded machine takes to find,
        // and stays through several looks of the tip at the pointer.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return ShownTip() != nullptr && ShownTip()->TipText.startsWith(Text::fromUtf16(c.tipStart));
            },
            30000))
            << find.toStdString();
        QTest::qWait(400);
        const rg_TovrinDiShiKuangLei* tip = ShownTip();
        ASSERT_NE(tip, nullptr) << find.toStdString();
        EXPECT_TRUE(tip->TipText.startsWith(Text::fromUtf16(c.tipStart))) << tip->TipText.toStdString();
        EXPECT_TRUE(tip->TipText.endsWith(Text::fromUtf16(c.tipEnd))) << tip->TipText.toStdString();
        EXPECT_EQ(tip->AnchorRect, GetWindowRectInParent(&window->FindButton, true, false));
        EXPECT_EQ(window->FindTextCombo.GetText(), find); // Enter went into the find, not the box
    }
}

// A button's tip goes once its click has acted, and when a dialog opens
// while the pointer still rests on the button.
TEST_F(MainWindowTipsTest, AButtonsTipGoesWhenItsClickActsOrADialogOpens)
{
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;
    const int32_t count = tree.GetItemCount(-1);
    rg_TovrinAnNiu1& add = window->NewTextNodeButton;
    // Left alone, each tip would stay its time, half a second per character;
    // it goes in less than half of that, however loaded the machine.
    const auto halfItsTime = [] { return rg_TovrinDiShiKuangLei::Current()->AutoCloseTimer.Interval() / 2; };
    MoveMouseTo(add);
    ASSERT_TRUE(WaitUntil([&] { return TipShownFor(add, add.Tip); }, 30000));
    const int32_t addTipGoesIn = halfItsTime();
    ASSERT_GE(addTipGoesIn, 10000);
    ClickControl(add);
    EXPECT_EQ(tree.GetItemCount(-1), count + 1);
    EXPECT_TRUE(WaitUntil([] { return rg_TovrinDiShiKuangLei::Current() == nullptr; }, addTipGoesIn));

    ClickControl(window->ReadAloudButton);
    ASSERT_TRUE(window->ReadAloudPanel.isVisible());
    rg_TovrinAnNiu1& start = window->StartReadingButton;
    MoveMouseTo(start);
    ASSERT_TRUE(WaitUntil([&] { return TipShownFor(start, start.Tip); }, 30000));
    const int32_t startTipGoesIn = halfItsTime();
    ASSERT_GE(startTipGoesIn, 10000);
    // The save dialog of the button's right click, opened without a click.
    bool asked = false;
    bool tipGone = false;
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        asked = true;
        tipGone = WaitUntil([] { return rg_TovrinDiShiKuangLei::Current() == nullptr; }, startTipGoesIn);
        dialog->reject();
    });
    window->SaveReadingToWaveFile();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(tipGone);
}

} // namespace
