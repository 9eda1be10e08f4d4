// The note tools in the real main window on a temporary program folder with
// the program's editor pages: the line calculator typed and on request, find
// in names, contents and the open editor with its tips and wrap-around (a
// find in the notes stopped by Escape or a new find, the window answering
// while it runs), reading aloud with the spoken word highlighted and saved as
// WAV (also without a sound device), the font panel, and the clear and paste
// buttons with undo.
#include "tests/app/main_window_support.h"

#include "app/startup/product_texts.h"
#include "app/tools/font_panel.h"
#include "app/tools/reading_aloud.h"
#include "dialogs/input_box.h"
#include "platform/clipboard.h"
#include "tests/support/busy_core.h"
#include "tests/support/page_kept_watch.h"
#include "widgets/dialog_hooks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QSet>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

using Sci = QsciScintillaBase;

// A sound device that takes the samples at once.
class SilentOutput : public SoundOutput {
public:
    bool Open(int, Text*) override { return true; }
    bool Write(const int16_t*, int) override { return true; }
    void Drain() override { }
    void Drop() override { }
};

// The font of the style the plain editor draws its first character in.
struct TextFont {
    std::string Face; // UTF-8, readable in failure messages
    long Size = 0;
    long Bold = 0;
};

TextFont FontOfText(const rg_TovrinHuoHuaBianJiKuang1& editor)
{
    const long style = editor.Call(Sci::SCI_GETSTYLEAT, 0);
    char face[128] = {};
    editor.SendScintilla(Sci::SCI_STYLEGETFONT, uintptr_t(style), static_cast<void*>(face));
    return { std::string(face), editor.Call(Sci::SCI_STYLEGETSIZE, style),
        editor.Call(Sci::SCI_STYLEGETBOLD, style) };
}

// What the editor draws of its first line of text (right of the margin):
// the width of the ink and how many pixels it covers.
struct Ink {
    int Width = 0;
    int Pixels = 0;
};

Ink FirstLineInk(rg_TovrinHuoHuaBianJiKuang1& editor)
{
    const QImage image = editor.grab().toImage();
    const int left = int(editor.Call(Sci::SCI_POINTXFROMPOSITION, 0, 0));
    const int top = int(editor.Call(Sci::SCI_POINTYFROMPOSITION, 0, 0));
    const int bottom = top + int(editor.Call(Sci::SCI_TEXTHEIGHT, 0));
    Ink ink;
    int first = -1;
    int last = -1;
    for (int y = qMax(0, top); y < qMin(bottom, image.height()); ++y) {
        for (int x = qMax(0, left); x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) >= 128)
                continue;
            ++ink.Pixels;
            first = first == -1 ? x : qMin(first, x);
            last = qMax(last, x);
        }
    }
    ink.Width = first == -1 ? 0 : last - first + 1;
    return ink;
}

class NoteToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CopyProgramEditorPages(folder))
            GTEST_SKIP() << "the editor pages are not built";
        RegisterTipBox([this](QWidget*, QWidget*, const Text& text, int32_t icon, int32_t, int32_t, int32_t,
                           int32_t) { tips.append(QString::number(icon) + QLatin1Char(' ') + text); });
    }
    void TearDown() override { RegisterTipBox(nullptr); }

    std::unique_ptr<rg_ZhuChuangKouLei> OpenWindow()
    {
        return OpenMainWindow(folder.ProgramPath() + QStringLiteral("\\"));
    }

    // Adds a top-level node with its text and returns its item.
    static int32_t AddNote(rg_ZhuChuangKouLei& window, const Text& name, int32_t type, const Text& text)
    {
        const int32_t item = window.NoteStore.AddNode(name, type, -1, 0);
        EXPECT_GE(item, 0);
        Text path = window.NoteTreeBox.GetItemPath(item);
        if (!text.isEmpty())
            window.NoteStore.SaveNodeText(text, path);
        return ItemOf(window, name);
    }

    static int32_t ItemOf(rg_ZhuChuangKouLei& window, const Text& name)
    {
        for (int32_t i = 0; i < window.NoteTreeBox.GetItemCount(-1); ++i)
            if (window.NoteTreeBox.GetItemText(i) == name)
                return i;
        return -1;
    }

    static void Open(rg_ZhuChuangKouLei& window, int32_t item)
    {
        window.NoteTreeBox.SelectItem(item);
        EXPECT_TRUE(WaitUntil([&] { return window.OpenNodePath == window.NoteTreeBox.GetItemPath(item); }));
    }

    // A fresh plain note holding text, the caret at its end.
    static void PlainNote(rg_ZhuChuangKouLei& window, const Text& text)
    {
        window.PlainEditor.SetText(text);
        const long end = window.PlainEditor.Call(Sci::SCI_GETTEXTLENGTH);
        window.PlainEditor.Call(Sci::SCI_SETSEL, end, end);
    }

    Text LastTip() const { return tips.isEmpty() ? Text() : tips.last(); }

    TempFolder folder;
    QStringList tips;
};

TEST_F(NoteToolsTest, CalculatorOnEqualsAndEnterAsTyped)
{
    auto window = OpenWindow();
    Open(*window, AddNote(*window, QStringLiteral("计算"), 0, Text()));
    rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;
    window->CalculateButton.Checked = 1;
    window->PlainEditor.setFocus();
    // The calculator writes the note line break of LineEndMode 0.
    const Text eol = QStringLiteral("\r\n");
    // What Enter itself inserts.
    const long mode = editor.Call(Sci::SCI_GETEOLMODE);
    const Text enter = mode == 0 ? QStringLiteral("\r\n")
        : mode == 1              ? QStringLiteral("\r")
                                 : QStringLiteral("\n");

    struct Case {
        const char16_t* typed; // before the last key
        const char* key; // "=" or "Enter"
        const char16_t* want; // the whole text afterwards
        long caretFromEnd; // the caret's distance from the end afterwards
    };
    const Case cases[] = {
        { u"12*3", "=", u"12*3=36", 0 },
        { u"1 + 2", "=", u"1+2=3", 0 },
        { u"1/8", "=", u"1/8=0.13(0.125)", 0 },
        { u"0.5*3", "=", u"0.5*3=1.5", 0 },
        { u"12*3+4/5", "=", u"12*3+4/5=36.8", 0 },
        { u"1000.07*3", "=", u"1000.07*3=3000.21", 0 },
        { u"2/3*100", "=", u"2/3*100=66.67(66.6666666667)", 0 },
        { u"１２＋３", "=", u"12+3=15", 0 },
        { u"total=1+2", "=", u"total=1+2=", 0 },
        { u"two words", "=", u"two words=", 0 },
        { u"12*3=99", "=", u"12*3=36", 0 },
    };
    for (const Case& c : cases) {
        PlainNote(*window, Text::fromUtf16(c.typed));
        QTest::keyClicks(&editor, QStringLiteral("="));
        EXPECT_EQ(editor.GetText(), Text::fromUtf16(c.want)) << Text::fromUtf16(c.typed).toStdString();
        EXPECT_EQ(editor.Call(Sci::SCI_GETCURRENTPOS), editor.Call(Sci::SCI_GETTEXTLENGTH));
    }

    // Enter at the end: the result and a new empty line.
    PlainNote(*window, QStringLiteral("10/3"));
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.GetText(), QStringLiteral("10/3=3.33(3.3333333333)") + eol);
    EXPECT_EQ(editor.GetCurrentLine(), 1);
    // A line that already holds its result only gets the line break.
    PlainNote(*window, QStringLiteral("12*3=36"));
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.GetText(), QStringLiteral("12*3=36") + eol);

    // Enter inside "1+23" after the 2 joins the halves again.
    PlainNote(*window, QStringLiteral("1+23"));
    editor.Call(Sci::SCI_SETSEL, 3, 3);
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.GetText(), QStringLiteral("1+23=24"));

    // Enter at the start of a line, or after prose, only breaks the line.
    PlainNote(*window, QStringLiteral("2*(3+4)"));
    editor.Call(Sci::SCI_SETSEL, 0, 0);
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.GetText(), enter + QStringLiteral("2*(3+4)"));
    PlainNote(*window, QStringLiteral("hello"));
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.GetText(), QStringLiteral("hello") + enter);

    // Ctrl+Enter only breaks the line while its option is checked.
    PlainNote(*window, QStringLiteral("2*3"));
    QTest::keyClick(&editor, Qt::Key_Return, Qt::ControlModifier);
    const Text ctrlEnter = editor.GetText();
    EXPECT_FALSE(ctrlEnter.contains(QStringLiteral("=6"))) << ctrlEnter.toStdString();

    // "No new line on Enter": the caret stays after the result.
    window->CalcMenu.SetItemChecked(MenuCommand::NoNewLineOnEnter, true);
    PlainNote(*window, QStringLiteral("2*(3+4)"));
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.GetText(), QStringLiteral("2*(3+4)=14"));
    window->CalcMenu.SetItemChecked(MenuCommand::NoNewLineOnEnter, false);

    // Options off, or the button unchecked: typed as is.
    window->CalcMenu.SetItemChecked(MenuCommand::ComputeOnEquals, false);
    PlainNote(*window, QStringLiteral("12*3"));
    QTest::keyClicks(&editor, QStringLiteral("="));
    EXPECT_EQ(editor.GetText(), QStringLiteral("12*3="));
    window->CalcMenu.SetItemChecked(MenuCommand::ComputeOnEquals, true);
    window->CalculateButton.Checked = 0;
    PlainNote(*window, QStringLiteral("12*3"));
    QTest::keyClicks(&editor, QStringLiteral("="));
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.GetText(), QStringLiteral("12*3=") + enter);

    // A line of 10,000 characters or more is not calculated by typing.
    window->CalculateButton.Checked = 1;
    Text longLine = QStringLiteral("1+").repeated(5000) + QStringLiteral("1");
    PlainNote(*window, longLine);
    QTest::keyClicks(&editor, QStringLiteral("="));
    EXPECT_EQ(editor.GetText(), longLine + QStringLiteral("="));
}

