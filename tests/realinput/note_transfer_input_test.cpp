// Real clicks and keys that arrive while a note goes into an editor page (the
// reload after a page crash, an open whose document the page takes its time
// over): they wait until the note is in and then reach it, where the user
// aimed them; no note's text lands in another note.
#include "dialogs/message_box.h"
#include "notestore/store_prompts.h"
#include "platform/process_stat.h"
#include "tests/app/dialog_answers.h"
#include "tests/app/note_pairs.h"
#include "tests/realinput/real_input_window.h"
#include "tests/support/busy_core.h"
#include "tests/support/page_kept_watch.h"
#include "tests/support/process_stand_ins.h"
#include "tests/support/slow_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace {

// An HTML note of 1.3 million characters, a paragraph a line: one the HTML
// page edits in its plain box.
Text LargeHtml()
{
    return NumberedLines(QStringLiteral("<p>paragraph %1 lorem ipsum <b>bold</b> <i>it</i></p>"), 1'300'000);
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

    // Clicks the pair's first note, then into its page, and types the words
    // at the start as the user does; the page holds them once this returns.
    bool TypeAtStartOfFirstNote(rg_ZhuChuangKouLei& window, const NotePair& pair, const QString& words)
    {
        if (!ClickNote(window, pair.first))
            return false;
        BrowserBox& page = window.WebEditorBrowser(pair.type);
        return ClickPageElement(page, QStringLiteral("document.querySelector('%1')").arg(pair.area))
            && Eventually([&] { return PageFocusIsIn(page, pair.area); })
            && input.PressKey("Home", Qt::ControlModifier) && input.TypeText(words)
            && input.WaitUntilReceived(window)
            && Eventually([&] { return window.GetWebEditorText(pair.type).contains(words); });
    }

    // A click on the note's row sent at once, without waiting for the
    // program to take it: the program may be inside a wait that holds it.
    void SendRowClick(rg_ZhuChuangKouLei& window, const Text& path)
    {
        TreeBoxControl& tree = window.NoteTreeBox;
        SendClickNow(tree.RowSurface, rowPoints_.at(path));
    }
    // One tick of a user's input into the HTML page while its note goes in,
    // from a timer that fires inside the window's waits: a click into the
    // page once its place shows and mayClick holds, the word a second later,
    // as a user's keys (the window manager holds a click on a window for a
    // moment, and keys sent at once would overtake it). False while the
    // page's place does not show.
    bool ClickThenTypeIntoHtmlPage(rg_ZhuChuangKouLei& window, const std::function<bool()>& mayClick,
        const QString& word, QElapsedTimer& sinceClick, QElapsedTimer& sinceWord)
    {
        QWidget* view = window.HtmlBrowser.WebView() ? PageInput(window.HtmlBrowser) : nullptr;
        if (!view || !view->isVisible() || !window.isActiveWindow())
            return false;
        if (!sinceClick.isValid()) {
            if (mayClick()) {
                SendClickNow(*view, view->rect().center());
                sinceClick.start();
            }
        } else if (!sinceWord.isValid() && sinceClick.elapsed() >= 1000) {
            input.TypeText(word);
            sinceWord.start();
        }
        return true;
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
        SendClickNow(*PageInput(page), rect.center());
        return true;
    }

    // Opens the window, clicks the note to leave selected at the close and
    // closes it again; row, when given, takes where the row of rowOf was.
    void CloseWithNoteSelected(const Text& selected, const Text& rowOf = Text(), QPoint* row = nullptr)
    {
        auto first = OpenWindowOnScreen();
        if (row)
            *row = TreeRowPoint(first->NoteTreeBox, ItemOfPath(first->NoteTreeBox, rowOf));
        ASSERT_TRUE(ClickNote(*first, selected));
        EXPECT_TRUE(first->close());
    }
    // A window not made yet whose HTML page's first load works longer than
    // the ten seconds the wait for it once allowed, whatever the machine; for
    // a page that stops will hold back, one whose first load does a second
    // of work, which takes 20 s and more at 20 ms of every 400.
    std::unique_ptr<rg_ZhuChuangKouLei> WindowWithASlowFirstHtmlLoad(bool forStops = false)
    {
        LoadProgramSettings(Root());
        auto window = std::make_unique<rg_ZhuChuangKouLei>(Root());
        if (forStops)
            PageLoadWork(window->HtmlBrowser, 1000);
        else
            SlowPageLoad(window->HtmlBrowser, 12000);
        return window;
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
            SendClickNow(*view, view->rect().center());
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

// Regression: a click on another note or a close of the window, given while
// the switch's save waited for a stopped page, was let through inside the
// wait of the question that followed (重试保存 / 放弃修改 / 继续编辑), where
// the window, blocked by the question, dropped it: the close was never made
// and nobody was told. Input given before the question never answers it:
// the click is dropped on purpose (the question changed what the user saw),
// keys too, and the close is made once the question is answered, unless
// the user keeps editing. On a loaded machine, with real input.
TEST_F(NoteTransferInputTest, AClickOrACloseGivenWhileASaveWaitsForAStoppedPageIsNotLostToTheQuestion)
{
    using namespace InfoBoxButton;
    const NotePair& pair = Pairs[0];
    struct Case {
        bool close; // else a click on another note
        int32_t answer;
    };
    for (const Case& step : { Case { true, No }, Case { true, Cancel }, Case { false, Yes } }) {
        SCOPED_TRACE(std::string(step.close ? "close" : "click") + ", answer " + std::to_string(step.answer));
        auto window = OpenWindowWithTexts(PairTexts());
        ASSERT_NO_FATAL_FAILURE(FindRows(*window, { pair.first, pair.second, Away }));
        ASSERT_TRUE(TypeAtStartOfFirstNote(*window, pair, QStringLiteral("edit ")));
        BrowserBox& page = window->WebEditorBrowser(pair.type);

        BusyCore busy(6);
        auto stopped = std::make_unique<StoppedPage>(page);
        ASSERT_TRUE(stopped->Stopped());
        // The question is answered by the test alone, once the page has gone
        // on again, so that what the answer chose can be made. Any question
        // that follows (whether to close without the edit) is let pass.
        auto seen = std::make_shared<QStringList>();
        const auto later = std::make_shared<QStringList>();
        // Only while this case runs: a watch left from a case before must
        // not take the next case's question.
        const auto caseRuns = std::make_shared<bool>(true);
        const auto closeCaseAtEnd = qScopeGuard([caseRuns] { *caseRuns = false; });
        bool answered = false;
        bool given = false;
        bool givenBeforeQuestion = false;
        // The page is taken for hung only well after the input is given.
        window->WebEditors.PageWait.idleMs = 8000;
        AnswerNextDialog<rg_TovrinXinXiKuangLei>([&](rg_TovrinXinXiKuangLei* shown) {
            seen->append(shown->Message);
            const QPointer<rg_TovrinXinXiKuangLei> box(shown);
            stopped.reset();
            EXPECT_TRUE(Eventually([&] { return !window->WebEditors.IsPageHung(pair.type); }));
            // Nothing but the test answers the question.
            if (box.isNull() || !box->isVisible())
                return;
            answered = true;
            AnswerNextDialog<rg_TovrinXinXiKuangLei>(
                [later, caseRuns](rg_TovrinXinXiKuangLei* next) {
                    if (!*caseRuns)
                        return;
                    later->append(next->Message);
                    next->close();
                },
                { box.data() });
            QTest::mouseClick(box->ButtonById(step.answer), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        });

        // Half a second into the switch's wait: the click or the close, and keys
        // that would answer a question.
        const int32_t secondItem = ItemOfPath(window->NoteTreeBox, pair.second);
        QElapsedTimer sinceSwitch;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const bool waiting
                = window->NoteTreeBox.GetSelectedItem() == secondItem && window->OpenNodePath == pair.first;
            if (!waiting || given)
                return;
            if (!sinceSwitch.isValid())
                sinceSwitch.start();
            if (sinceSwitch.elapsed() < 500)
                return;
            given = true;
            givenBeforeQuestion = OpenDialogsOf<rg_TovrinXinXiKuangLei>().isEmpty();
            if (step.close)
                input.RequestClose(*window);
            else
                SendRowClick(*window, Away);
            input.PressKey("space");
            input.PressKey("Return");
            input.PressKey("Escape");
        });
        watch.start(5);
        SendRowClick(*window, pair.second);
        ASSERT_TRUE(Eventually([&] { return !seen->isEmpty(); }));
        ASSERT_TRUE(givenBeforeQuestion) << "the question came before the input";
        ASSERT_TRUE(Eventually([&] { return answered; })) << "the question was answered by held input";
        watch.stop();
        ASSERT_EQ(seen->size(), 1);
        EXPECT_TRUE(seen->at(0).startsWith(window->Texts.NoteNotSaved)) << seen->at(0).toStdString();
        if (step.close && step.answer != Cancel) {
            // The close is made, the edit dropped as chosen.
            EXPECT_TRUE(Eventually([&] { return !window->isVisible(); }));
            EXPECT_EQ(NodeFileText(Root(), pair.first), firstText);
            continue;
        }
        if (step.close) {
            // 继续编辑 keeps the window open, with the note and its edit.
            EXPECT_FALSE(WaitUntil([&] { return !window->isVisible(); }, 2000));
            EXPECT_EQ(window->OpenNodePath, pair.first);
            EXPECT_TRUE(window->GetWebEditorText(pair.type).contains(QStringLiteral("edit ")));
        } else {
            // The save made again went through, and the selected note opened;
            // the click on the other note given before the question is not taken up.
            ASSERT_TRUE(OpensInTime(*window, pair.second));
            EXPECT_TRUE(NodeFileText(Root(), pair.first).contains(QStringLiteral("edit ")));
            ASSERT_TRUE(input.WaitUntilReceived(*window));
            EXPECT_FALSE(WaitUntil([&] { return window->OpenNodePath == Away; }, 2000));
        }
        busy.Stop();
        EXPECT_TRUE(later->isEmpty()) << later->join(u'|').toStdString();
        window->close();
    }
}

// Regression: only the switch's question dropped the input held before it.
// A question shown inside another held wait took it: Return typed while a
// close's save waited for a slow page could answer the store's notice of the
// failed write and then the close's "close without saving?" (OK by default),
// and the window went without the edit. Every question drops what was held
// before it and waits for an answer given after it shows.
TEST_F(NoteTransferInputTest, KeysTypedWhileACloseWaitsForASlowPageNeverAnswerTheQuestionsAfterIt)
{
    using namespace InfoBoxButton;
    // The note store tells its failures in the drawn box, as in the program.
    RegisterNoteStoreMessageBox([](const Text& text, uint32_t flags, const Text& caption, int32_t fontSize) {
        return ShowInfoBoxEx(text, int32_t(flags), caption, Text(), nullptr, fontSize);
    });
    const auto unregister = qScopeGuard([] { RegisterNoteStoreMessageBox(nullptr); });
    const NotePair& pair = Pairs[0];
    auto window = OpenWindowWithTexts(PairTexts());
    ASSERT_TRUE(TypeAtStartOfFirstNote(*window, pair, QStringLiteral("edit ")));
    BrowserBox& page = window->WebEditorBrowser(pair.type);
    const Text stored = NodeFileText(Root(), pair.first);

    // Each box must still be there a while after it showed; the test then
    // answers it: the store's notices with their one button, the close's
    // question with Cancel. A box gone before that was answered by a held key.
    QStringList seen;
    bool answeredByHeldKey = false;
    bool closeQuestionAnswered = false;
    QHash<rg_TovrinXinXiKuangLei*, QElapsedTimer> shownSince;
    QList<QPointer<rg_TovrinXinXiKuangLei>> tracked;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (const QPointer<rg_TovrinXinXiKuangLei>& box : tracked)
            if (box.isNull() || !box->isVisible())
                answeredByHeldKey = true;
        tracked.removeIf(
            [](const QPointer<rg_TovrinXinXiKuangLei>& box) { return box.isNull() || !box->isVisible(); });
        for (rg_TovrinXinXiKuangLei* box : OpenDialogsOf<rg_TovrinXinXiKuangLei>()) {
            if (!shownSince.contains(box)) {
                shownSince[box].start();
                seen.append(box->Message);
                tracked.append(box);
                continue;
            }
            if (shownSince[box].elapsed() < 1500 || box->Buttons.empty())
                continue;
            tracked.removeAll(QPointer<rg_TovrinXinXiKuangLei>(box));
            const bool closeQuestion = box->Message.startsWith(window->Texts.NoteNotSaved);
            rg_TovrinAnNiu1* button = closeQuestion ? box->ButtonById(Cancel) : box->Buttons.front().get();
            closeQuestionAnswered = closeQuestionAnswered || closeQuestion;
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            return;
        }
    });
    look.start(20);

    FileSizeLimit full(16);
    ASSERT_TRUE(full.IsActive());
    // The close's save waits three seconds for the page; keys that would
    // answer a question are typed meanwhile.
    HoldBackPageCall(page, pair.object, pair.getter, 3000);
    input.RequestClose(*window);
    WaitUntil([] { return false; }, 700);
    const bool keysBeforeQuestion = OpenDialogsOf<rg_TovrinXinXiKuangLei>().isEmpty();
    input.PressKey("Return");
    input.PressKey("space");
    input.PressKey("Return");
    ASSERT_TRUE(keysBeforeQuestion) << "the question came before the keys";
    ASSERT_TRUE(Eventually([&] {
        return closeQuestionAnswered || answeredByHeldKey || !window->isVisible();
    })) << seen.join(u'|').toStdString();
    EXPECT_FALSE(answeredByHeldKey) << "a box was answered by a held key: " << seen.join(u'|').toStdString();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.at(0).contains(QStringLiteral("写入文件失败"))) << seen.at(0).toStdString();
    EXPECT_TRUE(closeQuestionAnswered) << seen.join(u'|').toStdString();
    // Cancel keeps the window, with the note and its edit.
    EXPECT_FALSE(WaitUntil([&] { return !window->isVisible(); }, 1000));
    EXPECT_TRUE(window->GetWebEditorText(pair.type).contains(QStringLiteral("edit ")));
    EXPECT_EQ(NodeFileText(Root(), pair.first), stored);
}

