/*
 * Drives a code editor built on QScintilla, mostly by calling its methods and then asking
 * Scintilla for the result through messages. Positions are UTF-8 byte offsets, so a Chinese
 * character here counts 3. The tests cover the line number margin, fonts, searching, the context
 * menu with its commands, and saving and copying the box. Searches carry state from call to call
 * in the selection and in FindPosition, where -1 means a fresh start. The DPI scale, the clipboard
 * and the menu captions are shared by the whole program, so tests set or restore them.
 */
#include "widgets/editing/code_edit_box.h"

#include "core/globals/program_globals.h"
#include "platform/clipboard.h"
#include "platform/dpi_scale.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Sci = QsciScintillaBase;

class CodeEditBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Margin widths depend on the scale, so it is fixed before the window is made.
        SetDpiScale(1.0);
        box.CreateWindow(nullptr, 0, 0, 400, 300, false);
    }
    // The scale is global; without this the 1.5 set by one test would reach tests outside this
    // fixture.
    void TearDown() override { SetDpiScale(1.0); }

    // Margin 1 is the one that shows the line numbers.
    long Margin() const { return box.Call(Sci::SCI_GETMARGINWIDTHN, 1); }
    long SelectionStart() const { return box.Call(Sci::SCI_GETSELECTIONSTART); }
    long SelectionEnd() const { return box.Call(Sci::SCI_GETSELECTIONEND); }

    rg_TovrinHuoHuaBianJiKuang1 box;
};

// Joins n lines with n - 1 breaks and none at the end, so the editor counts exactly n lines.
Text Lines(int n)
{
    TextArray lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("行%1").arg(i);
    return lines.join(QStringLiteral("\n"));
}

TEST_F(CodeEditBoxTest, DefaultLookAndFreedKeys)
{
    EXPECT_EQ(box.Call(Sci::SCI_GETMARGINTYPEN, 1), Sci::SC_MARGIN_NUMBER);
    EXPECT_EQ(box.Call(Sci::SCI_STYLEGETBACK, Sci::STYLE_LINENUMBER), 0x808080);
    // Scintilla keeps red in the lowest byte, so 0x00FFFF is yellow and not cyan.
    EXPECT_EQ(box.Call(Sci::SCI_STYLEGETFORE, Sci::STYLE_LINENUMBER), 0x00FFFF);
    EXPECT_EQ(box.Call(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT), 11);
    EXPECT_EQ(box.Call(Sci::SCI_GETCARETLINEVISIBLE), 1);
    EXPECT_EQ(box.Call(Sci::SCI_GETCARETLINEBACK), 0xECECEC);
    EXPECT_EQ(box.Call(Sci::SCI_GETSCROLLWIDTHTRACKING), 1);
    char face[64] = {};
    // The font name is returned through a buffer, which Call as used here does not offer, so the
    // message goes out directly.
    box.SendScintilla(Sci::SCI_STYLEGETFONT, uintptr_t(Sci::STYLE_DEFAULT), static_cast<void*>(face));
    EXPECT_EQ(QString::fromUtf8(face), QStringLiteral("微软雅黑"));
    // One line: one digit of 9 pixels plus 5.
    EXPECT_EQ(Margin(), 14);
}

TEST_F(CodeEditBoxTest, MarginFollowsLineCountAndScale)
{
    box.SetText(Lines(99));
    // Calls the handler directly, so the test does not depend on when the editor sends its own
    // notification.
    box.HandleUpdateUi(Sci::SC_UPDATE_CONTENT);
    // 99 lines need two digits: 2 * 9 + 5 = 23. The 100th line adds a digit and makes it 32.
    EXPECT_EQ(Margin(), 2 * 9 + 5);
    box.SetText(Lines(100));
    box.HandleUpdateUi(Sci::SC_UPDATE_CONTENT);
    EXPECT_EQ(Margin(), 3 * 9 + 5); // one more digit

    SetDpiScale(1.5);
    box.SetText(Lines(120));
    box.UpdateLineNumberMargin();
    // Each digit is cut to whole pixels before multiplying: 3 * 13 + 7 = 46. Scaling the three
    // digits together would give 40 + 7 = 47.
    EXPECT_EQ(Margin(), 46); // 3 x trunc(13.5) + trunc(7.5)
}

