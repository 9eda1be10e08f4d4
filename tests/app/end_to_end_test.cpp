// The program as a user meets it, from start to quit, on a fresh program
// folder: the real main window with the program's editor pages, driven by
// mouse clicks and typed keys on its controls and pages, and the store it
// leaves on disk, read again by a second start.
#include "tests/app/dialog_answers.h"
#include "tests/app/main_window_support.h"
#include "tests/app/window_input.h"
#include "tests/support/utf16_bytes.h"

#include "core/texts/text_utils.h"
#include "notestore/store_prompts.h"
#include "platform/end_requests.h"
#include "platform/folder_search.h"
#include "platform/process_stat.h"
#include "tests/support/private_x_server.h"
#include "tests/support/process_stand_ins.h"
#include "widgets/dialog_hooks.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <functional>
#include <set>

#if defined(NOTES_HAVE_XCB)
#include <unistd.h>
#include <xcb/xcb.h>
#endif

namespace {

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForgetProgramSettings();
        if (!CopyProgramEditorPages(folder))
            GTEST_SKIP() << "the editor pages are not built";
        // The tips (what the find buttons tell) are kept rather than shown.
        RegisterTipBox([this](QWidget*, QWidget*, const Text& text, int32_t icon, int32_t, int32_t, int32_t,
                           int32_t) { tips.append(QString::number(icon) + QLatin1Char(' ') + text); });
    }
    void TearDown() override
    {
        RegisterTipBox(nullptr);
        ForgetProgramSettings();
    }

    Text Root() const { return folder.ProgramPath() + QStringLiteral("\\"); }

    TempFolder folder;
    QStringList tips;
};

// The files (or the folders) below a folder, as paths relative to it in the
// program's "\"-separated form.
std::set<Text> FilesBelow(const QString& folder, bool folders = false)
{
    TextArray folderList;
    TextArray fileList;
    ListFolderTree(QString(folder).replace(u'/', u'\\'), folderList, fileList);
    const TextArray& list = folders ? folderList : fileList;
    return std::set<Text>(list.begin(), list.end());
}

// The paths of the tree's items, in their order.
TextArray TreePaths(TreeBoxControl& tree)
{
    TextArray paths;
    for (int32_t i = 0; i < tree.GetItemCount(-1); ++i)
        paths.append(tree.GetItemPath(i));
    return paths;
}