// Regression: the web engine may end a page's process that has stopped
// answering. When it ended a stopped page holding an edit while the switch's
// question waited, 重试保存 found the page gone, the switch went on, and a
// close given during the wait then closed the window at once: the edit was
// gone and only the title said so, for a moment. The crash notice stays
// and the close asks first, as after a failed save.
TEST_F(NoteTransferInputTest, AnEditLostWithAStoppedPageWhileTheQuestionWaitsIsToldOfAndACloseAsks)
{
    using namespace InfoBoxButton;
    const NotePair& pair = Pairs[0];
    for (const bool closeGiven : { false, true }) {
        SCOPED_TRACE(closeGiven ? "close given during the wait" : "click alone");
        auto window = OpenWindowWithTexts(PairTexts());
        ASSERT_NO_FATAL_FAILURE(FindRows(*window, { pair.first, pair.second, Away }));
        ASSERT_TRUE(TypeAtStartOfFirstNote(*window, pair, QStringLiteral("edit ")));
        BrowserBox& page = window->WebEditorBrowser(pair.type);

        StoppedPage stopped(page);
        ASSERT_TRUE(stopped.Stopped());
        const auto later = std::make_shared<QStringList>();
        const auto caseRuns = std::make_shared<bool>(true);
        const auto closeCaseAtEnd = qScopeGuard([caseRuns] { *caseRuns = false; });
        bool asked = false;
        AnswerNextDialog<rg_TovrinXinXiKuangLei>([&](rg_TovrinXinXiKuangLei* shown) {
            asked = true;
            const QPointer<rg_TovrinXinXiKuangLei> box(shown);
            // The stopped process is ended while the question waits.
            const qint64 pid = page.RenderProcessId();
            EXPECT_TRUE(KillPageProcess(page));
            EXPECT_TRUE(Eventually([&] { return PageProcessEnded(page, pid); }));
            if (box.isNull() || !box->isVisible())
                return;
            // Whatever comes next is kept and turned down: the window stays.
            AnswerNextDialog<rg_TovrinXinXiKuangLei>(
                [later, caseRuns](rg_TovrinXinXiKuangLei* next) {
                    if (!*caseRuns)
                        return;
                    later->append(next->Message);
                    next->close();
                },
                { box.data() });
            QTest::mouseClick(box->ButtonById(Yes), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        });

        const int32_t secondItem = ItemOfPath(window->NoteTreeBox, pair.second);
        bool closeSent = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const bool waiting
                = window->NoteTreeBox.GetSelectedItem() == secondItem && window->OpenNodePath == pair.first;
            if (!closeGiven || closeSent || !waiting)
                return;
            closeSent = true;
            input.RequestClose(*window);
        });
        watch.start(5);
        SendRowClick(*window, pair.second);
        ASSERT_TRUE(Eventually([&] { return asked; }));
        // The switch goes on to the selected note; the edit went with the page.
        ASSERT_TRUE(OpensInTime(*window, pair.second));
        watch.stop();
        EXPECT_FALSE(NodeFileText(Root(), pair.first).contains(QStringLiteral("edit ")));
        EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("编辑页面意外退出")))
            << window->windowTitle().toStdString();
        if (closeGiven) {
            ASSERT_TRUE(closeSent);
            ASSERT_TRUE(Eventually([&] { return !later->isEmpty(); })) << "the close did not ask";
            EXPECT_EQ(later->at(0), window->Texts.NoteNotSaved + window->Texts.CloseAnyway);
            EXPECT_FALSE(WaitUntil([&] { return !window->isVisible(); }, 1000));
        } else {
            EXPECT_TRUE(later->isEmpty()) << later->join(u'|').toStdString();
        }
        *caseRuns = false;
    }
}

