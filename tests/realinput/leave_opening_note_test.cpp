// What the user asks while a note is still opening is taken within bounded
// time, whatever its editor page does (nothing, a timer, long stretches of
// work, an endless loop, "not yet" to every poll, a script that throws, no
// page file): a click on another note shows that note and the title says
// the first did not open, a close through the window manager or an end
// request (SIGTERM) ends the program. A word typed for the opening note
// first never holds that up; where it cannot reach the note, the title says
// so. No note's file changes.
#include "tests/app/note_pairs.h"
#include "tests/realinput/page_forms.h"
#include "tests/realinput/real_input_window.h"
#include "tests/support/busy_core.h"
#include "tests/support/page_kept_watch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

const PageForm PageForms[] = {
    { "NothingRuns", "" },
    { "AShortTimer", "setInterval(() => { const t = Date.now(); while (Date.now() - t < 5) {} }, 100);" },
    { "StretchesOf400ms", "setInterval(function(){var t=Date.now();while(Date.now()-t<400){}},100);" },
    { "StretchesOf1500ms", "setInterval(function(){var t=Date.now();while(Date.now()-t<1500){}},100);" },
    { "StretchesOf3s", "setInterval(function(){var t=Date.now();while(Date.now()-t<3000){}},100);" },
    { "AnEndlessLoop", "for(;;){}" },
    { "EveryPollAnsweredNotYet", "window.MarkdownEditor = { isReady() { return false; } };" },
    { "AScriptThatThrows", "throw new Error('broken page');" },
    { "NoPageFile", "", true },
};

class LeaveOpeningNoteTest : public RealInputTest, public ::testing::WithParamInterface<PageFormCase> {
protected:
    void SetUp() override
    {
        RealInputTest::SetUp();
        if (GetParam().page.noPageFile)
            QFile::remove(folder.NativePathOf(QStringLiteral("editor/md.html")));
        else
            WriteTestFile(folder.NativePathOf(QStringLiteral("editor/md.js")), GetParam().page.script);
    }
    // Whether the request was taken within its bound: 10 s of the time the
    // page could work. A word typed for the note waits for its page for a
    // time counted so.
    bool InBound(const QElapsedTimer& sinceRequest) const { return pageKept_.InBound(sinceRequest, 10000); }

    // Clicks the Markdown note and, once its open has waited two seconds
    // (selected, not in), clicks into the editors and types a word when
    // asked, and a second later makes the request; sinceRequest starts with
    // it. False when the moment never came.
    bool RequestDuringTheOpen(
        rg_ZhuChuangKouLei& window, LeaveRequest request, bool word, QElapsedTimer& sinceRequest)
    {
        openFailedBefore_ = false;
        const int32_t item = ItemOfPath(window.NoteTreeBox, MarkdownNote);
        const QPoint away = TreeRowPoint(window.NoteTreeBox, ItemOfPath(window.NoteTreeBox, AwayNote));
        QElapsedTimer sinceSelected;
        QElapsedTimer sinceWord;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (sinceRequest.isValid())
                return;
            if (!sinceSelected.isValid()) {
                if (window.NoteTreeBox.GetSelectedItem() == item && !window.OpenNodeFilled)
                    sinceSelected.start();
                return;
            }
            if (sinceSelected.elapsed() < 2000)
                return;
            if (word && !sinceWord.isValid()) {
                QWidget& editors = window.MarkdownBrowser;
                SendClickNow(editors, editors.rect().center());
                input.TypeText(QStringLiteral("abc"));
                sinceWord.start();
                return;
            }
            if (word && sinceWord.elapsed() < 1000)
                return;
            sinceRequest.start();
            pageKept_.Start(window.MarkdownBrowser.RenderProcessId());
            // A page file that is not there fails the open at once.
            openFailedBefore_ = window.windowTitle().contains(window.Texts.PageNotReady);
            SendLeaveRequest(window, request, away);
        });
        watch.start(10);
        if (away.isNull() || !SendRowClickNow(window, MarkdownNote))
            return false;
        return WaitUntil([&] { return sinceRequest.isValid(); }, 60000);
    }

    // Each note's file as it was before the test.
    void ExpectFilesWhole()
    {
        EXPECT_EQ(NodeFileText(Root(), MarkdownNote), markdownText_);
        EXPECT_EQ(NodeFileText(Root(), AwayNote), awayText_);
    }

    // A window with the plain note open, and the load of the case. The note
    // selected at the last close may be the Markdown one: a click on the
    // plain note leaves the start's open of it, in bounded time too.
    // The click is given from a timer once the window is active: the start's
    // open of a page that works on and never gets ready waits until the
    // user leaves it, and it may begin before the window is active, inside
    // whatever loop the test waits in; a test that waited for the window in
    // a loop of its own would never see it active.
    std::unique_ptr<rg_ZhuChuangKouLei> WindowAwayFromTheNote(std::optional<BusyCore>& busy)
    {
        busy.reset();
        LoadProgramSettings(Root());
        auto window = std::make_unique<rg_ZhuChuangKouLei>(Root());
        QElapsedTimer sinceClick;
        // The click's bound, as a request's, counts the time the window and
        // the page could work.
        PageKeptWatch keptSinceClick;
        QTimer clickWhenActive;
        QObject::connect(&clickWhenActive, &QTimer::timeout, [&] {
            if (!window->isActiveWindow())
                return;
            clickWhenActive.stop();
            sinceClick.start();
            keptSinceClick.Start(window->MarkdownBrowser.RenderProcessId());
            if (window->NoteTreeBox.GetItemPath(-1) != AwayNote) {
                EXPECT_TRUE(SendRowClickNow(*window, AwayNote));
            }
        });
        clickWhenActive.start(10);
        window->CreateAsMainWindow();
        window->BackupTimer.SetInterval(0);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return sinceClick.isValid() && window->IsReady() && window->OpenNodePath == AwayNote
                    && window->OpenNodeFilled == 1;
            },
            WindowReadyLimitMs));
        EXPECT_TRUE(keptSinceClick.InBound(sinceClick, 10000))
            << "the click waited for the start's open: " << sinceClick.elapsed() << " ms, "
            << keptSinceClick.KeptMs() << " ms of it kept from a processor";
        if (markdownText_.isNull()) {
            markdownText_ = NodeFileText(Root(), MarkdownNote);
            awayText_ = NodeFileText(Root(), AwayNote);
        }
        if (GetParam().busy)
            busy.emplace(6);
        return window;
    }

    Text markdownText_;
    Text awayText_;
    bool openFailedBefore_ = false; // the open had failed before the request
    PageKeptWatch pageKept_; // since the request
};

} // namespace

// Regression: the open of a note whose page worked in long stretches, or ran
// an endless loop, held the window: a click on another note was taken only
// when the page was judged hung (a minute of its processor time, many
// minutes on a loaded machine) or never, and a word typed for the note kept
// a close and an end request waiting for the page for as long as it lived.
TEST_P(LeaveOpeningNoteTest, AClickACloseOrAnEndGivenDuringTheOpenIsTakenInBoundedTime)
{
    std::optional<BusyCore> busy;
    {
        // A click on another note, without and with a word typed first;
        // then a close.
        auto window = WindowAwayFromTheNote(busy);
        for (const bool word : { false, true }) {
            SCOPED_TRACE(word ? "a word, then a click on another note" : "a click on another note");
            QElapsedTimer sinceClick;
            ASSERT_TRUE(RequestDuringTheOpen(*window, LeaveRequest::ClickOnAnotherNote, word, sinceClick));
            EXPECT_TRUE(WaitUntil(
                [&] { return window->OpenNodePath == AwayNote && window->OpenNodeFilled == 1; }, 60000));
            EXPECT_TRUE(InBound(sinceClick))
                << sinceClick.elapsed() << " ms (" << pageKept_.KeptMs()
                << " ms of it kept from a processor): the click waited for the page";
            // The title says that the note did not open, or that the word
            // went nowhere; once the other note opened, only for an open
            // that the click left.
            const Text told = word ? window->Texts.TypingNotTaken : window->Texts.PageNotReady;
            if (!openFailedBefore_) {
                EXPECT_TRUE(Eventually([&] { return window->windowTitle().contains(told); }))
                    << window->windowTitle().toStdString();
            }
            EXPECT_FALSE(window->ShownOpeningNotice());
        }
        QElapsedTimer sinceClose;
        ASSERT_TRUE(RequestDuringTheOpen(*window, LeaveRequest::Close, false, sinceClose));
        EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 60000));
        EXPECT_TRUE(InBound(sinceClose)) << sinceClose.elapsed() << " ms (" << pageKept_.KeptMs()
                                         << " ms of it kept from a processor): the close waited for the page";
    }
    ExpectFilesWhole();
    for (const auto& [request, word] : { std::pair(LeaveRequest::End, false),
             std::pair(LeaveRequest::Close, true), std::pair(LeaveRequest::End, true) }) {
        SCOPED_TRACE(
            std::string(word ? "a word, then " : "") + (request == LeaveRequest::End ? "an end" : "a close"));
        auto window = WindowAwayFromTheNote(busy);
        QElapsedTimer sinceRequest;
        ASSERT_TRUE(RequestDuringTheOpen(*window, request, word, sinceRequest));
        EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 60000));
        EXPECT_TRUE(InBound(sinceRequest))
            << sinceRequest.elapsed() << " ms (" << pageKept_.KeptMs()
            << " ms of it kept from a processor): the request waited for the page";
        window.reset();
        ExpectFilesWhole();
    }
}

namespace {
std::vector<PageFormCase> PageFormCases()
{
    std::vector<PageFormCase> cases;
    for (const PageForm& page : PageForms)
        cases.push_back({ page, false });
    // On a busy core: a page that works without end, and one that answers
    // without end (each case takes minutes there).
    for (const PageForm& page : { PageForms[5], PageForms[6] })
        cases.push_back({ page, true });
    return cases;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(
    PageForms, LeaveOpeningNoteTest, ::testing::ValuesIn(PageFormCases()), PageFormCaseName);
