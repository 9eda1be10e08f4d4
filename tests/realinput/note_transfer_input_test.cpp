// Real clicks and keys that arrive while a note goes into an editor page (the
// reload after a page crash, an open whose document the page takes its time
// over): they wait until the note is in and then reach it, where the user
// aimed them; no note's text lands in another note.
#include "tests/app/note_pairs.h"
#include "tests/realinput/real_input_window.h"
#include "tests/support/slow_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace {

QByteArray Utf16Bytes(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// An HTML note of 1.3 million characters, a paragraph a line: one the HTML
// page edits in its plain box.
Text LargeHtml()
{
    Text large;
    for (int line = 0; large.size() < 1'300'000; ++line)
        large += QStringLiteral("<p>paragraph %1 lorem ipsum <b>bold</b> <i>it</i></p>\r\n")
                     .arg(line, 6, 10, QLatin1Char('0'));
    return large;
}

const auto& Pairs = NotePairs;
const Text& Away = AwayNote;
const Text& firstText = FirstNoteText;
const Text& secondText = SecondNoteText;

// The first note of each pair with firstText, the second with secondText.
std::vector<std::pair<Text, Text>> PairTexts()
{
    std::vector<std::pair<Text, Text>> texts;
    for (const NotePair& pair : Pairs) {
        texts.emplace_back(pair.first, firstText);
        texts.emplace_back(pair.second, secondText);
    }
    return texts;
}

class NoteTransferInputTest : public RealInputTest {
protected:
    // The window on a program folder whose notes hold the given texts (the
    // first start makes the sample tree, whose files the texts then replace).
    std::unique_ptr<rg_ZhuChuangKouLei> OpenWindowWithTexts(const std::vector<std::pair<Text, Text>>& texts)
    {
        OpenWindowOnScreen().reset();
        for (const auto& [path, text] : texts) {
            QString file = QStringLiteral("元库/") + path + QStringLiteral(".txt");
            file.replace(u'\\', u'/');
            WriteTestFile(folder.NativePathOf(file), Utf16Bytes(text));
        }
        return OpenWindowOnScreen();
    }

    // A click on the note's row sent at once, without waiting for the
    // program to take it: the program may be inside a wait that holds it.
    void SendRowClick(rg_ZhuChuangKouLei& window, const Text& path)
    {
        TreeBoxControl& tree = window.NoteTreeBox;
        input.MovePointer(tree.RowSurface, rowPoints_.at(path));
        input.PressButton();
        input.ReleaseButton();
    }
    // Where each note's row is, found while nothing holds the window.
    void FindRows(rg_ZhuChuangKouLei& window, const std::vector<Text>& paths)
    {
        for (const Text& path : paths) {
            const QPoint point = TreeRowPoint(window.NoteTreeBox, ItemOfPath(window.NoteTreeBox, path));
            ASSERT_FALSE(point.isNull()) << path.toStdString();
            rowPoints_[path] = point;
        }
    }
    // A click into the middle of the page's element sent at once.
    bool SendPageClick(BrowserBox& page, const QRect& rect)
    {
        if (rect.isEmpty())
            return false;
        input.MovePointer(*PageInput(page), rect.center());
        input.PressButton();
        input.ReleaseButton();
        return true;
    }

    std::map<Text, QPoint> rowPoints_;
};

// Regression: the reload after a page crash waited for the new page with the
// user's input flowing; a real click on another note opened it inside that
// wait, and the reload then put the first note's text into the page the
// window counted as the second's, which the next save wrote into the second
// note's file. The click now waits for the reload and opens the other note
// with its own text, at every moment of the reload.
TEST_F(NoteTransferInputTest, ARealClickDuringTheReloadAfterACrashOpensTheOtherNoteWithItsOwnText)
{
    auto window = OpenWindowWithTexts(PairTexts());
    for (const NotePair& pair : Pairs) {
        ASSERT_NO_FATAL_FAILURE(FindRows(*window, { pair.first, pair.second, Away }));
        for (const int delayMs : ReloadClickMoments) {
            SCOPED_TRACE(pair.first.toStdString() + " click after " + std::to_string(delayMs) + " ms");
            ASSERT_TRUE(ClickNote(*window, pair.first));
            BrowserBox& page = window->WebEditorBrowser(pair.type);
            ASSERT_TRUE(ClickDuringReloadAfterCrash(
                *window, pair.type, delayMs, [&] { SendRowClick(*window, pair.second); }));
            ASSERT_TRUE(input.WaitUntilReceived(*window));
            ASSERT_TRUE(OpensInTime(*window, pair.second));
            const Text shown = window->GetWebEditorText(pair.type);
            EXPECT_TRUE(shown.contains(secondText) && !shown.contains(QStringLiteral("AAAA")))
                << shown.toStdString();

            // A word typed at the start of the note, then another note.
            ASSERT_TRUE(
                ClickPageElement(page, QStringLiteral("document.querySelector('%1')").arg(pair.area)));
            ASSERT_TRUE(Eventually([&] { return PageFocusIsIn(page, pair.area); }));
            ASSERT_TRUE(input.PressKey("Home", Qt::ControlModifier));
            ASSERT_TRUE(input.TypeText(QStringLiteral("typed ")));
            ASSERT_TRUE(input.WaitUntilReceived(*window));
            ASSERT_TRUE(Eventually(
                [&] { return window->GetWebEditorText(pair.type).contains(QStringLiteral("typed ")); }));
            ASSERT_TRUE(ClickNote(*window, Away));
            const Text saved = NodeFileText(Root(), pair.second);
            EXPECT_TRUE(
                saved.contains(QStringLiteral("typed BBBB")) && !saved.contains(QStringLiteral("AAAA")))
                << saved.toStdString();
            EXPECT_EQ(NodeFileText(Root(), pair.first), firstText)
                << NodeFileText(Root(), pair.first).toStdString();
            EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("没有")))
                << window->windowTitle().toStdString();
        }
    }
    EXPECT_TRUE(window->close());
}