TEST_F(NoteToolsTest, CalculatorOnSelectedLinesAndTheCaretLine)
{
    auto window = OpenWindow();
    Open(*window, AddNote(*window, QStringLiteral("计算"), 0, Text()));
    rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;
    window->LineEndMode = 0;

    // Three lines with prose in the middle and a trailing line break.
    const Text text = QStringLiteral("1+1\r\nsome prose\r\n10/4=old\r\n");
    editor.Call(Sci::SCI_SETEOLMODE, 0);
    editor.SetText(text);
    editor.Call(Sci::SCI_SETSEL, 0, editor.Call(Sci::SCI_GETTEXTLENGTH));
    window->CalculateSelectedLines();
    const Text want = QStringLiteral("1+1=2\r\nsome prose\r\n10/4=2.5\r\n");
    EXPECT_EQ(editor.GetText(), want);
    EXPECT_EQ(editor.GetSelectedText(), want);

    // Lines typed with another line break are split at it too, and keep it.
    editor.SetText(QStringLiteral("2*2\nword\n3*3"));
    editor.Call(Sci::SCI_SETSEL, 0, editor.Call(Sci::SCI_GETTEXTLENGTH));
    window->CalculateSelectedLines();
    EXPECT_EQ(editor.GetText(), QStringLiteral("2*2=4\nword\n3*3=9"));

    // No selection: the caret's line, without its leading blanks.
    editor.SetText(QStringLiteral("x\r\n   6÷4\r\ny"));
    editor.Call(Sci::SCI_SETSEL, 6, 6);
    window->CalculateSelectedLines();
    EXPECT_EQ(editor.GetText(), QStringLiteral("x\r\n6/4=1.5\r\ny"));

    // A blank caret line: nothing happens.
    editor.SetText(QStringLiteral("1+1\r\n   \r\n"));
    editor.Call(Sci::SCI_SETSEL, 6, 6);
    window->CalculateSelectedLines();
    EXPECT_EQ(editor.GetText(), QStringLiteral("1+1\r\n   \r\n"));
}

// Enter, paste-all and the calculator write one line break, CR LF, into a
// plain note; the saved note with its selection, find and reading aloud
// keep to it.
TEST_F(NoteToolsTest, APlainNoteKeepsOneStyleOfLineBreak)
{
    auto window = OpenWindow();
    AddNote(*window, QStringLiteral("别的"), 0, QStringLiteral("x"));
    const int32_t fruit = AddNote(*window, QStringLiteral("水果"), 0, Text());
    const Text path = window->NoteTreeBox.GetItemPath(fruit);
    Open(*window, fruit);
    rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;
    window->CalculateButton.Checked = 1;
    editor.setFocus();
    for (const QString& line :
        { QStringLiteral("Orange"), QStringLiteral("10/3"), QStringLiteral("12*3=") }) {
        TypeText(&editor, line);
        QTest::keyClick(&editor, Qt::Key_Return);
    }
    TypeText(&editor, QStringLiteral("next"));
    EXPECT_EQ(editor.GetText(), QStringLiteral("Orange\r\n10/3=3.33(3.3333333333)\r\n12*3=36\r\nnext"));

    SetClipboardText(QStringLiteral("one\ntwo\rthree"));
    editor.RunMenuCommand(CodeEditCommand::PasteAll);
    const Text text = QStringLiteral("one\r\ntwo\r\nthree");
    EXPECT_EQ(editor.GetText(), text);

    // Saved as it stands, with the selection where it was.
    editor.Call(Sci::SCI_SETSEL, 5, 8);
    ASSERT_EQ(editor.GetSelectedText(), QStringLiteral("two"));
    Open(*window, ItemOf(*window, QStringLiteral("别的")));
    EXPECT_EQ(NodeFileText(folder.ProgramPath() + QStringLiteral("\\"), path), text);
    Open(*window, ItemOf(*window, QStringLiteral("水果")));
    EXPECT_EQ(editor.GetSelectedText(), QStringLiteral("two"));

    // Found and read aloud at the right places.
    window->FindTextCombo.SelectByText(QStringLiteral("three"));
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    EXPECT_EQ(window->NoteTreeBox.GetItemText(window->NoteTreeBox.SelectedItem), QStringLiteral("水果"));
    EXPECT_EQ(editor.GetSelectedText(), QStringLiteral("three"));
    window->Voice.SetSoundOutputFactory([] { return std::make_unique<SilentOutput>(); });
    editor.Call(Sci::SCI_SETSEL, 5, 5);
    QStringList highlighted;
    QObject::connect(&editor, &QsciScintilla::selectionChanged, [&] {
        if (window->StartReadingButton.Caption != window->Texts.StartReading && editor.HasSelection())
            highlighted.append(editor.GetSelectedText());
    });
    window->StartOrPauseReading();
    EXPECT_EQ(window->ReadingText, QStringLiteral("two\r\nthree"));
    ASSERT_TRUE(
        WaitUntil([&] { return window->StartReadingButton.Caption == window->Texts.StartReading; }, 60000));
    highlighted.removeDuplicates();
    EXPECT_EQ(highlighted, QStringList({ QStringLiteral("two"), QStringLiteral("three") }));
}

// The "粘贴" button put the clipboard's line breaks into a plain note as they
// were, beside the CR LF that typing and Ctrl+V give: the note was saved with
// mixed breaks. What it pastes takes the editor's line break, as Ctrl+V does.
TEST_F(NoteToolsTest, ThePasteButtonGivesAPlainNoteItsOwnLineBreaks)
{
    auto window = OpenWindow();
    AddNote(*window, QStringLiteral("别的"), 0, QStringLiteral("x"));
    const int32_t note = AddNote(*window, QStringLiteral("粘贴"), 0, QStringLiteral("旧"));
    const Text path = window->NoteTreeBox.GetItemPath(note);
    const Text folderPath = folder.ProgramPath() + QStringLiteral("\\");
    const struct {
        QString Clipboard;
        QString Saved;
    } cases[] = {
        { QStringLiteral("a\nb"), QStringLiteral("a\r\nb") },
        { QStringLiteral("a\rb"), QStringLiteral("a\r\nb") },
        { QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb") },
        { QStringLiteral("1\n2\r3\r\n\n4\r"), QStringLiteral("1\r\n2\r\n3\r\n\r\n4\r\n") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Clipboard.toStdString());
        Open(*window, note);
        SetClipboardText(c.Clipboard);
        ClickControl(window->PasteContentButton);
        EXPECT_EQ(window->PlainEditor.GetText(), c.Saved);
        // Saved on leaving the note.
        Open(*window, ItemOf(*window, QStringLiteral("别的")));
        EXPECT_EQ(NodeFileText(folderPath, path), c.Saved);
    }
}

// Regression: "清空" and "粘贴" put their text in the way a note that opens
// is put in, which starts the editor's undo history anew: Ctrl+Z brought
// nothing back, and the next switch saved the loss. They are edits in the
// editor now, and the editor has the keys: Ctrl+Z brings the note back, the
// switch then leaves its file as it was, and a second Ctrl+Z reaches no
// further back than the note as it opened. So does the plain editor's
// "粘贴全部".
TEST_F(NoteToolsTest, ClearAndPasteAreTakenBackByUndoInEveryEditor)
{
    auto window = OpenWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
    const Text folderPath = folder.ProgramPath() + QStringLiteral("\\");
    const Text pasted = QStringLiteral("剪贴板的文字");
    const struct {
        int32_t Type;
        int32_t Mode; // the web page's mode: 0 its default, 1 the other
        Text Note;
    } notes[] = {
        { 0, 0, QStringLiteral("第一行\r\n第二行") },
        { 2, 0, QStringLiteral("# 标题\r\n\r\n正文 *强调*") },
        { 2, 1, QStringLiteral("# 标题\r\n\r\n正文 *强调*") },
        { 1, 0, QStringLiteral("<p>旧的<strong>内容</strong></p>") },
        { 1, 1, QStringLiteral("<p>旧的<strong>内容</strong></p>") },
    };
    const Text other = QStringLiteral("别的");
    AddNote(*window, other, 0, QStringLiteral("x"));
    const auto nameOf = [](int32_t type) { return QStringLiteral("笔记%1").arg(type); };
    for (const int32_t type : { 0, 1, 2 })
        AddNote(*window, nameOf(type), type, Text());
    const auto open = [&](const Text& name) { Open(*window, ItemOf(*window, name)); };
    const auto editorText = [&](int32_t type) {
        return type == 0 ? window->PlainEditor.GetText() : window->GetWebEditorText(type);
    };
    const auto editorInput = [&](int32_t type) -> QWidget* {
        if (type == 0)
            return &window->PlainEditor;
        QWebEngineView* view = window->WebEditorBrowser(type).WebView();
        return view->focusProxy() ? view->focusProxy() : view;
    };
    // Clicks into the editor's text as the user does, and waits until the
    // editor has the keys.
    const auto clickInto = [&](int32_t type, int32_t mode) {
        if (type == 0) {
            ClickControl(*window->PlainEditor.viewport());
            return window->PlainEditor.hasFocus();
        }
        BrowserBox& page = window->WebEditorBrowser(type);
        const QString editor = type == 2 ? QStringLiteral(".cm-content")
            : mode == 0                  ? QStringLiteral(".jodit-wysiwyg")
                                         : QStringLiteral("textarea.jodit-source__mirror");
        const Text corner = page.ExecuteScriptSync(
            QStringLiteral("(() => { const r = document.querySelector('%1').getBoundingClientRect();"
                           " return [r.x + 20, r.y + 8]; })()")
                .arg(editor),
            PageAnswerLimitMs);
        const QJsonArray point = QJsonDocument::fromJson(corner.toUtf8()).array();
        QTest::mouseClick(editorInput(type), Qt::LeftButton, Qt::NoModifier,
            QPoint(point.at(0).toInt(), point.at(1).toInt()));
        return WaitUntil([&] {
            return page.ExecuteScriptSync(
                       QStringLiteral("document.activeElement.closest('%1') ? 1 : 0").arg(editor),
                       PageAnswerLimitMs)
                == QStringLiteral("1");
        });
    };
    for (const auto& note : notes) {
        Text path = window->NoteTreeBox.GetItemPath(ItemOf(*window, nameOf(note.Type)));
        for (const bool paste : { false, true }) {
            SCOPED_TRACE(QStringLiteral("type %1, mode %2, %3")
                             .arg(note.Type)
                             .arg(note.Mode)
                             .arg(paste ? QStringLiteral("粘贴") : QStringLiteral("清空"))
                             .toStdString());
            open(other);
            ASSERT_GE(window->NoteStore.SaveNodeText(note.Note, path), 0);
            open(nameOf(note.Type));
            ASSERT_TRUE(WaitUntil([&] { return window->OpenNodeFilled == 1; }, 30000));
            if (note.Type != 0)
                window->SetWebEditorMode(note.Type, note.Mode);
            ASSERT_EQ(editorText(note.Type), note.Note);

            SetClipboardText(pasted);
            ClickControl(paste ? window->PasteContentButton : window->ClearContentButton);
            if (paste)
                EXPECT_TRUE(editorText(note.Type).contains(pasted)) << editorText(note.Type).toStdString();
            else
                EXPECT_EQ(editorText(note.Type), Text());

            // The editor has the keys: Ctrl+Z at once, as the user presses
            // it; after the paste, the user clicks into the text first.
            EXPECT_EQ(QApplication::focusWidget(), editorInput(note.Type));
            if (paste) {
                ASSERT_TRUE(clickInto(note.Type, note.Mode));
            }
            QWidget* keys = QApplication::focusWidget();
            ASSERT_NE(keys, nullptr);
            QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_TRUE(WaitUntil([&] { return editorText(note.Type) == note.Note; }))
                << editorText(note.Type).toStdString();
            QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
            QTest::qWait(300);
            EXPECT_EQ(editorText(note.Type), note.Note) << "undo stops at the note as it opened";

            open(other);
            EXPECT_EQ(NodeFileText(folderPath, path), note.Note);
        }
        if (note.Type != 0)
            window->SetWebEditorMode(note.Type, 0);
    }

    // The plain editor's "粘贴全部", chosen in its right-click menu.
    const Text plainPath = window->NoteTreeBox.GetItemPath(ItemOf(*window, nameOf(0)));
    open(nameOf(0));
    rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;
    editor.setFocus();
    auto chosen = std::make_shared<bool>(false);
    ChooseInNextPopup(QStringLiteral("粘贴全部"), chosen);
    ClickControl(*editor.viewport(), Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return *chosen; }));
    EXPECT_EQ(editor.GetText(), pasted);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.GetText(), notes[0].Note);
    open(other);
    EXPECT_EQ(NodeFileText(folderPath, plainPath), notes[0].Note);
    window->close();
    ForgetProgramSettings();
}

