// Notes opened and written with real input: a click on the note's row, a
// click into its editor page and words typed there, which the note's file
// holds once another note is chosen.
#include "tests/realinput/real_input_window.h"

namespace {

TEST_F(RealInputTest, WordsTypedIntoAClickedMarkdownNoteReachItsFileAfterASwitch)
{
    auto window = OpenWindowOnScreen();
    const Text markdown = QStringLiteral("Calvenor\\MD");
    const Text plain = QStringLiteral("Calvenor\\文本");
    ASSERT_NE(window->NoteTreeBox.GetSelectedItem(), ItemOfPath(window->NoteTreeBox, markdown));
    ASSERT_TRUE(ClickNote(*window, markdown));

    BrowserBox& page = window->MarkdownBrowser;
    ASSERT_TRUE(ClickPageElement(page, QStringLiteral("document.querySelector('.cm-content')")));
    ASSERT_TRUE(Eventually([&] { return PageFocusIsIn(page, QStringLiteral(".cm-content")); }));
    ASSERT_TRUE(input.PressKey("End", Qt::ControlModifier));
    const QString typed = QStringLiteral("\nWords typed by Real keys.");
    ASSERT_TRUE(input.TypeText(typed));
    ASSERT_TRUE(input.WaitUntilReceived(*window));
    const QString pageText = QStringLiteral("window.MarkdownEditor.getMarkdown()");
    ASSERT_TRUE(Eventually([&] { return PageValue(page, pageText).toString().endsWith(typed); }))
        << PageValue(page, pageText).toString().toStdString();

    ASSERT_TRUE(ClickNote(*window, plain));
    EXPECT_TRUE(NodeFileText(Root(), markdown).endsWith(QStringLiteral("\r\nWords typed by Real keys.")))
        << NodeFileText(Root(), markdown).toStdString();
    EXPECT_TRUE(window->close());
}

} // namespace
