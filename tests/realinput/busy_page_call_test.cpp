// A Markdown page that stops answering after it is ready (a script that
// loops once a key is typed) holds the save of a switch away from its note.
// The window says, after a moment, that the page is busy, and names the note
// being saved, not the one selected. A click on another note, a close
// through the window manager, an end request or a key that moves the tree's
// selection, given at any moment of that wait (before the window says that
// the page is busy, or after), gives it up in bounded time: the switch asks
// (重试保存 / 放弃修改 / 继续编辑) with the page left as it is, and
// 放弃修改 goes to the note the user clicked last; a close after it does not
// wait for the page. No note's file changes.
#include "dialogs/message_box.h"
#include "platform/clipboard.h"
#include "tests/app/dialog_answers.h"
#include "tests/app/note_pairs.h"
#include "tests/realinput/real_input_window.h"
#include "tests/support/busy_core.h"
#include "tests/support/page_kept_watch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace {

const NotePair& Markdown = NotePairs[0];
const Text OtherNote = NotePairs[1].first; // 网页

struct BusyCallCase {
    LeaveRequest request;
    int atMs; // how long after the switch's save began to wait the request comes
    bool busy;
};

void PrintTo(const BusyCallCase& step, std::ostream* out)
{
    static const char* const names[]
        = { "a click on another note", "a close", "an end request", "a key in the tree" };
    *out << names[int(step.request)] << " " << step.atMs << " ms into the wait"
         << (step.busy ? " on a busy core" : "");
}