// Regression: on a loaded machine the first load of a web note's page took
// longer than the fixed ten seconds an open once waited for it: the open gave
// up, the word typed meanwhile was dropped (the title said it was not taken)
// and the note opened by itself later without it. The open waits for the page
// as long as it loads and works, and the click into the page and the word
// wait and then go into the note: at start, with the note selected at the
// last close, and at a click on the note from the plain note, the click into
// the page and the word a moment later.
TEST_F(NoteTransferInputTest, AWordTypedWhileAPageLoadsSlowlyOnABusyCoreReachesTheNote)
{
    const Text note = QStringLiteral("Calvenor\\网页");
    for (const bool atStart : { true, false }) {
        SCOPED_TRACE(atStart ? "at start" : "at a click on the note");
        QPoint noteRow;
        ASSERT_NO_FATAL_FAILURE(CloseWithNoteSelected(atStart ? note : Away, note, &noteRow));
        BusyCore busy(6);
        ASSERT_TRUE(busy.Busy());
        auto window = WindowWithASlowFirstHtmlLoad();
        // The click into the page and the word, from a timer inside the
        // window's waits.
        QElapsedTimer sinceRowClick;
        QElapsedTimer sinceClick;
        QElapsedTimer sinceWord;
        bool typed = false;
        bool inBeforeTheWord = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (typed)
                return;
            const bool inBefore = window->OpenNodeFilled == 1 && window->OpenNodePath == note;
            ClickThenTypeIntoHtmlPage(
                *window,
                [&] {
                    return atStart ? !window->OpenNodeFilled
                                   : sinceRowClick.isValid() && sinceRowClick.elapsed() >= 200;
                },
                QStringLiteral("SLOWLOAD"), sinceClick, sinceWord);
            if (sinceWord.isValid()) {
                typed = true;
                inBeforeTheWord = inBefore;
            }
        });
        watch.start(10);
        window->CreateAsMainWindow();
        window->BackupTimer.SetInterval(0);
        if (!atStart) {
            ASSERT_TRUE(WaitUntil([&] { return window->IsReady(); }, WindowReadyLimitMs));
            SendClickNow(window->NoteTreeBox.RowSurface, noteRow);
            sinceRowClick.start();
        }
        ASSERT_TRUE(WaitUntil([&] { return typed; }, WindowReadyLimitMs));
        watch.stop();
        EXPECT_FALSE(inBeforeTheWord) << "the note was in before the word: the test shows nothing";
        ASSERT_TRUE(input.WaitUntilReceived(*window));
        ASSERT_TRUE(WaitUntil(
            [&] { return window->OpenNodePath == note && window->OpenNodeFilled == 1; }, WindowReadyLimitMs));
        const auto kept = [&] { return window->GetWebEditorText(1).contains(QStringLiteral("SLOWLOAD")); };
        EXPECT_TRUE(Eventually(
            [&] { return kept() || window->windowTitle().contains(window->Texts.TypingNotTaken); }));
        EXPECT_TRUE(kept()) << window->windowTitle().toStdString();
        busy.Stop();
        ASSERT_TRUE(ClickNote(*window, Away));
        EXPECT_TRUE(NodeFileText(Root(), note).contains(QStringLiteral("SLOWLOAD")));
        EXPECT_TRUE(window->close());
    }
}

