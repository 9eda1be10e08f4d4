// A Markdown note's page stopped (SIGSTOP of its render process) just after
// a word was typed into it, on a loaded machine, then a real click on another
// note: the switch's save waits for the page, takes it for hung and asks
// (重试保存 / 放弃修改 / 继续编辑). 继续编辑 keeps the note open with its page
// as it was: the page's process is left alone while it is stopped, and once
// it goes on the word is saved. Should the process end all the same, the
// title says so at once, not only at the next click.
#include "dialogs/message_box.h"
#include "tests/app/dialog_answers.h"
#include "tests/app/note_pairs.h"
#include "tests/realinput/real_input_window.h"
#include "tests/support/busy_core.h"
#include "tests/support/slow_page.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace {

const QString Word = QStringLiteral("kept ");

class StoppedPageKeepEditingTest : public RealInputTest {
protected:
    const NotePair& note = NotePairs[0]; // the Markdown pair

    // Clicks the note, then into its page's editor, and types the word at
    // the start; the page holds it once this returns.
    bool TypeAtStartOfNote(rg_ZhuChuangKouLei& window, const QString& words)
    {
        if (!ClickNote(window, note.first))
            return false;
        BrowserBox& page = window.WebEditorBrowser(note.type);
        return ClickPageElement(page, QStringLiteral("document.querySelector('%1')").arg(note.area))
            && Eventually([&] { return PageFocusIsIn(page, note.area); })
            && input.PressKey("Home", Qt::ControlModifier) && input.TypeText(words)
            && input.WaitUntilReceived(window)
            && Eventually([&] { return window.GetWebEditorText(note.type).contains(words); });
    }

    // Whether the engine has told of the end of the page's process since now.
    static std::shared_ptr<bool> WatchEngineTelling(BrowserBox& page)
    {
        auto told = std::make_shared<bool>(false);
        QObject::connect(page.WebView()->page(), &QWebEnginePage::renderProcessTerminated, page.WebView(),
            [told](QWebEnginePage::RenderProcessTerminationStatus, int) { *told = true; });
        return told;
    }

    static bool TitleTellsOfCrash(const rg_ZhuChuangKouLei& window)
    {
        return window.windowTitle().contains(QStringLiteral("编辑页面意外退出"));
    }

    // With the note's page stopped: a real click on the plain note, the
    // question read for a few seconds (as a user does) and answered with a
    // real click on 继续编辑. Returns once the question is gone; seen takes
    // every question that showed.
    void KeepEditingAfterTheSwitchAsks(rg_ZhuChuangKouLei& window, QStringList& seen)
    {
        using namespace InfoBoxButton;
        const QPoint awayRow = TreeRowPoint(window.NoteTreeBox, ItemOfPath(window.NoteTreeBox, AwayNote));
        ASSERT_FALSE(awayRow.isNull());
        QPointer<rg_TovrinXinXiKuangLei> question;
        QElapsedTimer sinceQuestion;
        bool answered = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (rg_TovrinXinXiKuangLei* box : OpenDialogsOf<rg_TovrinXinXiKuangLei>()) {
                if (box == question.data())
                    continue;
                seen.append(box->Message);
                // A question after the first (there should be none) is closed.
                if (sinceQuestion.isValid()) {
                    box->close();
                    continue;
                }
                question = box;
                sinceQuestion.start();
            }
            if (question && !answered && sinceQuestion.elapsed() >= 8000) {
                answered = true;
                const rg_TovrinAnNiu1* keep = question->ButtonById(Cancel);
                SendClickNow(*keep, keep->rect().center());
            }
        });
        watch.start(20);
        SendClickNow(window.NoteTreeBox.RowSurface, awayRow);
        ASSERT_TRUE(WaitUntil([&] { return answered; }, 180000))
            << "no question came; seen: " << seen.join(u'|').toStdString();
        ASSERT_TRUE(WaitUntil([&] { return question.isNull() || !question->isVisible(); }, 60000))
            << "the question took no real click";
        ASSERT_TRUE(input.WaitUntilReceived(window));
        ASSERT_GE(seen.size(), 1);
        EXPECT_TRUE(seen.at(0).startsWith(window.Texts.NoteNotSaved)) << seen.at(0).toStdString();
        // The note stays open, its edit in the page.
        EXPECT_EQ(window.OpenNodePath, note.first);
        EXPECT_TRUE(window.WebEditors.IsPageHung(note.type));
    }
};