// The Markdown note's page runs without end once "q" is typed.
class LoopingPageTest : public RealInputTest {
protected:
    void SetUp() override
    {
        RealInputTest::SetUp();
        // The page's own script, and a listener that runs without end once
        // "q" is typed.
        const QString script = folder.NativePathOf(QStringLiteral("editor/md.js"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray page = file.readAll();
        file.close();
        WriteTestFile(script,
            page + "\ndocument.addEventListener('keydown',function(e){if(e.key==='q'){for(;;){}}},true);\n");
    }

    // Types "ab" at the start of the Markdown note; the page holds it.
    bool TypeIntoTheNote(rg_ZhuChuangKouLei& window)
    {
        if (!ClickNote(window, Markdown.first))
            return false;
        BrowserBox& page = window.WebEditorBrowser(Markdown.type);
        return ClickPageElement(page, QStringLiteral("document.querySelector('%1')").arg(Markdown.area))
            && Eventually([&] { return PageFocusIsIn(page, Markdown.area); })
            && input.PressKey("Home", Qt::ControlModifier) && input.TypeText(QStringLiteral("ab"))
            && input.WaitUntilReceived(window) && Eventually([&] {
                   return window.GetWebEditorText(Markdown.type).startsWith(QStringLiteral("ab"));
               });
    }
};

// Types the key the page loops at, and returns once the page runs in its
// loop: it has used a second of processor time since (a call into it made
// before could still find the key not taken and be answered).
bool MakeThePageLoop(XInput& input, rg_ZhuChuangKouLei& window)
{
    const qint64 pid = window.WebEditorBrowser(Markdown.type).RenderProcessId();
    const qint64 before = ProcessCpuMs(pid);
    return before >= 0 && input.TypeText(QStringLiteral("q")) && input.WaitUntilReceived(window)
        && WaitUntil([&] { return ProcessCpuMs(pid) - before >= 1000; }, 180000);
}

class BusyPageCallTest : public LoopingPageTest, public ::testing::WithParamInterface<BusyCallCase> { };

// A command given to the window while the Markdown note's page loops, the
// first thing after the key it loops at.
enum class Command { Clear, Paste, NewNote, BackupNow };

void PrintTo(Command command, std::ostream* out)
{
    static const char* const names[] = { "清空", "粘贴", "新建", "立即备份" };
    *out << names[int(command)];
}

class CommandOnABusyPageTest : public LoopingPageTest, public ::testing::WithParamInterface<Command> { };

} // namespace

// Regression: the switch's save waited for the looping page until it was
// judged hung (a minute of its processor time, more on a loaded machine),
// a click on another note, a close or an end meanwhile waiting behind it,
// the editors saying all along that the note selected was opening. Then a
// close or an end given in the first two seconds of the wait, or a key, was
// not counted at all.
TEST_P(BusyPageCallTest, ARequestGivenWhileTheSwitchsSaveWaitsIsAnsweredInBoundedTime)
{
    auto window = OpenWindowOnScreen();
    ASSERT_TRUE(TypeIntoTheNote(*window));
    const Text markdownText = NodeFileText(Root(), Markdown.first);
    const Text otherText = NodeFileText(Root(), OtherNote);
    ASSERT_FALSE(markdownText.startsWith(QStringLiteral("ab")));
    const QPoint awayRow = TreeRowPoint(window->NoteTreeBox, ItemOfPath(window->NoteTreeBox, AwayNote));
    const QPoint otherRow = TreeRowPoint(window->NoteTreeBox, ItemOfPath(window->NoteTreeBox, OtherNote));
    ASSERT_FALSE(awayRow.isNull() || otherRow.isNull());
    std::optional<BusyCore> busy;
    if (GetParam().busy) {
        busy.emplace(6);
        ASSERT_TRUE(busy->Busy());
    }
    // The key the page loops at, then the click that saves the note.
    ASSERT_TRUE(input.TypeText(QStringLiteral("q")));
    // From the moment the switch's save begins to wait for the page.
    QElapsedTimer sinceWait;
    QElapsedTimer sinceRequest;
    PageKeptWatch pageKept;
    QPointer<rg_TovrinXinXiKuangLei> question;
    Text asked;
    qint64 questionAfterMs = -1;
    bool questionInBound = false;
    QElapsedTimer sinceQuestion;
    bool dropped = false;
    QElapsedTimer sinceDrop;
    PageKeptWatch keptSinceDrop;
    bool hungAtQuestion = false;
    bool busyTold = false;
    QStringList notices;
    // Everything happens from this timer: the question is modal, and the
    // test's own wait goes on only once it is answered.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (const QLabel* notice = window->ShownOpeningNotice(); notice && !notices.contains(notice->text()))
            notices.append(notice->text());
        busyTold = busyTold || window->ShownPageBusyNotice();
        if (!sinceRequest.isValid()) {
            if (!sinceWait.isValid() && BrowserBox::LiveWaitMs() >= 0)
                sinceWait.start();
            if (!sinceWait.isValid() || sinceWait.elapsed() < GetParam().atMs)
                return;
            sinceRequest.start();
            pageKept.Start(window->WebEditorBrowser(Markdown.type).RenderProcessId());
            SendLeaveRequest(*window, GetParam().request, otherRow);
            return;
        }
        if (!question) {
            const QList<rg_TovrinXinXiKuangLei*> open = OpenDialogsOf<rg_TovrinXinXiKuangLei>();
            if (open.isEmpty())
                return;
            question = open.first();
            asked = question->Message;
            questionAfterMs = sinceRequest.elapsed();
            questionInBound = pageKept.InBound(sinceRequest, 10000);
            hungAtQuestion = window->WebEditors.IsPageHung(Markdown.type);
            sinceQuestion.start();
            return;
        }
        // 放弃修改, after a moment's reading: the switch goes on, and then the request.
        if (!dropped && sinceQuestion.elapsed() >= 1000) {
            dropped = true;
            sinceDrop.start();
            keptSinceDrop.Start(window->WebEditorBrowser(Markdown.type).RenderProcessId());
            const rg_TovrinAnNiu1* drop = question->ButtonById(InfoBoxButton::No);
            SendClickNow(*drop, drop->rect().center());
        }
    });
    watch.start(20);
    SendClickNow(window->NoteTreeBox.RowSurface, awayRow);
    ASSERT_TRUE(WaitUntil([&] { return dropped && (question.isNull() || !question->isVisible()); }, 180000))
        << "no question came, or it took no click";
    EXPECT_TRUE(questionInBound) << "the question came " << questionAfterMs
                                 << " ms after the request, the page kept " << pageKept.KeptMs()
                                 << " ms from a processor";
    EXPECT_TRUE(asked.startsWith(window->Texts.NoteNotSaved)) << asked.toStdString();
    EXPECT_TRUE(busyTold) << "the window never said that the page was busy";
    for (const QString& notice : notices)
        EXPECT_FALSE(notice.contains(QStringLiteral("文本"))) << notice.toStdString();
    EXPECT_TRUE(notices.contains(window->Texts.SavingNote + QStringLiteral("MD")))
        << notices.join(u'|').toStdString();
    // The page is left as it is: not taken for hung.
    EXPECT_FALSE(hungAtQuestion);

    if (GetParam().request == LeaveRequest::ClickOnAnotherNote
        || GetParam().request == LeaveRequest::TreeKey) {
        // The note clicked last opens; a key the question dropped moves nothing.
        const Text opens = GetParam().request == LeaveRequest::ClickOnAnotherNote ? OtherNote : AwayNote;
        EXPECT_TRUE(
            WaitUntil([&] { return window->OpenNodePath == opens && window->OpenNodeFilled == 1; }, 60000))
            << window->OpenNodePath.toStdString();
        // The page still loops: a close now has nothing to wait for it for.
        // Alt+F4 goes to the window the window manager made active again
        // after the question, which a loaded machine may take a while to do.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000));
        QElapsedTimer sinceClose;
        PageKeptWatch keptSinceClose;
        keptSinceClose.Start(window->WebEditorBrowser(Markdown.type).RenderProcessId());
        sinceClose.start();
        input.PressKey("F4", Qt::AltModifier);
        EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 120000));
        EXPECT_TRUE(keptSinceClose.InBound(sinceClose, 10000))
            << "the window went " << sinceClose.elapsed() << " ms after the close, the page kept "
            << keptSinceClose.KeptMs() << " ms from a processor";
    } else {
        // The request stands once the switch is over: what it makes (the
        // close's save) does not wait for the page either.
        EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 120000));
        EXPECT_TRUE(keptSinceDrop.InBound(sinceDrop, 10000))
            << "the window went " << sinceDrop.elapsed() << " ms after 放弃修改, the page kept "
            << keptSinceDrop.KeptMs() << " ms from a processor";
    }
    watch.stop();
    busy.reset();
    window.reset();
    EXPECT_EQ(NodeFileText(Root(), Markdown.first), markdownText);
    EXPECT_EQ(NodeFileText(Root(), OtherNote), otherText);
}