// What holds back the page of the note selected at start while its first
// load goes on: a processor shared with busy loops, or stops from outside
// (a debugger, job control): the page runs 20 ms of every 400. And whether
// the whole program, its page with it, is stopped a while during the end
// (job control's Ctrl+Z, then fg).
struct SlowFirstLoad {
    const char* name;
    bool busyCore;
    bool stops;
    bool programStopped = false;
};

void PrintTo(const SlowFirstLoad& load, std::ostream* out)
{
    *out << load.name;
}

class EndDuringASlowFirstLoadTest : public NoteTransferInputTest,
                                    public ::testing::WithParamInterface<SlowFirstLoad> { };

// Regression: an end request (SIGTERM) given while the note selected at
// start was still going into its slowly loading page, after a word was
// typed into the page, waited for the open and then ended the program ahead
// of the word, which was lost. The word reaches the note first, the end's
// save writes it, and the program ends. Regression: with the page held back
// by stops, the program ended 5 s after the request without the word: the
// time the page was stopped counted as time it could work. The stops go on
// well past those 5 s; then the page runs freely and takes the note.
// Regression: the time the whole program was stopped, half a second into the
// end, counted as time the page could work: the program ended without the
// word as soon as it went on.
TEST_P(EndDuringASlowFirstLoadTest, AWordTypedBeforeAnEndRequestIsSaved)
{
    const SlowFirstLoad& load = GetParam();
    const Text note = QStringLiteral("Calvenor\\网页");
    const QString word = QStringLiteral("ENDWORD");
    ASSERT_NO_FATAL_FAILURE(CloseWithNoteSelected(note));
    std::optional<BusyCore> busy;
    if (load.busyCore) {
        busy.emplace(6);
        ASSERT_TRUE(busy->Busy());
    }
    auto window = WindowWithASlowFirstHtmlLoad(load.stops);
    // The page's process is held back from its start, and for as long as
    // the program may have ended without the word had it counted the stops
    // as time the page could work: the window's limit twice over, of the
    // time neither the page nor the window waited for a processor.
    std::optional<HeldBackProcess> heldBack;
    qint64 heldPid = 0;
    const qint64 holdAfterEndMs = 2 * window->OpenWaitAfterLeaveMs;
    std::optional<ProgramStop> programStop;
    const int programStopMs = load.programStopped ? int(2 * window->OpenWaitAfterLeaveMs) : 0;
    PageKeptWatch keptSinceEnd;
    // From a timer inside the window's waits: the click into the page, the
    // word, the end request once the program has read the word, two seconds
    // after it, and the end of the stops.
    QElapsedTimer sinceClick;
    QElapsedTimer sinceWord;
    QElapsedTimer sinceEnd;
    bool marked = false;
    bool ended = false;
    bool inBeforeTheEnd = false;
    qint64 pidAtTheEnd = 0;
    qint64 pageCpuAtTheEnd = 0;
    qint64 pageCpuSinceEnd = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (load.stops && !heldPid && window->HtmlBrowser.RenderProcessId() > 0) {
            heldPid = window->HtmlBrowser.RenderProcessId();
            heldBack.emplace(heldPid, 20, 400);
        }
        if (ended) {
            if (heldBack && !keptSinceEnd.InBound(sinceEnd, holdAfterEndMs))
                heldBack->Release();
            if (load.programStopped && !programStop && sinceEnd.elapsed() >= 500)
                programStop.emplace(programStopMs, std::vector<pid_t> { pid_t(pidAtTheEnd) });
            pageCpuSinceEnd = qMax(pageCpuSinceEnd, ProcessCpuMs(pidAtTheEnd) - pageCpuAtTheEnd);
            return;
        }
        if (!ClickThenTypeIntoHtmlPage(
                *window, [&] { return !window->OpenNodeFilled; }, word, sinceClick, sinceWord)
            || !sinceWord.isValid())
            return;
        if (!marked) {
            marked = input.SendMark(*window);
            return;
        }
        if (input.MarksReceived() && sinceWord.elapsed() >= 2000) {
            ended = true;
            inBeforeTheEnd = window->OpenNodeFilled == 1;
            pidAtTheEnd = window->HtmlBrowser.RenderProcessId();
            pageCpuAtTheEnd = ProcessCpuMs(pidAtTheEnd);
            keptSinceEnd.Start(pidAtTheEnd);
            sinceEnd.start();
            window->EndOnRequest();
        }
    });
    watch.start(10);
    window->CreateAsMainWindow();
    window->BackupTimer.SetInterval(0);
    ASSERT_TRUE(WaitUntil([&] { return ended; }, WindowReadyLimitMs));
    EXPECT_FALSE(inBeforeTheEnd) << "the note was in before the end: the test shows nothing";
    if (load.stops) {
        EXPECT_EQ(pidAtTheEnd, heldPid) << "the stops held another process than the page's";
    }
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }, WindowReadyLimitMs))
        << "the program did not end";
    // The program's stop is no time it waited.
    const qint64 endTookMs = sinceEnd.elapsed() - programStopMs;
    const qint64 endLimitMs = window->OpenWaitAfterLeaveLimitMs;
    const qint64 pageWaitMs = window->OpenWaitAfterLeaveMs;
    watch.stop();
    if (load.programStopped) {
        EXPECT_TRUE(programStop && programStop->Started()) << "the program was not stopped";
    }
    programStop.reset();
    heldBack.reset();
    busy.reset();
    window.reset();
    // Only a machine so loaded that the page could not finish its load in
    // the end's whole wait (its processor time, or the limit of real time)
    // lets the end go ahead without the word.
    EXPECT_TRUE(
        NodeFileText(Root(), note).contains(word) || endTookMs >= endLimitMs || pageCpuSinceEnd >= pageWaitMs)
        << "the program ended " << endTookMs
        << " ms after the request without the word, the page having used " << pageCpuSinceEnd
        << " ms of processor time";
}

