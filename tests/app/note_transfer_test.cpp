// The real main window while a note goes into or comes out of an editor page
// (an open, the reload after a crash, a save): what the user does meanwhile
// waits until that is over, so that no note's text ever lands in another
// note; a page judged hung is not waited for again; notices go once what
// they told is over.
#include "tests/app/dialog_answers.h"
#include "tests/app/main_window_support.h"
#include "tests/app/note_pairs.h"
#include "tests/app/window_input.h"
#include "tests/support/slow_page.h"

#include "platform/files.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>
#include <QWebEnginePage>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace InfoBoxButton;

const auto& Pairs = NotePairs;
const Text& Away = AwayNote;

// Counts the presses of a key that reach one widget.
class KeyPressCount : public QObject {
public:
    explicit KeyPressCount(Qt::Key key)
        : key_(key)
    {
        qApp->installEventFilter(this);
    }
    ~KeyPressCount() override { qApp->removeEventFilter(this); }
    void Watch(QObject* receiver)
    {
        receiver_ = receiver;
        count = 0;
    }
    int count = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (receiver == receiver_ && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == key_)
            ++count;
        return false;
    }

private:
    Qt::Key key_;
    QObject* receiver_ = nullptr;
};

class NoteTransferTest : public WindowWithPagesTest {
protected:
    void SetFileText(const Text& path, const Text& text)
    {
        Text at = path;
        ASSERT_GE(window->NoteStore.SaveNodeText(text, at), 0);
    }
    bool TypeAtStart(const NotePair& pair, const QString& words)
    {
        return WindowWithPagesTest::TypeAtStart(pair.type, pair.area, words);
    }
    // The pair's first note with a text of its own, open, the words typed
    // at its start.
    bool OpenWithWordsTyped(const NotePair& pair, const QString& words)
    {
        SetFileText(pair.first, FirstNoteText);
        return Open(pair.first) && TypeAtStart(pair, words);
    }
    // The open second note ("BBBB …"), typed into and left, is saved with
    // the words and its own text, none of the first note's ("AAAA …").
    void TypeIntoSecondNoteAndLeave(const NotePair& pair, const QString& words)
    {
        ASSERT_TRUE(TypeAtStart(pair, words));
        ASSERT_TRUE(Open(Away));
        const Text saved = FileText(pair.second);
        EXPECT_TRUE(saved.contains(words + QStringLiteral("BBBB")) && !saved.contains(QStringLiteral("AAAA")))
            << saved.toStdString();
    }
};

// Regression: the reload after a page crash waited for the page with the
// user's input flowing; a click on another note then opened it inside that
// wait, and the reload put the first note's text into the page the window
// counted as the second's: the second note's file was saved over with the
// first one's text. A click at any moment of the reload now opens the other
// note with its own text once the reload is over.
TEST_F(NoteTransferTest, AClickDuringTheReloadAfterACrashOpensTheOtherNoteWithItsOwnText)
{
    for (const NotePair& pair : Pairs) {
        for (const int delayMs : ReloadClickMoments) {
            SCOPED_TRACE(pair.first.toStdString() + " click after " + std::to_string(delayMs) + " ms");
            SetFileText(pair.first, FirstNoteText);
            SetFileText(pair.second, SecondNoteText);
            ASSERT_TRUE(Open(pair.first));
            ASSERT_TRUE(
                ClickDuringReloadAfterCrash(*window, pair.type, delayMs, [&] { Click(pair.second); }));
            ASSERT_TRUE(OpensInTime(*window, pair.second));
            EXPECT_TRUE(window->GetWebEditorText(pair.type).contains(SecondNoteText));
            TypeIntoSecondNoteAndLeave(pair, QStringLiteral("typed "));
            EXPECT_EQ(FileText(pair.first), FirstNoteText) << FileText(pair.first).toStdString();
            // Whatever the crash made the title tell is over once a note was saved well.
            EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("没有")))
                << window->windowTitle().toStdString();
        }
    }
}