TEST_F(EndToEndTest, AUserWritesNotesOfEveryKindFindsMovesDeletesRestoresQuitsAndComesBack)
{
    LoadProgramSettings(Root());
    auto window = OpenMainWindow(Root());
    TreeBoxControl& tree = window->NoteTreeBox;
    // A fresh folder starts with the sample tree.
    ASSERT_EQ(tree.GetItemText(0), QStringLiteral("Calvenor"));
    ASSERT_GE(ItemOfPath(tree, QStringLiteral("Calvenor\\MD2\\子网页")), 0);

    const auto open = [&](const Text& path) { return OpensInTime(*window, path); };
    const auto clickNode = [&](const Text& path, Qt::MouseButton button = Qt::LeftButton) {
        const int32_t item = ItemOfPath(tree, path);
        EXPECT_GE(item, 0) << path.toStdString();
        if (button == Qt::LeftButton) {
            EXPECT_NE(item, tree.GetSelectedItem()) << "a second click on the selected node renames it";
        }
        return item >= 0 && ClickTreeItem(tree, item, button);
    };

    // ---- 1. A new notebook at the top and a note of each kind in it ----
    ASSERT_TRUE(clickNode(QStringLiteral("Calvenor")));
    ASSERT_TRUE(open(QStringLiteral("Calvenor")));
    // A right click on "新建" adds a plain sibling before the selected node.
    ClickControl(window->NewTextNodeButton, Qt::RightButton);
    const Text notebook = tree.GetItemPath(-1);
    ASSERT_EQ(tree.GetSelectedItem(), 0);
    ASSERT_EQ(tree.GetItemLevel(0), 0);
    ASSERT_TRUE(open(notebook));

    // A left click adds a first child of the selected notebook; the HTML
    // and MD buttons are on the panel that hovering over the arrow beside
    // "新建" opens.
    const auto addNote = [&](rg_TovrinAnNiu1& button) {
        if (tree.GetSelectedItem() != ItemOfPath(tree, notebook)) {
            EXPECT_TRUE(clickNode(notebook));
        }
        if (&button != &window->NewTextNodeButton) {
            MoveMouseTo(window->NewTypeButton);
            EXPECT_TRUE(Eventually([&] { return window->NewNodeTypePanel.isVisible(); }));
            MoveMouseTo(button);
        }
        ClickControl(button);
        const Text path = tree.GetItemPath(-1);
        EXPECT_EQ(tree.GetItemLevel(tree.GetSelectedItem()), 1);
        EXPECT_TRUE(open(path)) << path.toStdString();
        return path;
    };
    Text htmlNote = addNote(window->NewHtmlNodeButton);
    const Text markdownNote = addNote(window->NewMarkdownNodeButton);
    Text plainNote = addNote(window->NewTextNodeButton);
    EXPECT_FALSE(window->NewNodeTypePanel.isVisible());
    ASSERT_EQ(TreePaths(tree).mid(0, 4), TextArray({ notebook, plainNote, markdownNote, htmlNote }));
    EXPECT_EQ(tree.GetItemData(1), 0);
    EXPECT_EQ(tree.GetItemData(2), 2);
    EXPECT_EQ(tree.GetItemData(3), 1);

    // ---- 2. Writing in each editor ----
    // The plain note, with the line calculator on: "=" writes the result,
    // Enter after it keeps it and starts a new line.
    rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;
    ASSERT_EQ(window->OpenNodeType, 0);
    if (window->CalculateButton.Checked == 0)
        ClickControl(window->CalculateButton);
    ASSERT_EQ(window->CalculateButton.Checked, 1);
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    TypeText(&editor, QStringLiteral("购物 apples"));
    QTest::keyClick(&editor, Qt::Key_Return);
    TypeText(&editor, QStringLiteral("12*3="));
    // What Enter itself inserts.
    const long eolMode = editor.Call(Sci::SCI_GETEOLMODE);
    const Text enter = eolMode == 0 ? QStringLiteral("\r\n")
        : eolMode == 1              ? QStringLiteral("\r")
                                    : QStringLiteral("\n");
    EXPECT_EQ(editor.GetText().section(enter, 1), QStringLiteral("12*3=36"));
    QTest::keyClick(&editor, Qt::Key_Return);
    TypeText(&editor, QStringLiteral("milk"));
    // The calculator ends its line with the note's "\r\n".
    Text plainText = QStringLiteral("购物 apples") + enter + QStringLiteral("12*3=36\r\nmilk");
    EXPECT_EQ(editor.GetText(), plainText);

    // The Markdown note, typed into its page, with a picture from the page's
    // picture button: the file dialog's choice is copied below the program
    // folder and the note refers to the copy.
    ASSERT_TRUE(clickNode(markdownNote));
    ASSERT_TRUE(open(markdownNote));
    BrowserBox& markdownPage = window->MarkdownBrowser;
    ASSERT_TRUE(ClickIntoPage(markdownPage, QStringLiteral(".cm-content"), QStringLiteral(".cm-editor")));
    TypeText(PageInput(markdownPage), QStringLiteral("# Fruit"));
    QTest::keyClick(PageInput(markdownPage), Qt::Key_Return);
    TypeText(PageInput(markdownPage), QStringLiteral("苹果 and pears "));
    ASSERT_TRUE(Eventually([&] { return window->GetWebEditorText(2).endsWith(QStringLiteral("pears ")); }));

    TempFolder outside;
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString pictureFile = outside.NativePathOf(QStringLiteral("pic.png"));
    ASSERT_TRUE(picture.save(pictureFile));
    const QDateTime before = QDateTime::currentDateTime();
    ChooseFileInNextDialog(pictureFile);
    const QRect pictureButton = PageElementRect(markdownPage, QStringLiteral("#image"));
    ASSERT_FALSE(pictureButton.isEmpty());
    QTest::mouseClick(PageInput(markdownPage), Qt::LeftButton, Qt::NoModifier, pictureButton.center());
    ASSERT_TRUE(
        Eventually([&] { return window->GetWebEditorText(2).contains(QStringLiteral("](filedata/")); }));
    const QDateTime after = QDateTime::currentDateTime();
    const Text markdownText = window->GetWebEditorText(2);
    const QRegularExpressionMatch reference = QRegularExpression(
        QStringLiteral("!\\[pic\\.png\\]\\((filedata/img/(\\d{6})/(\\d{2})/(\\d+)_pic\\.png)\\)$"))
                                                  .match(markdownText);
    ASSERT_TRUE(reference.hasMatch()) << markdownText.toStdString();
    EXPECT_TRUE(markdownText.startsWith(QStringLiteral("# Fruit")));
    EXPECT_TRUE(markdownText.contains(QStringLiteral("苹果 and pears ")));
    EXPECT_TRUE(reference.captured(2) + reference.captured(3) == before.toString(QStringLiteral("yyyyMMdd"))
        || reference.captured(2) + reference.captured(3) == after.toString(QStringLiteral("yyyyMMdd")));
    EXPECT_GE(reference.captured(4).toLongLong(), before.toSecsSinceEpoch());
    EXPECT_LE(reference.captured(4).toLongLong(), after.toSecsSinceEpoch());
    QFile copy(folder.NativePathOf(QStringLiteral("editor/") + reference.captured(1)));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile original(pictureFile);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());

    // The HTML note, typed into its page in design mode.
    ASSERT_TRUE(clickNode(htmlNote));
    ASSERT_TRUE(open(htmlNote));
    // Leaving the Markdown note saved it.
    EXPECT_EQ(NodeFileText(Root(), markdownNote), markdownText);
    BrowserBox& htmlPage = window->HtmlBrowser;
    ASSERT_TRUE(ClickIntoPage(htmlPage, QStringLiteral(".jodit-wysiwyg"), QStringLiteral(".jodit-wysiwyg")));
    TypeText(PageInput(htmlPage), QStringLiteral("Kiwi 猕猴桃 notes"));
    ASSERT_TRUE(Eventually(
        [&] { return window->GetWebEditorText(1).contains(QStringLiteral("Kiwi 猕猴桃 notes")); }));

    // ---- 3. Finding a word across the notes ----
    ASSERT_TRUE(clickNode(plainNote));
    ASSERT_TRUE(open(plainNote));
    const Text htmlText = NodeFileText(Root(), htmlNote);
    EXPECT_TRUE(htmlText.contains(QStringLiteral("Kiwi 猕猴桃 notes"))) << htmlText.toStdString();
    EXPECT_EQ(NodeFileText(Root(), plainNote), plainText);
    ClickControl(window->FindPanelButton);
    ASSERT_TRUE(window->FindPanel.isVisible());
    ClickControl(window->FindTextCombo.Edit);
    TypeText(&window->FindTextCombo.Edit, QStringLiteral("猕猴桃"));
    ClickControl(window->FindButton);
    ASSERT_TRUE(open(htmlNote));
    EXPECT_EQ(tree.GetItemPath(-1), htmlNote);
    ASSERT_FALSE(tips.isEmpty());
    EXPECT_TRUE(tips.last().startsWith(QStringLiteral("64 已在笔记内容中找到(")))
        << tips.last().toStdString();
    EXPECT_TRUE(tips.last().endsWith(QStringLiteral("：猕猴桃"))) << tips.last().toStdString();
    EXPECT_TRUE(Eventually([&] { return window->GetWebSelectedText(1) == QStringLiteral("猕猴桃"); }))
        << window->GetWebSelectedText(1).toStdString();
    // Nothing anywhere: said so, and the selection stays.
    QTest::keyClick(&window->FindTextCombo.Edit, Qt::Key_A, Qt::ControlModifier);
    TypeText(&window->FindTextCombo.Edit, QStringLiteral("papaya"));
    ClickControl(window->FindButton);
    EXPECT_TRUE(tips.last().startsWith(QStringLiteral("48 未找到("))) << tips.last().toStdString();
    EXPECT_EQ(tree.GetItemPath(-1), htmlNote);

    // ---- 4. Renaming, moving, deleting and restoring ----
    // Rename the plain note in place: F2, the new name, Enter.
    ASSERT_TRUE(clickNode(plainNote));
    ASSERT_TRUE(open(plainNote));
    QTest::keyClick(&tree.RowSurface, Qt::Key_F2);
    ASSERT_TRUE(Eventually([&] { return tree.RenameBox.isVisible(); }));
    QTest::keyClick(&tree.RenameBox, Qt::Key_A, Qt::ControlModifier);
    TypeText(&tree.RenameBox, QStringLiteral("购物清单"));
    QTest::keyClick(&tree.RenameBox, Qt::Key_Return);
    const Text renamed = notebook + QStringLiteral("\\购物清单");
    ASSERT_TRUE(Eventually([&] { return ItemOfPath(tree, renamed) >= 0; }));
    EXPECT_EQ(window->OpenNodePath, renamed);
    EXPECT_EQ(NodeFileText(Root(), renamed), plainText);
    EXPECT_FALSE(FileExists(Root() + QStringLiteral("元库\\") + plainNote + QStringLiteral(".txt")));
    plainNote = renamed;

    // Move the Markdown note into the sample notebook: cut it, then paste it
    // as the last child of "Calvenor", both from the tree's menu.
    auto chosen = std::make_shared<bool>(false);
    ChooseInNextPopup(QStringLiteral("剪切"), chosen);
    ASSERT_TRUE(clickNode(markdownNote, Qt::RightButton));
    ASSERT_TRUE(Eventually([&] { return *chosen; }));
    *chosen = false;
    ChooseInNextPopup(QStringLiteral("粘贴到子级末尾"), chosen);
    ASSERT_TRUE(clickNode(QStringLiteral("Calvenor"), Qt::RightButton));
    ASSERT_TRUE(Eventually([&] { return *chosen; }));
    const Text movedNote = QStringLiteral("Calvenor\\") + GetPathFileName(markdownNote);
    ASSERT_TRUE(Eventually([&] { return ItemOfPath(tree, movedNote) >= 0; }));
    EXPECT_EQ(ItemOfPath(tree, markdownNote), -1);
    const int32_t movedItem = ItemOfPath(tree, movedNote);
    EXPECT_EQ(tree.GetParentItem(movedItem), ItemOfPath(tree, QStringLiteral("Calvenor")));
    EXPECT_EQ(movedItem, tree.GetItemCount(-1) - 1) << "the last child of the last top-level node";
    EXPECT_EQ(NodeFileText(Root(), movedNote), markdownText);
    EXPECT_FALSE(FileExists(Root() + QStringLiteral("元库\\") + markdownNote + QStringLiteral(".txt")));

    // Delete the HTML note with "删除": it goes to the recycle store.
    ASSERT_TRUE(clickNode(htmlNote));
    ASSERT_TRUE(open(htmlNote));
    ClickControl(window->DeleteButton);
    ASSERT_EQ(ItemOfPath(tree, htmlNote), -1);
    ASSERT_EQ(window->RecycleTreeBox.GetItemCount(-1), 1);
    const std::set<Text> recycled = FilesBelow(folder.NativePathOf(QStringLiteral("回收库")));
    EXPECT_EQ(std::count_if(recycled.begin(), recycled.end(),
                  [&](const Text& f) {
                      return f.endsWith(u'\\' + GetPathFileName(htmlNote) + QStringLiteral(".txt"));
                  }),
        1)
        << QStringList(recycled.begin(), recycled.end()).join(u' ').toStdString();

    // Restore it from the recycle tree: show the recycle tree, cut the node
    // there and paste it into the notebook as its last child.
    *chosen = false;
    ChooseInNextPopup(QStringLiteral("显示回收库"), chosen);
    ASSERT_TRUE(clickNode(notebook, Qt::RightButton));
    ASSERT_TRUE(Eventually([&] { return *chosen; }));
    ASSERT_TRUE(window->RecycleTreeBox.isVisible());
    *chosen = false;
    ChooseInNextPopup(QStringLiteral("剪切"), chosen);
    ASSERT_TRUE(ClickTreeItem(window->RecycleTreeBox, 0, Qt::RightButton));
    ASSERT_TRUE(Eventually([&] { return *chosen; }));
    *chosen = false;
    ChooseInNextPopup(QStringLiteral("粘贴到子级末尾"), chosen);
    ASSERT_TRUE(clickNode(notebook, Qt::RightButton));
    ASSERT_TRUE(Eventually([&] { return *chosen; }));
    ASSERT_TRUE(Eventually([&] { return ItemOfPath(tree, htmlNote) >= 0; }));
    EXPECT_EQ(window->RecycleTreeBox.GetItemCount(-1), 0);
    EXPECT_EQ(NodeFileText(Root(), htmlNote), htmlText);

    // Drag the restored note with the mouse onto the middle of "Calvenor\文本":
    // it becomes that node's first child, with its text.
    const Text draggedNote = QStringLiteral("Calvenor\\文本\\") + GetPathFileName(htmlNote);
    const QPoint from = TreeRowPoint(tree, ItemOfPath(tree, htmlNote));
    const QPoint onto = TreeRowPoint(tree, ItemOfPath(tree, QStringLiteral("Calvenor\\文本")));
    ASSERT_FALSE(from.isNull() || onto.isNull());
    QTest::mousePress(&tree.RowSurface, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&tree.RowSurface, from + QPoint(0, 2));
    QTest::mouseMove(&tree.RowSurface, onto - QPoint(0, 1));
    QTest::mouseMove(&tree.RowSurface, onto);
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("将拖动到的节点：Calvenor\\文本 {作为子级}")))
        << window->windowTitle().toStdString();
    QTest::mouseRelease(&tree.RowSurface, Qt::LeftButton, Qt::NoModifier, onto);
    ASSERT_TRUE(Eventually([&] { return ItemOfPath(tree, draggedNote) >= 0; }));
    EXPECT_EQ(ItemOfPath(tree, htmlNote), -1);
    EXPECT_EQ(ItemOfPath(tree, draggedNote), ItemOfPath(tree, QStringLiteral("Calvenor\\文本")) + 1);
    EXPECT_EQ(NodeFileText(Root(), draggedNote), htmlText);
    EXPECT_FALSE(FileExists(Root() + QStringLiteral("元库\\") + htmlNote + QStringLiteral(".txt")));
    htmlNote = draggedNote;

    // The plain note is the open one when the window closes: its caret is
    // back after "milk", and a last line is typed that nothing has saved yet.
    ASSERT_TRUE(clickNode(plainNote));
    ASSERT_TRUE(open(plainNote));
    EXPECT_EQ(editor.GetText(), plainText);
    EXPECT_EQ(editor.Call(Sci::SCI_GETCURRENTPOS), plainText.toUtf8().size());
    QTest::keyClick(&editor, Qt::Key_Return);
    TypeText(&editor, QStringLiteral("面包 bread"));
    plainText += enter + QStringLiteral("面包 bread");
    ASSERT_EQ(editor.GetText(), plainText);
    EXPECT_NE(NodeFileText(Root(), plainNote), plainText);

    // ---- 5. Quitting: closing the window saves everything ----
    const TextArray paths = TreePaths(tree);
    std::map<Text, int32_t> types;
    for (int32_t i = 0; i < tree.GetItemCount(-1); ++i)
        types[tree.GetItemPath(i)] = tree.GetItemData(i);
    ASSERT_TRUE(window->close());

    // The store holds a metadata file for every node, a text file for every
    // node with text, a folder for every node with children, and the tree's
    // view; nothing else.
    std::set<Text> wantFiles { QStringLiteral("树视图.tree") };
    std::set<Text> wantFolders;
    for (int32_t i = 0; i < tree.GetItemCount(-1); ++i) {
        const Text path = tree.GetItemPath(i);
        wantFiles.insert(path + QStringLiteral(".json"));
        if (tree.GetItemCount(i) > 0)
            wantFolders.insert(path);
    }
    for (const Text& note : { plainNote, movedNote, htmlNote })
        wantFiles.insert(note + QStringLiteral(".txt"));
    const QString store = folder.NativePathOf(QStringLiteral("元库"));
    EXPECT_EQ(FilesBelow(store), wantFiles);
    EXPECT_EQ(FilesBelow(store, true), wantFolders);
    // The plain note as the store writes it: UTF-16LE without a mark.
    EXPECT_EQ(ReadWholeFile(Root() + QStringLiteral("元库\\") + plainNote + QStringLiteral(".txt")),
        Utf16Bytes(plainText));
    EXPECT_EQ(NodeFileText(Root(), movedNote), markdownText);
    EXPECT_EQ(NodeFileText(Root(), htmlNote), htmlText);
    // Each note's metadata keeps its kind.
    for (const auto& [note, type] : { std::pair { plainNote, 0 }, { movedNote, 2 }, { htmlNote, 1 } }) {
        Text path = note;
        EXPECT_EQ(
            rg_ShuBiJiLei::NodeMetaGetInt(window->NoteStore.ReadNodeMeta(path), rg_ShuBiJiLei::MetaTypeKey),
            type)
            << note.toStdString();
    }
    EXPECT_TRUE(FileExists(Root() + QStringLiteral("软件配置.ini")));
    EXPECT_TRUE(FileExists(Root() + QStringLiteral("回收库\\树视图.tree")));
    EXPECT_TRUE(FilesBelow(folder.NativePathOf(QStringLiteral("回收库")), true).empty());
    window.reset();

    // ---- 6. The next start: the same tree, the same open note ----
    LoadProgramSettings(Root());
    auto again = OpenMainWindow(Root());
    TreeBoxControl& tree2 = again->NoteTreeBox;
    EXPECT_EQ(TreePaths(tree2), paths);
    for (int32_t i = 0; i < tree2.GetItemCount(-1); ++i)
        EXPECT_EQ(tree2.GetItemData(i), types[tree2.GetItemPath(i)]) << tree2.GetItemPath(i).toStdString();
    EXPECT_EQ(tree2.GetItemPath(-1), plainNote);
    EXPECT_EQ(again->OpenNodePath, plainNote);
    EXPECT_EQ(again->OpenNodeType, 0);
    EXPECT_EQ(again->PlainEditor.GetText(), plainText);
    // The caret is back where it was left, at the end (positions count UTF-8 bytes).
    EXPECT_EQ(again->PlainEditor.Call(Sci::SCI_GETCURRENTPOS), plainText.toUtf8().size());
    EXPECT_EQ(again->RecycleTreeBox.GetItemCount(-1), 0);
    // The moved Markdown note and the restored HTML note open in their pages.
    ASSERT_TRUE(ClickTreeItem(tree2, ItemOfPath(tree2, movedNote)));
    ASSERT_TRUE(OpensInTime(*again, movedNote));
    EXPECT_EQ(again->GetWebEditorText(2), markdownText);
    ASSERT_TRUE(ClickTreeItem(tree2, ItemOfPath(tree2, htmlNote)));
    ASSERT_TRUE(OpensInTime(*again, htmlNote));
    EXPECT_EQ(again->GetWebEditorText(1), htmlText);
    EXPECT_TRUE(again->close());
}

