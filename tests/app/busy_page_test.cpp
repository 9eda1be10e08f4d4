// The real main window with the program's own editor pages made busy, hung or
// killed on purpose: an edit left in a page that is only busy reaches its
// file, a note opens in a page that takes it late, the commands on the whole
// note wait for the page, and only a hung or lost page makes a save fail,
// which asks before anything typed is dropped.
#include "tests/app/dialog_answers.h"
#include "tests/app/main_window_support.h"
#include "tests/app/note_pairs.h"
#include "tests/app/window_input.h"
#include "tests/support/slow_page.h"

#include "app/editors/preview.h"
#include "platform/clipboard.h"
#include "platform/files.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace InfoBoxButton;

// The web notes: the first of each pair.
using WebNote = NotePair;
const auto& WebNotes = NotePairs;

// A plain note to leave the web notes for.
const Text Away = QStringLiteral("Calvenor\\文本2");

const Text PageNotReadyNotice = QStringLiteral("编辑页面没有就绪，笔记没有打开，笔记文件保持原样。");
const Text PageCrashedNotice = QStringLiteral("编辑页面意外退出，已重新载入，笔记文件保持原样。");

class BusyPageTest : public WindowWithPagesTest {
public:
    rg_ZhuChuangKouLei* Window() { return window.get(); }
    using WindowWithPagesTest::Click;

protected:
    BrowserBox& Page(const WebNote& note) { return window->WebEditorBrowser(note.type); }
    bool TypeInto(const WebNote& note, const QString& words)
    {
        return TypeAtStart(window->OpenNodeType, note.area, words);
    }
};

// Regression: a page busy past the read's fixed 3 s (a large note, a loaded
// machine) made the save give up, and the switch went on: the typed words
// never reached the file, with a notice in the title only. A busy page is
// waited for; a stopped one fails the save, and the switch asks first.
TEST_F(BusyPageTest, AnEditLeftInABusyPageReachesItsFileAndAHungPageAsksFirst)
{
    for (const WebNote& note : WebNotes) {
        SCOPED_TRACE(note.first.toStdString());
        ASSERT_TRUE(Open(note.first));
        ASSERT_TRUE(TypeInto(note, QStringLiteral("busy 打字")));
        HoldBackPageCall(Page(note), note.object, note.getter, 3200);
        ASSERT_TRUE(Open(Away));
        EXPECT_TRUE(FileText(note.first).contains(QStringLiteral("busy 打字")))
            << FileText(note.first).toStdString();
        EXPECT_EQ(window->LastSaveFailed, 0);

        ASSERT_TRUE(Open(note.first));
        ASSERT_TRUE(TypeInto(note, QStringLiteral("hung 打字")));
        {
            StoppedPage stopped(Page(note));
            ASSERT_TRUE(stopped.Stopped());
            auto seen = std::make_shared<QStringList>();
            AnswerBoxesWith(seen, { Cancel }); // keep editing
            ASSERT_TRUE(Click(Away));
            ASSERT_TRUE(Eventually([&] { return seen->size() == 1; }));
            EXPECT_TRUE(seen->at(0).startsWith(window->Texts.NoteNotSaved)) << seen->at(0).toStdString();
            EXPECT_EQ(window->OpenNodePath, note.first);
            EXPECT_EQ(Tree().GetItemPath(-1), note.first);
        }
        // The page goes on and answers again: the next click saves the edit it kept.
        ASSERT_TRUE(Eventually([&] { return !window->WebEditors.IsPageHung(window->OpenNodeType); }));
        ASSERT_TRUE(Open(Away));
        EXPECT_TRUE(FileText(note.first).contains(QStringLiteral("hung 打字")));
    }
}