TEST_F(NoteToolsTest, FindInNotesByNameAndContentWithWrapAroundAndTips)
{
    auto window = OpenWindow();
    const int32_t apples
        = AddNote(*window, QStringLiteral("Apples"), 0, QStringLiteral("red fruit\r\nand a pear"));
    AddNote(*window, QStringLiteral("Pears"), 0, QStringLiteral("green fruit"));
    AddNote(*window, QStringLiteral("Plums"), 0, QStringLiteral("PEAR or plum 2024-05-01"));
    TreeBoxControl& tree = window->NoteTreeBox;
    Open(*window, tree.GetItemCount(-1) - 1);

    // An empty find text: the warning, nothing searched.
    window->FindTextCombo.SelectByText(Text());
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    EXPECT_EQ(LastTip(), QStringLiteral("48 请先输入查找内容"));
    window->FindInOpenEditorCommand(&window->FindInContentButton, 0);
    EXPECT_EQ(LastTip(), QStringLiteral("48 请先输入查找内容"));

    // A name hit, searched from the last node: wraps to the top.
    window->FindTextCombo.SelectByText(QStringLiteral("pears"));
    window->FindMenu.SetItemChecked(MenuCommand::IgnoreCase, true);
    window->FindInNotesCommand(&window->FindInNamesButton, 0, 0);
    EXPECT_TRUE(LastTip().startsWith(QStringLiteral("64 已在笔记名中找到("))) << LastTip().toStdString();
    EXPECT_TRUE(LastTip().endsWith(QStringLiteral(")：pears"))) << LastTip().toStdString();
    EXPECT_EQ(tree.GetItemText(tree.SelectedItem), QStringLiteral("Pears"));

    // A content hit comes before a later name hit; the hit is selected in the editor.
    Open(*window, apples - 1 >= 0 ? apples - 1 : 0);
    window->FindTextCombo.SelectByText(QStringLiteral("pear"));
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    EXPECT_TRUE(LastTip().startsWith(QStringLiteral("64 已在笔记内容中找到("))) << LastTip().toStdString();
    EXPECT_EQ(tree.GetItemText(tree.SelectedItem), QStringLiteral("Apples"));
    EXPECT_EQ(window->PlainEditor.GetSelectedText(), QStringLiteral("pear"));

    // Case matched: "PEAR" is only in Plums.
    window->FindMenu.SetItemChecked(MenuCommand::IgnoreCase, false);
    window->FindTextCombo.SelectByText(QStringLiteral("PEAR"));
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    EXPECT_EQ(tree.GetItemText(tree.SelectedItem), QStringLiteral("Plums"));

    // Wildcards, with "|" as alternation.
    window->MatchModeCombo.SelectItem(1);
    window->FindTextCombo.SelectByText(QStringLiteral("gr?en f*t|nothing"));
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    EXPECT_TRUE(LastTip().endsWith(QStringLiteral("：green fruit"))) << LastTip().toStdString();
    EXPECT_EQ(tree.GetItemText(tree.SelectedItem), QStringLiteral("Pears"));

    // A regular expression: the hit text is the matched text.
    window->MatchModeCombo.SelectItem(2);
    window->FindTextCombo.SelectByText(QStringLiteral("\\d{4}-\\d\\d"));
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    EXPECT_TRUE(LastTip().endsWith(QStringLiteral("：2024-05"))) << LastTip().toStdString();
    EXPECT_EQ(window->PlainEditor.GetSelectedText(), QStringLiteral("2024-05"));

    // A pattern that does not compile is told; one that matches nowhere is
    // not found.
    window->FindTextCombo.SelectByText(QStringLiteral("(unclosed"));
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    EXPECT_TRUE(LastTip().startsWith(QStringLiteral("48 查找内容不是有效的正则表达式")))
        << LastTip().toStdString();
    window->FindTextCombo.SelectByText(QStringLiteral("(a+)+$b"));
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    EXPECT_TRUE(LastTip().startsWith(QStringLiteral("48 未找到("))) << LastTip().toStdString();

    // Enter in the find box finds in names and contents.
    window->MatchModeCombo.SelectItem(0);
    window->FindTextCombo.SelectByText(QStringLiteral("green"));
    EXPECT_EQ(window->OnFindBoxKey(&window->FindTextCombo, 13), 1);
    EXPECT_TRUE(LastTip().startsWith(QStringLiteral("64 已在笔记内容中找到("))) << LastTip().toStdString();
    EXPECT_EQ(tree.GetItemText(tree.SelectedItem), QStringLiteral("Pears"));

    // Nothing anywhere.
    window->MatchModeCombo.SelectItem(0);
    window->FindTextCombo.SelectByText(QStringLiteral("kiwi"));
    window->FindInNotesCommand(&window->FindButton, 1, 1);
    EXPECT_TRUE(LastTip().startsWith(QStringLiteral("48 未找到("))) << LastTip().toStdString();
    EXPECT_TRUE(LastTip().endsWith(QStringLiteral(")：kiwi"))) << LastTip().toStdString();
}

TEST_F(NoteToolsTest, FindInNotesRangesAndTheSearchHitRecord)
{
    auto window = OpenWindow();
    AddNote(*window, QStringLiteral("One"), 0, QStringLiteral("xx needle"));
    AddNote(*window, QStringLiteral("needle"), 0, QStringLiteral("needle"));
    window->FindPattern = QStringLiteral("needle");
    window->FindMatchMode = 0;
    window->FindIgnoreCase = 0;
    const int32_t one = ItemOf(*window, QStringLiteral("One"));
    const int32_t named = ItemOf(*window, QStringLiteral("needle"));

    rg_ZhaoDaoNeiRongLei hit;
    EXPECT_EQ(window->FindInNotes(-1, -1, 0, 1, hit), std::min(one, named));
    // A node whose name and text both match is a name hit.
    EXPECT_EQ(window->FindInNotes(named - 1, named, 0, 1, hit), named);
    EXPECT_EQ(hit.HitPosition, -1);
    EXPECT_EQ(window->FindInNotes(one - 1, one, 0, 1, hit), one);
    EXPECT_EQ(hit.HitPosition, 3);
    EXPECT_EQ(hit.HitText, QStringLiteral("needle"));
    // Names only skip the text hit; backwards from -1 starts at the last item.
    EXPECT_EQ(window->FindInNotes(one - 1, one, 0, 0, hit), -1);
    EXPECT_EQ(window->FindInNotes(-1, -1, 1, 1, hit), std::max(one, named));

    // A tree change made while the search lets messages through stops it
    // rather than read a node that moved.
    QTimer::singleShot(
        0, window.get(), [&] { window->NoteStore.AddNode(QStringLiteral("Extra"), 0, -1, 0); });
    EXPECT_EQ(window->FindInNotes(-1, -1, 0, 1, hit), -1);
    EXPECT_GE(ItemOf(*window, QStringLiteral("Extra")), 0);
    EXPECT_GE(window->FindInNotes(-1, -1, 0, 1, hit), 0);

    rg_ZhaoDaoNeiRongLei same;
    same.HitText = hit.HitText;
    same.HitPosition = hit.HitPosition;
    EXPECT_TRUE(same.IsEqual(hit));
    same.HitPosition = 7;
    EXPECT_FALSE(same.IsEqual(hit));
}