// ---- A disk that takes nothing ------------------------------------------------

// Regression: with the disk full, a click on another note told that the
// write failed and then opened that note anyway, and the edit was gone. The
// note now stays open with its edits until a save goes through or the user
// gives the edits up.
TEST_F(EndToEndTest, ASaveThatFailsOnASwitchKeepsTheNoteOpenWithItsEdits)
{
    // The note store tells its failures in the drawn box, as in the program.
    RegisterNoteStoreMessageBox([](const Text& text, uint32_t flags, const Text& caption, int32_t fontSize) {
        return ShowInfoBoxEx(text, int32_t(flags), caption, Text(), nullptr, fontSize);
    });
    const auto unregister = qScopeGuard([] { RegisterNoteStoreMessageBox(nullptr); });
    LoadProgramSettings(Root());
    auto window = OpenMainWindow(Root());
    TreeBoxControl& tree = window->NoteTreeBox;
    rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;
    const Text plain = QStringLiteral("Calvenor\\文本");
    const Text markdown = QStringLiteral("Calvenor\\MD");
    const auto click = [&](const Text& path) { return ClickTreeItem(tree, ItemOfPath(tree, path)); };
    const auto isOpen = [&](const Text& path) { return OpensInTime(*window, path); };
    const auto type = [&](const Text& text) { TypeAtEnd(editor, text); };
    using namespace InfoBoxButton;
    const int32_t retry = Yes;
    const int32_t drop = No;
    const int32_t keepEditing = Cancel;

    ASSERT_TRUE(click(plain));
    ASSERT_TRUE(isOpen(plain));
    const Text stored = NodeFileText(Root(), plain);
    type(QStringLiteral(" 满盘时打的字"));
    const Text edited = editor.GetText();
    ASSERT_NE(edited, stored);

    // Full: the store tells of the failed write, the window asks; a retry
    // fails again, and the user keeps editing.
    {
        FileSizeLimit full(8);
        ASSERT_TRUE(full.IsActive());
        auto seen = std::make_shared<QStringList>();
        AnswerBoxesWith(seen, { Ok, retry, Ok, keepEditing });
        ASSERT_TRUE(click(markdown));
        ASSERT_TRUE(Eventually([&] { return seen->size() == 4; })) << seen->join(u'|').toStdString();
        EXPECT_TRUE(seen->at(0).contains(QStringLiteral("文本.txt"))) << seen->at(0).toStdString();
        EXPECT_TRUE(seen->at(1).startsWith(window->Texts.NoteNotSaved)) << seen->at(1).toStdString();
        EXPECT_EQ(seen->at(3), seen->at(1));
    }
    EXPECT_EQ(window->OpenNodePath, plain);
    EXPECT_EQ(window->OpenNodeType, 0);
    EXPECT_EQ(editor.GetText(), edited);
    EXPECT_EQ(tree.GetItemPath(-1), plain);
    EXPECT_EQ(window->PathBox.PathText, plain);
    EXPECT_EQ(NodeFileText(Root(), plain), stored);
    // The window stays as it was: no other editor in front, nothing more asked.
    WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(OpenDialogsOf<rg_TovrinXinXiKuangLei>().isEmpty());
    EXPECT_EQ(window->OpenNodePath, plain);

    // Space again: the same click saves and opens the other note.
    ASSERT_TRUE(click(markdown));
    ASSERT_TRUE(isOpen(markdown));
    EXPECT_EQ(NodeFileText(Root(), plain), edited);

    // Full again, and this time the user gives the edit up: the other note
    // opens, the file keeps what was saved before.
    ASSERT_TRUE(click(plain));
    ASSERT_TRUE(isOpen(plain));
    type(QStringLiteral(" 放弃的字"));
    {
        FileSizeLimit full(8);
        auto seen = std::make_shared<QStringList>();
        AnswerBoxesWith(seen, { Ok, drop });
        ASSERT_TRUE(click(markdown));
        ASSERT_TRUE(Eventually([&] { return seen->size() == 2; }));
        ASSERT_TRUE(isOpen(markdown));
    }
    EXPECT_EQ(tree.GetItemPath(-1), markdown);
    EXPECT_EQ(NodeFileText(Root(), plain), edited);
    EXPECT_TRUE(window->close());
}

