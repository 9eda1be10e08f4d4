// The notice over the editors while a note takes its time to go into its
// page: the editors may still show the note left behind (or an empty page
// after a crash), so the window says which note is being opened, or, while
// the note left is still being saved, which one that is.
#include "tests/app/main_window_support.h"
#include "tests/app/window_input.h"
#include "tests/support/slow_page.h"

#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

const Text Markdown = QStringLiteral("Calvenor\\MD");
const Text Plain = QStringLiteral("Calvenor\\文本");

class OpeningNoticeTest : public WindowWithPagesTest {
protected:
    // What the notice showed while the window did the step and then opened
    // the note (the Markdown note unless told): whether it showed, over the
    // editors, naming the note.
    struct Seen {
        bool shown = false;
        bool overTheEditors = false;
        bool namesTheNote = false;
        QStringList texts; // each text it showed, once
    };
    Seen WatchWhile(const std::function<bool()>& step, const Text& opened = Markdown)
    {
        const Text name = opened.section(QLatin1Char('\\'), -1);
        Seen seen;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            const QLabel* notice = window->ShownOpeningNotice();
            if (!notice)
                return;
            seen.shown = true;
            const QRect editors = window->MarkdownBrowser.geometry();
            seen.overTheEditors
                = notice->geometry() == editors && window->childAt(editors.center()) == notice;
            seen.namesTheNote = notice->text().endsWith(name);
            if (!seen.texts.contains(notice->text()))
                seen.texts.append(notice->text());
        });
        look.start(10);
        EXPECT_TRUE(step());
        EXPECT_TRUE(OpensInTime(*window, opened));
        return seen;
    }
};

// A switch to a note whose page takes its time over the document.
TEST_F(OpeningNoticeTest, ASlowOpenShowsWhichNoteIsBeingOpenedOverTheEditors)
{
    ASSERT_TRUE(Open(Markdown));
    ASSERT_TRUE(Open(Plain));
    HoldBackPageCall(window->MarkdownBrowser, QStringLiteral("window.MarkdownEditor"),
        QStringLiteral("setMarkdown"), 2000);
    const Seen seen = WatchWhile([&] { return Click(Markdown); });
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.overTheEditors);
    EXPECT_TRUE(seen.namesTheNote);
    EXPECT_EQ(window->ShownOpeningNotice(), nullptr);
}

// Regression: leaving a note whose page takes its time to hand its document
// over (a large note on a busy machine) showed the note left under the name
// of the note selected, with nothing said, until the save was done; and then
// said that the note selected was opening while the one left was still being
// saved. The notice names the note being saved.
TEST_F(OpeningNoticeTest, ASlowSaveOnLeavingANoteShowsWhichNoteIsBeingSaved)
{
    ASSERT_TRUE(Open(Markdown));
    HoldBackPageCall(window->MarkdownBrowser, QStringLiteral("window.MarkdownEditor"),
        QStringLiteral("getMarkdown"), 2000);
    const Seen seen = WatchWhile([&] { return Click(Plain); }, Plain);
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.overTheEditors);
    EXPECT_EQ(seen.texts, QStringList { window->Texts.SavingNote + QStringLiteral("MD") })
        << seen.texts.join(u'|').toStdString();
    EXPECT_EQ(window->ShownOpeningNotice(), nullptr);
}

// The reload of the open note after its page crashed: the new page shows
// its empty editor until the note is in.
TEST_F(OpeningNoticeTest, TheReloadAfterACrashShowsWhichNoteIsBeingOpened)
{
    ASSERT_TRUE(Open(Markdown));
    // The reload's wait for the new page is what is watched, however short.
    window->OpeningNoticeDelayMs = 0;
    BrowserBox& page = window->MarkdownBrowser;
    const qint64 crashed = page.RenderProcessId();
    const Seen seen = WatchWhile([&] {
        // The crash is told, and the note opened again, in the event loop.
        return KillPageProcess(page) && Eventually([&] {
            return page.RenderProcessId() != crashed && window->WebEditors.IsPageReady(2)
                && window->OpenNodeFilled == 1;
        });
    });
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.overTheEditors);
    EXPECT_TRUE(seen.namesTheNote);
    EXPECT_EQ(window->ShownOpeningNotice(), nullptr);
}

} // namespace
