// What the user typed that no note took is told in the title, and the title
// goes on telling it over the notes opened next, as the user goes on
// clicking: keys typed for a note whose page never gets ready (typed while
// it opens, then left for one note and that one for another), keys typed
// over the notice of a note whose page file is missing, and the edit lost
// with a page whose process was killed just before a click on another note.
// No note's file changes.
#include "tests/app/note_pairs.h"
#include "tests/realinput/page_forms.h"
#include "tests/realinput/real_input_window.h"
#include "tests/support/busy_core.h"
#include "tests/support/slow_page.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

const Text HtmlNote = QStringLiteral("Calvenor\\网页");
const Text ChildPlainNote = QStringLiteral("Calvenor\\文本2\\子文本");
const Text CrashNotice = QStringLiteral("编辑页面意外退出，已重新载入，笔记文件保持原样。");

// A page form, on a quiet or a busy core, and the note the user goes to
// second, leaving the plain note that the first click opened.
struct LeaveCase {
    PageFormCase form;
    const char* secondName;
    const Text& second;
};

void PrintTo(const LeaveCase& step, std::ostream* out)
{
    PrintTo(step.form, out);
    *out << ", then " << step.secondName;
}

const PageForm AnEndlessLoop { "AnEndlessLoop", "for(;;){}" };
const PageForm AScriptThatThrows { "AScriptThatThrows", "throw new Error('broken page');" };
const PageForm StretchesOf1500ms { "StretchesOf1500ms",
    "setInterval(function(){var t=Date.now();while(Date.now()-t<1500){}},100);" };
const PageForm NoPageFile { "NoPageFile", "", true };

const LeaveCase LeaveCases[] = {
    { { AnEndlessLoop, false }, "网页", HtmlNote },
    { { AScriptThatThrows, false }, "子文本", ChildPlainNote },
    { { StretchesOf1500ms, false }, "网页", HtmlNote },
    { { NoPageFile, false }, "子文本", ChildPlainNote },
    { { AnEndlessLoop, true }, "子文本", ChildPlainNote },
    { { NoPageFile, true }, "网页", HtmlNote },
};

class LostTypingNoticeTest : public RealInputTest {
protected:
    // The window with the plain note open, on a busy core when asked.
    std::unique_ptr<rg_ZhuChuangKouLei> WindowOnThePlainNote(std::optional<BusyCore>& busy, bool onABusyCore)
    {
        auto window = OpenWindowOnScreen();
        window->BackupTimer.SetInterval(0);
        EXPECT_TRUE(WaitUntil([&] { return window->IsReady(); }, WindowReadyLimitMs));
        EXPECT_TRUE(ClickNote(*window, AwayNote));
        if (onABusyCore)
            busy.emplace(6);
        return window;
    }

    bool Tells(const rg_ZhuChuangKouLei& window, const Text& text) const
    {
        return window.windowTitle().contains(text);
    }
};

class TypingForANoteThatDoesNotOpenTest : public LostTypingNoticeTest,
                                          public ::testing::WithParamInterface<LeaveCase> {
protected:
    void SetUp() override
    {
        LostTypingNoticeTest::SetUp();
        if (GetParam().form.page.noPageFile)
            QFile::remove(folder.NativePathOf(QStringLiteral("editor/md.html")));
        else
            WriteTestFile(folder.NativePathOf(QStringLiteral("editor/md.js")), GetParam().form.page.script);
    }
};

} // namespace

// Regression: "abc" typed into the editors while a note whose page never got
// ready was opening went nowhere, and the title said so only while the plain
// note the user went to next was open: a click on a third note saved that
// one, which took the notice away before it could be read. With the page
// file missing, the keys typed over "正在打开笔记：MD" went to the tree and
// nothing was told at all.
TEST_P(TypingForANoteThatDoesNotOpenTest, IsToldOverTheNotesOpenedNext)
{
    const LeaveCase& step = GetParam();
    std::optional<BusyCore> busy;
    auto window = WindowOnThePlainNote(busy, step.form.busy);
    const Text before[] = { NodeFileText(Root(), MarkdownNote), NodeFileText(Root(), AwayNote),
        NodeFileText(Root(), step.second) };
    TreeBoxControl& tree = window->NoteTreeBox;
    const QPoint awayRow = TreeRowPoint(tree, ItemOfPath(tree, AwayNote));
    const QPoint secondRow = TreeRowPoint(tree, ItemOfPath(tree, step.second));
    ASSERT_FALSE(awayRow.isNull() || secondRow.isNull());

    // As a new user: a click on the note, and once the notice of its open
    // shows, a click into the editors and half a second later "abc" (the
    // window manager holds a click on a window for a moment, and keys sent
    // at once would overtake it); a second later a click on the plain note,
    // and a second and a half later one on the second note. From a timer,
    // which fires inside the window's waits.
    enum class Step { Clicked, ClickedIntoTheEditors, Typed, LeftOnce, LeftTwice };
    std::optional<Step> done;
    QElapsedTimer sinceClick;
    QElapsedTimer sinceStep;
    bool noticeAtTheSecondLeave = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!done)
            return;
        switch (*done) {
        case Step::Clicked:
            if (sinceClick.elapsed() < 1000 || !window->ShownOpeningNotice())
                return;
            SendClickNow(window->MarkdownBrowser, window->MarkdownBrowser.rect().center());
            done = Step::ClickedIntoTheEditors;
            break;
        case Step::ClickedIntoTheEditors:
            if (sinceStep.elapsed() < 500)
                return;
            input.TypeText(QStringLiteral("abc"));
            done = Step::Typed;
            break;
        case Step::Typed:
            if (sinceStep.elapsed() < 1000)
                return;
            SendClickNow(tree.RowSurface, awayRow);
            done = Step::LeftOnce;
            break;
        case Step::LeftOnce:
            if (sinceStep.elapsed() < 1500)
                return;
            noticeAtTheSecondLeave = window->ShownOpeningNotice() != nullptr;
            SendClickNow(tree.RowSurface, secondRow);
            done = Step::LeftTwice;
            break;
        case Step::LeftTwice:
            return;
        }
        sinceStep.start();
    });
    watch.start(10);
    ASSERT_TRUE(SendRowClickNow(*window, MarkdownNote));
    sinceClick.start();
    done = Step::Clicked;
    ASSERT_TRUE(WaitUntil([&] { return done == Step::LeftTwice; }, 120000));
    watch.stop();
    // A page that answers, however broken, keeps the note opening until the
    // keys have waited for it; a missing page file fails the open at once.
    if (!step.form.page.noPageFile) {
        EXPECT_TRUE(noticeAtTheSecondLeave)
            << "the open was over before the second leave: the test shows nothing";
    }

    EXPECT_TRUE(WaitUntil(
        [&] { return window->OpenNodePath == step.second && window->OpenNodeFilled == 1; }, 180000));
    const auto told = [&] { return Tells(*window, window->Texts.TypingNotTaken); };
    EXPECT_TRUE(Eventually(told)) << window->windowTitle().toStdString();
    EXPECT_FALSE(WaitUntil([&] { return !told(); }, 3000)) << window->windowTitle().toStdString();
    busy.reset();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(NodeFileText(Root(), MarkdownNote), before[0]);
    EXPECT_EQ(NodeFileText(Root(), AwayNote), before[1]);
    EXPECT_EQ(NodeFileText(Root(), step.second), before[2]);
}