// ---- Notes that can be read but not edited ---------------------------------

namespace {

// What the store told the user, its questions answered OK.
std::shared_ptr<QStringList> KeepStoreNotices()
{
    auto notices = std::make_shared<QStringList>();
    RegisterNoteStoreMessageBox([notices](const Text& text, uint32_t, const Text&, int32_t) {
        notices->append(text);
        return 1;
    });
    return notices;
}

// Called after each file step of the store while set.
std::function<void()> afterStoreStep;

} // namespace

// Regression: a rename whose text could not follow its folder (a full disk
// whose folders refuse changes) left the note to open empty, what was typed
// there was saved under the new name, and the next start passed over the
// rename: the note was split in two. The note now opens read-only with its
// text and the reason in the title until the rename is made, which the next
// note opened does once the disk takes changes again.
TEST_F(EndToEndTest, ANoteWhoseRenameWaitsOpensReadOnlyUntilTheRenameIsMade)
{
    PermissionsHeld held;
    if (!FoldersOf555RefuseChanges(folder.NativePath()))
        GTEST_SKIP() << "folders of mode 555 take changes here";
    const auto notices = KeepStoreNotices();
    const auto unregister = qScopeGuard([] {
        RegisterNoteStoreMessageBox(nullptr);
        AfterFileStep = nullptr;
        afterStoreStep = nullptr;
    });
    LoadProgramSettings(Root());
    auto window = OpenMainWindow(Root());
    TreeBoxControl& tree = window->NoteTreeBox;
    rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;
    const Text other = QStringLiteral("Calvenor\\文本");
    const Text parent = QStringLiteral("Calvenor\\文本2");
    const Text renamed = QStringLiteral("Calvenor\\文本三");
    const Text reason = window->Texts.NoteWaitsForChange;
    const auto click = [&](const Text& path) { return ClickTreeItem(tree, ItemOfPath(tree, path)); };
    const auto isOpen = [&](const Text& path) { return OpensInTime(*window, path); };
    const auto type = [&](const Text& text) { TypeAtEnd(editor, text); };
    const auto readOnly = [&] { return editor.Call(Sci::SCI_GETREADONLY) != 0; };

    // A note with children and a text of its own, saved.
    ASSERT_TRUE(click(parent));
    ASSERT_TRUE(isOpen(parent));
    type(QStringLiteral("改名前写的字"));
    const Text text = editor.GetText();
    ASSERT_FALSE(text.isEmpty());
    ASSERT_TRUE(click(other));
    ASSERT_TRUE(isOpen(other));
    ASSERT_TRUE(click(parent));
    ASSERT_TRUE(isOpen(parent));

    // The disk fills and the store's folders refuse changes right after the
    // folder has moved: neither the text nor the folder's way back follows.
    std::optional<FileSizeLimit> fullDisk;
    const QString store = folder.NativePathOf(QStringLiteral("元库"));
    afterStoreStep = [&] {
        if (!fullDisk && QFileInfo::exists(folder.NativePathOf(QStringLiteral("元库/Calvenor/文本三")))) {
            fullDisk.emplace(64);
            SetFolderModes(store, 0555);
        }
    };
    AfterFileStep = [] {
        if (afterStoreStep)
            afterStoreStep();
    };
    QTest::keyClick(&tree.RowSurface, Qt::Key_F2);
    ASSERT_TRUE(Eventually([&] { return tree.RenameBox.isVisible(); }));
    QTest::keyClick(&tree.RenameBox, Qt::Key_A, Qt::ControlModifier);
    TypeText(&tree.RenameBox, QStringLiteral("文本三"));
    QTest::keyClick(&tree.RenameBox, Qt::Key_Return);
    ASSERT_TRUE(Eventually([&] { return ItemOfPath(tree, renamed) >= 0; }));
    AfterFileStep = nullptr;
    ASSERT_TRUE(fullDisk.has_value());
    const auto liftFaults = qScopeGuard([&] {
        fullDisk.reset();
        SetFolderModes(store, 0755);
    });
    ASSERT_TRUE(QFileInfo::exists(folder.NativePathOf(QStringLiteral("元库/Calvenor/文本2.txt"))));
    ASSERT_FALSE(
        notices->filter(window->NoteStore.OperationTexts[rg_ShuBiJiLei::TextChangeUnfinished]).isEmpty())
        << notices->join(u'|').toStdString();

    // The renamed note, open or opened again, shows its text, can be read
    // but not changed, and the title says why.
    EXPECT_EQ(window->OpenNodePath, renamed);
    ASSERT_TRUE(readOnly());
    EXPECT_TRUE(window->windowTitle().endsWith(reason)) << window->windowTitle().toStdString();
    ASSERT_TRUE(click(other));
    ASSERT_TRUE(isOpen(other));
    EXPECT_FALSE(readOnly());
    EXPECT_FALSE(window->windowTitle().contains(reason));
    ASSERT_TRUE(click(renamed));
    ASSERT_TRUE(isOpen(renamed));
    EXPECT_EQ(editor.GetText(), text);
    EXPECT_TRUE(readOnly());
    EXPECT_TRUE(window->windowTitle().endsWith(reason)) << window->windowTitle().toStdString();
    type(QStringLiteral("等待时打的字"));
    EXPECT_EQ(editor.GetText(), text);
    ASSERT_TRUE(click(other));
    ASSERT_TRUE(isOpen(other));
    EXPECT_FALSE(QFileInfo::exists(folder.NativePathOf(QStringLiteral("元库/Calvenor/文本三.txt"))));

    // Room again: the next note opened finishes the rename, and the renamed
    // note opens for editing with its whole text.
    fullDisk.reset();
    SetFolderModes(store, 0755);
    ASSERT_TRUE(click(renamed));
    ASSERT_TRUE(isOpen(renamed));
    EXPECT_FALSE(QFileInfo::exists(folder.NativePathOf(QStringLiteral("临时数据"))));
    EXPECT_EQ(editor.GetText(), text);
    EXPECT_FALSE(readOnly());
    EXPECT_FALSE(window->windowTitle().contains(reason));
    type(QStringLiteral("之后打的字"));
    const Text edited = editor.GetText();
    EXPECT_EQ(edited, text + QStringLiteral("之后打的字"));
    ASSERT_TRUE(click(other));
    ASSERT_TRUE(isOpen(other));
    EXPECT_TRUE(window->close());
    window.reset();

    // The next start lists the note once, with its children and its text.
    LoadProgramSettings(Root());
    window = OpenMainWindow(Root());
    TreeBoxControl& again = window->NoteTreeBox;
    EXPECT_EQ(ItemOfPath(again, parent), -1);
    EXPECT_GE(ItemOfPath(again, renamed + QStringLiteral("\\子文本")), 0);
    EXPECT_GE(ItemOfPath(again, renamed + QStringLiteral("\\子MD")), 0);
    EXPECT_EQ(NodeFileText(Root(), renamed), edited);
    for (const char* gone : { "元库/Calvenor/文本2", "元库/Calvenor/文本2.txt", "元库/Calvenor/文本2.json" })
        EXPECT_FALSE(QFileInfo::exists(folder.NativePathOf(QString::fromUtf8(gone)))) << gone;
    EXPECT_TRUE(window->close());
}