INSTANTIATE_TEST_SUITE_P(SlowFirstLoads, EndDuringASlowFirstLoadTest,
    ::testing::Values(SlowFirstLoad { "OnABusyCore", true, false },
        SlowFirstLoad { "HeldBackByStops", false, true },
        SlowFirstLoad { "HeldBackByStopsOnABusyCore", true, true },
        SlowFirstLoad { "OnABusyCoreWithTheProgramStopped", true, false, true }),
    [](const ::testing::TestParamInfo<SlowFirstLoad>& info) { return std::string(info.param.name); });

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

// Regression: a second close given while the first close's save waited for a
// stopped page was made inside that save: the window, already closing, took
// it as accepted and the program ended without asking, with the word typed
// lost. An end request given then put a second question over the first. A
// close or an end given while a close is under way is the same request: one
// question, and the word is kept.
TEST_F(NoteTransferInputTest, ACloseOrAnEndGivenWhileACloseWaitsForAStoppedPageIsTheSameRequest)
{
    const NotePair& pair = Pairs[1];
    for (const bool secondIsEnd : { false, true }) {
        SCOPED_TRACE(secondIsEnd ? "Alt+F4, then SIGTERM" : "Alt+F4 twice");
        auto window = OpenWindowWithTexts(PairTexts());
        ASSERT_TRUE(TypeAtStartOfFirstNote(*window, pair, QStringLiteral("hello ")));
        auto stopped = std::make_unique<StoppedPage>(window->WebEditorBrowser(pair.type));
        ASSERT_TRUE(stopped->Stopped());
        auto seen = std::make_shared<QStringList>();
        bool more = false;
        AnswerNextDialog<rg_TovrinXinXiKuangLei>([&, seen](rg_TovrinXinXiKuangLei* box) {
            seen->append(box->Message);
            const QPointer<rg_TovrinXinXiKuangLei> shown(box);
            stopped.reset();
            // A second question over it, or the window going, would show by now.
            more = WaitUntil(
                [&] { return OpenDialogsOf<rg_TovrinXinXiKuangLei>().size() > 1 || !window->isVisible(); },
                3000);
            if (!shown.isNull())
                QTest::mouseClick(
                    shown->ButtonById(InfoBoxButton::Cancel), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        });
        input.PressKey("F4", Qt::AltModifier);
        QTimer second;
        second.setSingleShot(true);
        QObject::connect(&second, &QTimer::timeout, [&] {
            if (secondIsEnd)
                SendEndRequestTo(window.get());
            else
                input.PressKey("F4", Qt::AltModifier);
        });
        second.start(1500);
        ASSERT_TRUE(WaitUntil([&] { return !seen->isEmpty(); }, 60000));
        EXPECT_FALSE(WaitUntil([&] { return !window->isVisible(); }, 3000))
            << "the window went without the word";
        EXPECT_FALSE(more) << "a second question, or the window went, while the first question showed";
        ASSERT_EQ(seen->size(), 1);
        EXPECT_TRUE(seen->at(0).startsWith(window->Texts.NoteNotSaved)) << seen->at(0).toStdString();
        EXPECT_TRUE(window->GetWebEditorText(pair.type).contains(QStringLiteral("hello ")));
        // The page goes on: a close now saves the word and ends the window.
        ASSERT_TRUE(Eventually([&] { return !window->WebEditors.IsPageHung(pair.type); }));
        input.PressKey("F4", Qt::AltModifier);
        EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 60000));
        EXPECT_EQ(seen->size(), 1);
        EXPECT_TRUE(NodeFileText(Root(), pair.first).contains(QStringLiteral("hello ")));
        SendEndRequestTo(nullptr);
    }
}