TEST_F(NoteToolsTest, FindInNotesVisitsTheTreeInOrderAndWrapsAround)
{
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;
    // Appended after the sample notes: fruit (quince, pear), other.
    AddNote(*window, QStringLiteral("fruit"), 0, QStringLiteral("medlar jam"));
    const int32_t fruit = ItemOf(*window, QStringLiteral("fruit"));
    for (const auto& [name, text] :
        { std::pair { u"quince", u"nothing here" }, std::pair { u"pear", u"a quince tart" } }) {
        ASSERT_GE(window->NoteStore.AddNode(QString::fromUtf16(name), 0, fruit, 0), 0);
        Text path = tree.GetItemPath(ItemOf(*window, QString::fromUtf16(name)));
        window->NoteStore.SaveNodeText(QString::fromUtf16(text), path);
    }
    AddNote(*window, QStringLiteral("other"), 0, QStringLiteral("quince and medlar"));
    ASSERT_EQ(ItemOf(*window, QStringLiteral("other")), tree.GetItemCount(-1) - 1);
    ASSERT_EQ(ItemOf(*window, QStringLiteral("pear")), fruit + 2);
    window->MatchModeCombo.SelectItem(0);
    window->FindMenu.SetItemChecked(MenuCommand::IgnoreCase, false);

    struct Case {
        const char* from; // the selected node
        int32_t backwards;
        int32_t contentsToo;
        const char16_t* find;
        const char16_t* editorText; // typed into the open note, unsaved; null: none
        const char* found; // the node selected afterwards; null: not found
        bool inName;
        int32_t caret; // where the hit is selected in the plain editor; -1 a name hit
    };
    const Case cases[] = {
        // A name hit in the next node comes before a text hit after it.
        { "fruit", 0, 1, u"quince", nullptr, "quince", true, -1 },
        { "quince", 0, 1, u"quince", nullptr, "pear", false, 2 },
        { "pear", 0, 1, u"quince", nullptr, "other", false, 0 },
        // From the last node the search wraps to the top.
        { "other", 0, 1, u"quince", nullptr, "quince", true, -1 },
        // Backwards, the text of the node before; names only skip the texts.
        { "pear", 1, 1, u"medlar", nullptr, "fruit", false, 0 },
        { "pear", 1, 0, u"medlar", nullptr, nullptr, false, -1 },
        { "other", 1, 0, u"quince", nullptr, "quince", true, -1 },
        // The selected node itself is searched last, after the wrap.
        { "other", 0, 0, u"other", nullptr, "other", true, -1 },
        { "pear", 0, 1, u"tart", nullptr, "pear", false, 9 },
        // The open note's unsaved text is what is searched, not its file.
        { "fruit", 0, 1, u"kumquat", u"fig and kumquat", "fruit", false, 8 },
        { "pear", 0, 1, u"tart", u"fig", nullptr, false, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + QString::fromUtf16(c.find).toStdString());
        Open(*window, ItemOf(*window, QString::fromLatin1(c.from)));
        if (c.editorText != nullptr)
            window->PlainEditor.SetText(QString::fromUtf16(c.editorText));
        window->PlainEditor.Call(Sci::SCI_SETSEL, 0, 0);
        window->FindTextCombo.SelectByText(QString::fromUtf16(c.find));
        window->FindInNotesCommand(
            c.contentsToo ? &window->FindButton : &window->FindInNamesButton, c.backwards, c.contentsToo);
        if (c.found == nullptr) {
            EXPECT_TRUE(LastTip().startsWith(QStringLiteral("48 未找到("))) << LastTip().toStdString();
            EXPECT_EQ(tree.GetItemText(tree.SelectedItem), QString::fromLatin1(c.from));
            continue;
        }
        EXPECT_TRUE(LastTip().startsWith(
            c.inName ? QStringLiteral("64 已在笔记名中找到(") : QStringLiteral("64 已在笔记内容中找到(")))
            << LastTip().toStdString();
        EXPECT_EQ(tree.GetItemText(tree.SelectedItem), QString::fromLatin1(c.found));
        if (c.caret >= 0) {
            EXPECT_EQ(window->PlainEditor.GetSelectedText(), QString::fromUtf16(c.find));
            EXPECT_EQ(window->PlainEditor.Call(Sci::SCI_GETSELECTIONSTART), c.caret);
        }
    }
}

TEST_F(NoteToolsTest, EscapeStopsTheRunningFindInNotes)
{
    auto window = OpenWindow();
    Open(*window, AddNote(*window, QStringLiteral("first"), 0, Text()));
    AddNote(*window, QStringLiteral("second"), 0, QStringLiteral("a hidden word"));
    window->MatchModeCombo.SelectItem(0);
    window->FindTextCombo.SelectByText(QStringLiteral("hidden"));
    const qsizetype tipsBefore = tips.size();
    // Escape reaches the window while the search runs: it ends without a
    // result and without a tip.
    QCoreApplication::postEvent(
        &window->FindTextCombo.Edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    EXPECT_EQ(tips.size(), tipsBefore) << LastTip().toStdString();
    EXPECT_EQ(window->NoteTreeBox.GetItemText(window->NoteTreeBox.SelectedItem), QStringLiteral("first"));

    // The next find runs as usual.
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    EXPECT_TRUE(LastTip().startsWith(QStringLiteral("64 已在笔记内容中找到("))) << LastTip().toStdString();
    EXPECT_EQ(window->NoteTreeBox.GetItemText(window->NoteTreeBox.SelectedItem), QStringLiteral("second"));
}

TEST_F(NoteToolsTest, ANewFindStopsTheRunningOneAndRunsInItsPlace)
{
    auto window = OpenWindow();
    Open(*window, AddNote(*window, QStringLiteral("first"), 0, Text()));
    AddNote(*window, QStringLiteral("second"), 0, QStringLiteral("a hidden word"));
    AddNote(*window, QStringLiteral("third"), 0, Text());
    window->MatchModeCombo.SelectItem(0);
    window->FindTextCombo.SelectByText(QStringLiteral("hidden"));
    const qsizetype tipsBefore = tips.size();
    // While the search for "hidden" runs, a names-only find for "third" is asked for.
    QTimer::singleShot(0, window.get(), [&] {
        window->FindTextCombo.SelectByText(QStringLiteral("third"));
        window->FindInNotesCommand(&window->FindInNamesButton, 0, 0);
    });
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    ASSERT_EQ(tips.size(), tipsBefore + 1) << LastTip().toStdString();
    EXPECT_TRUE(LastTip().startsWith(QStringLiteral("64 已在笔记名中找到("))) << LastTip().toStdString();
    EXPECT_TRUE(LastTip().endsWith(QStringLiteral("：third"))) << LastTip().toStdString();
    EXPECT_EQ(window->NoteTreeBox.GetItemText(window->NoteTreeBox.SelectedItem), QStringLiteral("third"));
}

TEST_F(NoteToolsTest, TheWindowAnswersEventsWhileFindWaitsForANoteFile)
{
    auto window = OpenWindow();
    Open(*window, AddNote(*window, QStringLiteral("first"), 0, Text()));
    const int32_t slow = AddNote(*window, QStringLiteral("slow"), 0, QStringLiteral("x"));
    // The slow note's text file becomes a pipe: reading it waits until the
    // writer below has written and closed it, as a file on a slow disk would.
    const QString file = ToNativePath(
        window->NoteStore.StoreRoot + window->NoteTreeBox.GetItemPath(slow) + QStringLiteral(".txt"));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    window->NoteStore.NodeTextCache.clear();

    std::atomic<bool> readerIn { false };
    std::atomic<bool> written { false };
    std::atomic<bool> answeredMeanwhile { false };
    std::thread writer([&] {
        int fd = -1;
        for (int64_t start = GetTickCount64Ms(); fd < 0 && GetTickCount64Ms() - start < 20000; SleepMs(1))
            fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        readerIn = true;
        for (int64_t start = GetTickCount64Ms(); !answeredMeanwhile && GetTickCount64Ms() - start < 5000;)
            SleepMs(1);
        written = true;
        const QByteArray text(reinterpret_cast<const char*>(u"nothing to find"), 30);
        EXPECT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
        ::close(fd);
    });
    // A timer of the window's thread: it runs only while that thread answers events.
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        // Between the reader's open and the writer's text: while the note is read.
        if (readerIn && !written)
            answeredMeanwhile = true;
    });
    ticks.start(5);
    window->MatchModeCombo.SelectItem(0);
    window->FindTextCombo.SelectByText(QStringLiteral("zebrafish"));
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    ticks.stop();
    writer.join();
    EXPECT_TRUE(readerIn);
    EXPECT_TRUE(answeredMeanwhile);
    EXPECT_TRUE(LastTip().startsWith(QStringLiteral("48 未找到("))) << LastTip().toStdString();
    QFile::remove(file);
}

TEST_F(NoteToolsTest, FindNeverReadsANoteFileThroughALinkThatLeadsOut)
{
    auto window = OpenWindow();
    Open(*window, AddNote(*window, QStringLiteral("first"), 0, Text()));
    const int32_t linked = AddNote(*window, QStringLiteral("linked"), 0, QStringLiteral("x"));
    // The note's text file becomes a link to a file outside the program folder.
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("secret.txt"));
    QFile secret(target);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(reinterpret_cast<const char*>(u"an outside word"), 30);
    secret.close();
    const QString file = ToNativePath(
        window->NoteStore.StoreRoot + window->NoteTreeBox.GetItemPath(linked) + QStringLiteral(".txt"));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link(target, file));
    window->NoteStore.NodeTextCache.clear();

    window->MatchModeCombo.SelectItem(0);
    window->FindTextCombo.SelectByText(QStringLiteral("outside"));
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    EXPECT_TRUE(LastTip().startsWith(QStringLiteral("48 未找到("))) << LastTip().toStdString();
    EXPECT_EQ(window->NoteTreeBox.GetItemText(window->NoteTreeBox.SelectedItem), QStringLiteral("first"));
}