// Regression: while a note went into its page, the page showed an empty
// editor that looked ready, and keys typed into it were thrown away. A click
// into the page and keys while the window switches notes (the note left
// being read, before the new note's document goes to the page), keys while
// the page takes its time over that document and keys after it is in all
// reach the new note where the click landed; the note left keeps its text.
TEST_F(NoteTransferInputTest, KeysTypedBeforeDuringAndAfterAHeldBackOpenReachTheNote)
{
    auto window = OpenWindowWithTexts(PairTexts());
    for (const NotePair& pair : Pairs) {
        SCOPED_TRACE(pair.first.toStdString());
        ASSERT_NO_FATAL_FAILURE(FindRows(*window, { pair.first, pair.second, Away }));
        BrowserBox& page = window->WebEditorBrowser(pair.type);
        ASSERT_TRUE(ClickNote(*window, pair.first));
        const QRect area
            = PageElementRectOf(page, QStringLiteral("document.querySelector('%1')").arg(pair.area));
        ASSERT_FALSE(area.isEmpty());

        // The switch's read of the note left, and then the next note's
        // document, each wait two seconds of the page's work.
        HoldBackPageCall(page, pair.object, pair.getter, 2000);
        HoldBackPageCall(page, pair.object, pair.setter, 2000);
        const int32_t secondItem = ItemOfPath(window->NoteTreeBox, pair.second);
        // The window's work runs inside the program's waits: the input is
        // sent from a timer that fires there. The keys come a second after
        // the click, as a user's would: the window manager holds a click on
        // a window for a moment before the window gets it, and keys sent at
        // once would overtake it.
        bool clicked = false;
        bool typedBefore = false;
        bool during = false;
        QElapsedTimer sinceClick;
        const auto typeBefore = [&] {
            typedBefore = true;
            input.PressKey("End", Qt::ControlModifier);
            input.TypeText(QStringLiteral(" BEFORE"));
        };
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const bool leaving
                = window->NoteTreeBox.GetSelectedItem() == secondItem && window->OpenNodePath == pair.first;
            if (!clicked && leaving) {
                clicked = true;
                sinceClick.start();
                SendPageClick(page, area);
            } else if (clicked && !typedBefore && leaving && sinceClick.elapsed() >= 1000) {
                typeBefore();
            } else if (clicked && !during && window->OpenNodePath == pair.second
                && window->OpenNodeFilled == 0) {
                during = true;
                if (!typedBefore)
                    typeBefore();
                input.TypeText(QStringLiteral(" DURING"));
            }
        });
        watch.start(5);
        SendRowClick(*window, pair.second);
        ASSERT_TRUE(Eventually([&] { return during; }));
        watch.stop();
        ASSERT_TRUE(input.WaitUntilReceived(*window));
        ASSERT_TRUE(OpensInTime(*window, pair.second));
        ASSERT_TRUE(input.TypeText(QStringLiteral(" AFTER")));
        ASSERT_TRUE(input.WaitUntilReceived(*window));
        const QString expected = QStringLiteral("second note BEFORE DURING AFTER");
        EXPECT_TRUE(Eventually([&] { return window->GetWebEditorText(pair.type).contains(expected); }))
            << window->GetWebEditorText(pair.type).toStdString();
        ASSERT_TRUE(ClickNote(*window, Away));
        EXPECT_TRUE(NodeFileText(Root(), pair.second).contains(expected))
            << NodeFileText(Root(), pair.second).toStdString();
        EXPECT_EQ(NodeFileText(Root(), pair.first), firstText)
            << NodeFileText(Root(), pair.first).toStdString();
        EXPECT_FALSE(window->windowTitle().contains(window->Texts.TypingNotTaken));
    }
    EXPECT_TRUE(window->close());
}