// Regression: a close given while a note went into its page gave the open
// up; when the close then asked (the save before had failed) and the user
// said 取消, nothing opened the note again, and the editors kept saying
// that it was opening. The note opens as it would have without the close.
TEST_F(NoteTransferInputTest, ACloseRefusedAfterItGaveUpAnOpenLeavesTheNoteOpen)
{
    const NotePair& pair = Pairs[0];
    auto window = OpenWindowWithTexts(PairTexts());
    ASSERT_TRUE(ClickNote(*window, pair.first));
    BrowserBox& page = window->WebEditorBrowser(pair.type);
    // Every page loaded from now on takes its next note 15 s late.
    QWebEngineScript slowSetter;
    slowSetter.setName(QStringLiteral("slow-setter"));
    slowSetter.setInjectionPoint(QWebEngineScript::DocumentCreation);
    slowSetter.setWorldId(QWebEngineScript::MainWorld);
    slowSetter.setSourceCode(
        QStringLiteral("(function wrap(){const o=%1;if(!o||!o.%2){setTimeout(wrap,2);return;}"
                       "const f=o.%2;o.%2=function(){const t=Date.now();"
                       "while(Date.now()-t<15000){}o.%2=f;return f.apply(o,arguments);};})();")
            .arg(pair.object, pair.setter));
    page.WebView()->page()->scripts().insert(slowSetter);
    // The page's process ends unheard and a save finds it gone: the save
    // failed, and the note opens again in a new page.
    {
        UnheardPageEnd end(page);
        Text path;
        window->SaveCurrentNode(path);
    }
    ASSERT_TRUE(window->LastSaveFailed);
    // Two seconds into the new page's wait for the note, a close; the
    // question whether to close without the save is refused.
    auto seen = AnswerNextBox(InfoBoxButton::Cancel);
    QElapsedTimer sinceTaking;
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (closed || !window->WebEditors.IsPageReady(pair.type) || window->OpenNodeFilled)
            return;
        if (!sinceTaking.isValid())
            sinceTaking.start();
        if (sinceTaking.elapsed() >= 2000) {
            closed = true;
            input.PressKey("F4", Qt::AltModifier);
        }
    });
    watch.start(10);
    ASSERT_TRUE(WaitUntil([&] { return closed; }, 120000));
    ASSERT_TRUE(WaitUntil([&] { return seen->Shown; }, 60000));
    watch.stop();
    EXPECT_TRUE(seen->Message.startsWith(window->Texts.NoteNotSaved)) << seen->Message.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return window->OpenNodeFilled == 1; }, 90000))
        << window->windowTitle().toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->OpenNodePath, pair.first);
    EXPECT_FALSE(window->ShownOpeningNotice());
    EXPECT_EQ(window->GetWebEditorText(pair.type), firstText);
}