TEST_F(NoteToolsTest, FindInTheOpenWebEditorAndInAPlainNote)
{
    auto window = OpenWindow();
    const int32_t md
        = AddNote(*window, QStringLiteral("Markdown"), 2, QStringLiteral("# Title\n\nfirst cat, second cat"));
    Open(*window, md);
    ASSERT_TRUE(WaitUntil([&] { return window->WebPageReady(2); }, 30000));
    EXPECT_TRUE(window->FindInWebEditor(QStringLiteral("cat"), 0, 1, 0, 0).isEmpty());
    window->MatchModeCombo.SelectItem(0);
    window->FindTextCombo.SelectByText(QStringLiteral("cat"));
    window->FindInOpenEditorCommand(&window->FindInContentButton, 0);
    EXPECT_EQ(LastTip(), QStringLiteral("64 已找到：cat"));
    window->FindTextCombo.SelectByText(QStringLiteral("dog"));
    window->FindInOpenEditorCommand(&window->FindInContentButton, 0);
    EXPECT_EQ(LastTip(), QStringLiteral("48 未找到：dog"));
    window->MatchModeCombo.SelectItem(2);
    window->FindTextCombo.SelectByText(QStringLiteral("s\\w+d"));
    window->FindInOpenEditorCommand(&window->FindInContentButton, 0);
    EXPECT_EQ(LastTip(), QStringLiteral("64 已找到：second"));

    // A content hit of the note search in a web note is selected in its page.
    Open(*window,
        ItemOf(*window, QStringLiteral("Plain")) >= 0 ? ItemOf(*window, QStringLiteral("Plain")) : 0);
    window->MatchModeCombo.SelectItem(0);
    window->FindTextCombo.SelectByText(QStringLiteral("second cat"));
    Open(*window, 0);
    window->FindInNotesCommand(&window->FindButton, 0, 1);
    EXPECT_TRUE(LastTip().startsWith(QStringLiteral("64 已在笔记内容中找到("))) << LastTip().toStdString();
    EXPECT_EQ(window->NoteTreeBox.GetItemText(window->NoteTreeBox.SelectedItem), QStringLiteral("Markdown"));
    EXPECT_TRUE(WaitUntil([&] { return window->GetWebSelectedText(2) == QStringLiteral("second cat"); }))
        << window->GetWebSelectedText(2).toStdString();

    // A plain note: text only before the caret is found by the second pass.
    Open(*window, AddNote(*window, QStringLiteral("Plain"), 0, QStringLiteral("alpha beta")));
    window->PlainEditor.Call(Sci::SCI_SETSEL, 10, 10);
    window->MatchModeCombo.SelectItem(0);
    window->FindTextCombo.SelectByText(QStringLiteral("alpha"));
    window->FindInOpenEditorCommand(&window->FindInContentButton, 0);
    EXPECT_EQ(LastTip(), QStringLiteral("64 已找到：alpha"));
    EXPECT_EQ(window->PlainEditor.GetSelectedText(), QStringLiteral("alpha"));
}

// A note that a find with a regular expression runs over, in one editor, on
// a quiet machine or with the program on a core shared with busy loops.
struct CostlyFindCase {
    const char* what;
    int32_t type;
    const char16_t* note;
    const char16_t* edited;
    bool busy;
};

void PrintTo(const CostlyFindCase& c, std::ostream* out)
{
    *out << c.what;
}

class CostlyFindTest : public NoteToolsTest, public ::testing::WithParamInterface<CostlyFindCase> { };

// Regression: a find with a regular expression that backtracks without end
// ("(a+)+$" over a run of "a" that ends in "!") held a web note's page, and
// with it the window, for a minute of the page's processor time, and then
// said "not found"; the plain editor refused the pattern as "not found" too.
// In every editor the find ends within a few seconds and says that the
// pattern is too costly; the editor goes on answering: the next find selects
// its hit and an edit is saved.
TEST_P(CostlyFindTest, ARegexFindThatBacktracksWithoutEndIsToldAsTooCostlyAndTheEditorGoesOn)
{
    const CostlyFindCase& c = GetParam();
    auto window = OpenWindow();
    const int32_t away = AddNote(*window, QStringLiteral("away"), 0, QStringLiteral("away"));
    const Text path = window->NoteTreeBox.GetItemPath(
        AddNote(*window, QStringLiteral("run"), c.type, Text::fromUtf16(c.note)));
    Open(*window, ItemOf(*window, QStringLiteral("run")));
    if (c.type != 0) {
        ASSERT_TRUE(WaitUntil([&] { return window->WebPageReady(c.type) && window->OpenNodeFilled; }));
    }

    window->FindMenu.SetItemChecked(MenuCommand::IgnoreCase, false);
    window->MatchModeCombo.SelectItem(2);
    window->FindTextCombo.SelectByText(QStringLiteral("(a+)+$"));
    std::optional<BusyCore> busy;
    if (c.busy)
        busy.emplace(6);
    // The bound counts the time the page (and the window) could work: the
    // busy core, and a machine loaded besides, are not the find's.
    QElapsedTimer took;
    PageKeptWatch kept;
    kept.Start(c.type != 0 ? window->WebEditorBrowser(c.type).RenderProcessId() : 0);
    took.start();
    window->FindInOpenEditorCommand(&window->FindInContentButton, 0);
    ASSERT_TRUE(kept.InBound(took, 20000)) << "the find held the window " << took.elapsed() << " ms, "
                                           << kept.KeptMs() << " ms of it kept from a processor";
    EXPECT_EQ(LastTip(), QStringLiteral("48 ") + window->Texts.FindTooCostly + QStringLiteral("：(a+)+$"))
        << LastTip().toStdString();
    if (c.type != 0) {
        EXPECT_FALSE(window->WebEditors.IsPageHung(c.type));
    }

    window->FindTextCombo.SelectByText(QStringLiteral("a{3}!"));
    window->FindInOpenEditorCommand(&window->FindInContentButton, 0);
    EXPECT_EQ(LastTip(), QStringLiteral("64 已找到：aaa!")) << LastTip().toStdString();
    EXPECT_EQ(c.type == 0 ? window->PlainEditor.GetSelectedText() : window->GetWebSelectedText(c.type),
        QStringLiteral("aaa!"));

    const Text edited = Text::fromUtf16(c.edited);
    if (c.type == 0) {
        window->PlainEditor.ReplaceAllText(edited);
    } else {
        ASSERT_TRUE(window->WebEditors.ReplaceWebEditorText(edited, c.type));
    }
    Open(*window, away);
    EXPECT_EQ(NodeFileText(folder.ProgramPath() + QStringLiteral("\\"), path), edited);
}

INSTANTIATE_TEST_SUITE_P(Editors, CostlyFindTest,
    ::testing::Values(CostlyFindCase { "Plain", 0, u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", u"edited", false },
        CostlyFindCase { "Markdown", 2, u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", u"edited", false },
        CostlyFindCase { "Html", 1, u"<p>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!</p>", u"<p>edited</p>", false },
        CostlyFindCase { "MarkdownOnABusyCore", 2, u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", u"edited", true },
        CostlyFindCase {
            "HtmlOnABusyCore", 1, u"<p>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!</p>", u"<p>edited</p>", true }),
    [](const ::testing::TestParamInfo<CostlyFindCase>& info) { return std::string(info.param.what); });

// Regression: the tree's find took a regular expression that the library
// gave up on ("(a+)+$" over a run of "a" that ends in "!") for no hit and
// said "not found". It says that the pattern is too costly, as the note's own
// find does, whether the run lies in a note's name or in its text, and the
// selection stays.
TEST_F(NoteToolsTest, TheTreesFindTellsARegexGivenUpOnAsTooCostly)
{
    struct Case {
        const char* what;
        Text name;
        Text text;
        int32_t contentsToo;
    };
    const Text run = Text(34, QChar('a')) + QStringLiteral("!");
    const Case cases[] = {
        { "in a name, names only", run, QStringLiteral("text"), 0 },
        { "in a name, names and texts", run, QStringLiteral("text"), 1 },
        { "in a text", QStringLiteral("run"), run, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder own;
        ASSERT_TRUE(CopyProgramEditorPages(own));
        auto window = OpenMainWindow(own.ProgramPath() + QStringLiteral("\\"));
        AddNote(*window, c.name, 0, c.text);
        const int32_t selected = 1;
        Open(*window, selected);
        window->FindMenu.SetItemChecked(MenuCommand::IgnoreCase, false);
        window->MatchModeCombo.SelectItem(2);
        window->FindTextCombo.SelectByText(QStringLiteral("(a+)+$"));
        window->FindInNotesCommand(c.contentsToo ? static_cast<QWidget*>(&window->FindButton)
                                                 : static_cast<QWidget*>(&window->FindInNamesButton),
            0, c.contentsToo);
        EXPECT_EQ(LastTip(), QStringLiteral("48 ") + window->Texts.FindTooCostly + QStringLiteral("：(a+)+$"))
            << LastTip().toStdString();
        EXPECT_EQ(window->NoteTreeBox.SelectedItem, selected);

        window->ReadFindSettings();
        rg_ZhaoDaoNeiRongLei hit;
        EXPECT_EQ(window->FindInNotes(-1, -1, 0, c.contentsToo, hit), -1);
        EXPECT_EQ(hit.TooCostly, 1);
        // A pattern the library runs to the end leaves the mark off again.
        window->FindPattern = QStringLiteral("a{3}!");
        EXPECT_EQ(window->FindInNotes(-1, -1, 0, c.contentsToo, hit), ItemOf(*window, c.name));
        EXPECT_EQ(hit.TooCostly, 0);
        EXPECT_EQ(hit.HitText, QStringLiteral("aaa!"));
        window->close();
    }
}

// A find with a regular expression, which runs away from the page's thread,
// selects its hit far down a long note and brings it into the editor's view,
// in both pages, and goes on from there.
TEST_F(NoteToolsTest, ARegexFindInALongWebNoteSelectsItsHitInView)
{
    Text lines;
    Text paragraphs;
    for (int i = 1; i <= 3000; ++i) {
        lines += QStringLiteral("第%1行 of the note\n").arg(i);
        paragraphs += QStringLiteral("<p>第%1行 of the note</p>").arg(i);
    }
    // Whether the page shows the hit inside its scrolled editor: the
    // caret's line in the Markdown editor, the selection in the HTML one.
    const QString markdownInView
        = QStringLiteral("(() => { const s = document.querySelector('.cm-scroller');"
                         " const line = document.querySelector('.cm-activeLine');"
                         " if (!line || s.scrollTop <= 0) return false;"
                         " const b = line.getBoundingClientRect(); const v = s.getBoundingClientRect();"
                         " return b.top >= v.top && b.bottom <= v.bottom; })()");
    const QString htmlInView
        = QStringLiteral("(() => { const selection = window.getSelection();"
                         " if (!selection.rangeCount) return false;"
                         " const b = selection.getRangeAt(0).getBoundingClientRect();"
                         " return b.height > 0 && b.top >= 0 && b.bottom <= innerHeight; })()");
    const struct {
        const char* what;
        int32_t type;
        const Text& note;
        const QString& inView;
    } cases[] = {
        { "Markdown", 2, lines, markdownInView },
        { "HTML", 1, paragraphs, htmlInView },
    };
    auto window = OpenWindow();
    window->FindMenu.SetItemChecked(MenuCommand::IgnoreCase, false);
    window->MatchModeCombo.SelectItem(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Text name = QStringLiteral("long ") + QLatin1String(c.what);
        Open(*window, AddNote(*window, name, c.type, c.note));
        ASSERT_TRUE(WaitUntil([&] { return window->WebPageReady(c.type) && window->OpenNodeFilled; }));
        window->SetWebSelectionRange(c.type, 0, 0, Text());

        window->FindTextCombo.SelectByText(QStringLiteral("第29\\d\\d行"));
        window->FindInOpenEditorCommand(&window->FindInContentButton, 0);
        EXPECT_EQ(LastTip(), QStringLiteral("64 已找到：第2900行")) << LastTip().toStdString();
        EXPECT_EQ(window->GetWebSelectedText(c.type), QStringLiteral("第2900行"));
        BrowserBox& page = window->WebEditorBrowser(c.type);
        EXPECT_TRUE(WaitUntil([&] {
            return page.ExecuteScriptSync(c.inView, 10000) == QStringLiteral("true");
        })) << "the hit is not in view";

        window->FindInOpenEditorCommand(&window->FindInContentButton, 0);
        EXPECT_EQ(window->GetWebSelectedText(c.type), QStringLiteral("第2901行"));
    }
}

TEST_F(NoteToolsTest, ReadingAloudHighlightsEachWordAndRestoresTheSelection)
{
    auto window = OpenWindow();
    Open(*window, AddNote(*window, QStringLiteral("朗读"), 0, QStringLiteral("one 中文 three")));
    window->Voice.SetSoundOutputFactory([] { return std::make_unique<SilentOutput>(); });
    // Switching the panel on fills the voice list.
    window->ReadAloudButton.Checked = 1;
    window->OnButtonClick(&window->ReadAloudButton, 0);
    EXPECT_TRUE(window->ReadAloudPanel.isVisible());
    ASSERT_GT(window->VoiceCombo.ItemCount(), 0);
    bool chinese = false;
    for (int32_t i = 0; i < window->VoiceCombo.ItemCount(); ++i) {
        window->VoiceCombo.SelectItem(i);
        chinese = chinese
            || window->VoiceCombo.GetText().contains(QStringLiteral("Chinese"), Qt::CaseInsensitive)
            || window->VoiceCombo.GetText().contains(QStringLiteral("中文"));
    }
    EXPECT_TRUE(chinese);
    window->VoiceCombo.SelectItem(0);

    rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;
    editor.Call(Sci::SCI_SETSEL, 0, 0);
    QStringList highlighted;
    QObject::connect(&editor, &QsciScintilla::selectionChanged, [&] {
        if (window->StartReadingButton.Caption != window->Texts.StartReading && editor.HasSelection())
            highlighted.append(editor.GetSelectedText());
    });
    window->StartOrPauseReading();
    EXPECT_EQ(window->ReadingText, QStringLiteral("one 中文 three"));
    EXPECT_EQ(window->StartReadingButton.Caption, window->Texts.PauseReading);
    ASSERT_TRUE(
        WaitUntil([&] { return window->StartReadingButton.Caption == window->Texts.StartReading; }, 60000));
    highlighted.removeDuplicates();
    EXPECT_TRUE(highlighted.contains(QStringLiteral("one")))
        << highlighted.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(highlighted.contains(QStringLiteral("three")))
        << highlighted.join(QLatin1Char('|')).toStdString();
    // The caret is back where the reading started, and the reading text is cleared.
    EXPECT_EQ(editor.Call(Sci::SCI_GETSELECTIONSTART), 0);
    EXPECT_EQ(editor.Call(Sci::SCI_GETSELECTIONEND), 0);
    EXPECT_TRUE(window->ReadingText.isEmpty());

    // Only blanks after the caret: the whole note is read. A selection is read exactly.
    editor.Call(Sci::SCI_SETSEL, editor.Call(Sci::SCI_GETTEXTLENGTH), editor.Call(Sci::SCI_GETTEXTLENGTH));
    window->CollectTextToRead();
    EXPECT_EQ(window->ReadingText, QStringLiteral("one 中文 three"));
    editor.Call(Sci::SCI_SETSEL, 4, 10);
    window->CollectTextToRead();
    EXPECT_EQ(window->ReadingText, QStringLiteral("中文"));
    EXPECT_EQ(window->ReadingStart, 4);
    EXPECT_EQ(window->ReadingEnd, 10);

    // Word events after the reading ended select nothing.
    editor.Call(Sci::SCI_SETSEL, 1, 1);
    window->OnSpeechWord(&window->Voice, 0, 3);
    EXPECT_FALSE(editor.HasSelection());

    // Saving as WAV: 2 channels, 16000 Hz, 8 bits, with audio for the text.
    editor.Call(Sci::SCI_SETSEL, 0, 0);
    const Text wav = folder.ProgramPathOf(QStringLiteral("reading.wav"));
    ASSERT_TRUE(window->WriteReadingToWaveFile(wav));
    const ByteBuffer bytes = ReadWholeFile(wav);
    ASSERT_GT(bytes.size(), 44);
    const auto u16 = [&](int at) { return int(uint8_t(bytes[at])) | int(uint8_t(bytes[at + 1])) << 8; };
    const auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
    EXPECT_EQ(bytes.mid(8, 4), QByteArray("WAVE"));
    EXPECT_EQ(u16(20), 1); // PCM
    EXPECT_EQ(u16(22), 2);
    EXPECT_EQ(u32(24), 16000);
    EXPECT_EQ(u16(34), 8);
    // Three words at the normal rate last well over a quarter second and under ten.
    const double seconds = double(bytes.size() - 44) / (16000 * 2);
    EXPECT_GT(seconds, 0.25);
    EXPECT_LT(seconds, 10.0);
}

TEST_F(NoteToolsTest, ReadingPausesResumesAndStops)
{
    auto window = OpenWindow();
    Open(*window,
        AddNote(*window, QStringLiteral("朗读"), 0, QStringLiteral("a long text to read ").repeated(40)));
    window->Voice.SetSoundOutputFactory([] { return std::make_unique<SilentOutput>(); });
    window->PlainEditor.Call(Sci::SCI_SETSEL, 2, 6);
    window->StartOrPauseReading();
    EXPECT_EQ(window->StartReadingButton.Caption, window->Texts.PauseReading);
    EXPECT_EQ(window->StopReadingButton.Disabled, 0);
    window->StartOrPauseReading();
    EXPECT_EQ(window->StartReadingButton.Caption, window->Texts.ResumeReading);
    EXPECT_TRUE(window->Voice.IsPaused());
    window->StartOrPauseReading();
    EXPECT_EQ(window->StartReadingButton.Caption, window->Texts.PauseReading);
    window->StopReading(true);
    EXPECT_EQ(window->StartReadingButton.Caption, window->Texts.StartReading);
    EXPECT_NE(window->StopReadingButton.Disabled, 0);
    EXPECT_EQ(window->PlainEditor.Call(Sci::SCI_GETSELECTIONSTART), 2);
    EXPECT_EQ(window->PlainEditor.Call(Sci::SCI_GETSELECTIONEND), 6);

    // The rate table: no item counts as the slowest, past the list as the fastest.
    EXPECT_EQ(ReadingRateOfIndex(-1), -6);
    EXPECT_EQ(ReadingRateOfIndex(3), 0);
    EXPECT_EQ(ReadingRateOfIndex(9), 6);
}

// Applying a language pack during a reading set the start button back to
// "开始朗读", so that its next click started the reading afresh while the
// stop button stayed enabled.
TEST_F(NoteToolsTest, ALanguageSwitchKeepsTheReadingStateOnTheStartButton)
{
    const QString packs = folder.NativePathOf(QStringLiteral("Calvenor多国语言包"));
    ASSERT_TRUE(QDir().mkpath(packs));
    ASSERT_TRUE(QFile::copy(BuiltProgramFolder() + QStringLiteral("/Calvenor多国语言包/语言包_English.json"),
        packs + QStringLiteral("/语言包_English.json")));
    auto window = OpenWindow();
    Open(*window,
        AddNote(*window, QStringLiteral("朗读"), 0, QStringLiteral("a long text to read ").repeated(400)));
    window->Voice.SetSoundOutputFactory([] { return std::make_unique<SilentOutput>(); });
    rg_TovrinAnNiu1& start = window->StartReadingButton;
    const auto switchTo = [&](const QString& language) {
        if (language.isEmpty())
            window->LanguageCombo.SelectItem(0);
        else
            window->LanguageCombo.SelectByText(language);
        window->OnLanguageSelected();
    };

    switchTo(QStringLiteral("English"));
    EXPECT_EQ(start.Caption, QStringLiteral("Start reading"));
    QTest::mouseClick(&start, Qt::LeftButton);
    ASSERT_EQ(start.Caption, QStringLiteral("Pause reading"));
    switchTo(QString());
    EXPECT_EQ(start.Caption, QStringLiteral("暂停朗读")) << "reading";
    EXPECT_EQ(window->StopReadingButton.Disabled, 0);

    QTest::mouseClick(&start, Qt::LeftButton);
    EXPECT_EQ(start.Caption, QStringLiteral("继续朗读"));
    EXPECT_TRUE(window->Voice.IsPaused());
    switchTo(QStringLiteral("English"));
    EXPECT_EQ(start.Caption, QStringLiteral("Resume reading")) << "paused";
    QTest::mouseClick(&start, Qt::LeftButton);
    EXPECT_EQ(start.Caption, QStringLiteral("Pause reading"));
    EXPECT_FALSE(window->Voice.IsPaused());

    QTest::mouseClick(&window->StopReadingButton, Qt::LeftButton);
    EXPECT_EQ(start.Caption, QStringLiteral("Start reading"));
    switchTo(QString());
    EXPECT_EQ(start.Caption, QStringLiteral("开始朗读")) << "idle";
    EXPECT_NE(window->StopReadingButton.Disabled, 0);
}

// The help button shows the language pack's help text, and the built-in
// description without a pack; the tip for a find pattern that does not
// compile follows the pack too, and the English pack has a text for every
// text the window translates.
TEST_F(NoteToolsTest, TheHelpTextAndEveryTipFollowTheLanguagePack)
{
    const QString packs = folder.NativePathOf(QStringLiteral("Calvenor多国语言包"));
    ASSERT_TRUE(QDir().mkpath(packs));
    const QString englishFile = packs + QStringLiteral("/语言包_English.json");
    ASSERT_TRUE(QFile::copy(
        BuiltProgramFolder() + QStringLiteral("/Calvenor多国语言包/语言包_English.json"), englishFile));
    const auto readPack = [](const QString& file, const QString& language) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return QJsonDocument::fromJson(f.readAll())
            .object()
            .value(QStringLiteral("Calvenor多国语言包"))
            .toObject()
            .value(language)
            .toObject();
    };
    const QJsonObject english = readPack(englishFile, QStringLiteral("English"));
    const QJsonObject englishTexts = english.value(QStringLiteral("常量")).toObject();

    SetProductTexts(); // as the start-up does
    ASSERT_FALSE(ProductDescription.isEmpty());
    auto window = OpenWindow();
    const auto switchTo = [&](const QString& language) {
        if (language.isEmpty())
            window->LanguageCombo.SelectItem(0);
        else
            window->LanguageCombo.SelectByText(language);
        window->OnLanguageSelected();
    };
    const auto helpShown = [&] {
        auto shown = std::make_shared<Text>();
        AnswerNextDialog<rg_TovrinShuRuKuangLei>([shown](rg_TovrinShuRuKuangLei* box) {
            *shown = box->TextField.GetText();
            box->close();
        });
        window->OnButtonClick(&window->HelpButton, 0);
        return *shown;
    };
    const auto badPatternTip = [&] {
        window->MatchModeCombo.SelectItem(2);
        window->FindTextCombo.SelectByText(QStringLiteral("(unclosed"));
        window->FindInNotesCommand(&window->FindButton, 0, 1);
        const Text tip = LastTip();
        window->FindInOpenEditorCommand(&window->FindInContentButton, 0);
        EXPECT_EQ(LastTip(), tip);
        return tip;
    };

    switchTo(QStringLiteral("English"));
    const Text englishHelp = englishTexts.value(QStringLiteral("疑点说明")).toString();
    ASSERT_FALSE(englishHelp.isEmpty());
    EXPECT_EQ(helpShown(), englishHelp);
    EXPECT_EQ(badPatternTip(),
        QStringLiteral("48 ") + englishTexts.value(QStringLiteral("查找内容不是有效的正则表达式")).toString()
            + QStringLiteral("：(unclosed"));

    switchTo(QString());
    EXPECT_EQ(helpShown(), ProductDescription);
    EXPECT_EQ(badPatternTip(), QStringLiteral("48 查找内容不是有效的正则表达式：(unclosed"));

    // Every key the window collects for its built-in pack is in the English pack.
    window->LanguagePack.LanguagePackMode = 0;
    window->LanguagePack.SwitchLanguage(Text());
    window->ApplyLanguagePack(1);
    const QJsonObject builtIn = readPack(packs + QStringLiteral("/语言包_中文.json"), QStringLiteral("中文"));
    ASSERT_FALSE(builtIn.isEmpty());
    QStringList missing;
    const std::function<void(const QJsonObject&, const QJsonObject&, const QString&)> compare
        = [&](const QJsonObject& collected, const QJsonObject& translated, const QString& at) {
              for (auto it = collected.begin(); it != collected.end(); ++it) {
                  const QJsonValue there = translated.value(it.key());
                  if (it.value().isObject())
                      compare(it.value().toObject(), there.toObject(), at + it.key() + QLatin1Char('.'));
                  else if (!there.isString())
                      missing.append(at + it.key());
              }
          };
    compare(builtIn, english, QString());
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}

TEST_F(NoteToolsTest, WithoutASoundDeviceTheStartButtonTellsWhyAndTheRightClickStillSavesAWav)
{
    auto window = OpenWindow();
    Open(*window, AddNote(*window, QStringLiteral("朗读"), 0, QStringLiteral("没有声音也能保存")));
    window->ReadAloudButton.Checked = 1;
    window->OnButtonClick(&window->ReadAloudButton, 0);
    ASSERT_GT(window->VoiceCombo.ItemCount(), 0);
    window->VoiceCombo.SelectItem(0);
    const Text voice = window->VoiceCombo.GetText();
    rg_TovrinAnNiu1& start = window->StartReadingButton;
    rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;

    // No sound device: the reading ends at once, the box says why, and the
    // selection that was to be read is back.
    window->Voice.SetSoundOutputFactory(&CreateMissingSoundOutput);
    editor.Call(Sci::SCI_SETSEL, 0, 6); // "没有"
    auto failed = AnswerNextBox();
    QTest::mouseClick(&start, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return failed->Shown; }));
    EXPECT_EQ(failed->Message,
        QStringLiteral("朗读失败！。\r\n\r\n当前语音引擎：") + voice
            + QStringLiteral("\r\n\r\n找不到可用的声音输出设备"));
    EXPECT_EQ(failed->Title, QStringLiteral("信息:"));
    EXPECT_EQ(failed->FontSize, 15);
    EXPECT_EQ(start.Caption, window->Texts.StartReading);
    EXPECT_NE(window->StopReadingButton.Disabled, 0);
    EXPECT_TRUE(window->ReadingText.isEmpty());
    EXPECT_EQ(editor.Call(Sci::SCI_GETSELECTIONSTART), 0);
    EXPECT_EQ(editor.Call(Sci::SCI_GETSELECTIONEND), 6);

    // While a reading is under way (here paused) a right click only asks to
    // stop it first.
    window->Voice.SetSoundOutputFactory([] { return std::make_unique<SilentOutput>(); });
    QTest::mouseClick(&start, Qt::LeftButton);
    QTest::mouseClick(&start, Qt::LeftButton);
    ASSERT_EQ(start.Caption, window->Texts.ResumeReading);
    auto stopFirst = AnswerNextBox();
    QTest::mouseClick(&start, Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return stopFirst->Shown; }));
    EXPECT_EQ(stopFirst->Message, QStringLiteral("请先停止朗读再文本转语音保存到文件！"));
    EXPECT_EQ(stopFirst->Title, QStringLiteral("信息:"));
    QTest::mouseClick(&window->StopReadingButton, Qt::LeftButton);
    ASSERT_EQ(start.Caption, window->Texts.StartReading);

    // Idle again, and still without a sound device: the right click saves
    // the reading into the file chosen in the save dialog and says so.
    window->Voice.SetSoundOutputFactory(&CreateMissingSoundOutput);
    TempFolder out;
    const QString wav = out.NativePathOf(QStringLiteral("朗读.wav"));
    QString dialogTitle;
    ChooseFileInNextDialog(wav, &dialogTitle);
    auto saved = AnswerNextBox();
    QTest::mouseClick(&start, Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return saved->Shown; }, 60000));
    EXPECT_EQ(dialogTitle, QStringLiteral("所选文本转语音保存到的文件："));
    EXPECT_EQ(saved->Message, QStringLiteral("文本转语音保存成功"));
    EXPECT_EQ(saved->Title, QStringLiteral("信息:"));
    EXPECT_EQ(saved->FontSize, 15);
    QFile file(wav);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_GT(bytes.size(), 44 + 16000); // more than a quarter second of 8-bit stereo
    EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
    EXPECT_EQ(start.Caption, window->Texts.StartReading);

    // A folder that is gone by the time the file is written: the box says
    // the saving failed.
    const QString gone = out.NativePathOf(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(gone));
    ChooseFileInNextDialog(
        gone + QStringLiteral("/朗读.wav"), nullptr, [gone] { QDir(gone).removeRecursively(); });
    auto refused = AnswerNextBox();
    QTest::mouseClick(&start, Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return refused->Shown; }, 60000));
    EXPECT_EQ(refused->Message, QStringLiteral("文本转语音保存失败"));
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(NoteToolsTest, FontPanelListsInstalledFamiliesAndAppliesFaceSizeAndBold)
{
    auto window = OpenWindow();
    const Text list = GetFontFamilyList();
    const TextArray names = list.split(QLatin1Char('\n'));
    EXPECT_FALSE(list.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.size(), QSet<Text>(names.begin(), names.end()).size());
    bool cjk = false;
    for (const Text& name : names)
        cjk = cjk || QFontDatabase::writingSystems(name).contains(QFontDatabase::SimplifiedChinese);
    EXPECT_TRUE(cjk) << "no installed face covers Chinese";

    // Never opened: the saved face is used.
    window->SavedFaceName = QStringLiteral("No Such Face");
    window->ApplyEditorFont();
    EXPECT_EQ(window->PlainEditor.FontSpec, QStringLiteral("No Such Face, 11, 0, 0, 0, 0, 0"));
    window->FontButton.Checked = 1;
    window->OnButtonClick(&window->FontButton, 0);
    EXPECT_TRUE(window->FontPanel.isVisible());
    EXPECT_EQ(window->FontCombo.ItemCount(), names.size());
    EXPECT_EQ(window->FontCombo.GetCurrentIndex(), -1);

    window->FontCombo.SelectItem(0);
    window->FontCombo.FireSelectionChanged();
    EXPECT_EQ(window->PlainEditor.FontSpec, names[0] + QStringLiteral(", 11, 0, 0, 0, 0, 0"));
    window->FontSizeSlider.SetPosition(14);
    EXPECT_EQ(window->PlainEditor.FontSpec, names[0] + QStringLiteral(", 14, 0, 0, 0, 0, 0"));
    EXPECT_EQ(window->FontSizeSlider.findChild<QSlider*>()->toolTip(), QStringLiteral("字号 14"));
    window->BoldCheckBox.Checked = 1;
    window->ApplyEditorFont();
    EXPECT_EQ(window->PlainEditor.FontSpec, names[0] + QStringLiteral(", 14, 1, 0, 0, 0, 0"));
}