// Regression: a note whose text file is a symbolic link opened for editing,
// and what was typed could only be dropped (the store writes nothing through
// a link). Such a note, plain or web, now opens read-only with the reason in
// the title, and the link and the file it leads to stay as they were. A text
// behind a link that leads out of the program folder is not read: the note
// opens empty, and the title says so rather than only that it is read-only.
TEST_F(EndToEndTest, ANoteWhoseTextIsALinkOpensReadOnly)
{
    KeepStoreNotices();
    const auto unregister = qScopeGuard([] { RegisterNoteStoreMessageBox(nullptr); });
    // The sample tree of a first start, then each note's text becomes a link:
    // a plain note's to a file in the program folder, the others' to files
    // outside it.
    LoadProgramSettings(Root());
    auto window = OpenMainWindow(Root());
    EXPECT_TRUE(window->close());
    window.reset();
    TempFolder outside;
    struct LinkedNote {
        Text path;
        QString link;
        QString target;
        QByteArray bytes;
        bool leadsOut;
    };
    const QList<LinkedNote> linked = {
        { QStringLiteral("Calvenor\\文本"), folder.NativePathOf(QStringLiteral("元库/Calvenor/文本.txt")),
            folder.NativePathOf(QStringLiteral("别处/文本.txt")), Utf16Bytes(QStringLiteral("链接到的文字")),
            false },
        { QStringLiteral("Calvenor\\MD2\\子文本"),
            folder.NativePathOf(QStringLiteral("元库/Calvenor/MD2/子文本.txt")),
            outside.NativePathOf(QStringLiteral("plain.txt")), Utf16Bytes(QStringLiteral("外面的文字")),
            true },
        { QStringLiteral("Calvenor\\MD"), folder.NativePathOf(QStringLiteral("元库/Calvenor/MD.txt")),
            outside.NativePathOf(QStringLiteral("md.txt")), Utf16Bytes(QStringLiteral("# 外面的笔记")),
            true },
        { QStringLiteral("Calvenor\\网页"), folder.NativePathOf(QStringLiteral("元库/Calvenor/网页.txt")),
            outside.NativePathOf(QStringLiteral("html.txt")), Utf16Bytes(QStringLiteral("<p>外面的网页</p>")),
            true },
    };
    for (const LinkedNote& note : linked) {
        WriteTestFile(note.target, note.bytes);
        QFile::remove(note.link);
        ASSERT_TRUE(QFile::link(note.target, note.link));
    }

    LoadProgramSettings(Root());
    window = OpenMainWindow(Root());
    TreeBoxControl& tree = window->NoteTreeBox;
    const Text away = QStringLiteral("Calvenor\\文本2");
    for (const LinkedNote& note : linked) {
        SCOPED_TRACE(note.path.toStdString());
        const Text reason = note.leadsOut ? window->Texts.NoteTextLinksOutside : window->Texts.NoteTextIsLink;
        if (tree.GetSelectedItem() != ItemOfPath(tree, away)) {
            ASSERT_TRUE(ClickTreeItem(tree, ItemOfPath(tree, away)));
        }
        ASSERT_TRUE(ClickTreeItem(tree, ItemOfPath(tree, note.path)));
        ASSERT_TRUE(OpensInTime(*window, note.path));
        ASSERT_TRUE(window->windowTitle().endsWith(reason)) << window->windowTitle().toStdString();
        const int32_t type = window->OpenNodeType;
        if (type == 0) {
            rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;
            const Text shown = editor.GetText();
            EXPECT_EQ(shown, note.leadsOut ? Text() : QStringLiteral("链接到的文字"));
            ASSERT_NE(editor.Call(Sci::SCI_GETREADONLY), 0);
            QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
            TypeText(&editor, QStringLiteral("typed 打的字"));
            EXPECT_EQ(editor.GetText(), shown);
        } else {
            BrowserBox& page = window->WebEditorBrowser(type);
            const Text shown = window->GetWebEditorText(type);
            const QString area = type == 1 ? QStringLiteral(".jodit-wysiwyg") : QStringLiteral(".cm-content");
            const QRect rect = PageElementRect(page, area);
            ASSERT_FALSE(rect.isEmpty());
            QTest::mouseClick(PageInput(page), Qt::LeftButton, Qt::NoModifier, rect.center());
            TypeText(PageInput(page), QStringLiteral("typed 打的字"));
            QTest::keyClick(PageInput(page), Qt::Key_Return);
            // Whatever the page was given has arrived by the time it answers.
            WaitUntil([] { return false; }, 300);
            EXPECT_EQ(window->GetWebEditorText(type), shown);
        }
    }
    ASSERT_TRUE(ClickTreeItem(tree, ItemOfPath(tree, away)));
    EXPECT_FALSE(window->windowTitle().contains(window->Texts.NoteTextIsLink));
    EXPECT_FALSE(window->windowTitle().contains(window->Texts.NoteTextLinksOutside));
    EXPECT_TRUE(window->close());
    window.reset();
    for (const LinkedNote& note : linked) {
        EXPECT_EQ(QFileInfo(note.link).symLinkTarget(), note.target) << note.path.toStdString();
        QFile target(note.target);
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        EXPECT_EQ(target.readAll(), note.bytes) << note.path.toStdString();
    }
}