// Closing the window while the open note's page is busy saves its edit
// first; a close during a switch's wait gives the wait up once the page
// could have worked 2 s, and the switch's question keeps the edit for
// 重试保存, after which the close goes on. A hung page asks before the
// window closes without the edit.
TEST_F(BusyPageTest, ClosingWithABusyPageSavesTheEditAndWithAHungPageAsksFirst)
{
    const WebNote& note = WebNotes[0];
    ASSERT_TRUE(Open(note.first));
    ASSERT_TRUE(TypeInto(note, QStringLiteral("hung at close ")));
    {
        StoppedPage stopped(Page(note));
        auto seen = std::make_shared<QStringList>();
        AnswerBoxesWith(seen, { Cancel });
        EXPECT_FALSE(window->close());
        ASSERT_EQ(seen->size(), 1);
        EXPECT_TRUE(seen->at(0).startsWith(window->Texts.NoteNotSaved));
        EXPECT_TRUE(window->isVisible());
    }

    ASSERT_TRUE(TypeInto(note, QStringLiteral("closed during a switch ")));
    HoldBackPageCall(Page(note), note.object, note.getter, 5000);
    {
        // A loaded machine may let the page finish before it could have
        // worked 2 s: then nothing asks.
        BoxAnswers retry(InfoBoxButton::Yes);
        QTimer::singleShot(1000, window.get(), [this] { window->close(); });
        Click(Away);
        ASSERT_TRUE(Eventually([&] { return !window->isVisible(); }));
        for (const QString& asked : retry.seen)
            EXPECT_TRUE(asked.startsWith(window->Texts.NoteNotSaved)) << asked.toStdString();
    }
    EXPECT_TRUE(FileText(note.first).contains(QStringLiteral("closed during a switch hung at close ")))
        << FileText(note.first).toStdString();

    window = OpenMainWindow(Root());
    ASSERT_TRUE(Open(note.first));
    ASSERT_TRUE(TypeInto(note, QStringLiteral("busy at close ")));
    HoldBackPageCall(Page(note), note.object, note.getter, 3200);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(FileText(note.first).startsWith(QStringLiteral("busy at close ")))
        << FileText(note.first).toStdString();
}

// Regression: a page that took a note after the setter's fixed limit showed
// it and took typing, while the window counted the note as not opened and
// saved nothing. A page that is slow to take a note is waited for; one that
// hung holds no note until it answers again, when the note opens in it.
TEST_F(BusyPageTest, ANoteOpensInAPageThatTakesItLateOrOnceAHungPageAnswersAgain)
{
    for (const WebNote& note : WebNotes) {
        SCOPED_TRACE(note.first.toStdString());
        ASSERT_TRUE(Open(note.first));
        ASSERT_TRUE(Open(Away));
        HoldBackPageCall(Page(note), note.object, note.setter, 4000);
        ASSERT_TRUE(Click(note.first));
        EXPECT_EQ(window->OpenNodePath, note.first);
        EXPECT_EQ(window->OpenNodeFilled, 1);
        EXPECT_FALSE(window->windowTitle().contains(PageNotReadyNotice));
        ASSERT_TRUE(TypeInto(note, QStringLiteral("late 打字")));
        ASSERT_TRUE(Open(Away));
        EXPECT_TRUE(FileText(note.first).contains(QStringLiteral("late 打字")));

        {
            StoppedPage stopped(Page(note));
            ASSERT_TRUE(Click(note.first));
            EXPECT_EQ(window->OpenNodeFilled, 0);
            EXPECT_TRUE(window->windowTitle().contains(PageNotReadyNotice));
            // The page holds the note left: the editors show the note's name instead.
            EXPECT_NE(window->ShownOpeningNotice(), nullptr);
        }
        // The page goes on: the note opens in it once it answers again, as
        // after a crash, and takes typing.
        ASSERT_TRUE(OpensInTime(*window, note.first));
        EXPECT_FALSE(window->windowTitle().contains(PageNotReadyNotice));
        EXPECT_EQ(window->ShownOpeningNotice(), nullptr);
        ASSERT_TRUE(TypeInto(note, QStringLiteral("answered ")));
        auto seen = std::make_shared<QStringList>();
        AnswerBoxesWith(seen, { Cancel });
        ASSERT_TRUE(Open(Away));
        EXPECT_TRUE(seen->isEmpty());
        EXPECT_TRUE(FileText(note.first).contains(QStringLiteral("answered late")))
            << FileText(note.first).toStdString();
        // Opened again in the page that answers, the note takes typing.
        ASSERT_TRUE(Open(note.first));
        ASSERT_TRUE(TypeInto(note, QStringLiteral("again ")));
        ASSERT_TRUE(Open(Away));
        EXPECT_TRUE(FileText(note.first).contains(QStringLiteral("again answered late")))
            << FileText(note.first).toStdString();
    }
}

