// Presses given while a large HTML note opens slowly: those that do not go
// elsewhere (the second click of a double-click on the note's row, a turn of
// the wheel over the tree, a click on the tree's scroll bar or below its
// rows) leave the open as it is; a click on a command leaves it, and the
// note, still selected, opens once its page has taken the text it was
// given. Either way the note opens, and its file stays whole.
#include "tests/app/note_pairs.h"
#include "tests/realinput/real_input_window.h"
#include "tests/support/slow_page.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

const Text HtmlNote = QStringLiteral("Calvenor\\网页");

// 1.1 million characters of HTML in 14,000 paragraphs, a paragraph a line.
Text LargeHtml()
{
    return NumberedLines(
        QStringLiteral("<p>paragraph %1: lorem ipsum dolor sit amet, <b>consectetur</b> elit</p>"), 1'100'000);
}

// How long the note may take to open: a single click opens it within
// seconds; a loaded machine (the sanitizers, the tests beside this one)
// stretches that, but an open that was left never comes.
constexpr int OpenLimitMs = 90000;

enum class Press {
    SecondClickOnItsRow, // 150 ms after the first: a double-click
    WheelDownOverTheTree,
    WheelLeftOverTheTree,
    ClickOnTheTreesScrollBar,
    ClickBelowTheTreesRows,
    ClickOnACommand, // 字体, which opens the font panel
};

struct PressCase {
    const char* name;
    Press press;
    bool leaves; // the press leaves the open
};

const PressCase PressCases[] = {
    { "ADoubleClickOnItsRow", Press::SecondClickOnItsRow, false },
    { "AWheelTurnDownOverTheTree", Press::WheelDownOverTheTree, false },
    { "AWheelTurnLeftOverTheTree", Press::WheelLeftOverTheTree, false },
    { "AClickOnTheTreesScrollBar", Press::ClickOnTheTreesScrollBar, false },
    { "AClickBelowTheTreesRows", Press::ClickBelowTheTreesRows, false },
    { "AClickOnACommand", Press::ClickOnACommand, true },
};

void PrintTo(const PressCase& step, std::ostream* out)
{
    *out << step.name;
}

class PressesDuringASlowOpenTest : public RealInputTest, public ::testing::WithParamInterface<PressCase> {
protected:
    // The window with the large note in 网页, whose page has held it once,
    // and 文本 open.
    std::unique_ptr<rg_ZhuChuangKouLei> WindowAwayFromTheLargeNote()
    {
        OpenWindowOnScreen().reset();
        QString file = QStringLiteral("元库/") + HtmlNote + QStringLiteral(".txt");
        file.replace(u'\\', u'/');
        WriteTestFile(folder.NativePathOf(file), Utf16Bytes(large_));
        auto window = OpenWindowOnScreen();
        EXPECT_TRUE(ClickNote(*window, HtmlNote));
        EXPECT_TRUE(ClickNote(*window, AwayNote));
        return window;
    }

    // A wheel turn (button 4 up, 5 down, 6 left, 7 right) at the widget's point.
    void SendWheelTurnNow(const QWidget& widget, const QPoint& point, int button)
    {
        input.MovePointer(widget, point);
        input.PressButton(button);
        input.ReleaseButton(button);
    }

    // Sends the case's press, row being the point of the note's row.
    void SendPress(rg_ZhuChuangKouLei& window, const QPoint& row)
    {
        TreeBoxControl& tree = window.NoteTreeBox;
        switch (GetParam().press) {
        case Press::SecondClickOnItsRow:
            SendClickNow(tree.RowSurface, row);
            break;
        case Press::WheelDownOverTheTree:
            SendWheelTurnNow(tree.RowSurface, row, 5);
            break;
        case Press::WheelLeftOverTheTree:
            SendWheelTurnNow(tree.RowSurface, row, 6);
            break;
        case Press::ClickOnTheTreesScrollBar: {
            // The box at its lower end.
            const QWidget& bar = tree.VerticalBar.ViewPainter;
            SendClickNow(bar, QPoint(bar.width() / 2, bar.height() - bar.width() / 2));
            break;
        }
        case Press::ClickBelowTheTreesRows:
            SendClickNow(tree.RowSurface, QPoint(row.x(), tree.RowSurface.height() - 5));
            break;
        case Press::ClickOnACommand:
            SendClickNow(window.FontButton, window.FontButton.rect().center());
            break;
        }
    }