TEST_F(CodeEditBoxTest, UpdateNotificationsRaiseTheirEvents)
{
    int content = 0;
    int caret = 0;
    box.ContentUpdated.Bind([&](rg_TovrinHuoHuaBianJiKuang1*) { return ++content; });
    box.CaretUpdated.Bind([&](rg_TovrinHuoHuaBianJiKuang1*) { return ++caret; });
    // 77 is a width the box would not compute for one line, so it shows whether the handler
    // touched the margin.
    box.Call(Sci::SCI_SETMARGINWIDTHN, 1, 77);
    box.HandleUpdateUi(Sci::SC_UPDATE_V_SCROLL);
    box.HandleUpdateUi(Sci::SC_UPDATE_H_SCROLL);
    EXPECT_EQ(content + caret, 0);
    EXPECT_EQ(Margin(), 77); // scrolling leaves the margin alone
    box.HandleUpdateUi(Sci::SC_UPDATE_SELECTION);
    EXPECT_EQ(content, 0);
    EXPECT_EQ(caret, 1);
    // The argument is a set of flags, so one notification can raise both events.
    box.HandleUpdateUi(Sci::SC_UPDATE_CONTENT | Sci::SC_UPDATE_SELECTION);
    EXPECT_EQ(content, 1);
    EXPECT_EQ(caret, 2);
    // The content flag made the box compute the margin again and replace the 77 by 9 + 5.
    EXPECT_EQ(Margin(), 14);
}

TEST_F(CodeEditBoxTest, FontSpecStylesBothStylesAndSetsDigitWidth)
{
    // The fields are read by position: face, size, bold, italic. Trailing ones may be left out, as
    // the shorter texts below do.
    box.SetFontSpec(QStringLiteral("文泉驿微米黑, 14, 1, 0, 0, 0, 0"));
    for (const int style : { Sci::STYLE_LINENUMBER, Sci::STYLE_DEFAULT }) {
        EXPECT_EQ(box.Call(Sci::SCI_STYLEGETSIZE, style), 14);
        EXPECT_EQ(box.Call(Sci::SCI_STYLEGETBOLD, style), 1);
        EXPECT_EQ(box.Call(Sci::SCI_STYLEGETITALIC, style), 0);
    }
    // The digit width is the font size minus 2, here 14 - 2 = 12; the default size 11 gives the 9
    // seen in the other tests.
    EXPECT_EQ(box.MarginDigitWidth, 12);
    EXPECT_EQ(Margin(), 12 + 5);

    // The same text again sends nothing.
    box.Call(Sci::SCI_STYLESETSIZE, Sci::STYLE_DEFAULT, 20);
    box.SetFontSpec(QStringLiteral("文泉驿微米黑, 14, 1, 0, 0, 0, 0"));
    // The 20 was set behind the back of the box. It survives because an unchanged text is skipped;
    // sending it again would have restored 14.
    EXPECT_EQ(box.Call(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT), 20);

    // Blanks around the commas read the same; size 3 gives the least digit width.
    box.SetFontSpec(QStringLiteral(" 文泉驿微米黑 ,3 , 0,1 ,0"));
    EXPECT_EQ(box.Call(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT), 3);
    EXPECT_EQ(box.Call(Sci::SCI_STYLEGETITALIC, Sci::STYLE_DEFAULT), 1);
    // 3 - 2 would be 1, which is raised to the least width 2.
    EXPECT_EQ(box.MarginDigitWidth, 2);

    // Sizes from a damaged settings file are kept in range.
    box.SetFontSpec(QStringLiteral("x, 2147483647"));
    // Sizes are limited to 1 to 400, so the huge value ends at 400 and -7 below at 1.
    EXPECT_EQ(box.Call(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT), 400);
    box.SetFontSpec(QStringLiteral("x, -7"));
    EXPECT_EQ(box.Call(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT), 1);
    EXPECT_EQ(box.MarginDigitWidth, 2);
}

// The font of the style the text is drawn in: face, size and bold.
struct TextFont {
    std::string Face; // UTF-8, readable in failure messages
    long Size;
    long Bold;
};

// Asks for the style number at a byte position first and then for the font of that style. This
// shows what the text is really drawn in, which can differ from the default style.
TextFont FontOfTextAt(const rg_TovrinHuoHuaBianJiKuang1& box, long position)
{
    const long style = box.Call(Sci::SCI_GETSTYLEAT, position);
    char face[128] = {};
    box.SendScintilla(Sci::SCI_STYLEGETFONT, uintptr_t(style), static_cast<void*>(face));
    return { std::string(face), box.Call(Sci::SCI_STYLEGETSIZE, style),
        box.Call(Sci::SCI_STYLEGETBOLD, style) };
}

TEST_F(CodeEditBoxTest, FontSpecReachesTheTextNotOnlyTheDefaultStyle)
{
    box.SetText(QStringLiteral("abc 中文"));
    TextFont font = FontOfTextAt(box, 0);
    EXPECT_EQ(font.Face, std::string("微软雅黑"));
    EXPECT_EQ(font.Size, 11);

    box.SetFontSpec(QStringLiteral("DejaVu Serif, 20, 1, 0, 0, 0, 0"));
    font = FontOfTextAt(box, 0);
    EXPECT_EQ(font.Face, std::string("DejaVu Serif"));
    EXPECT_EQ(font.Size, 20);
    EXPECT_EQ(font.Bold, 1);
    // Text set afterwards is drawn in it too, and the margin keeps its colours.
    box.SetText(QStringLiteral("新的文字"));
    // Each character of the new text takes 3 bytes, so position 3 is its second character.
    EXPECT_EQ(FontOfTextAt(box, 3).Size, 20);
    EXPECT_EQ(box.Call(Sci::SCI_STYLEGETBACK, Sci::STYLE_LINENUMBER), 0x808080);
    EXPECT_EQ(box.Call(Sci::SCI_STYLEGETFORE, Sci::STYLE_LINENUMBER), 0x00FFFF);
    // The margin follows the size of the new font while keeping its own two colours.
    EXPECT_EQ(box.Call(Sci::SCI_STYLEGETSIZE, Sci::STYLE_LINENUMBER), 20);

    box.SetFontSpec(QStringLiteral("DejaVu Sans, 9, 0, 0, 0, 0, 0"));
    font = FontOfTextAt(box, 3);
    EXPECT_EQ(font.Face, std::string("DejaVu Sans"));
    EXPECT_EQ(font.Size, 9);
    EXPECT_EQ(font.Bold, 0);
}

TEST_F(CodeEditBoxTest, FindWrapsAroundBothWays)
{
    box.SetText(QStringLiteral("苹果 香蕉 苹果 梨"));
    // Counted in UTF-8: 6 + 1 + 6 + 1 = 14. With a width of 6 the second apple covers bytes 14 to
    // 20.
    const int32_t second = QStringLiteral("苹果 香蕉 ").toUtf8().size();
    const int32_t width = QStringLiteral("苹果").toUtf8().size();

    // From the caret after the second apple, forwards: wraps to the first.
    box.Call(Sci::SCI_GOTOPOS, second + width);
    // A variable and not a literal, because FindText may change the line breaks in the text it is
    // given.
    Text apple = QStringLiteral("苹果");
    // The three flags mean search backwards, match case and regular expression.
    ASSERT_TRUE(box.FindText(apple, false, true, false));
    EXPECT_EQ(SelectionStart(), 0);
    EXPECT_EQ(SelectionEnd(), width);
    // With a selection the next forward find starts at its end.
    ASSERT_TRUE(box.FindText(apple, false, true, false));
    EXPECT_EQ(SelectionStart(), second);
    // Backwards from there starts at the selection's start and finds the first.
    ASSERT_TRUE(box.FindText(apple, true, true, false));
    EXPECT_EQ(SelectionStart(), 0);
    // Backwards again wraps to the last one.
    ASSERT_TRUE(box.FindText(apple, true, true, false));
    EXPECT_EQ(SelectionStart(), second);

    // A text that is not there: false, and the next search starts at the start.
    Text missing = QStringLiteral("葡萄");
    EXPECT_FALSE(box.FindText(missing, false, true, false));
    EXPECT_EQ(box.FindPosition, -1);
    // Moves the caret and drops the selection, so the earlier hit does not influence where the
    // search begins.
    box.Call(Sci::SCI_GOTOPOS, second + width);
    ASSERT_TRUE(box.FindText(apple, false, true, false));
    EXPECT_EQ(SelectionStart(), 0);

    // Case is matched only when asked.
    box.SetText(QStringLiteral("abc ABC"));
    // The text was replaced, so the position remembered from the old one is reset by hand.
    box.FindPosition = -1;
    Text upper = QStringLiteral("ABC");
    ASSERT_TRUE(box.FindText(upper, false, false, false));
    // Without matching case the search for "ABC" stops at "abc" at 0; with it, only the one at 4
    // fits.
    EXPECT_EQ(SelectionStart(), 0);
    box.FindPosition = -1;
    ASSERT_TRUE(box.FindText(upper, false, true, false));
    EXPECT_EQ(SelectionStart(), 4);
}

TEST_F(CodeEditBoxTest, FindAdaptsLineBreaksToTheDocument)
{
    box.Call(Sci::SCI_SETEOLMODE, Sci::SC_EOL_LF);
    box.SetText(QStringLiteral("第一行\n第二行"));
    Text search = QStringLiteral("行\r\n第");
    ASSERT_TRUE(box.FindText(search, false, true, false));
    // The break is changed in the caller's own variable. Without that, a two-character break could
    // not match a document that uses a single one.
    EXPECT_EQ(search, QStringLiteral("行\n第"));
    EXPECT_EQ(box.GetSelectedText(), QStringLiteral("行\n第"));

    box.Call(Sci::SCI_SETEOLMODE, Sci::SC_EOL_CR);
    Text mixed = QStringLiteral("a\r\nb\nc");
    box.AdaptLineBreaks(mixed);
    // A pair becomes one CR, not two, and the lone LF is changed as well.
    EXPECT_EQ(mixed, QStringLiteral("a\rb\rc"));
    box.Call(Sci::SCI_SETEOLMODE, Sci::SC_EOL_CRLF);
    Text kept = QStringLiteral("a\r\nb\nc");
    box.AdaptLineBreaks(kept);
    // In CRLF mode the text is left as it is: the pair stays and the lone LF is not widened.
    EXPECT_EQ(kept, QStringLiteral("a\r\nb\nc"));
}