// Regression: a word typed into a note that was still opening, whose page
// then stopped, was dropped without a word said once the user clicked
// another note: that note opened and the title said nothing. What was typed
// is the user's edit: where it cannot reach the note, the title says so, and
// keeps saying it over the note opened next.
TEST_F(NoteTransferInputTest, AWordTypedForANoteWhosePageStopsWhileItOpensIsToldOfWhenLeft)
{
    const NotePair& pair = Pairs[1];
    auto window = OpenWindowWithTexts(PairTexts());
    ASSERT_NO_FATAL_FAILURE(FindRows(*window, { pair.first, Away }));
    ASSERT_TRUE(ClickNote(*window, Away));
    BrowserBox& page = window->WebEditorBrowser(pair.type);
    // The page takes its next note 20 s late, as a slow one on a loaded machine.
    HoldBackPageCall(page, pair.object, pair.setter, 20000);
    std::unique_ptr<StoppedPage> stopped;
    QElapsedTimer sinceRowClick;
    QElapsedTimer sinceWord;
    QElapsedTimer sinceStop;
    QElapsedTimer sinceAway;
    // The click's bound counts the time the window could work: the time it
    // waited for a processor (a loaded machine) is left out.
    PageKeptWatch keptSinceAway;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sinceRowClick.isValid() || sinceAway.isValid())
            return;
        if (!sinceWord.isValid()) {
            if (sinceRowClick.elapsed() >= 1500) {
                QWidget& view = *PageInput(page);
                SendClickNow(view, view.rect().center());
                input.TypeText(QStringLiteral("HELDWORD"));
                sinceWord.start();
            }
        } else if (!stopped) {
            if (sinceWord.elapsed() >= 1000) {
                stopped = std::make_unique<StoppedPage>(page);
                sinceStop.start();
            }
        } else if (sinceStop.elapsed() >= 1000) {
            SendRowClick(*window, Away);
            sinceAway.start();
            keptSinceAway.Start(page.RenderProcessId());
        }
    });
    watch.start(10);
    SendRowClick(*window, pair.first);
    sinceRowClick.start();
    ASSERT_TRUE(WaitUntil([&] { return sinceAway.isValid(); }, 60000));
    ASSERT_FALSE(window->OpenNodeFilled && window->OpenNodePath == pair.first)
        << "the note was in before the word: the test shows nothing";
    EXPECT_TRUE(
        WaitUntil([&] { return window->OpenNodePath == Away && window->OpenNodeFilled == 1; }, 60000));
    EXPECT_TRUE(keptSinceAway.InBound(sinceAway, 10000))
        << "the click waited for the stopped page: " << sinceAway.elapsed() << " ms, "
        << keptSinceAway.KeptMs() << " ms of it kept from a processor";
    const auto told = [&] { return window->windowTitle().contains(window->Texts.TypingNotTaken); };
    EXPECT_TRUE(Eventually(told)) << window->windowTitle().toStdString();
    EXPECT_FALSE(WaitUntil([&] { return !told(); }, 3000)) << window->windowTitle().toStdString();
    stopped.reset();
    EXPECT_EQ(NodeFileText(Root(), pair.first), firstText);
    EXPECT_TRUE(window->close());
}