// ---- Typing survives a kill -------------------------------------------------

// Starts the current test again in a copy of this program on the X display
// (the tests themselves run on Qt's offscreen platform), with the extra
// variables set. On an X server of its own (server), no window of a test
// running beside it lies under the pointer it moves; the process is the copy
// itself, so a kill reaches it.
void StartCurrentTestOnTheXDisplay(
    QProcess& process, const QProcessEnvironment& extra = {}, const PrivateXServer* server = nullptr)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = XDisplayEnvironment();
    if (server != nullptr)
        environment = server->For(environment);
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name()) });
}

// The child run of the kill tests below: the program folder it works on,
// the note it types into, and the file it makes once the typing is done;
// with KillChildEndsOnRequest set, it ends as the program does when the
// system asks it to.
const char* const KillChildFolder = "NOTES_KILL_CHILD_FOLDER";
const char* const KillChildNote = "NOTES_KILL_CHILD_NOTE";
const char* const KillChildTyped = "NOTES_KILL_CHILD_TYPED";
const char* const KillChildEndsOnRequest = "NOTES_KILL_CHILD_ENDS_ON_REQUEST";
const Text TypedBeforeTheKill = QStringLiteral("typed 打字 then killed");
constexpr int32_t ShortAutoSavePeriodMs = 1000;

// Opens the window on the folder, clicks the note, types into its editor
// and waits to be killed. The auto-save's period while the note changes is
// short (ten minutes when the child ends on request: only the end saves);
// its period while nothing changes is the program's own.
void TypeUntilKilled()
{
    const Text root = qEnvironmentVariable(KillChildFolder);
    const Text note = qEnvironmentVariable(KillChildNote);
    const bool endsOnRequest = qEnvironmentVariableIsSet(KillChildEndsOnRequest);
    LoadProgramSettings(root);
    auto window = OpenMainWindow(root);
    window->AutoSavePeriodMs = endsOnRequest ? 600000 : ShortAutoSavePeriodMs;
    if (endsOnRequest) {
        rg_ZhuChuangKouLei* program = window.get();
        WatchEndRequests([program] { program->EndOnRequest(); });
    }
    TreeBoxControl& tree = window->NoteTreeBox;
    const int32_t item = ItemOfPath(tree, note);
    ASSERT_GE(item, 0) << note.toStdString();
    ASSERT_NE(item, tree.GetSelectedItem());
    ASSERT_TRUE(ClickTreeItem(tree, item));
    ASSERT_TRUE(OpensInTime(*window, note));
    if (window->OpenNodeType == 0) {
        rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;
        TypeAtEnd(editor, TypedBeforeTheKill);
        ASSERT_TRUE(editor.GetText().endsWith(TypedBeforeTheKill));
    } else {
        BrowserBox& page = window->WebEditorBrowser(window->OpenNodeType);
        ASSERT_TRUE(ClickIntoPage(page, QStringLiteral(".cm-content"), QStringLiteral(".cm-editor")));
        QTest::keyClick(PageInput(page), Qt::Key_End, Qt::ControlModifier);
        TypeText(PageInput(page), TypedBeforeTheKill);
        ASSERT_TRUE(Eventually(
            [&] { return window->GetWebEditorText(window->OpenNodeType).contains(TypedBeforeTheKill); }));
    }
    WriteTestFile(qEnvironmentVariable(KillChildTyped), "typed");
    WaitUntil([&] { return !window->isVisible(); }, 600000);
    EXPECT_TRUE(endsOnRequest) << "the window closed without a request";
}

// For a plain and a Markdown note in turn, on a program folder of its own:
// starts the child of the kill tests typing into the note, waits until it
// has typed (typedAll) or ended, and hands it to end.
void ForEachTypingChild(bool endsOnRequest,
    const std::function<void(const Text& root, const Text& note, QProcess& child, bool typedAll)>& end)
{
    for (const Text& note : { QStringLiteral("Calvenor\\文本"), QStringLiteral("Calvenor\\MD") }) {
        SCOPED_TRACE(note.toStdString());
        TempFolder program;
        ASSERT_TRUE(CopyProgramEditorPages(program));
        const Text root = program.ProgramPath() + QStringLiteral("\\");
        const QString typed = program.NativePathOf(QStringLiteral("typed"));
        QProcessEnvironment environment;
        environment.insert(QString::fromLatin1(KillChildFolder), root);
        environment.insert(QString::fromLatin1(KillChildNote), note);
        environment.insert(QString::fromLatin1(KillChildTyped), typed);
        if (endsOnRequest)
            environment.insert(QString::fromLatin1(KillChildEndsOnRequest), QStringLiteral("1"));
        QProcess child;
        StartCurrentTestOnTheXDisplay(child, environment);
        const bool started = child.waitForStarted(30000);
        if (started)
            WaitUntil(
                [&] { return QFileInfo::exists(typed) || child.state() == QProcess::NotRunning; }, 180000);
        end(root, note, child, started && QFileInfo::exists(typed));
    }
}

// Regression: after a click on a note that switched away from an unchanged
// one, typing waited for the 30-minute idle period, and a kill lost it all.
// The program runs as a child on the X display, types into a plain and a
// Markdown note, and is killed with SIGKILL once the typing is on disk, or
// sixty periods later.
TEST_F(EndToEndTest, TypingIsOnDiskOneAutoSavePeriodLaterWhenTheProgramIsKilled)
{
    if (qEnvironmentVariableIsSet(KillChildFolder)) {
        TypeUntilKilled();
        return;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display (the test script runs the tests under Xvfb)";
    ForEachTypingChild(false, [](const Text& root, const Text& note, QProcess& child, bool typedAll) {
        // The typing reaches the disk within a few periods, however long a
        // loaded machine takes to save, and long before the idle period.
        if (typedAll)
            WaitUntil([&] { return NodeFileText(root, note).contains(TypedBeforeTheKill); },
                60 * ShortAutoSavePeriodMs);
        child.kill();
        child.waitForFinished(30000);
        ASSERT_TRUE(typedAll) << "the child did not get to type";
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        const Text stored = NodeFileText(root, note);
        EXPECT_TRUE(stored.contains(TypedBeforeTheKill)) << stored.toStdString();
    });
}

// The session ending (SIGTERM, as a shutdown or `kill` sends it) ends the
// program as its exit does: what was typed a moment before reaches the disk,
// where the auto-save would have written it ten minutes later.
TEST_F(EndToEndTest, TypingIsOnDiskWhenTheSystemAsksTheProgramToEnd)
{
    if (qEnvironmentVariableIsSet(KillChildFolder)) {
        TypeUntilKilled();
        return;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display (the test script runs the tests under Xvfb)";
    ForEachTypingChild(true, [](const Text& root, const Text& note, QProcess& child, bool typedAll) {
        EXPECT_FALSE(NodeFileText(root, note).contains(TypedBeforeTheKill)) << "saved before the request";
        child.terminate();
        const bool ended = WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 120000);
        if (!ended) {
            child.kill();
            child.waitForFinished(30000);
        }
        ASSERT_TRUE(typedAll) << "the child did not get to type";
        EXPECT_TRUE(ended);
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        const Text stored = NodeFileText(root, note);
        EXPECT_TRUE(stored.contains(TypedBeforeTheKill)) << stored.toStdString();
    });
}

// ---- The main window's native window ----------------------------------------

bool OnTheXDisplay()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// Runs the current test again in a copy of this program on the X display (an
// X server of its own, or the one the test runs beside); true when it passed
// there.
bool PassesOnTheXDisplay(bool ownServer = true)
{
    PrivateXServer server;
    if (ownServer && !server.Start()) {
        ADD_FAILURE() << "no X server of the test's own: " << server.Problem();
        return false;
    }
    QProcess process;
    StartCurrentTestOnTheXDisplay(process, {}, ownServer ? &server : nullptr);
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished(30000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Regression: the first web note shown made the main window trade its native
// window for an OpenGL-capable one (the window flickered, and its X window id
// changed). Runs in a copy of this program on the X display.
TEST_F(EndToEndTest, TheNativeWindowStaysWhenTheFirstWebNotesOpen)
{
    if (!OnTheXDisplay()) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X display (the test script runs the tests under Xvfb)";
        EXPECT_TRUE(PassesOnTheXDisplay(false));
        return;
    }
    auto window = std::make_unique<rg_ZhuChuangKouLei>(Root());
    window->CreateAsMainWindow();
    const WId shown = window->winId();
    ASSERT_TRUE(WaitUntil([&] { return window->IsReady(); }, WindowReadyLimitMs));
    EXPECT_EQ(window->winId(), shown);
    for (const Text& note : { QStringLiteral("Calvenor\\MD"), QStringLiteral("Calvenor\\网页") }) {
        SCOPED_TRACE(note.toStdString());
        ASSERT_TRUE(window->NoteTreeBox.SelectItemByPath(note, false));
        ASSERT_EQ(window->OpenNodeFilled, 1);
        WaitUntil([] { return false; }, 300); // the page is painted
        EXPECT_EQ(window->winId(), shown);
    }
}

// The files mapped into this process whose paths contain the text.
QStringList MappedFilesWith(const QString& text)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') && path.contains(text) && !found.contains(path))
            found.append(path);
    }
    return found;
}