// Regression: at start, the page of the selected note, a large HTML note,
// showed an empty editor while the note went in, and what was typed there
// was thrown away without a word. A click into the page and keys while the
// note opens now reach the note once it is in (or, should the open fail,
// the title says that they were not taken).
TEST_F(NoteTransferInputTest, KeysTypedIntoThePageWhileTheFirstNoteOpensAtStartAreKept)
{
    const Text note = QStringLiteral("Calvenor\\网页");
    const Text large = LargeHtml();
    {
        // The note is the one selected when the window starts again.
        auto first = OpenWindowOnScreen();
        ASSERT_TRUE(ClickNote(*first, note));
        EXPECT_TRUE(first->close());
    }
    WriteTestFile(folder.NativePathOf(QStringLiteral("元库/Calvenor/网页.txt")), Utf16Bytes(large));

    // The start's open runs inside the window's waits: the input is sent
    // from a timer that fires there, once the page shows and the note is
    // not in yet.
    rg_ZhuChuangKouLei* starting = nullptr;
    // The keys come a second after the click, as a user's would: the window
    // manager holds a click on a window for a moment before the window gets
    // it, and keys sent at once would overtake it.
    bool clicked = false;
    bool typed = false;
    QElapsedTimer sinceClick;
    const auto type = [&] {
        typed = true;
        input.TypeText(QStringLiteral("EARLYTYPE"));
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (clicked) {
            if (!typed && sinceClick.elapsed() >= 1000)
                type();
            return;
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = dynamic_cast<rg_ZhuChuangKouLei*>(widget);
            if (!window || !window->isVisible() || window->OpenNodeFilled)
                continue;
            QWidget* view = window->HtmlBrowser.WebView() ? PageInput(window->HtmlBrowser) : nullptr;
            if (!view || !view->isVisible())
                continue;
            clicked = true;
            sinceClick.start();
            starting = window;
            input.MovePointer(*view, view->rect().center());
            input.PressButton();
            input.ReleaseButton();
        }
    });
    watch.start(5);
    auto window = OpenWindowOnScreen();
    ASSERT_TRUE(clicked) << "the page never showed before the note was in";
    ASSERT_EQ(starting, window.get());
    ASSERT_TRUE(WaitUntil([&] { return typed; }));
    watch.stop();
    ASSERT_TRUE(input.WaitUntilReceived(*window));
    ASSERT_TRUE(OpensInTime(*window, note));
    const auto kept = [&] { return window->GetWebEditorText(1).contains(QStringLiteral("EARLYTYPE")); };
    EXPECT_TRUE(
        Eventually([&] { return kept() || window->windowTitle().contains(window->Texts.TypingNotTaken); }));
    EXPECT_TRUE(kept()) << window->windowTitle().toStdString();
    ASSERT_TRUE(ClickNote(*window, Away));
    EXPECT_TRUE(NodeFileText(Root(), note).contains(QStringLiteral("EARLYTYPE")));
    EXPECT_TRUE(window->close());
}

// Regression: a word clicked into the first line of an HTML note of over a
// million characters, on a busy page, was saved at the end of the document.
// Typing goes where the user clicked.
TEST_F(NoteTransferInputTest, AWordClickedIntoTheFirstLineOfALargeHtmlNoteIsSavedThere)
{
    const Text note = QStringLiteral("Calvenor\\网页");
    const Text large = LargeHtml();
    auto window = OpenWindowWithTexts({ { note, large } });
    ASSERT_TRUE(ClickNote(*window, note));
    BrowserBox& page = window->HtmlBrowser;
    const QString box = QStringLiteral("document.getElementById('large')");
    ASSERT_TRUE(Eventually([&] { return !PageElementRectOf(page, box).isEmpty(); }));
    const QRect rect = PageElementRectOf(page, box);

    // The page busy as on a loaded machine when the click and the keys
    // come; the click goes into the first line, a few pixels into the box.
    KeepPageBusy(page, 2000);
    ASSERT_TRUE(input.Click(*PageInput(page), rect.topLeft() + QPoint(12, 10)));
    ASSERT_TRUE(input.TypeText(QStringLiteral("CLICKED")));
    ASSERT_TRUE(input.WaitUntilReceived(*window));
    ASSERT_TRUE(Eventually([&] { return window->GetWebEditorText(1).contains(QStringLiteral("CLICKED")); }));
    ASSERT_TRUE(ClickNote(*window, Away));
    const Text saved = NodeFileText(Root(), note);
    const qsizetype at = saved.indexOf(QStringLiteral("CLICKED"));
    EXPECT_GE(at, 0);
    EXPECT_LT(at, saved.indexOf(QStringLiteral("\r\n"))) << saved.left(120).toStdString();
    EXPECT_EQ(saved.size(), large.size() + 7);
    EXPECT_TRUE(window->close());
}

} // namespace
