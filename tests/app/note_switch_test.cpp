// Switching plain notes in the real main window: a note comes back with its
// selection and with the scroll position the editor gives a selection it
// scrolls into view, and the switch itself lets no other event run.
#include "tests/app/main_window_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Sci = QsciScintillaBase;

class NoteSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForgetProgramSettings();
        WriteStandInPages(folder);
        window = OpenMainWindow(folder.ProgramPath() + QStringLiteral("\\"));
        TreeBoxControl& tree = window->NoteTreeBox;
        for (int32_t i = 0; i < tree.GetItemCount(-1); ++i) {
            if (tree.GetItemData(i) != 0)
                continue;
            (plain < 0 ? plain : other) = i;
            if (other >= 0)
                break;
        }
        ASSERT_GE(plain, 0);
        ASSERT_GE(other, 0);
    }

    CodeEditControl& Editor() { return window->PlainEditor; }

    // Leaves the note with the selection and opens it again.
    void LeaveAndComeBack(int32_t start, int32_t end)
    {
        Editor().SelectRange(start, end, true);
        window->NoteTreeBox.SelectItem(other);
        window->NoteTreeBox.SelectItem(plain);
    }

    // Lets the editor finish its work (wrapping the rest of the text) so
    // that rows are counted on the whole wrapped text.
    void Settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // The editor row (0 the top one) where the position is shown.
    long RowOf(long position)
    {
        return Editor().Call(Sci::SCI_POINTYFROMPOSITION, 0, position)
            / Editor().Call(Sci::SCI_TEXTHEIGHT, 0);
    }

    long Rows() { return Editor().Call(Sci::SCI_LINESONSCREEN); }

    TempFolder folder;
    std::unique_ptr<rg_ZhuChuangKouLei> window;
    int32_t plain = -1;
    int32_t other = -1;
};

// A note of many lines, each wrapped over several rows of the editor.
Text LongWrappedNote()
{
    TextArray lines;
    for (int i = 0; i < 120; ++i)
        lines << QStringLiteral("第%1行：").arg(i)
                + QStringLiteral("很长的一行文字 and some words ").repeated(6);
    return lines.join(QStringLiteral("\r\n"));
}

TEST_F(NoteSwitchTest, ANoteComesBackWithItsSelectionScrolledIntoView)
{
    window->NoteTreeBox.SelectItem(plain);
    Editor().SetText(LongWrappedNote());
    Settle();
    const long n = Rows();
    const long length = Editor().Call(Sci::SCI_GETTEXTLENGTH);
    // Positions on a character's first byte.
    const auto boundary = [&](long position) {
        return Editor().Call(Sci::SCI_POSITIONBEFORE, Editor().Call(Sci::SCI_POSITIONAFTER, position));
    };
    const long deep = boundary(length * 3 / 5);
    const auto lineStart = [&](long line) { return Editor().Call(Sci::SCI_POSITIONFROMLINE, line); };
    // The first line whose number lies within the first screen but whose
    // rows lie below it once the lines above it are wrapped.
    long belowFirstScreen = 1;
    while (Editor().Call(Sci::SCI_VISIBLEFROMDOCLINE, belowFirstScreen) < n + 2)
        ++belowFirstScreen;
    ASSERT_LT(belowFirstScreen, n) << "the note's lines must wrap";

    struct Case {
        const char* what;
        long start, end;
        long firstVisibleLine; // -1: not checked
        long rowOfStart, rowOfEnd; // -1: not checked
    };
    const Case cases[] = {
        { "caret at the start", 0, 0, 0, 0, 0 },
        { "caret on the second line", lineStart(1) + 3, lineStart(1) + 3, 0, -1, -1 },
        { "caret below the first screen of rows", lineStart(belowFirstScreen) + 3,
            lineStart(belowFirstScreen) + 3, -1, n - 1, n - 1 },
        { "caret three fifths down", deep, deep, -1, n - 1, n - 1 },
        { "short selection far down", deep, boundary(deep + 12), -1, -1, n - 1 },
        // The end comes first: on the row just below the last whole one.
        { "selection longer than the screen", lineStart(20), lineStart(20 + n), -1, -1, n },
        { "caret at the end", length, length, -1, n - 1, n - 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LeaveAndComeBack(int32_t(c.start), int32_t(c.end));
        EXPECT_EQ(Editor().Call(Sci::SCI_GETSELECTIONSTART), c.start);
        EXPECT_EQ(Editor().Call(Sci::SCI_GETSELECTIONEND), c.end);
        Settle();
        if (c.firstVisibleLine >= 0) {
            EXPECT_EQ(Editor().Call(Sci::SCI_GETFIRSTVISIBLELINE), c.firstVisibleLine);
        }
        if (c.rowOfStart >= 0) {
            EXPECT_EQ(RowOf(c.start), c.rowOfStart);
        }
        if (c.rowOfEnd >= 0) {
            EXPECT_EQ(RowOf(c.end), c.rowOfEnd);
        }
    }
}

// Regression: restoring the selection let every pending event run twice
// inside the switch, painting the whole window each time.
TEST_F(NoteSwitchTest, APlainSwitchRunsNoOtherEvent)
{
    window->NoteTreeBox.SelectItem(plain);
    Editor().SetText(LongWrappedNote());
    const int32_t deep = int32_t(Editor().Call(Sci::SCI_POSITIONFROMLINE, 80));
    Editor().SelectRange(deep, deep, true);
    window->NoteTreeBox.SelectItem(other);
    bool ran = false;
    QMetaObject::invokeMethod(
        qApp, [&] { ran = true; }, Qt::QueuedConnection);
    window->NoteTreeBox.SelectItem(plain);
    EXPECT_FALSE(ran);
    EXPECT_EQ(Editor().Call(Sci::SCI_GETSELECTIONSTART), deep);
    Settle();
    EXPECT_TRUE(ran);
    EXPECT_EQ(RowOf(deep), Rows() - 1);
}

} // namespace