TEST_F(NoteToolsTest, FontPanelChangesTheNoteTextNotOnlyTheLineNumbers)
{
    LoadProgramSettings(folder.ProgramPath() + QStringLiteral("\\"));
    auto window = OpenWindow();
    rg_TovrinHuoHuaBianJiKuang1& editor = window->PlainEditor;
    AddNote(*window, QStringLiteral("字体样张"), 0, QStringLiteral("Font 字体 sample\r\n"));
    AddNote(*window, QStringLiteral("别的笔记"), 0, QStringLiteral("other"));
    Open(*window, ItemOf(*window, QStringLiteral("字体样张")));
    editor.Call(Sci::SCI_DOCUMENTEND);
    const Ink plain = FirstLineInk(editor);
    ASSERT_GT(plain.Pixels, 0);

    // The user opens the panel, chooses the serif face, ticks bold and
    // moves the size slider.
    ClickControl(window->FontButton);
    ASSERT_TRUE(window->FontPanel.isVisible());
    const Text face = QStringLiteral("DejaVu Serif");
    int32_t faceItem = -1;
    for (int32_t i = 0; i < window->FontCombo.ItemCount(); ++i)
        if (window->FontCombo.GetItemText(i) == face)
            faceItem = i;
    ASSERT_NE(faceItem, -1) << "the serif face is not installed";
    window->FontCombo.SelectItem(faceItem);
    window->FontCombo.FireSelectionChanged();
    EXPECT_EQ(FontOfText(editor).Face, face.toStdString());
    const Ink serif = FirstLineInk(editor);
    ClickControl(window->BoldCheckBox);
    ASSERT_EQ(window->BoldCheckBox.Checked, 1);
    EXPECT_EQ(FontOfText(editor).Bold, 1);
    const Ink bold = FirstLineInk(editor);
    EXPECT_GT(bold.Pixels, serif.Pixels) << "bold draws no thicker strokes";
    window->FontSizeSlider.findChild<QSlider*>()->setValue(20);
    TextFont font = FontOfText(editor);
    EXPECT_EQ(font.Face, face.toStdString());
    EXPECT_EQ(font.Size, 20);
    EXPECT_EQ(font.Bold, 1);
    const Ink large = FirstLineInk(editor);
    EXPECT_GT(large.Width, bold.Width * 3 / 2) << bold.Width << " -> " << large.Width;
    EXPECT_GT(large.Width, plain.Width * 3 / 2) << plain.Width << " -> " << large.Width;
    EXPECT_TRUE(window->grab().save(ScreenshotPath(QStringLiteral("font_panel_effect.png"))));

    // Another note and back: the text keeps the chosen font.
    Open(*window, ItemOf(*window, QStringLiteral("别的笔记")));
    EXPECT_EQ(FontOfText(editor).Size, 20);
    Open(*window, ItemOf(*window, QStringLiteral("字体样张")));
    editor.Call(Sci::SCI_DOCUMENTEND);
    font = FontOfText(editor);
    EXPECT_EQ(font.Face, face.toStdString());
    EXPECT_EQ(font.Size, 20);
    EXPECT_EQ(FirstLineInk(editor).Width, large.Width);
    window->close();
    window.reset();

    // A restart draws the text in it again.
    LoadProgramSettings(folder.ProgramPath() + QStringLiteral("\\"));
    window = OpenWindow();
    Open(*window, ItemOf(*window, QStringLiteral("字体样张")));
    window->PlainEditor.Call(Sci::SCI_DOCUMENTEND);
    font = FontOfText(window->PlainEditor);
    EXPECT_EQ(font.Face, face.toStdString());
    EXPECT_EQ(font.Size, 20);
    EXPECT_EQ(font.Bold, 1);
    EXPECT_EQ(FirstLineInk(window->PlainEditor).Width, large.Width);
    window->close();
    ForgetProgramSettings();
}