INSTANTIATE_TEST_SUITE_P(PageForms, TypingForANoteThatDoesNotOpenTest, ::testing::ValuesIn(LeaveCases),
    [](const ::testing::TestParamInfo<LeaveCase>& info) {
        return PageFormCaseName(::testing::TestParamInfo<PageFormCase>(info.param.form, info.index)) + "Then"
            + (&info.param.second == &HtmlNote ? "Html" : "ChildPlain");
    });

namespace {

// The note clicked at once after the Markdown note's page was killed, on a
// quiet or a busy core.
struct CrashCase {
    const char* name;
    const Text& clicked;
    bool busy;
};

void PrintTo(const CrashCase& step, std::ostream* out)
{
    *out << step.name << (step.busy ? " on a busy core" : "");
}

const Text OtherMarkdownNote = QStringLiteral("Calvenor\\MD2");

const CrashCase CrashCases[] = {
    { "AnotherMarkdownNote", OtherMarkdownNote, false },
    { "AnHtmlNote", HtmlNote, false },
    { "APlainNote", AwayNote, false },
    { "AnotherMarkdownNote", OtherMarkdownNote, true },
    { "APlainNote", AwayNote, true },
};

// When the click comes: -1 once the reload of the note is seen waiting for
// its new page, else milliseconds after the kill.
constexpr int ClickMomentsMs[] = { -1, 0, 100, 200 };

class EditLostWithACrashedPageTest : public LostTypingNoticeTest,
                                     public ::testing::WithParamInterface<CrashCase> { };

} // namespace

// Regression: the render process of the open Markdown note killed, and
// another note clicked at once (within 0.2 s), the title said
// "编辑页面没有就绪，笔记没有打开，笔记文件保持原样。": the word typed into the
// page since its last save was lost with it, and nothing said so.
TEST_P(EditLostWithACrashedPageTest, IsToldAsACrashWhenAClickComesAtOnce)
{
    const CrashCase& step = GetParam();
    for (const int moment : ClickMomentsMs) {
        SCOPED_TRACE(moment < 0 ? std::string("the click during the reload")
                                : "the click " + std::to_string(moment) + " ms after the kill");
        // A window of its own: the notice of a crash lasts until a change is saved.
        std::optional<BusyCore> busy;
        auto window = WindowOnThePlainNote(busy, step.busy);
        const Text markdownBefore = NodeFileText(Root(), MarkdownNote);
        BrowserBox& page = window->MarkdownBrowser;
        ASSERT_TRUE(ClickNote(*window, MarkdownNote));

        // A word typed into the note, which its page holds unsaved.
        ASSERT_TRUE(ClickPageElement(page, QStringLiteral("document.querySelector('.cm-content')")));
        ASSERT_TRUE(input.TypeText(QStringLiteral("LOSTWORD")));
        ASSERT_TRUE(input.WaitUntilReceived(*window));
        ASSERT_TRUE(
            Eventually([&] { return window->GetWebEditorText(2).contains(QStringLiteral("LOSTWORD")); }));
        ASSERT_FALSE(Tells(*window, CrashNotice)) << window->windowTitle().toStdString();

        ASSERT_TRUE(
            ClickDuringReloadAfterCrash(*window, 2, moment, [&] { SendRowClickNow(*window, step.clicked); }));
        EXPECT_TRUE(WaitUntil(
            [&] { return window->OpenNodePath == step.clicked && window->OpenNodeFilled == 1; }, 120000));
        EXPECT_TRUE(Eventually([&] { return Tells(*window, CrashNotice); }))
            << window->windowTitle().toStdString();
        EXPECT_FALSE(Tells(*window, window->Texts.PageNotReady)) << window->windowTitle().toStdString();
        busy.reset();
        EXPECT_TRUE(window->close());
        EXPECT_EQ(NodeFileText(Root(), MarkdownNote), markdownBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(ClickedNotes, EditLostWithACrashedPageTest, ::testing::ValuesIn(CrashCases),
    [](const ::testing::TestParamInfo<CrashCase>& info) {
        return std::string(info.param.name) + (info.param.busy ? "OnABusyCore" : "");
    });