// The command lines of this process's children that contain the text.
QStringList ChildCommandsWith(const QByteArray& text)
{
    QStringList found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QList<QByteArray> fields = ProcStatFields(QStringLiteral("/proc/%1/stat").arg(pid));
        if (fields.size() < 2 || fields[1] != self.toLatin1())
            continue;
        QFile commandFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!commandFile.open(QIODevice::ReadOnly))
            continue;
        const QByteArray command = commandFile.readAll().replace('\0', ' ');
        if (command.contains(text))
            found.append(QString::fromLocal8Bit(command));
    }
    return found;
}

// Regression: on the X display a start whose pages draw without the GPU
// loaded the software OpenGL driver for a context nothing drew with, and the
// web engine without its sandbox held the window's thread while it started a
// zygote process; both made the start slow. Runs in a copy of this program
// on the X display.
TEST_F(EndToEndTest, AStartWithoutTheGpuLoadsNoOpenGlDriverAndStartsNoZygote)
{
    if (!OnTheXDisplay()) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X display (the test script runs the tests under Xvfb)";
        EXPECT_TRUE(PassesOnTheXDisplay(false));
        return;
    }
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu"))
        GTEST_SKIP() << "the pages draw with the GPU here";
    auto window = std::make_unique<rg_ZhuChuangKouLei>(Root());
    window->CreateAsMainWindow();
    ASSERT_TRUE(
        WaitUntil([&] { return window->IsReady() && window->OpenNodeFilled == 1; }, WindowReadyLimitMs));
    const QStringList drivers
        = MappedFilesWith(QStringLiteral("_dri.so")) + MappedFilesWith(QStringLiteral("libGLX_mesa"));
    EXPECT_TRUE(drivers.isEmpty()) << drivers.join(u'\n').toStdString();
    if (flags.contains("--no-sandbox") || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        const QStringList zygotes = ChildCommandsWith("--type=zygote");
        EXPECT_TRUE(zygotes.isEmpty()) << zygotes.join(u'\n').toStdString();
    }
}

// ---- The X server's own pointer ---------------------------------------------

// Some faults show only with the X server's pointer: where a release goes when
// another window takes the mouse is the window system's choice, and Qt's test
// events never make it. These tests run in a copy of the test program on an
// X server of its own (the others run on Qt's offscreen platform) and move
// the pointer with xdotool.

bool CanRunOnTheXDisplay()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Moves the X pointer onto the widget's point and clicks the left button
// there, as the user's hand does: press and release come from the X server.
void ClickWithTheXPointer(QWidget& widget, const QPoint& point)
{
    const QPoint at = widget.mapToGlobal(point);
    EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                  { QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                      QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1") }),
        0);
}

// The first click on a web note after a start with a plain note open loads
// the note's page while the button is still down; the release never reaches
// the tree. The next click on another note must only open that note: the
// clicked web note stays where it was, on screen and on disk.
TEST_F(EndToEndTest, AClickOnAWebNoteWhosePageLoadsLeavesNoDragForTheNextClick)
{
    if (!OnTheXDisplay()) {
        if (!CanRunOnTheXDisplay())
            GTEST_SKIP() << "no Xvfb or no xdotool";
        EXPECT_TRUE(PassesOnTheXDisplay());
        return;
    }
    // A first run leaves the plain note "文本" open.
    const Text plain = QStringLiteral("Calvenor\\文本");
    LoadProgramSettings(Root());
    auto first = OpenMainWindow(Root());
    ASSERT_TRUE(ClickTreeItem(first->NoteTreeBox, ItemOfPath(first->NoteTreeBox, plain)));
    ASSERT_TRUE(OpensInTime(*first, plain));
    ASSERT_TRUE(first->close());
    first.reset();

    LoadProgramSettings(Root());
    auto window = OpenMainWindow(Root());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    TreeBoxControl& tree = window->NoteTreeBox;
    ASSERT_EQ(window->OpenNodePath, plain);
    for (const Text& web : { QStringLiteral("Calvenor\\MD"), QStringLiteral("Calvenor\\网页") }) {
        const Text moved = plain + u'\\' + GetPathFileName(web);
        const int32_t item = ItemOfPath(tree, web);
        ASSERT_GE(item, 0);
        ClickWithTheXPointer(tree.RowSurface, TreeRowPoint(tree, item));
        ASSERT_TRUE(OpensInTime(*window, web)) << web.toStdString();
        QTest::qWait(2500);
        ClickWithTheXPointer(tree.RowSurface, TreeRowPoint(tree, ItemOfPath(tree, plain)));
        EXPECT_TRUE(OpensInTime(*window, plain)) << window->OpenNodePath.toStdString();
        EXPECT_GE(ItemOfPath(tree, web), 0) << web.toStdString();
        EXPECT_EQ(ItemOfPath(tree, moved), -1) << moved.toStdString();
        EXPECT_TRUE(FileExists(Root() + QStringLiteral("元库\\") + web + QStringLiteral(".json")));
        EXPECT_FALSE(FileExists(Root() + QStringLiteral("元库\\") + moved + QStringLiteral(".json")));
        EXPECT_EQ(tree.Dragging, 0);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_TRUE(window->close());
}

// ---- The program itself, as a process of its own ----------------------------

#if defined(NOTES_HAVE_XCB)

// The X display of the test, spoken to as a window manager does.
class XDisplay {
public:
    XDisplay() { connection_ = xcb_connect(nullptr, nullptr); }
    ~XDisplay() { xcb_disconnect(connection_); }
    bool IsOpen() const { return xcb_connection_has_error(connection_) == 0; }

    // The shown top-level window of the process whose title contains the
    // text; 0 when there is none.
    xcb_window_t FindWindow(qint64 processId, const QString& titlePart)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_query_tree_reply_t* tree
            = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen->root), nullptr);
        if (tree == nullptr)
            return 0;
        xcb_window_t found = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == 0; ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
            const bool shown = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            const QByteArray processProperty = Property(children[i], "_NET_WM_PID", XCB_ATOM_CARDINAL);
            if (shown && processProperty.size() == 4
                && *reinterpret_cast<const quint32*>(processProperty.constData()) == quint32(processId)
                && QString::fromUtf8(Property(children[i], "_NET_WM_NAME", Atom("UTF8_STRING")))
                       .contains(titlePart))
                found = children[i];
        }
        free(tree);
        return found;
    }

    // Asks the window to close, as the close button of a window frame does.
    void RequestClose(xcb_window_t window)
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = Atom("WM_PROTOCOLS");
        event.data.data32[0] = Atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(
            connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

    // Opens a notification area on screen 0, as a desktop's panel does: a
    // window of this client takes the tray selection and the clients are
    // told. It takes no icon in; DockRequests counts the icons that ask.
    void OpenTray()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        tray_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, tray_, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection_, tray_, Atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        xcb_client_message_event_t manager {};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = screen->root;
        manager.type = Atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = Atom("_NET_SYSTEM_TRAY_S0");
        manager.data.data32[2] = tray_;
        xcb_send_event(connection_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&manager));
        xcb_flush(connection_);
    }

    // The notification area goes, its window with it, as when the panel ends.
    void CloseTray()
    {
        xcb_destroy_window(connection_, tray_);
        xcb_flush(connection_);
        tray_ = 0;
    }

    // The owner of the tray selection of screen 0; 0 when there is none.
    xcb_window_t TrayOwner()
    {
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, Atom("_NET_SYSTEM_TRAY_S0")), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
        free(reply);
        return owner;
    }

    // How many icons asked the open notification area to dock them since
    // the last call.
    int DockRequests()
    {
        int count = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE)
                ++count;
            free(event);
        }
        return count;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }

    QByteArray Property(xcb_window_t window, const char* name, xcb_atom_t type)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, Atom(name), type, 0, 1024), nullptr);
        QByteArray value;
        if (reply != nullptr)
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                xcb_get_property_value_length(reply));
        free(reply);
        return value;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t tray_ = 0;
};