TEST_F(NoteToolsTest, TheFindBoxTakesTheKeysWhenThePanelOpensAndKeepsThemAfterAHit)
{
    auto window = OpenWindow();
    for (const auto& [name, type, text] : { std::tuple { u"苹果一", 0, u"an apple pie" },
             std::tuple { u"苹果二", 2, u"# apple jam" }, std::tuple { u"苹果三", 1, u"<p>apple tart</p>" } })
        AddNote(*window, QString::fromUtf16(name), type, QString::fromUtf16(text));
    Open(*window, 0);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
    const auto keysGoTo = [] { return QApplication::focusWidget(); };

    // Opening the panel puts the caret in the find box: typing lands there.
    ClickControl(window->FindPanelButton);
    ASSERT_TRUE(window->FindPanel.isVisible());
    EXPECT_EQ(keysGoTo(), &window->FindTextCombo.Edit);
    TypeText(keysGoTo(), QStringLiteral("apple"));
    EXPECT_EQ(window->FindTextCombo.GetText(), QStringLiteral("apple"));

    // Enter finds a note; the find box keeps the keys (also after the found
    // note's editor has loaded), so the next Enter finds the next note.
    QSet<Text> found;
    for (int hit = 0; hit < 3; ++hit) {
        ASSERT_EQ(keysGoTo(), &window->FindTextCombo.Edit) << "before hit " << hit;
        QTest::keyClick(keysGoTo(), Qt::Key_Return);
        ASSERT_TRUE(LastTip().startsWith(QStringLiteral("64 已在笔记内容中找到"))) << LastTip().toStdString();
        const Text name = window->NoteTreeBox.GetItemText(window->NoteTreeBox.SelectedItem);
        EXPECT_FALSE(found.contains(name)) << name.toStdString();
        found.insert(name);
        QTest::qWait(500);
        EXPECT_EQ(keysGoTo(), &window->FindTextCombo.Edit)
            << "after hit " << hit << " in " << name.toStdString();
    }
    EXPECT_EQ(
        found, QSet<Text>({ QStringLiteral("苹果一"), QStringLiteral("苹果二"), QStringLiteral("苹果三") }));
    window->close();
}

// A hit in a note's name gives the note tree the keys, also after the found
// note has opened: the arrow keys go on from the found note. That holds for
// Enter in the find box (names and texts) and for the names-only button.
TEST_F(NoteToolsTest, AHitInANameGivesTheTreeTheKeys)
{
    auto window = OpenWindow();
    AddNote(*window, QStringLiteral("zebra one"), 0, QStringLiteral("stripes"));
    AddNote(*window, QStringLiteral("zebra two"), 2, QStringLiteral("# stripes"));
    Open(*window, 0);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
    ClickControl(window->FindPanelButton);
    ASSERT_TRUE(window->FindPanel.isVisible());
    window->FindTextCombo.SelectByText(QStringLiteral("zebra"));
    TreeBoxControl& tree = window->NoteTreeBox;
    const auto treeHasTheKeys = [&tree] {
        QWidget* const keys = QApplication::focusWidget();
        return keys != nullptr && (keys == &tree || tree.isAncestorOf(keys));
    };

    struct Case {
        const char* how;
        std::function<void()> find;
    };
    const Case cases[] = {
        { "Enter in the find box", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); } },
        { "the names-only button", [&] { ClickControl(window->FindInNamesButton); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        window->FindTextCombo.setFocus();
        ASSERT_EQ(QApplication::focusWidget(), &window->FindTextCombo.Edit);
        c.find();
        ASSERT_TRUE(LastTip().startsWith(QStringLiteral("64 已在笔记名中找到"))) << LastTip().toStdString();
        const int32_t found = tree.SelectedItem;
        ASSERT_TRUE(tree.GetItemText(found).startsWith(QStringLiteral("zebra")));
        ASSERT_TRUE(WaitUntil([&] {
            return window->OpenNodePath == tree.GetItemPath(found)
                && (window->OpenNodeType == 0 || window->OpenNodeFilled);
        }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(treeHasTheKeys()) << (QApplication::focusWidget() != nullptr
                ? QApplication::focusWidget()->metaObject()->className()
                : "no widget");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_NE(tree.SelectedItem, found) << "the Up key did not reach the tree";
    }
    window->close();
}

} // namespace