// Regression: 继续编辑 given to the question of a switch whose save found the
// page stopped was followed, within seconds, by the end of the page's
// process: the word typed before the stop was lost, and the user was told
// only at the next click. The user keeps editing as the button says: the
// pointer goes over the page, a click into it and a key. The process must
// be there the better part of a minute later (a user may leave a stopped
// page much longer), and once it goes on the word is saved at the next
// switch, without a word of a crash.
TEST_F(StoppedPageKeepEditingTest, KeepEditingLeavesTheStoppedPageAliveAndItsWordIsSavedOnceItGoesOn)
{
    auto window = OpenWindowOnScreen();
    ASSERT_TRUE(TypeAtStartOfNote(*window, Word));
    BrowserBox& page = window->WebEditorBrowser(note.type);
    const qint64 pid = page.RenderProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(NodeFileText(Root(), note.first).contains(Word));

    BusyCore busy(6);
    ASSERT_TRUE(busy.Busy());
    StoppedPage stopped(page);
    ASSERT_TRUE(stopped.Stopped());
    QElapsedTimer sinceStop;
    sinceStop.start();
    const std::shared_ptr<bool> told = WatchEngineTelling(page);

    QStringList seen;
    ASSERT_NO_FATAL_FAILURE(KeepEditingAfterTheSwitchAsks(*window, seen));
    QElapsedTimer sinceKeepEditing;
    sinceKeepEditing.start();
    const qint64 keptAfterStopMs = sinceStop.elapsed();
    QWidget& view = *PageInput(page);
    input.MovePointer(view, view.rect().center() - QPoint(30, 30));
    SendClickNow(view, view.rect().center());
    WaitUntil([] { return false; }, 1000);
    input.TypeText(QStringLiteral("x"));

    const auto ended = [&] { return PageProcessEnded(page, pid); };
    const bool endedAfterKeepEditing = WaitUntil(ended, 45000);
    EXPECT_FALSE(endedAfterKeepEditing)
        << "the stopped page's process ended " << sinceKeepEditing.elapsed() << " ms after 继续编辑 ("
        << keptAfterStopMs << " ms after the stop); the engine told of it: " << *told;
    if (endedAfterKeepEditing) {
        // The end of the page is told when it happens, not at the next click.
        EXPECT_TRUE(WaitUntil([&] { return TitleTellsOfCrash(*window); }, 15000))
            << window->windowTitle().toStdString();
        busy.Stop();
        window->close();
        return;
    }

    // The page goes on: the word in it is the note's, and the switch saves it.
    // A page that answers again is not taken for hung again (on a loaded
    // machine, the save the window makes once the page answered waited in
    // vain for its answer and took it for hung): each change of the mark
    // after the resume is kept, to be shown.
    stopped.Resume();
    QElapsedTimer sinceResume;
    sinceResume.start();
    QStringList hungChanges;
    bool hung = true;
    QTimer hungWatch;
    QObject::connect(&hungWatch, &QTimer::timeout, [&] {
        if (window->WebEditors.IsPageHung(note.type) != hung) {
            hung = !hung;
            hungChanges.append(
                QStringLiteral("%1 ms: %2").arg(sinceResume.elapsed()).arg(hung ? "hung" : "answers"));
        }
    });
    hungWatch.start(5);
    busy.Stop();
    EXPECT_TRUE(Eventually([&] { return !window->WebEditors.IsPageHung(note.type); }))
        << "after the resume: " << hungChanges.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(Eventually([&] { return window->GetWebEditorText(note.type).contains(Word); }))
        << window->GetWebEditorText(note.type).toStdString();
    hungWatch.stop();
    EXPECT_EQ(hungChanges.size(), 1) << hungChanges.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(ClickNote(*window, AwayNote));
    EXPECT_TRUE(NodeFileText(Root(), note.first).contains(Word))
        << NodeFileText(Root(), note.first).toStdString();
    EXPECT_FALSE(TitleTellsOfCrash(*window)) << window->windowTitle().toStdString();
    EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("没有")))
        << window->windowTitle().toStdString();
    EXPECT_EQ(seen.size(), 1) << seen.join(u'|').toStdString();
    EXPECT_TRUE(window->close());
}

// Regression: when the stopped page's process ended after 继续编辑, the title
// went on saying that the page did not answer, over an editor the engine had
// cleared, for as long as nothing else was clicked: a page taken for hung was
// looked at again only by the next call into it, and the engine's own word
// of the end was not waited for in vain only when it came as a crash. Here
// the process ends while the engine has not heard of it yet (as on a loaded
// machine, or when it takes the end for an ordinary exit): the window must
// see it by itself and tell at once, and the note opens again from its file
// once the engine knows.
TEST_F(StoppedPageKeepEditingTest, TheEndOfAStoppedPageAfterKeepEditingIsToldAtOnce)
{
    auto window = OpenWindowOnScreen();
    ASSERT_TRUE(TypeAtStartOfNote(*window, Word));
    BrowserBox& page = window->WebEditorBrowser(note.type);
    const Text stored = NodeFileText(Root(), note.first);
    ASSERT_FALSE(stored.contains(Word));

    BusyCore busy(6);
    ASSERT_TRUE(busy.Busy());
    auto stopped = std::make_unique<StoppedPage>(page);
    ASSERT_TRUE(stopped->Stopped());
    const std::shared_ptr<bool> told = WatchEngineTelling(page);

    QStringList seen;
    ASSERT_NO_FATAL_FAILURE(KeepEditingAfterTheSwitchAsks(*window, seen));
    WaitUntil([] { return false; }, 2000);
    ASSERT_FALSE(TitleTellsOfCrash(*window)) << window->windowTitle().toStdString();

    // The stopped process ends; the engine does not hear of it meanwhile.
    UnheardPageEnd end(page);
    ASSERT_TRUE(end.Ended());
    stopped.reset();
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    const bool toldInTime = WaitUntil([&] { return TitleTellsOfCrash(*window); }, 15000);
    EXPECT_TRUE(toldInTime) << "after " << sinceEnd.elapsed() << " ms the title says "
                            << window->windowTitle().toStdString() << "; the engine told: " << *told;
    EXPECT_FALSE(*told) << "the engine heard of the end: the test shows nothing";

    // Once the engine knows, the note opens again from its file, without the
    // word that went with the page.
    end.Tell();
    busy.Stop();
    EXPECT_TRUE(WaitUntil([&] { return *told; }, 60000));
    EXPECT_TRUE(OpensInTime(*window, note.first));
    EXPECT_TRUE(Eventually([&] { return window->WebEditors.IsPageReady(note.type); }));
    EXPECT_EQ(NodeFileText(Root(), note.first), stored);
    EXPECT_TRUE(TitleTellsOfCrash(*window)) << window->windowTitle().toStdString();
    EXPECT_EQ(seen.size(), 1) << seen.join(u'|').toStdString();
    EXPECT_TRUE(window->close());
}

} // namespace