// With the tray option on and no notification area on the display (no owner
// of the tray selection, as under a desktop without one), closing the window
// only hid it, and the program ran on with no way to reach it. The window
// hides only while a notification area is there to show its icon, asked at
// the moment of closing: once the area has gone, closing ends the window
// again. Runs in a copy of this program on an X server of its own.
TEST_F(EndToEndTest, TheTrayOptionHidesTheWindowOnlyWhileANotificationAreaIsThere)
{
    if (!OnTheXDisplay()) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "no Xvfb";
        EXPECT_TRUE(PassesOnTheXDisplay());
        return;
    }
    XDisplay display;
    ASSERT_TRUE(display.IsOpen());
    ASSERT_EQ(display.TrayOwner(), xcb_window_t(0)) << "the display has a notification area";
    auto window = OpenMainWindow(Root());
    window->TrayButton.SetChecked(1);
    window->OnButtonClick(&window->TrayButton, 0);
    ASSERT_TRUE(window->IsTrayIconShown());

    // No notification area: the window closes (and the program would end).
    EXPECT_TRUE(window->close()) << "the window was only hidden";
    EXPECT_FALSE(window->isVisible());

    // A notification area comes and the icon docks into it: closing hides.
    window->show();
    ASSERT_TRUE(Eventually([&] { return window->isVisible(); }));
    display.OpenTray();
    ASSERT_NE(display.TrayOwner(), xcb_window_t(0));
    EXPECT_TRUE(Eventually([&] { return display.DockRequests() > 0; })) << "the icon did not dock";
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());
    window->OnTrayNotify(1);
    EXPECT_TRUE(window->isVisible());

    // The notification area goes: closing ends the window again.
    display.CloseTray();
    ASSERT_EQ(display.TrayOwner(), xcb_window_t(0));
    QTest::qWait(100);
    EXPECT_TRUE(window->close()) << "the window was hidden to a notification area that has gone";
    EXPECT_FALSE(window->isVisible());
}

// The built program started from a fresh copy of its folder on the test's X
// display fills its store with the sample tree, and a close of its window
// ends it with everything saved and exit code 0.
TEST(EndToEndProgramTest, TheProgramStartsOnAFreshFolderAndEndsWhenItsWindowIsClosed)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    XDisplay display;
    ASSERT_TRUE(display.IsOpen());

    // A fresh copy of the program folder: what the build put there, without
    // the notes, backups and settings of a run of the built program itself.
    // The program file is hard-linked where the file system allows it: the
    // program finds its folder through its own file, so a symbolic link
    // would lead it back to the build.
    TempFolder copy;
    const QString built = BuiltProgramFolder();
    TextArray folders;
    TextArray files;
    ASSERT_TRUE(ListFolderTree(QString(built).replace(u'/', u'\\'), folders, files));
    const auto leftByARun = [](const Text& path) {
        const Text top = path.section(u'\\', 0, 0);
        return top == QStringLiteral("元库") || top == QStringLiteral("回收库")
            || top == QStringLiteral("备份") || top == QStringLiteral("软件配置.ini");
    };
    for (const Text& sub : folders) {
        if (!leftByARun(sub)) {
            ASSERT_TRUE(QDir().mkpath(copy.NativePathOf(sub)));
        }
    }
    const QString program = copy.NativePathOf(QStringLiteral("notes"));
    for (const Text& file : files) {
        if (leftByARun(file))
            continue;
        const QString source = built + u'/' + QString(file).replace(u'\\', u'/');
        const QString target = copy.NativePathOf(file);
        const bool linked = target == program
            && ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
        ASSERT_TRUE(linked || QFile::copy(source, target)) << file.toStdString();
    }
    ASSERT_TRUE(QFileInfo(program).isExecutable());

    QProcess process;
    process.setProcessEnvironment(XDisplayEnvironment());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setWorkingDirectory(copy.NativePath());
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(30000));

    // The store with the sample tree, then the shown window.
    const QString store = copy.NativePathOf(QStringLiteral("元库"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return QFileInfo::exists(store + QStringLiteral("/树视图.tree"))
                && QFileInfo::exists(store + QStringLiteral("/Calvenor/MD2/子网页.json"));
        },
        120000));
    xcb_window_t window = 0;
    EXPECT_TRUE(WaitUntil(
        [&] { return (window = display.FindWindow(process.processId(), QStringLiteral("1.3.0.0"))) != 0; },
        120000));
    if (window == 0) {
        process.kill();
        process.waitForFinished(30000);
        FAIL() << "the program's window did not show";
    }
    // Closed while the first web note's page is still loading after the
    // window showed: the program must end all the same.
    WaitUntil([] { return false; }, 600);

    display.RequestClose(window);
    const bool ended = WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 120000);
    if (!ended) {
        process.kill();
        process.waitForFinished(30000);
    }
    ASSERT_TRUE(ended) << "the program did not end when its window was closed";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    // The store is whole: the view and every sample node's metadata, and the
    // settings written on closing.
    const std::set<Text> stored = FilesBelow(store);
    for (const char* node : { "Calvenor", "Calvenor/文本", "Calvenor/MD", "Calvenor/网页", "Calvenor/文本2",
             "Calvenor/文本2/子文本", "Calvenor/文本2/子MD", "Calvenor/MD2", "Calvenor/MD2/子文本",
             "Calvenor/MD2/子网页" })
        EXPECT_TRUE(stored.count(QString::fromUtf8(node).replace(u'/', u'\\') + QStringLiteral(".json")))
            << node;
    EXPECT_TRUE(stored.count(QStringLiteral("树视图.tree")));
    const ByteBuffer settings = ReadWholeFile(copy.ProgramPathOf(QStringLiteral("软件配置.ini")));
    ASSERT_TRUE(settings.startsWith("\xFF\xFE"));
    EXPECT_TRUE(QString(reinterpret_cast<const QChar*>(settings.constData() + 2), (settings.size() - 2) / 2)
                    .contains(QStringLiteral("[主界面]")));
}

#endif

} // namespace
