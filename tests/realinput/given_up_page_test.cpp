// An editor page that an open gave up on as never ready costs nothing once
// the user has gone to another note, also when its script works without
// end: its render process stops; and a note of its kind opens again once
// the page file is sound.
#include "tests/app/note_pairs.h"
#include "tests/realinput/page_forms.h"
#include "tests/realinput/real_input_window.h"
#include "tests/support/thread_use.h"

#include "platform/process_stat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <unistd.h>

namespace {

// Forms of the page whose scripts keep its process at work.
const PageForm WorkingPages[] = {
    { "AnEndlessLoop", "for(;;){}" },
    { "StretchesOf400ms", "setInterval(function(){var t=Date.now();while(Date.now()-t<400){}},100);" },
};

// How often the threads of this process other than its main thread (the web
// engine's, most of them) have gone to sleep and been woken, in all.
int64_t EngineThreadWakeUps()
{
    int64_t wakeUps = 0;
    for (const QString& thread :
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (thread.toLongLong() != ::getpid())
            wakeUps += qMax<int64_t>(0, ThreadWakeUps(pid_t(thread.toInt())));
    }
    return wakeUps;
}

class GivenUpPageTest : public RealInputTest, public ::testing::WithParamInterface<PageFormCase> { };

} // namespace

// Regression: a page given up on as never ready went on running its script
// for as long as the program ran after the user had left its note (an
// endless loop kept a core busy), and a note of its kind waited for that
// page again, even once its file was sound.
TEST_P(GivenUpPageTest, ItsProcessStopsOnceTheUserHasGoneElsewhereAndItsKindOpensAgain)
{
    const QString script = folder.NativePathOf(QStringLiteral("editor/md.js"));
    QFile soundFile(script);
    ASSERT_TRUE(soundFile.open(QIODevice::ReadOnly));
    const QByteArray sound = soundFile.readAll();
    soundFile.close();
    WriteTestFile(script, GetParam().page.script);
    auto window = OpenWindowOnScreen();
    ASSERT_TRUE(ClickNote(*window, AwayNote));

    // A click on the Markdown note and, once its open has waited two
    // seconds (selected, not in), one on the plain note, from a timer that
    // fires inside the window's waits.
    TreeBoxControl& tree = window->NoteTreeBox;
    const int32_t item = ItemOfPath(tree, MarkdownNote);
    const QPoint away = TreeRowPoint(tree, ItemOfPath(tree, AwayNote));
    ASSERT_FALSE(away.isNull());
    qint64 pagePid = 0;
    QElapsedTimer sinceSelected;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (pagePid != 0 || tree.GetSelectedItem() != item || window->OpenNodeFilled)
            return;
        if (!sinceSelected.isValid())
            sinceSelected.start();
        if (sinceSelected.elapsed() < 2000)
            return;
        pagePid = window->MarkdownBrowser.RenderProcessId();
        SendClickNow(tree.RowSurface, away);
    });
    watch.start(10);
    ASSERT_TRUE(SendRowClickNow(*window, MarkdownNote));
    ASSERT_TRUE(WaitUntil([&] { return pagePid != 0; }, 60000));
    watch.stop();
    ASSERT_GT(pagePid, 0) << "the page had no process";
    ASSERT_TRUE(OpensInTime(*window, AwayNote));

    // Over ten seconds from now the page's process uses little processor
    // time, or has ended, and the engine's threads in the program are
    // woken little (a working page kept its compositor and IO threads
    // waking about 170 times a second).
    const qint64 before = ProcessCpuMs(pagePid);
    const int64_t wakeUpsBefore = EngineThreadWakeUps();
    QElapsedTimer measured;
    measured.start();
    WaitUntil([&] { return measured.elapsed() >= 10000; }, 20000);
    const qint64 after = ProcessCpuMs(pagePid);
    const int64_t wakeUps = EngineThreadWakeUps() - wakeUpsBefore;
    if (before >= 0 && after >= 0) {
        EXPECT_LT(after - before, 2000) << "the given-up page kept working";
    }
    EXPECT_LT(wakeUps, 400) << "the engine's threads were woken for the given-up page";

    // With its file sound, the Markdown note opens in a page made anew.
    WriteTestFile(script, sound);
    EXPECT_TRUE(ClickNote(*window, MarkdownNote)) << window->windowTitle().toStdString();
    EXPECT_NE(window->MarkdownBrowser.RenderProcessId(), pagePid);
    EXPECT_TRUE(window->close());
}

INSTANTIATE_TEST_SUITE_P(WorkingPages, GivenUpPageTest,
    ::testing::Values(PageFormCase { WorkingPages[0], false }, PageFormCase { WorkingPages[1], false }),
    PageFormCaseName);