// Regression: a page whose process had ended before the window heard of it
// (a loaded machine tells it late) was taken for hung once the save's read
// had waited the idle limit, as the page still counted as ready: a click on
// another note asked whether to retry a save that no retry could make. A
// page whose process has ended is lost, with what was typed into it since
// the last save: the click opens the other note with its own text.
TEST_F(NoteTransferTest, AClickAfterThePageEndedUnheardOpensTheOtherNote)
{
    for (const NotePair& pair : Pairs) {
        for (const QString& typed : { QString(), QStringLiteral("typed ") }) {
            SCOPED_TRACE(pair.first.toStdString() + " typed: " + typed.toStdString());
            SetFileText(pair.first, FirstNoteText);
            SetFileText(pair.second, SecondNoteText);
            ASSERT_TRUE(Open(pair.first));
            if (!typed.isEmpty()) {
                ASSERT_TRUE(TypeAtStart(pair, typed));
            }
            BrowserBox& page = window->WebEditorBrowser(pair.type);
            // Discards, should the window ask, so that the test goes on.
            const auto asked = AnswerNextBox(InfoBoxButton::No);
            UnheardPageEnd ended(page);
            ASSERT_TRUE(ended.Ended());
            // The window hears of the end once the click's save is over
            // with the page (taken for lost, or for hung and asked about).
            QTimer tell;
            QObject::connect(&tell, &QTimer::timeout, [&] {
                if (!window->WebEditors.IsPageReady(pair.type) || asked->Shown)
                    ended.Tell();
            });
            tell.start(10);
            ASSERT_TRUE(Click(pair.second));
            ASSERT_TRUE(OpensInTime(*window, pair.second));
            EXPECT_FALSE(asked->Shown) << asked->Message.toStdString();
            EXPECT_TRUE(window->GetWebEditorText(pair.type).contains(SecondNoteText));
            EXPECT_EQ(FileText(pair.first), FirstNoteText) << FileText(pair.first).toStdString();
            TypeIntoSecondNoteAndLeave(pair, QStringLiteral("more "));
        }
    }
}

// Regression: keys given to a busy page went to it on a way of their own,
// which the save's read overtook: the read left the last word out, which
// was then lost with the next note. A save now reads the page only once the
// input given to it has arrived.
TEST_F(NoteTransferTest, WordsTypedIntoABusyPageJustBeforeASwitchAreSaved)
{
    for (const NotePair& pair : Pairs) {
        SCOPED_TRACE(pair.first.toStdString());
        ASSERT_TRUE(OpenWithWordsTyped(pair, QStringLiteral("one ")));
        BrowserBox& page = window->WebEditorBrowser(pair.type);
        for (int round = 0; round < 3; ++round) {
            KeepPageBusy(page, 1500);
            const QString word = QStringLiteral("w%1x").arg(round);
            TypeText(PageInput(page), word);
            ASSERT_TRUE(Open(Away));
            EXPECT_TRUE(FileText(pair.first).contains(word)) << FileText(pair.first).toStdString();
            ASSERT_TRUE(Open(pair.first));
            ASSERT_TRUE(ClickIntoPage(page, pair.area, pair.area));
        }
    }
}

