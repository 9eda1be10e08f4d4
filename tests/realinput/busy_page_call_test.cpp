// A Markdown page that stops answering after it is ready (a script that
// loops once a key is typed) holds the save of a switch away from its note.
// The window says, after a moment, that the page is busy, and names the note
// being saved, not the one selected. A click on another note, a close
// through the window manager or an end request, given seconds into that
// wait, gives it up in bounded time: the switch asks (重试保存 / 放弃修改 /
// 继续编辑) with the page left as it is, and 放弃修改 goes where the user
// asked; a close after it does not wait for the page. No note's file
// changes.
#include "dialogs/message_box.h"
#include "tests/app/dialog_answers.h"
#include "tests/app/note_pairs.h"
#include "tests/realinput/page_kept_watch.h"
#include "tests/realinput/real_input_window.h"
#include "tests/support/busy_core.h"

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
    bool busy;
};

void PrintTo(const BusyCallCase& step, std::ostream* out)
{
    static const char* const names[] = { "a click on another note", "a close", "an end request" };
    *out << names[int(step.request)] << (step.busy ? " on a busy core" : "");
}

class BusyPageCallTest : public RealInputTest, public ::testing::WithParamInterface<BusyCallCase> {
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

} // namespace

// Regression: the switch's save waited for the looping page until it was
// judged hung (a minute of its processor time, more on a loaded machine),
// a click on another note, a close or an end meanwhile waiting behind it,
// the editors saying all along that the note selected was opening.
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
    QElapsedTimer sinceSwitch;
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
            if (sinceSwitch.elapsed() < 3000)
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
    sinceSwitch.start();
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

    if (GetParam().request == LeaveRequest::ClickOnAnotherNote) {
        EXPECT_TRUE(WaitUntil(
            [&] { return window->OpenNodePath == AwayNote && window->OpenNodeFilled == 1; }, 60000));
        // The page still loops: a close now has nothing to wait for it for.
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
    ::testing::Values(BusyCallCase { LeaveRequest::ClickOnAnotherNote, false },
        BusyCallCase { LeaveRequest::Close, false }, BusyCallCase { LeaveRequest::End, false },
        BusyCallCase { LeaveRequest::Close, true }));
