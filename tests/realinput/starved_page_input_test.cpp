// Real clicks and keys into a large note while the program and its editor
// pages share one processor with busy loops, as on a machine whose other
// programs keep it busy: the pages are slow then, not hung, and a switch to
// another note saves what was typed without asking the user anything.
#include "tests/app/dialog_answers.h"
#include "tests/realinput/real_input_window.h"
#include "tests/support/busy_core.h"

namespace {

// A Markdown note of about a million characters.
Text LargeMarkdown()
{
    return NumberedLines(QStringLiteral("Line %1 of a large note, *lorem* ipsum dolor sit amet."), 1'000'000);
}
// Waits with a limit that a single processor shared with busy loops meets.
bool EventuallyOnABusyCore(const std::function<bool()>& condition)
{
    return WaitUntil(condition, 180000);
}

TEST_F(RealInputTest, AWordTypedIntoALargeMarkdownNoteOnABusyProcessorIsSavedWithoutAQuestion)
{
    const Text markdown = QStringLiteral("Calvenor\\MD");
    const Text plain = QStringLiteral("Calvenor\\文本");
    // The first start makes the sample tree, whose Markdown note's file the
    // large text then replaces.
    OpenWindowOnScreen().reset();
    WriteTestFile(folder.NativePathOf(QStringLiteral("元库/Calvenor/MD.txt")), Utf16Bytes(LargeMarkdown()));
    auto window = OpenWindowOnScreen();
    BrowserBox& page = window->MarkdownBrowser;
    const QPoint markdownRow = TreeRowPoint(window->NoteTreeBox, ItemOfPath(window->NoteTreeBox, markdown));
    const QPoint plainRow = TreeRowPoint(window->NoteTreeBox, ItemOfPath(window->NoteTreeBox, plain));
    ASSERT_FALSE(markdownRow.isNull());
    ASSERT_FALSE(plainRow.isNull());
    const auto openedInTime = [&](const Text& path) {
        return EventuallyOnABusyCore(
            [&] { return window->OpenNodePath == path && window->OpenNodeFilled == 1; });
    };

    // A question, which must not come, is answered with a retry, however
    // late it comes.
    BoxAnswers answer(InfoBoxButton::Yes);
    QStringList& asked = answer.seen;
    BusyCore busy(6);
    ASSERT_TRUE(busy.Busy());
    ASSERT_TRUE(input.Click(window->NoteTreeBox.RowSurface, markdownRow));
    ASSERT_TRUE(openedInTime(markdown));
    ASSERT_TRUE(ClickPageElement(page, QStringLiteral("document.querySelectorAll('.cm-line')[2]")));
    ASSERT_TRUE(EventuallyOnABusyCore([&] { return PageFocusIsIn(page, QStringLiteral(".cm-content")); }));
    ASSERT_TRUE(input.PressKey("Home"));
    ASSERT_TRUE(input.TypeText(QStringLiteral("starved ")));
    // The other note is chosen at once, while the page still takes in the word.
    ASSERT_TRUE(input.Click(window->NoteTreeBox.RowSurface, plainRow));
    ASSERT_TRUE(openedInTime(plain));
    busy.Stop();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("没有")))
        << window->windowTitle().toStdString();
    EXPECT_TRUE(NodeFileText(Root(), markdown).contains(QStringLiteral("starved Line 000002")))
        << NodeFileText(Root(), markdown).left(300).toStdString();
    EXPECT_TRUE(window->close());
}

} // namespace