// Patterns that would take too long are refused, and the editor tells why
// (the find says so rather than "not found").
TEST_F(CodeEditBoxTest, RegularExpressionsThatCannotRunAreNotFoundAndTheCostlyOnesSaySo)
{
    box.SetText(QStringLiteral("note 12 and 345"));
    box.FindPosition = -1;
    Text digits = QStringLiteral("[0-9]+");
    ASSERT_TRUE(box.FindText(digits, false, true, true));
    EXPECT_EQ(box.GetSelectedText(), QStringLiteral("12"));
    // Starts at the end of the selected "12" and so goes on to the next number.
    ASSERT_TRUE(box.FindText(digits, false, true, true));
    EXPECT_EQ(box.GetSelectedText(), QStringLiteral("345"));

    for (const Text& broken : { QStringLiteral("("), QStringLiteral("[a-"), QStringLiteral("a{2,1}"),
             QStringLiteral("*x"), QStringLiteral("\\") }) {
        Text pattern = broken;
        EXPECT_FALSE(box.FindText(pattern, false, true, true)) << broken.toStdString();
        EXPECT_EQ(box.FindPosition, -1);
        // A pattern that cannot be read counts as plainly not found; the flag is kept for patterns
        // refused because of their cost.
        EXPECT_FALSE(box.FindWasTooCostly()) << broken.toStdString();
    }

    // Repeated groups that hold a repeat would take exponential time.
    box.SetText(Text(40, u'a'));
    // The text is 40 times "a" without a "b", so each pattern must fail. A backtracking engine
    // would first try the ways to split the run: for (a+)+ these are 2 to the power 39.
    for (const Text& slow : { QStringLiteral("(a*)*b"), QStringLiteral("(a+)+b"),
             QStringLiteral("((a|b)+x)*b"), QStringLiteral("(?:a{1,})*b") }) {
        Text pattern = slow;
        EXPECT_FALSE(box.FindText(pattern, false, true, true)) << slow.toStdString();
        EXPECT_TRUE(box.FindWasTooCostly()) << slow.toStdString();
    }
    // A repeat inside a group that is not repeated, or escaped, is fine.
    for (const Text& fine :
        { QStringLiteral("(a+)b?"), QStringLiteral("(a\\*)*"), QStringLiteral("([*+])*a") }) {
        // The check must tell repeats from other signs: in (a\*)* the inner star is escaped, and
        // in ([*+])*a both signs stand in a character class.
        Text pattern = fine;
        box.FindPosition = -1;
        // (a\*)* counts as found although the text has no star, because a repeated group may match
        // nothing.
        EXPECT_TRUE(box.FindText(pattern, false, true, true)) << fine.toStdString();
        // Also shows that the flag from the refused patterns above does not stay set.
        EXPECT_FALSE(box.FindWasTooCostly()) << fine.toStdString();
    }

    // A line longer than the engine can walk is not searched with a pattern.
    box.SetText(Text(rg_TovrinHuoHuaBianJiKuang1::RegexLineLimit + 10, u'a') + QStringLiteral("b"));
    // The same pattern is accepted further down on a shorter line, so here the length of the line
    // alone is the reason for refusing it.
    Text greedy = QStringLiteral("(a|b)*b");
    EXPECT_FALSE(box.FindText(greedy, false, true, true));
    EXPECT_TRUE(box.FindWasTooCostly());
    // Just under the limit the engine runs without running out of stack.
    box.SetText(Text(rg_TovrinHuoHuaBianJiKuang1::RegexLineLimit - 2, u'a') + QStringLiteral("b"));
    box.FindPosition = -1;
    Text alternation = QStringLiteral("(a|b)*b");
    // The line is limit - 2 + 1 characters long, one below the limit, and the group has to walk
    // along all of it to reach the "b".
    EXPECT_TRUE(box.FindText(alternation, false, true, true));
    // The plain search still finds text on a long line.
    box.SetText(Text(rg_TovrinHuoHuaBianJiKuang1::RegexLineLimit + 10, u'a') + QStringLiteral("b"));
    Text plain = QStringLiteral("ab");
    EXPECT_TRUE(box.FindText(plain, false, true, false));
    EXPECT_FALSE(box.FindWasTooCostly());
}