INSTANTIATE_TEST_SUITE_P(Requests, BusyPageCallTest,
    ::testing::Values(BusyCallCase { LeaveRequest::ClickOnAnotherNote, 200, false },
        BusyCallCase { LeaveRequest::ClickOnAnotherNote, 3000, false },
        BusyCallCase { LeaveRequest::Close, 200, false }, BusyCallCase { LeaveRequest::Close, 1000, false },
        BusyCallCase { LeaveRequest::Close, 3000, false }, BusyCallCase { LeaveRequest::End, 200, false },
        BusyCallCase { LeaveRequest::End, 1000, false }, BusyCallCase { LeaveRequest::End, 3000, false },
        BusyCallCase { LeaveRequest::TreeKey, 200, false },
        BusyCallCase { LeaveRequest::TreeKey, 1000, false },
        BusyCallCase { LeaveRequest::TreeKey, 3000, false }, BusyCallCase { LeaveRequest::Close, 1000, true },
        BusyCallCase { LeaveRequest::TreeKey, 200, true }));

// Regression: a command's calls into the looping page each waited for it
// anew once a close had given the first one up (the command's own save, its
// edit, then the close's save), and the close was answered after half a
// minute; the edit that 清空 or 粘贴 did not make went untold. Now the close,
// given seconds into the command's wait, gives that wait up and nothing of
// the command or the close waits for the page again: a question comes in
// bounded time (the close's, or the switch's that 新建 makes, which the close
// waits for), its safe answer keeps the window and the edit, no box shows
// over another, and what was not saved or made is told.
TEST_P(CommandOnABusyPageTest, ACloseDuringTheCommandIsAnsweredOnceInBoundedTime)
{
    auto window = OpenWindowOnScreen();
    ASSERT_TRUE(TypeIntoTheNote(*window));
    const Text markdownText = NodeFileText(Root(), Markdown.first);
    SetClipboardText(QStringLiteral("pasted"));
    // The page takes the key it loops at before the command comes.
    ASSERT_TRUE(MakeThePageLoop(input, *window));
    QElapsedTimer sinceCommand;
    QElapsedTimer sinceClose;
    PageKeptWatch pageKept;
    Text asked;
    qint64 askedAfterMs = -1;
    bool askedInBound = false;
    int boxesAtOnce = 0;
    QElapsedTimer sinceAnswer;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sinceClose.isValid()) {
            if (sinceCommand.elapsed() < 3500)
                return;
            sinceClose.start();
            pageKept.Start(window->WebEditorBrowser(Markdown.type).RenderProcessId());
            input.PressKey("F4", Qt::AltModifier);
            return;
        }
        int shown = 0;
        rg_TovrinXinXiKuangLei* question = nullptr;
        for (rg_TovrinXinXiKuangLei* box : OpenDialogsOf<rg_TovrinXinXiKuangLei>())
            if (box->isVisible()) {
                ++shown;
                question = box;
            }
        boxesAtOnce = qMax(boxesAtOnce, shown);
        if (!question || sinceAnswer.isValid())
            return;
        askedAfterMs = sinceClose.elapsed();
        askedInBound = pageKept.InBound(sinceClose, 10000);
        asked = question->Message;
        // The answer that keeps the edit: 取消 or 继续编辑, after a moment.
        sinceAnswer.start();
        QTimer::singleShot(500, question, [this, question] {
            const rg_TovrinAnNiu1* stay = question->ButtonById(InfoBoxButton::Cancel);
            SendClickNow(*stay, stay->rect().center());
        });
    });
    watch.start(20);
    sinceCommand.start();
    switch (GetParam()) {
    case Command::Clear:
        input.Click(window->ClearContentButton, window->ClearContentButton.rect().center());
        break;
    case Command::Paste:
        input.Click(window->PasteContentButton, window->PasteContentButton.rect().center());
        break;
    case Command::NewNote:
        input.Click(window->NewTextNodeButton, window->NewTextNodeButton.rect().center());
        break;
    case Command::BackupNow:
        QTimer::singleShot(0, window.get(), [&] { window->OnButtonClick(&window->BackupButton, 0); });
        break;
    }
    // Answered, and nothing asks again for a while.
    ASSERT_TRUE(WaitUntil([&] { return sinceAnswer.isValid() && sinceAnswer.elapsed() > 5000; }, 180000))
        << "no question came";
    EXPECT_TRUE(OpenDialogsOf<rg_TovrinXinXiKuangLei>().isEmpty()) << "asked again";
    EXPECT_TRUE(askedInBound) << "the question came " << askedAfterMs << " ms after the close, the page kept "
                              << pageKept.KeptMs() << " ms from a processor";
    EXPECT_TRUE(asked.startsWith(window->Texts.NoteNotSaved)) << asked.toStdString();
    EXPECT_LE(boxesAtOnce, 1) << "boxes shown over one another";
    EXPECT_TRUE(window->isVisible());
    // The note was not saved, and an edit that was not made says so too.
    const QString title = window->windowTitle();
    if (GetParam() == Command::Clear || GetParam() == Command::Paste)
        EXPECT_TRUE(title.contains(window->Texts.EditNotMade)) << title.toStdString();
    else
        EXPECT_TRUE(title.contains(QStringLiteral("笔记没有保存"))) << title.toStdString();
    watch.stop();
    window.reset();
    EXPECT_EQ(NodeFileText(Root(), Markdown.first), markdownText);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandOnABusyPageTest,
    ::testing::Values(Command::Clear, Command::Paste, Command::NewNote, Command::BackupNow));