// Regression: a page counts the marks behind the user's input from nought
// each time it loads, while the window went on from the marks it had sent
// before: after a crash, every read after typing (the save's among them)
// waited for a mark the new page would never count, until the page had been
// idle for the wait's whole limit, the user's input held all the while.
TEST_F(NoteTransferTest, AfterACrashAReadAfterTypingDoesNotWaitForAMarkThePageNeverCounts)
{
    // A wait for a mark that never comes would not end. The watch tells it by
    // what it is, not by how long it takes: the window keeps asking whether
    // the page has counted a mark while the page has counted every mark the
    // window sent it since it loaded again. It then ends the wait and counts it.
    const int idleMs = window->WebEditors.PageWait.idleMs;
    window->WebEditors.PageWait.idleMs = 3600000;
    // The marks the window sends, as they go to the page.
    KeyPressCount marksSent(Qt::Key_F24);
    // What the watch saw; its looks answer after this test when they must.
    struct Watched {
        QWebEnginePage* page = nullptr;
        int counted = -1; // the page's count at the last look
        int asked = 0; // how often the count had been asked for then
        int sent = 0; // the marks sent by then
        int askingBeyond = 0; // looks in a row that found the window asking beyond the marks
        int waitsEnded = 0;
    };
    const auto seen = std::make_shared<Watched>();
    const auto stopWatching = qScopeGuard([seen] { seen->page = nullptr; });
    WebEditorPages& pages = window->WebEditors;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!seen->page)
            return;
        const int sent = marksSent.count;
        seen->page->runJavaScript(QStringLiteral("[window.countedMarks, window.marksAskedFor]"),
            [seen, sent, &pages, idleMs](const QVariant& answer) {
                const QVariantList values = answer.toList();
                if (values.size() != 2 || !seen->page)
                    return;
                const int counted = values[0].toInt();
                const int asked = values[1].toInt();
                // Every mark sent is counted, the count stands, and the window
                // still asks again and again: it waits for a mark beyond them.
                const bool beyond = counted == sent && seen->counted == counted && seen->sent == sent
                    && asked - seen->asked >= 10;
                seen->askingBeyond = beyond ? seen->askingBeyond + 1 : 0;
                seen->counted = counted;
                seen->asked = asked;
                seen->sent = sent;
                if (seen->askingBeyond >= 2 && pages.PageWait.idleMs > idleMs) {
                    ++seen->waitsEnded;
                    pages.PageWait.idleMs = 0;
                }
            });
    });
    watch.start(500);
    for (const NotePair& pair : Pairs) {
        SCOPED_TRACE(pair.first.toStdString());
        ASSERT_TRUE(OpenWithWordsTyped(pair, QStringLiteral("one ")));
        ASSERT_TRUE(Open(Away));
        ASSERT_TRUE(Open(pair.first));
        BrowserBox& page = window->WebEditorBrowser(pair.type);
        ASSERT_TRUE(KillPageProcess(page));
        ASSERT_TRUE(Eventually([&] {
            return window->WebEditors.IsPageReady(pair.type) && window->OpenNodeFilled == 1
                && window->GetWebEditorText(pair.type).contains(QStringLiteral("one AAAA"));
        }));
        // The page as loaded again counts its marks, and the looks at the
        // count, where the watch can see them.
        ASSERT_EQ(page.ExecuteScriptSync(
                      QStringLiteral("(function(){let counted=window.inputMarks;window.marksAskedFor=0;"
                                     "Object.defineProperty(window,'countedMarks',{get(){return counted;}});"
                                     "Object.defineProperty(window,'inputMarks',{configurable:true,"
                                     "get(){window.marksAskedFor+=1;return counted;},set(v){counted=v;}});"
                                     "return counted;})()"),
                      10000),
            QStringLiteral("0"));
        marksSent.Watch(PageInput(page));
        *seen = Watched { page.WebView()->page(), -1, 0, 0, 0, seen->waitsEnded };
        ASSERT_TRUE(TypeAtStart(pair, QStringLiteral("two ")));
        ASSERT_TRUE(Open(Away));
        seen->page = nullptr;
        EXPECT_TRUE(FileText(pair.first).contains(QStringLiteral("two one AAAA")))
            << FileText(pair.first).toStdString();
    }
    EXPECT_EQ(seen->waitsEnded, 0);
}

// A mark follows the user's input into the page once the input pauses, so
// that a save made later reads at once; none comes while the input method
// shows a composition, which a key in between could end.
TEST_F(NoteTransferTest, AMarkFollowsTypingOnceItPausesButNotInTheMiddleOfAComposition)
{
    for (const NotePair& pair : Pairs) {
        SCOPED_TRACE(pair.first.toStdString());
        ASSERT_TRUE(OpenWithWordsTyped(pair, QStringLiteral("one ")));
        BrowserBox& page = window->WebEditorBrowser(pair.type);
        // Looked at past the window's calls, which would send marks of their own.
        const auto marks = [&] { return page.ExecuteScriptSync(QStringLiteral("window.inputMarks"), 10000); };
        // The marks settle first: every one sent is counted, and none is
        // still to follow. One on its way (a loaded machine holds it back),
        // or one whose pause has not run out, would be taken for the next.
        const int delayMs = window->WebEditors.InputMarkDelayMs;
        int before = -1;
        ASSERT_TRUE(Eventually([&] {
            const int sent = int(window->WebEditors.InputMarksSent(pair.type));
            if (marks().toInt() != sent)
                return false;
            QTest::qWait(delayMs * 2);
            before = sent;
            return window->WebEditors.InputMarksSent(pair.type) == sent && marks().toInt() == sent;
        })) << marks().toStdString() << " counted, " << window->WebEditors.InputMarksSent(pair.type) << " sent";
        TypeText(PageInput(page), QStringLiteral("x"));
        ASSERT_TRUE(Eventually([&] { return marks().toInt() == before + 1; })) << marks().toStdString();

        QInputMethodEvent shown(QStringLiteral("ni"), {});
        QCoreApplication::sendEvent(PageInput(page), &shown);
        // Longer than the pause after which a mark would follow the input.
        QTest::qWait(window->WebEditors.InputMarkDelayMs * 6);
        EXPECT_EQ(marks().toInt(), before + 1);
        QInputMethodEvent ended;
        ended.setCommitString(QStringLiteral("你"));
        QCoreApplication::sendEvent(PageInput(page), &ended);
        EXPECT_TRUE(Eventually([&] { return marks().toInt() == before + 2; })) << marks().toStdString();
        ASSERT_TRUE(Open(Away));
        EXPECT_TRUE(FileText(pair.first).contains(QStringLiteral("one x你AAAA")))
            << FileText(pair.first).toStdString();
    }
}