// Regression: an end request (SIGTERM) given while a find waited for a busy
// page ran the end's save inside the find's wait, and the program ended
// with the find still on its way. The find is cut short, and the end's save,
// with the word typed, comes once the find has returned.
TEST_F(NoteTransferInputTest, AnEndRequestGivenDuringAFindIsMadeOnceTheFindHasReturned)
{
    const NotePair& pair = Pairs[0];
    auto window = OpenWindowWithTexts(PairTexts());
    ASSERT_TRUE(TypeAtStartOfFirstNote(*window, pair, QStringLiteral("ENDWORD ")));
    // The find is cut short at the end request, and the page is still at the
    // find's work when the end's save asks for the note: the work ends well
    // before that save gives the page up (RequestsOwnCallWaitMs of the time
    // the page could work), on a quiet machine or a loaded one.
    HoldBackPageCallForWork(window->WebEditorBrowser(pair.type), pair.object, QStringLiteral("find"),
        window->RequestsOwnCallWaitMs - 1000);
    bool returned = false;
    bool savedInside = false;
    QTimer::singleShot(0, window.get(), [&] {
        QTimer::singleShot(1000, window.get(), [&] { SendEndRequestTo(window.get()); });
        window->FindInWebEditor(QStringLiteral("first"), 0, 0, 0, pair.type);
        returned = true;
        savedInside = NodeFileText(Root(), pair.first).contains(QStringLiteral("ENDWORD"));
    });
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 60000)) << "the program did not end";
    EXPECT_TRUE(returned);
    EXPECT_FALSE(savedInside) << "the end's save ran inside the find";
    EXPECT_TRUE(NodeFileText(Root(), pair.first).contains(QStringLiteral("ENDWORD")));
    SendEndRequestTo(nullptr);
}