// Regression: words typed into the note while the switch's save waited for
// its page were dropped by the save's question (they were aimed at the
// window as it was before it), and after 放弃修改 nothing said so. They
// reach no file, and the title tells that they were not taken.
TEST_F(LoopingPageTest, WordsTypedWhileTheSwitchsSaveWaitsAreToldWhenTheQuestionDropsThem)
{
    auto window = OpenWindowOnScreen();
    ASSERT_TRUE(TypeIntoTheNote(*window));
    const Text markdownText = NodeFileText(Root(), Markdown.first);
    const Text awayText = NodeFileText(Root(), AwayNote);
    const QPoint awayRow = TreeRowPoint(window->NoteTreeBox, ItemOfPath(window->NoteTreeBox, AwayNote));
    ASSERT_FALSE(awayRow.isNull());
    ASSERT_TRUE(input.TypeText(QStringLiteral("q")));
    QWidget& pageInput = *PageInput(window->WebEditorBrowser(Markdown.type));
    bool typed = false;
    bool dropped = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Once the save waits: a click into the note and a word.
        if (!typed && BrowserBox::LiveWaitMs() >= 0) {
            typed = true;
            SendClickNow(pageInput, pageInput.rect().center());
            input.TypeText(QStringLiteral("xyz"));
            return;
        }
        const QList<rg_TovrinXinXiKuangLei*> open = OpenDialogsOf<rg_TovrinXinXiKuangLei>();
        if (!typed || dropped || open.isEmpty())
            return;
        dropped = true;
        const rg_TovrinAnNiu1* drop = open.first()->ButtonById(InfoBoxButton::No);
        SendClickNow(*drop, drop->rect().center());
    });
    watch.start(20);
    SendClickNow(window->NoteTreeBox.RowSurface, awayRow);
    ASSERT_TRUE(WaitUntil(
        [&] { return dropped && window->OpenNodePath == AwayNote && window->OpenNodeFilled == 1; }, 120000));
    watch.stop();
    EXPECT_TRUE(Eventually([&] { return window->windowTitle().contains(window->Texts.TypingNotTaken); }))
        << window->windowTitle().toStdString();
    window.reset();
    EXPECT_EQ(NodeFileText(Root(), Markdown.first), markdownText);
    EXPECT_EQ(NodeFileText(Root(), AwayNote), awayText);
}