// Regression: a click on the open note's name renames it a moment later. On
// a loaded machine that moment came after the user had clicked into the
// note's page, and the keys typed from then on went into the name, which
// the next click made the note's. A click elsewhere before the moment now
// leaves the name as it is, and the keys reach the note.
TEST_F(NoteTransferTest, KeysTypedIntoThePageAfterAClickOnTheNotesNameStayInTheNote)
{
    TreeBoxControl& tree = Tree();
    for (const NotePair& pair : Pairs) {
        SCOPED_TRACE(pair.first.toStdString());
        SetFileText(pair.first, FirstNoteText);
        ASSERT_TRUE(Open(pair.first));
        BrowserBox& page = window->WebEditorBrowser(pair.type);
        const QRect area = PageElementRect(page, pair.area);
        ASSERT_FALSE(area.isEmpty());
        // Both clicks come before the moment, as on a loaded machine. The
        // first is on the end of the name (a click on its start only
        // selects), and no double click with the click that opened the note.
        const QPoint nameEnd = TreeRowPoint(tree, ItemOfPath(tree, pair.first), true);
        ASSERT_FALSE(nameEnd.isNull());
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QTest::mouseClick(&tree.RowSurface, Qt::LeftButton, Qt::NoModifier, nameEnd);
        ASSERT_TRUE(tree.RowSurface.hasFocus());
        ASSERT_TRUE(tree.RenameTimer.IsRunning());
        QTest::mouseClick(PageInput(page), Qt::LeftButton, Qt::NoModifier, area.center());
        TypeText(PageInput(page), QStringLiteral("typed"));
        ASSERT_TRUE(Eventually([&] { return !tree.RenameTimer.IsRunning(); }));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        TypeText(focused, QStringLiteral("word"));
        ASSERT_TRUE(Open(Away));
        EXPECT_GE(ItemOfPath(tree, pair.first), 0);
        EXPECT_TRUE(FileText(pair.first).contains(QStringLiteral("typedword")))
            << FileText(pair.first).toStdString();
    }
}

// The look whether the typed input has arrived goes with the save's read.
// A page that counts the mark after the read came (held back here) is read
// again once it has: the note gets the words, never an empty answer.
TEST_F(NoteTransferTest, AReadThatComesBeforeTheInputMarkIsMadeAgainOnceTheMarkIsIn)
{
    for (const NotePair& pair : Pairs) {
        SCOPED_TRACE(pair.first.toStdString());
        ASSERT_TRUE(OpenWithWordsTyped(pair, QStringLiteral("one ")));
        BrowserBox& page = window->WebEditorBrowser(pair.type);
        // The count the page keeps shows each mark 400 ms late; a look at it
        // meanwhile is counted.
        ASSERT_EQ(
            page.ExecuteScriptSync(
                QStringLiteral("(function(){let shown=window.inputMarks,counted=shown;window.earlyLooks=0;"
                               "Object.defineProperty(window,'inputMarks',{configurable:true,"
                               "get(){if(shown<counted)window.earlyLooks+=1;return shown;},"
                               "set(v){counted=v;setTimeout(()=>{shown=v;},400);}});return 1;})()"),
                10000),
            QStringLiteral("1"));
        TypeText(PageInput(page), QStringLiteral("late"));
        ASSERT_TRUE(Open(Away));
        EXPECT_TRUE(FileText(pair.first).contains(QStringLiteral("one late")))
            << FileText(pair.first).toStdString();
        EXPECT_NE(page.ExecuteScriptSync(QStringLiteral("window.earlyLooks"), 10000), QStringLiteral("0"));
    }
}

// A press on the tree starts the save's read ahead of the switch. What
// reaches the page after it (a key, another call) makes the save read again,
// within the same turn of the event loop too: the started read never stands
// for the document.
TEST_F(NoteTransferTest, AReadStartedAheadOfASaveIsDroppedOnceAnythingElseReachesThePage)
{
    for (const NotePair& pair : Pairs) {
        SCOPED_TRACE(pair.first.toStdString());
        ASSERT_TRUE(OpenWithWordsTyped(pair, QStringLiteral("one ")));
        BrowserBox& page = window->WebEditorBrowser(pair.type);
        Text path;

        window->WebEditors.StartSaveRead(pair.type);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(PageInput(page), &press);
        QCoreApplication::sendEvent(PageInput(page), &release);
        ASSERT_EQ(window->SaveCurrentNode(path), 1);
        EXPECT_TRUE(FileText(pair.first).contains(QStringLiteral("one xAAAA")))
            << FileText(pair.first).toStdString();

        window->WebEditors.StartSaveRead(pair.type);
        ASSERT_TRUE(window->WebEditors.ReplaceWebEditorText(QStringLiteral("replaced"), pair.type));
        path.clear();
        ASSERT_EQ(window->SaveCurrentNode(path), 1);
        EXPECT_TRUE(FileText(pair.first).contains(QStringLiteral("replaced")))
            << FileText(pair.first).toStdString();
    }
}

// A page that holds another note than the window's open one (whatever put
// it there) gives the save nothing: no file is written, the user is told,
// and the open note is read again from its file.
TEST_F(NoteTransferTest, APageHoldingAnotherNoteIsNeverSaved)
{
    const NotePair& pair = Pairs[0];
    SetFileText(pair.first, FirstNoteText);
    SetFileText(pair.second, SecondNoteText);
    ASSERT_TRUE(Open(pair.first));
    BrowserBox& page = window->WebEditorBrowser(pair.type);
    // Another note's document with a token of its own, behind the window's back.
    ASSERT_EQ(
        page.ExecuteScriptSync(QStringLiteral("window.MarkdownEditor.setMarkdown('BBBB second note changed');"
                                              "window.noteToken=-7;1"),
            10000),
        QStringLiteral("1"));
    ASSERT_TRUE(Open(Away));
    EXPECT_EQ(FileText(pair.first), FirstNoteText);
    EXPECT_EQ(FileText(pair.second), SecondNoteText);
    EXPECT_TRUE(window->windowTitle().contains(window->Texts.PageHoldsOtherNote))
        << window->windowTitle().toStdString();

    // In place, by the auto-save: nothing written, and the page shows the note again.
    ASSERT_TRUE(Open(pair.first));
    page.ExecuteScriptSync(QStringLiteral("window.noteToken=-7;1"), 10000);
    Text path;
    window->SaveCurrentNode(path);
    EXPECT_EQ(FileText(pair.first), FirstNoteText);
    ASSERT_TRUE(OpensInTime(*window, pair.first));
    EXPECT_EQ(window->GetWebEditorText(pair.type), FirstNoteText);
}