    const Text large_ = LargeHtml();
};

} // namespace

// Regression: the second press of a double-click on a note whose page took
// long over its text (and a wheel turn over the tree, any press outside the
// page) counted as leaving the open: the page took the text, but the note was
// never counted as in, and nothing opened it again: the editors showed
// "正在打开笔记：网页" for as long as the program ran.
TEST_P(PressesDuringASlowOpenTest, TheNoteOpensAndItsFileStaysWhole)
{
    auto window = WindowAwayFromTheLargeNote();
    TreeBoxControl& tree = window->NoteTreeBox;
    if (GetParam().press == Press::ClickOnTheTreesScrollBar) {
        // Rows that do not fit give the tree its scroll bar.
        window->resize(window->width(), 260);
        ASSERT_TRUE(Eventually([&] { return tree.VerticalBar.ViewPainter.isVisible(); }));
    }
    const QPoint row = TreeRowPoint(tree, ItemOfPath(tree, HtmlNote));
    ASSERT_FALSE(row.isNull());
    if (GetParam().press == Press::ClickBelowTheTreesRows) {
        ASSERT_FALSE(tree.IsDrawnRow(tree.RowSlotAt(tree.RowSurface.height() - 5)))
            << "the rows reach the tree's end";
    }
    // The page works three seconds more over the note's text, whatever the
    // machine: the press comes while the note goes in.
    HoldBackPageCall(window->HtmlBrowser, QStringLiteral("window.HtmlEditor"), QStringLiteral("setHTML"), 3000);

    // The press 150 ms after the click on the note's row, from a timer that
    // fires inside the window's waits; what the title tells meanwhile.
    QElapsedTimer sinceClick;
    bool pressed = false;
    bool inBeforeThePress = false;
    bool toldNotOpened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        toldNotOpened = toldNotOpened || window->windowTitle().contains(window->Texts.PageNotReady);
        if (pressed || !sinceClick.isValid() || sinceClick.elapsed() < 150)
            return;
        pressed = true;
        inBeforeThePress = window->OpenNodePath == HtmlNote && window->OpenNodeFilled == 1;
        SendPress(*window, row);
    });
    watch.start(5);
    SendClickNow(tree.RowSurface, row);
    sinceClick.start();
    ASSERT_TRUE(Eventually([&] { return pressed; }));
    EXPECT_FALSE(inBeforeThePress) << "the note was in before the press: the test shows nothing";

    EXPECT_TRUE(WaitUntil(
        [&] { return window->OpenNodePath == HtmlNote && window->OpenNodeFilled == 1; }, OpenLimitMs))
        << window->windowTitle().toStdString();
    watch.stop();
    EXPECT_EQ(toldNotOpened, GetParam().leaves) << "whether the press left the open";
    EXPECT_FALSE(window->ShownOpeningNotice());
    EXPECT_FALSE(window->windowTitle().contains(window->Texts.PageNotReady))
        << window->windowTitle().toStdString();
    EXPECT_TRUE(window->GetWebEditorText(1).contains(QStringLiteral("paragraph 014102:")));

    // Left unchanged, the note is not written: its file is as it was.
    ASSERT_TRUE(input.WaitUntilReceived(*window));
    ASSERT_TRUE(ClickNote(*window, AwayNote));
    EXPECT_EQ(NodeFileText(Root(), HtmlNote), large_);
    EXPECT_TRUE(window->close());
}

INSTANTIATE_TEST_SUITE_P(PressForms, PressesDuringASlowOpenTest, ::testing::ValuesIn(PressCases),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });
