// An editor page that never gets ready (its script broken, missing or never
// done) never holds the window: the open gives up in bounded time, another
// note opens at a click, and a close through the window manager or an end
// request given while the open waits ends the window at once, on a quiet
// machine and on a loaded one.
#include "tests/app/note_pairs.h"
#include "tests/realinput/page_forms.h"
#include "tests/realinput/real_input_window.h"
#include "tests/support/busy_core.h"
#include "tests/support/page_kept_watch.h"

#include <QElapsedTimer>
#include <QTimer>

#include <optional>

namespace {

const PageForm BrokenPages[] = {
    { "NothingRuns", "" },
    { "ATimerKeepsRunning",
        "setInterval(() => { const t = Date.now(); while (Date.now() - t < 5) {} }, 100);" },
    { "EveryPollAnsweredNotYet", "window.MarkdownEditor = { isReady() { return false; } };" },
};

class NeverReadyPageTest : public RealInputTest, public ::testing::WithParamInterface<PageFormCase> {
protected:
    // Clicks the Markdown note and, once its open has waited two seconds
    // (the tree shows it selected, the note is not in), does what was asked
    // from inside that wait; false when the open never got there.
    bool ClickAndActDuringTheOpen(rg_ZhuChuangKouLei& window, const std::function<void()>& act)
    {
        const int32_t item = ItemOfPath(window.NoteTreeBox, MarkdownNote);
        QElapsedTimer sinceSelected;
        bool acted = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (acted || window.NoteTreeBox.GetSelectedItem() != item || window.OpenNodeFilled)
                return;
            if (!sinceSelected.isValid())
                sinceSelected.start();
            if (sinceSelected.elapsed() >= 2000) {
                acted = true;
                act();
            }
        });
        watch.start(10);
        if (!SendRowClickNow(window, MarkdownNote))
            return false;
        WaitUntil([&] { return acted; }, 60000);
        return acted;
    }

    // Whether a close or an end given during the open ended the window in
    // time: 10 s, as the user expects. On a busy core the window's own work
    // (the saves, the engine's end) gets a seventh of a processor, and the
    // tests beside this one under the sanitizers slow it again: there the
    // bound only tells a prompt end from a wait for the page, which never
    // ends. The time the window or the page waited for a processor (the load
    // of others) is left out.
    bool EndedInTime(const QElapsedTimer& sinceRequest) const
    {
        return kept_.InBound(sinceRequest, GetParam().busy ? 30000 : 10000);
    }
    // Follows that time from the request on.
    void WatchKept(rg_ZhuChuangKouLei& window) { kept_.Start(window.MarkdownBrowser.RenderProcessId()); }

    bool GivenUp(const rg_ZhuChuangKouLei& window)
    {
        return window.OpenNodePath == MarkdownNote && !window.OpenNodeFilled
            && window.windowTitle().contains(window.Texts.PageNotReady);
    }

    PageKeptWatch kept_;
};

} // namespace

// Regression: the open of a note whose page never got ready waited for it
// for ever when the page kept answering "not yet" or kept a timer running;
// a close through the window manager was held with the user's input and an
// end request waited for the open, so neither ended the program.
TEST_P(NeverReadyPageTest, TheOpenGivesUpAndACloseOrAnEndGivenMeanwhileEndsTheWindow)
{
    WriteTestFile(folder.NativePathOf(QStringLiteral("editor/md.js")), GetParam().page.script);
    std::optional<BusyCore> busy;
    {
        // Alt+F4 through the window manager, two seconds into the open.
        auto window = OpenWindowOnScreen();
        ASSERT_TRUE(ClickNote(*window, AwayNote));
        if (GetParam().busy)
            busy.emplace(6);
        QElapsedTimer sinceClose;
        ASSERT_TRUE(ClickAndActDuringTheOpen(*window, [&] {
            sinceClose.start();
            WatchKept(*window);
            input.PressKey("F4", Qt::AltModifier);
        }));
        EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 60000));
        EXPECT_TRUE(EndedInTime(sinceClose))
            << "the close waited for the page: " << sinceClose.elapsed() << " ms, " << kept_.KeptMs()
            << " ms of it kept from a processor";
    }
    busy.reset();
    {
        // The Markdown note was selected at the close: the start's open
        // gives up, and so does the open at a click.
        auto window = OpenWindowOnScreen();
        if (GetParam().busy)
            busy.emplace(6);
        EXPECT_TRUE(WaitUntil([&] { return GivenUp(*window); }, 30000))
            << window->windowTitle().toStdString();
        ASSERT_TRUE(ClickNote(*window, AwayNote));
        QElapsedTimer sinceClick;
        sinceClick.start();
        WatchKept(*window);
        ASSERT_TRUE(SendRowClickNow(*window, MarkdownNote));
        EXPECT_TRUE(WaitUntil([&] { return GivenUp(*window); }, 60000));
        EXPECT_TRUE(kept_.InBound(sinceClick, 30000))
            << sinceClick.elapsed() << " ms, " << kept_.KeptMs() << " ms kept";
        ASSERT_TRUE(ClickNote(*window, AwayNote));

        // The system asks the program to end, two seconds into the open.
        QElapsedTimer sinceEnd;
        ASSERT_TRUE(ClickAndActDuringTheOpen(*window, [&] {
            sinceEnd.start();
            WatchKept(*window);
            window->EndOnRequest();
        }));
        EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 60000));
        EXPECT_TRUE(EndedInTime(sinceEnd)) << "the end waited for the page: " << sinceEnd.elapsed() << " ms, "
                                           << kept_.KeptMs() << " ms of it kept from a processor";
    }
}

INSTANTIATE_TEST_SUITE_P(BrokenPages, NeverReadyPageTest,
    ::testing::Values(PageFormCase { BrokenPages[0], false }, PageFormCase { BrokenPages[1], false },
        PageFormCase { BrokenPages[2], false }, PageFormCase { BrokenPages[0], true },
        PageFormCase { BrokenPages[1], true }, PageFormCase { BrokenPages[2], true }),
    PageFormCaseName);