// Regression: once a page was judged hung, every later call waited for it
// again with the user's input held: a close waited through the mode reads
// and the save before it asked, and each auto-save tick held the window. A
// page judged hung now fails calls at once until it answers again, and the
// save it failed is made then.
TEST_F(NoteTransferTest, AHungPageIsNotWaitedForAgainAndItsSaveIsMadeOnceItAnswers)
{
    const NotePair& pair = Pairs[0];
    ASSERT_TRUE(OpenWithWordsTyped(pair, QStringLiteral("kept ")));
    BrowserBox& page = window->WebEditorBrowser(pair.type);
    {
        StoppedPage stopped(page);
        Text path;
        window->SaveCurrentNode(path);
        EXPECT_EQ(window->LastSaveFailed, 1);
        EXPECT_TRUE(window->WebEditors.IsPageHung(pair.type));

        // The close asks at once: neither the settings' mode reads nor the
        // save wait for the page again (with no bound on a wait, a close
        // that waited would not come back).
        window->WebEditors.PageWait = LivePageLimits { 3600000, -1 };
        auto seen = std::make_shared<QStringList>();
        AnswerBoxesWith(seen, { Cancel });
        EXPECT_FALSE(window->close());
        ASSERT_EQ(seen->size(), 1);
        EXPECT_TRUE(seen->at(0).startsWith(window->Texts.NoteNotSaved));
        EXPECT_EQ(FileText(pair.first), FirstNoteText);
    }
    // The page goes on: it answers, and the edit it kept is saved.
    ASSERT_TRUE(Eventually([&] { return FileText(pair.first) == QStringLiteral("kept AAAA first note"); }));
    EXPECT_FALSE(window->WebEditors.IsPageHung(pair.type));
    EXPECT_EQ(window->LastSaveFailed, 0);
    EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("没有响应")));
}

// Regression: the notice of a save that a hung page failed stayed in the
// title after 放弃修改 had opened the other note.
TEST_F(NoteTransferTest, TheNoticeOfAFailedSaveGoesWhenItsChangesAreDropped)
{
    const NotePair& pair = Pairs[0];
    ASSERT_TRUE(Open(pair.first));
    ASSERT_TRUE(TypeAtStart(pair, QStringLiteral("dropped ")));
    const Text before = FileText(pair.first);
    StoppedPage stopped(window->WebEditorBrowser(pair.type));
    auto seen = std::make_shared<QStringList>();
    AnswerBoxesWith(seen, { No }); // 放弃修改
    ASSERT_TRUE(Open(Away));
    EXPECT_EQ(seen->size(), 1);
    EXPECT_EQ(FileText(pair.first), before);
    EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("没有响应")))
        << window->windowTitle().toStdString();
}

// Regression: the tray menu's exit saved and ended the program whatever the
// save gave: an edit a hung page held was lost after the exit question only.
TEST_F(NoteTransferTest, TheTrayExitAsksBeforeAnEditThatCouldNotBeSavedIsDropped)
{
    const NotePair& pair = Pairs[0];
    ASSERT_TRUE(Open(pair.first));
    ASSERT_TRUE(TypeAtStart(pair, QStringLiteral("unsaved ")));
    StoppedPage stopped(window->WebEditorBrowser(pair.type));
    auto seen = std::make_shared<QStringList>();
    AnswerBoxesWith(seen, { Ok, Cancel }); // exit? yes; close without the edit? no
    window->OnTrayNotify(3);
    ASSERT_EQ(seen->size(), 2);
    EXPECT_TRUE(seen->at(1).startsWith(window->Texts.NoteNotSaved)) << seen->at(1).toStdString();
    EXPECT_TRUE(window->isVisible());
}

// Regression: a save broken off by an exception left the window counting a
// save as under way, and every later save returned at once as if it had
// written: the next edit never reached its file. The transfer that a save
// is unwinds with the exception; the next save writes the edit.
TEST_F(NoteTransferTest, ASaveBrokenOffByAnExceptionLeavesTheWindowAbleToSaveAgain)
{
    ASSERT_TRUE(Open(Away));
    const auto noFault = qScopeGuard([] { AfterFileStep = nullptr; });
    for (const QString& typed : { QStringLiteral("first "), QStringLiteral("second ") }) {
        SCOPED_TRACE(typed.toStdString());
        TypeAtEnd(window->PlainEditor, typed + QStringLiteral("lost"));
        AfterFileStep = [] { throw std::runtime_error("the disk went away"); };
        Text path;
        EXPECT_THROW(window->SaveCurrentNode(path), std::runtime_error);
        AfterFileStep = nullptr;

        TypeAtEnd(window->PlainEditor, QStringLiteral(" kept"));
        path.clear();
        EXPECT_EQ(window->SaveCurrentNode(path), 1);
        EXPECT_TRUE(FileText(Away).endsWith(typed + QStringLiteral("lost kept")))
            << FileText(Away).toStdString();
    }
    // A switch goes through as before.
    ASSERT_TRUE(Open(Pairs[0].first));
}

} // namespace