// Regression: 复制, 网页, find in the open note and reading aloud gave up on
// a busy page after 500 ms to 3 s (复制 then emptied the clipboard). Each
// waits for the page; a hung page leaves the clipboard as it was.
TEST_F(BusyPageTest, CommandsOnTheWholeNoteWaitForABusyPageAndAHungOneCostsNoText)
{
    const WebNote& note = WebNotes[0];
    ASSERT_TRUE(Open(note.first));
    ASSERT_TRUE(TypeInto(note, QStringLiteral("needle 文字 ")));
    const Text document = window->GetWebEditorText(2);
    BrowserBox& page = Page(note);

    SetClipboardText(QStringLiteral("before"));
    HoldBackPageCall(page, note.object, note.getter, 4000);
    window->OnButtonClick(&window->CopyContentButton, 0);
    EXPECT_EQ(GetClipboardText(), document);

    window->SetWebSelectionRange(2, 0, 0, Text());
    HoldBackPageCall(page, note.object, QStringLiteral("find"), 4000);
    EXPECT_EQ(window->FindInWebEditor(QStringLiteral("needle"), 0, 0, 0, 2), QStringLiteral("needle"));

    window->SetWebSelectionRange(2, 0, 0, Text());
    HoldBackPageCall(page, note.object, QStringLiteral("getTextAfterCursor"), 4000);
    EXPECT_TRUE(window->GetWebTextAfterCursor(2).startsWith(QStringLiteral("needle 文字 ")));

    HoldBackPageCall(page, note.object, note.getter, 4000);
    QTest::mouseClick(&window->PreviewButton, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(window->PreviewButton.Checked);
    const QString preview = QString::fromUtf8(ReadWholeFile(PreviewFilePath(Root())));
    EXPECT_TRUE(preview.contains(QStringLiteral("needle 文字"))) << preview.toStdString();
    QTest::mouseClick(&window->PreviewButton, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    SetClipboardText(QStringLiteral("kept"));
    {
        StoppedPage stopped(page);
        window->OnButtonClick(&window->CopyContentButton, 0);
    }
    EXPECT_EQ(GetClipboardText(), QStringLiteral("kept"));
    EXPECT_TRUE(window->windowTitle().contains(window->Texts.PageGaveNoDocument))
        << window->windowTitle().toStdString();
}

// The ways a page's render process ends.
enum class ProcessEnd {
    Killed, // while it runs
    KilledWhileStopped,
    KilledWhileHung, // stopped, taken for hung by a save that asked, then killed
    Unheard, // ended while the window has not heard of it yet
};

// Ends the process of the page that holds the open note in the way; an
// unheard end is told to the window once the page is taken for lost, as a
// loaded machine tells it late.
class EndedPage {
public:
    EndedPage(BusyPageTest& test, BrowserBox& page, ProcessEnd end)
        : window_(*test.Window())
    {
        const qint64 process = page.RenderProcessId();
        switch (end) {
        case ProcessEnd::Killed:
            ended_ = KillPageProcess(page);
            break;
        case ProcessEnd::KilledWhileStopped: {
            StoppedPage stopped(page);
            ended_ = stopped.Stopped() && KillPageProcess(page);
            break;
        }
        case ProcessEnd::KilledWhileHung: {
            StoppedPage stopped(page);
            BoxAnswers keepEditing(Cancel);
            test.Click(Away);
            ended_ = keepEditing.seen.size() == 1 && window_.WebEditors.IsPageHung(window_.OpenNodeType)
                && KillPageProcess(page);
            break;
        }
        case ProcessEnd::Unheard:
            unheard_.emplace(page);
            ended_ = unheard_->Ended();
            QObject::connect(&tell_, &QTimer::timeout, [this] {
                if (!window_.WebEditors.IsPageReady(window_.OpenNodeType))
                    unheard_->Tell();
            });
            tell_.start(10);
            break;
        }
        // A killed process is gone a moment after the kill (longer on a
        // loaded machine): the test goes on once it is.
        if (ended_ && end != ProcessEnd::Unheard)
            ended_ = WaitUntil([&] { return PageProcessEnded(page, process); });
    }
    bool Ended() const { return ended_; }

private:
    rg_ZhuChuangKouLei& window_;
    std::optional<UnheardPageEnd> unheard_;
    QTimer tell_;
    bool ended_ = false;
};

// Regression: a page whose process went while it was stopped (taken for hung
// by a save the user kept editing after) was never loaded again: every note
// of its type showed an empty page and said the page was not ready, until the
// program started anew. A page whose process is gone, however it went and
// whether or not the engine has told of it, loads again in a new process at
// the next open, shows the note and saves its edits.
TEST_F(BusyPageTest, APageWhoseProcessWentLoadsAgainInANewProcessAtTheNextOpen)
{
    const WebNote& note = WebNotes[0];
    for (const ProcessEnd end : { ProcessEnd::Killed, ProcessEnd::KilledWhileStopped,
             ProcessEnd::KilledWhileHung, ProcessEnd::Unheard }) {
        SCOPED_TRACE(int(end));
        ASSERT_TRUE(Open(note.first));
        ASSERT_TRUE(TypeInto(note, QStringLiteral("gone ")));
        BrowserBox& page = Page(note);
        const qint64 endedProcess = page.RenderProcessId();
        EndedPage ended(*this, page, end);
        ASSERT_TRUE(ended.Ended());
        // Nothing is held by a page that is gone: nothing to ask about.
        BoxAnswers asked(No);
        ASSERT_TRUE(Open(Away));
        EXPECT_TRUE(asked.seen.isEmpty()) << asked.seen.join(u'|').toStdString();
        ASSERT_TRUE(Open(note.first));
        EXPECT_GT(page.RenderProcessId(), 0);
        EXPECT_NE(page.RenderProcessId(), endedProcess);
        EXPECT_EQ(window->GetWebEditorText(window->OpenNodeType), FileText(note.first));
        EXPECT_FALSE(window->windowTitle().contains(PageNotReadyNotice))
            << window->windowTitle().toStdString();
        ASSERT_TRUE(TypeInto(note, QStringLiteral("again ")));
        ASSERT_TRUE(Open(Away));
        EXPECT_TRUE(FileText(note.first).startsWith(QStringLiteral("again ")))
            << FileText(note.first).toStdString();
    }
}

// Regression: a click on another note right after the page's process ended
// said that the page did not answer and nothing was saved, and kept saying so,
// while the words typed since the last save were gone with the page. The
// click's save finds the process gone (told or not) and tells of the crash,
// which stays after the other note opens.
TEST_F(BusyPageTest, ASwitchRightAfterThePagesProcessEndedTellsOfTheCrash)
{
    const WebNote& note = WebNotes[0];
    struct Case {
        ProcessEnd end;
        // The window has reopened the note in a new page before the switch,
        // whose save then finds the note as it opened.
        bool reopenedFirst;
    };
    for (const Case& step : { Case { ProcessEnd::Killed, false }, Case { ProcessEnd::Unheard, false },
             Case { ProcessEnd::Killed, true } }) {
        SCOPED_TRACE(std::to_string(int(step.end)) + (step.reopenedFirst ? " reopened first" : ""));
        ASSERT_TRUE(Open(note.first));
        ASSERT_TRUE(TypeInto(note, QStringLiteral("lost ")));
        BoxAnswers asked(No);
        BrowserBox& page = Page(note);
        const qint64 endedProcess = page.RenderProcessId();
        EndedPage ended(*this, page, step.end);
        ASSERT_TRUE(ended.Ended());
        if (step.reopenedFirst) {
            ASSERT_TRUE(Eventually([&] {
                return page.RenderProcessId() != endedProcess && window->WebEditors.IsPageReady(note.type)
                    && window->OpenNodeFilled == 1;
            }));
        }
        ASSERT_TRUE(Open(Away));
        EXPECT_TRUE(asked.seen.isEmpty()) << asked.seen.join(u'|').toStdString();
        // Also once the window has handled the page's loss.
        for (int look = 0; look < 2; ++look) {
            const QString title = window->windowTitle();
            EXPECT_TRUE(title.contains(PageCrashedNotice)) << title.toStdString();
            EXPECT_FALSE(title.contains(QStringLiteral("没有响应"))) << title.toStdString();
            WaitUntil([] { return false; }, 300);
        }
    }
}

} // namespace