TEST_F(CodeEditBoxTest, InsertAppendSelectAndCaretLine)
{
    box.SetText(QStringLiteral("一\n二\n三"));
    box.Call(Sci::SCI_GOTOPOS, QStringLiteral("一\n").toUtf8().size());
    // Lines count from 0. The caret is at byte 4, after 3 bytes of text and one break, which is
    // the start of the second line.
    EXPECT_EQ(box.GetCurrentLine(), 1);
    EXPECT_FALSE(box.HasSelection());
    EXPECT_EQ(box.GetSelectedText(), Text());
    box.InsertAtCaret(QStringLiteral("甲"));
    EXPECT_EQ(box.GetText(), QStringLiteral("一\n甲二\n三"));

    box.SelectRange(0, QStringLiteral("一").toUtf8().size(), true);
    EXPECT_TRUE(box.HasSelection());
    EXPECT_EQ(box.GetSelectedText(), QStringLiteral("一"));
    // With a selection the inserted text replaces it; without one, as above, it goes in at the
    // caret.
    box.InsertAtCaret(QStringLiteral("乙"));
    EXPECT_EQ(box.GetText(), QStringLiteral("乙\n甲二\n三"));

    box.AppendTextScrollToEnd(QStringLiteral("\n四"));
    EXPECT_EQ(box.GetText(), QStringLiteral("乙\n甲二\n三\n四"));
}

TEST_F(CodeEditBoxTest, ContextMenuStatesAndCaptions)
{
    box.SetText(QStringLiteral("文本"));
    // Setting the text can leave a step to undo; emptying the buffer makes sure that undo and redo
    // have nothing to offer.
    box.Call(Sci::SCI_EMPTYUNDOBUFFER);
    box.Call(Sci::SCI_SETREADONLY, 1);
    // Builds the menu and sets its states without showing it, so the test can look at the actions
    // without a popup waiting for input.
    QMenu* menu = box.PrepareContextMenu();
    ASSERT_NE(menu, nullptr);
    auto enabled = [&](int32_t id) {
        QAction* action = box.ContextMenu.ItemAction(id);
        EXPECT_NE(action, nullptr) << id;
        return action != nullptr && action->isEnabled();
    };
    for (const int32_t id : { CodeEditCommand::Undo, CodeEditCommand::Redo, CodeEditCommand::Cut,
             CodeEditCommand::Copy, CodeEditCommand::Delete })
        EXPECT_FALSE(enabled(id)) << id;
    for (const int32_t id : { CodeEditCommand::Paste, CodeEditCommand::SelectAll, CodeEditCommand::CopyAll,
             CodeEditCommand::PasteAll })
        EXPECT_TRUE(enabled(id)) << id;

    // Ten actions: nine commands and two separators, in the definition's order.
    const QList<QAction*> actions = menu->actions();
    // Nine commands and the separators at 5 and 8 make 11 entries.
    ASSERT_EQ(actions.size(), 11);
    EXPECT_TRUE(actions[5]->isSeparator());
    EXPECT_TRUE(actions[8]->isSeparator());
    EXPECT_EQ(actions[0]->text(), QStringLiteral("剪切"));
    EXPECT_EQ(actions[10]->text(), QStringLiteral("粘贴全部"));

    // A selection in a writable editor enables cut, copy and delete.
    box.Call(Sci::SCI_SETREADONLY, 0);
    box.SelectRange(0, 3, true);
    // The states are worked out by this call, so it has to run again after the selection or the
    // read-only mode changes.
    box.PrepareContextMenu();
    EXPECT_TRUE(enabled(CodeEditCommand::Cut));
    EXPECT_TRUE(enabled(CodeEditCommand::Copy));
    EXPECT_TRUE(enabled(CodeEditCommand::Delete));

    // An empty caption text leaves the definition's caption.
    const Text saved = EditMenuCaptions[0].Caption;
    EditMenuCaptions[0].Caption = QStringLiteral("Undo it");
    // A new box is used for each caption because the menu of the first one is already built. It
    // needs no window for this.
    rg_TovrinHuoHuaBianJiKuang1 other;
    other.PrepareContextMenu();
    EXPECT_EQ(other.ContextMenu.ItemAction(CodeEditCommand::Undo)->text(), QStringLiteral("Undo it"));
    EditMenuCaptions[0].Caption = Text();
    rg_TovrinHuoHuaBianJiKuang1 third;
    third.PrepareContextMenu();
    EXPECT_EQ(third.ContextMenu.ItemAction(CodeEditCommand::Undo)->text(), QStringLiteral("撤销(&U)"));
    EditMenuCaptions[0].Caption = saved;
}