// Regression: on a core shared with six busy loops, the close's own save,
// or the switch's, gave the looping page the time it could have worked
// 3.5 s: about half a minute of real time, and more on a machine loaded
// besides. A wait that a request stands on ends once its limit of real
// time has passed, and its question keeps the edit.
TEST_F(LoopingPageTest, ARequestsOwnSaveOnABusyCoreIsGivenUpWithinItsLimitOfRealTime)
{
    for (const LeaveRequest request : { LeaveRequest::Close, LeaveRequest::ClickOnAnotherNote }) {
        SCOPED_TRACE(request == LeaveRequest::Close ? "a close" : "a click on another note");
        auto window = OpenWindowOnScreen();
        // Well below what the page's count would take on the busy core.
        window->PageCallWaitLimitMs = 8000;
        ASSERT_TRUE(TypeIntoTheNote(*window));
        const Text markdownText = NodeFileText(Root(), Markdown.first);
        const QPoint awayRow = TreeRowPoint(window->NoteTreeBox, ItemOfPath(window->NoteTreeBox, AwayNote));
        ASSERT_FALSE(awayRow.isNull());
        std::optional<BusyCore> busy(6);
        ASSERT_TRUE(busy->Busy());
        ASSERT_TRUE(MakeThePageLoop(input, *window));
        // The window's own thread waiting for a processor delays the
        // question beyond the limit; nothing else may.
        const qint64 program = QCoreApplication::applicationPid();
        const qint64 windowKeptBefore = ProcessRunDelayMs(program);
        QElapsedTimer sinceRequest;
        qint64 askedAfterMs = -1;
        qint64 windowKeptMs = 0;
        Text asked;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QList<rg_TovrinXinXiKuangLei*> open = OpenDialogsOf<rg_TovrinXinXiKuangLei>();
            if (askedAfterMs >= 0 || open.isEmpty() || !open.first()->isVisible())
                return;
            askedAfterMs = sinceRequest.elapsed();
            windowKeptMs = ProcessRunDelayMs(program) - windowKeptBefore;
            asked = open.first()->Message;
            // The answer that keeps the edit: 取消, or 继续编辑.
            const rg_TovrinAnNiu1* stay = open.first()->ButtonById(InfoBoxButton::Cancel);
            SendClickNow(*stay, stay->rect().center());
        });
        watch.start(20);
        sinceRequest.start();
        SendLeaveRequest(*window, request, awayRow);
        ASSERT_TRUE(WaitUntil(
            [&] { return askedAfterMs >= 0 && OpenDialogsOf<rg_TovrinXinXiKuangLei>().isEmpty(); }, 180000))
            << "no question came, or it took no click";
        watch.stop();
        EXPECT_LE(askedAfterMs, window->PageCallWaitLimitMs + windowKeptMs + 3000)
            << "the window's thread waited " << windowKeptMs << " ms for a processor";
        EXPECT_TRUE(asked.startsWith(window->Texts.NoteNotSaved)) << asked.toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->OpenNodePath, Markdown.first);
        busy.reset();
        window.reset();
        EXPECT_EQ(NodeFileText(Root(), Markdown.first), markdownText);
    }
}
