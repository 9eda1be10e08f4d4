#pragma once
// Input into the real main window as a user gives it: clicks into the editor
// pages, typing, and waits with limits that a loaded machine meets.
#include "tests/app/main_window_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineView>

#include <functional>

using Sci = QsciScintillaBase;

// Waits for the condition with a limit generous enough for a loaded machine.
inline bool Eventually(const std::function<bool()>& condition)
{
    return WaitUntil(condition, 30000);
}

// Whether the window comes to show the note open, its text filled in.
inline bool OpensInTime(const rg_ZhuChuangKouLei& window, const Text& path)
{
    return Eventually([&] { return window.OpenNodePath == path && window.OpenNodeFilled == 1; });
}

// Types at the end of a plain note, as a user who clicked into it.
inline void TypeAtEnd(rg_TovrinHuoHuaBianJiKuang1& editor, const QString& text)
{
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    TypeText(&editor, text);
}

// The page's answer to a script as a JSON value.
inline QJsonValue PageValue(BrowserBox& page, const QString& script)
{
    const Text json = page.ExecuteScriptSync(script, PageAnswerLimitMs);
    return QJsonDocument::fromJson((QStringLiteral("[") + json + u']').toUtf8()).array().at(0);
}

// The rectangle of the element that the page's script expression gives, in
// the web view's pixels; an empty rectangle when it gives none.
inline QRect PageElementRectOf(BrowserBox& page, const QString& element)
{
    const QJsonObject box = PageValue(page,
        QStringLiteral("(() => { const e = %1; if (!e) return null;"
                       " const r = e.getBoundingClientRect();"
                       " return { x: r.x, y: r.y, w: r.width, h: r.height }; })()")
            .arg(element))
                                .toObject();
    // Layout gives fractions of pixels, which toInt() would take for none.
    return QRectF(box.value(QStringLiteral("x")).toDouble(), box.value(QStringLiteral("y")).toDouble(),
        box.value(QStringLiteral("w")).toDouble(), box.value(QStringLiteral("h")).toDouble())
        .toRect();
}

// The rectangle of the first element of the page that matches the selector,
// in the web view's pixels; an empty rectangle when there is none.
inline QRect PageElementRect(BrowserBox& page, const QString& selector)
{
    return PageElementRectOf(page, QStringLiteral("document.querySelector('%1')").arg(selector));
}

// The widget of the web view that takes the mouse and the keys.
inline QWidget* PageInput(BrowserBox& page)
{
    QWebEngineView* view = page.WebView();
    return view && view->focusProxy() ? view->focusProxy() : view;
}

// Clicks into the page's element as the user does and waits until the page
// has the keyboard focus there.
inline bool ClickIntoPage(BrowserBox& page, const QString& selector, const QString& focusedSelector)
{
    const QRect rect = PageElementRect(page, selector);
    if (rect.isEmpty())
        return false;
    QWidget* input = PageInput(page);
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, rect.center());
    return Eventually([&] {
        return PageValue(page,
            QStringLiteral("!!document.activeElement && !!document.activeElement.closest('%1')")
                .arg(focusedSelector))
            .toBool();
    });
}

// The real main window with the program's own editor pages on a program
// folder of its own (the sample tree), opened for each test; a stopped page
// is taken for hung after 2 s rather than 5 s.
class WindowWithPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForgetProgramSettings();
        if (!CopyProgramEditorPages(folder))
            GTEST_SKIP() << "the editor pages are not built";
        LoadProgramSettings(Root());
        window = OpenMainWindow(Root());
        window->WebEditors.PageWait.idleMs = 2000;
    }
    void TearDown() override
    {
        window.reset();
        ForgetProgramSettings();
    }

    Text Root() const { return folder.ProgramPath() + QStringLiteral("\\"); }
    TreeBoxControl& Tree() { return window->NoteTreeBox; }
    bool Click(const Text& path) { return ClickTreeItem(Tree(), ItemOfPath(Tree(), path)); }
    bool Open(const Text& path) { return Click(path) && OpensInTime(*window, path); }
    Text FileText(const Text& path) const { return NodeFileText(Root(), path); }
    // Types at the start of the open web note of the type as the user does,
    // into the page's element that takes typing; the page has the words
    // once this returns.
    bool TypeAtStart(int32_t type, const QString& area, const QString& words)
    {
        BrowserBox& page = window->WebEditorBrowser(type);
        if (!ClickIntoPage(page, area, area))
            return false;
        QTest::keyClick(PageInput(page), Qt::Key_Home, Qt::ControlModifier);
        TypeText(PageInput(page), words);
        return Eventually([&] { return window->GetWebEditorText(type).contains(words); });
    }

    TempFolder folder;
    std::unique_ptr<rg_ZhuChuangKouLei> window;
};