TEST_F(CodeEditBoxTest, MenuCommands)
{
    box.SetText(QStringLiteral("甲乙丙"));
    box.RunMenuCommand(CodeEditCommand::CopyAll);
    EXPECT_EQ(GetClipboardText(), QStringLiteral("甲乙丙"));

    box.Call(Sci::SCI_SETEOLMODE, Sci::SC_EOL_CRLF);
    SetClipboardText(QStringLiteral("a\nb\rc\r\nd"));
    box.RunMenuCommand(CodeEditCommand::PasteAll);
    // In CRLF mode the lone LF and the lone CR are widened, and the existing pair is not doubled.
    EXPECT_EQ(box.GetText(), QStringLiteral("a\r\nb\r\nc\r\nd"));
    box.Call(Sci::SCI_SETEOLMODE, Sci::SC_EOL_LF);
    box.RunMenuCommand(CodeEditCommand::PasteAll);
    // The clipboard still holds the mixed text. In LF mode only the lone CR changes.
    EXPECT_EQ(box.GetText(), QStringLiteral("a\nb\nc\r\nd")); // pairs stay

    box.SetText(QStringLiteral("一二三"));
    box.RunMenuCommand(CodeEditCommand::SelectAll);
    EXPECT_EQ(box.GetSelectedText(), QStringLiteral("一二三"));
    // Bytes 0 to 3 are the first character.
    box.SelectRange(0, 3, true);
    box.RunMenuCommand(CodeEditCommand::Cut);
    EXPECT_EQ(box.GetText(), QStringLiteral("二三"));
    EXPECT_EQ(GetClipboardText(), QStringLiteral("一"));
    box.RunMenuCommand(CodeEditCommand::Undo);
    EXPECT_EQ(box.GetText(), QStringLiteral("一二三"));
    box.RunMenuCommand(CodeEditCommand::Redo);
    EXPECT_EQ(box.GetText(), QStringLiteral("二三"));
    box.Call(Sci::SCI_GOTOPOS, 0);
    // Pastes what the cut left on the clipboard: undo and redo changed the text but not the
    // clipboard.
    box.RunMenuCommand(CodeEditCommand::Paste);
    EXPECT_EQ(box.GetText(), QStringLiteral("一二三"));
    box.SelectRange(3, 6, true);
    box.RunMenuCommand(CodeEditCommand::Copy);
    EXPECT_EQ(GetClipboardText(), QStringLiteral("二"));
    // The copied character at bytes 3 to 6 is still selected, and delete removes it.
    box.RunMenuCommand(CodeEditCommand::Delete);
    EXPECT_EQ(box.GetText(), QStringLiteral("一三"));
}

TEST(CodeEditBoxWithoutWindow, MessagesAreSkipped)
{
    SetDpiScale(1.0);
    rg_TovrinHuoHuaBianJiKuang1 box;
    box.SetText(QStringLiteral("abc"));
    Text search = QStringLiteral("b");
    // Without a window there is no document to search, so the call fails and leaves FindPosition
    // at -1. The same search succeeds at the end, once the window exists.
    EXPECT_FALSE(box.FindText(search, false, false, false));
    EXPECT_EQ(box.FindPosition, -1);
    EXPECT_EQ(box.GetCurrentLine(), 0);
    EXPECT_FALSE(box.HasSelection());
    box.SetFontSpec(QStringLiteral("x, 16, 0, 0, 0, 0, 0"));
    EXPECT_EQ(box.FontSpec, QStringLiteral("x, 16, 0, 0, 0, 0, 0"));
    // The digit width, 16 - 2, is worked out even though no message can be sent yet.
    EXPECT_EQ(box.MarginDigitWidth, 14);
    // The text set before the window was made is there once it exists, in
    // the font chosen before.
    box.CreateWindow(nullptr, 0, 0, 200, 100, false);
    EXPECT_EQ(box.GetText(), QStringLiteral("abc"));
    EXPECT_EQ(FontOfTextAt(box, 0).Face, std::string("x"));
    EXPECT_EQ(FontOfTextAt(box, 0).Size, 16);
    EXPECT_TRUE(box.FindText(search, false, false, false));
}

