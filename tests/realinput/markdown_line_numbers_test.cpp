// A click on a line number of the Markdown editor puts the caret on that
// line: what is typed then goes into the line's text, and a space is a space
// there rather than a page down of the editor.
#include "tests/realinput/real_input_window.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// A note long enough to scroll, "line 1" to "line 60".
QStringList NumberedLines()
{
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines;
}

// The page's document, line by line.
QStringList PageLines(BrowserBox& page)
{
    return PageValue(page, QStringLiteral("window.MarkdownEditor.getMarkdown()"))
        .toString()
        .split(QRegularExpression(QStringLiteral("\r?\n")));
}

// The script expression of the line-number element of the line.
QString LineNumberElement(int line)
{
    return QStringLiteral("[...document.querySelectorAll('.cm-lineNumbers .cm-gutterElement')]"
                          ".find(e => e.textContent === '%1')")
        .arg(line);
}

// The lines that differ from the ones expected, with their numbers.
QString ChangedLines(const QStringList& lines, const QStringList& expected)
{
    QStringList changed;
    for (int i = 0; i < std::max(lines.size(), expected.size()); ++i)
        if (lines.value(i) != expected.value(i))
            changed.append(QStringLiteral("%1: %2").arg(i + 1).arg(lines.value(i)));
    return changed.join(QStringLiteral(" | "));
}

int ScrollTop(BrowserBox& page)
{
    return PageValue(page, QStringLiteral("document.querySelector('.cm-scroller').scrollTop")).toInt();
}

TEST_F(RealInputTest, TextTypedAfterAClickOnALineNumberGoesIntoThatLine)
{
    const Text note = QStringLiteral("Calvenor\\MD");
    // The first start makes the sample tree; the note then gets its lines.
    OpenWindowOnScreen().reset();
    const QStringList original = NumberedLines();
    WriteTestFile(folder.NativePathOf(QStringLiteral("元库/Calvenor/MD.txt")),
        Utf16Bytes(original.join(QStringLiteral("\r\n"))));
    auto window = OpenWindowOnScreen();
    ASSERT_TRUE(ClickNote(*window, note));
    BrowserBox& page = window->MarkdownBrowser;
    ASSERT_TRUE(Eventually([&] { return !PageElementRectOf(page, LineNumberElement(8)).isEmpty(); }));
    ASSERT_EQ(PageLines(page), original);

    // The keyboard focus in the tree (the note just opened), or in the text
    // with the caret on another line.
    struct Case {
        int line;
        bool textHasFocus;
        QString typed;
    };
    const Case cases[] = {
        { 3, false, QStringLiteral("alpha beta") },
        { 8, true, QStringLiteral("gamma delta") },
    };
    QStringList expected = original;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.textHasFocus) {
            ASSERT_TRUE(ClickPageElement(page, QStringLiteral("document.querySelectorAll('.cm-line')[11]")));
            ASSERT_TRUE(Eventually([&] { return PageFocusIsIn(page, QStringLiteral(".cm-content")); }));
        }
        const int scrollTop = ScrollTop(page);
        ASSERT_TRUE(ClickPageElement(page, LineNumberElement(c.line)));
        ASSERT_TRUE(input.TypeText(c.typed));
        ASSERT_TRUE(input.WaitUntilReceived(*window));
        // The typed text somewhere in the clicked line, nothing else changed.
        const auto typedIntoTheLine = [&] {
            QStringList lines = PageLines(page);
            if (lines.size() != expected.size() || !lines[c.line - 1].contains(c.typed))
                return false;
            lines[c.line - 1].remove(c.typed);
            return lines == expected;
        };
        EXPECT_TRUE(Eventually(typedIntoTheLine)) << ChangedLines(PageLines(page), expected).toStdString();
        expected = PageLines(page);
        EXPECT_EQ(ScrollTop(page), scrollTop);
        EXPECT_TRUE(PageFocusIsIn(page, QStringLiteral(".cm-content")));
    }
    EXPECT_TRUE(window->close());
}

} // namespace