TEST(CodeEditBoxProtocol, StreamCopyAndEquality)
{
    rg_TovrinHuoHuaBianJiKuang1 box;
    box.FindPosition = 17;
    box.SetFontSpec(QStringLiteral("宋体, 20, 0, 0, 0, 0, 0"));
    ByteStream out;
    box.SaveToStream(out);
    rg_TovrinHuoHuaBianJiKuang1 back;
    ByteStream in(out.Bytes());
    back.LoadFromStream(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(back.FindPosition, 17);
    // 20 - 2 = 18: the width chosen through the font text is there again after loading.
    EXPECT_EQ(back.MarginDigitWidth, 18);
    EXPECT_EQ(back.FontSpec, QStringLiteral("宋体, 20, 0, 0, 0, 0, 0"));
    EXPECT_TRUE(box.IsEqual(box));
    // The loaded box has the same position, width and font text and is still not equal, so IsEqual
    // does not merely compare these saved values.
    EXPECT_FALSE(box.IsEqual(back));

    // Asks for the menu before cloning, so that it is already built when the copy is made.
    QMenu* built = box.ContextMenu.Menu();
    auto copy = std::static_pointer_cast<rg_TovrinHuoHuaBianJiKuang1>(box.Clone());
    EXPECT_EQ(copy->FindPosition, 17);
    EXPECT_EQ(copy->FontSpec, box.FontSpec);
    // The copy shares the built menu.
    EXPECT_EQ(copy->ContextMenu.Menu(), built);

    // Three bytes are missing at the end. The load returns normally, and the failure has to be
    // read from the stream.
    ByteStream shortStream(out.Bytes().left(out.Bytes().size() - 3));
    rg_TovrinHuoHuaBianJiKuang1 cut;
    cut.LoadFromStream(shortStream);
    EXPECT_TRUE(shortStream.Failed());
}

} // namespace

namespace {

TEST(CodeEditBoxMenu, RightPressShowsTheMenuAndRunsTheChosenCommand)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    rg_TovrinHuoHuaBianJiKuang1 box;
    box.CreateWindow(&window, 0, 0, 300, 200);
    box.SetText(QStringLiteral("全部文字"));
    bool shown = false;
    // Waits for the menu however busy the machine is, then chooses "select all".
    QTimer poll;
    poll.setInterval(50);
    // Runs while the mouse click below is still waiting on the open menu, so the timer must be
    // started before that click.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Not open yet: return and look again at the next tick, 50 ms later.
        if (menu == nullptr || !menu->isVisible())
            return;
        // Stopped before the key is sent, so that no later tick chooses a second time.
        poll.stop();
        shown = true;
        menu->setActiveAction(box.ContextMenu.ItemAction(CodeEditCommand::SelectAll));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll.start();
    // The click goes to the viewport, the child widget in which a Qt scroll area receives its
    // mouse input. It returns after the menu has closed, so the checks below see the finished
    // command.
    QTest::mouseClick(box.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(50, 20));
    // Tells a menu that never appeared from a command that did nothing.
    EXPECT_TRUE(shown);
    EXPECT_EQ(box.GetSelectedText(), QStringLiteral("全部文字"));
}

} // namespace
