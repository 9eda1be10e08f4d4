#pragma once
// Shared by the tests of the real main window: a temporary program folder
// with the program's editor pages and settings, opening the window on it and
// waiting until it is ready, finding nodes, reading node files, answering
// the file dialog and popup menus, where screenshots go, and sending the
// mouse and keys to the window's controls.
#include "app/mainwindow/main_window.h"

#include "core/globals/program_globals.h"
#include "platform/files.h"
#include "tests/app/dialog_answers.h"
#include "tests/support/modal_answer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/web_page.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

// Forgets the settings of an earlier window in this process, so that the
// next window starts as a fresh program run.
inline void ForgetProgramSettings()
{
    ProgramConfig.ClearSections();
    ProgramConfig.KeyRegistry.clear();
    ProgramConfig.FilePath.clear();
}

// Reads the settings file of the program folder (with its trailing "\") as
// the program's start-up does before it creates the main window; the
// settings are then written back to it when the window closes.
inline void LoadProgramSettings(const Text& programFolder)
{
    ForgetProgramSettings();
    ProgramConfig.LoadFile(programFolder + QStringLiteral("软件配置.ini"), false);
}

// The program folder that the build makes (the program file, its editor
// pages and its other files).
inline QString BuiltProgramFolder()
{
    return QStringLiteral(NOTES_PROGRAM_DIR);
}

// Copies the program's editor pages, as the build writes them, into the
// folder's "editor"; false when the pages are not built.
inline bool CopyProgramEditorPages(const TempFolder& folder)
{
    const QString pages = BuiltProgramFolder() + QStringLiteral("/editor");
    if (!QFileInfo::exists(pages + QStringLiteral("/md.html")))
        return false;
    QDir().mkpath(folder.NativePathOf(QStringLiteral("editor")));
    for (const QFileInfo& file : QDir(pages).entryInfoList(QDir::Files))
        QFile::copy(
            file.absoluteFilePath(), folder.NativePathOf(QStringLiteral("editor/") + file.fileName()));
    return true;
}

// Time for a loaded machine to start the web engine and load an editor page,
// and to bring the window up with it.
constexpr int32_t PageReadyLimitMs = 120000;
constexpr int32_t WindowReadyLimitMs = 180000;

// Creates the main window on the program folder (with its trailing "\") and
// waits until it is ready and past the one restore of the web selection
// after start-up; the editor pages get a generous time to become ready. The
// automatic backup check, ten seconds after start, is stopped unless asked
// for: a loaded machine may keep a test's window open past it, and a backup
// made then would change the program folder and its settings under the test.
inline std::unique_ptr<rg_ZhuChuangKouLei> OpenMainWindow(const Text& programFolder, bool backupCheck = false)
{
    auto window = std::make_unique<rg_ZhuChuangKouLei>(programFolder);
    window->CreateAsMainWindow();
    if (!backupCheck)
        window->BackupTimer.SetInterval(0);
    EXPECT_TRUE(WaitUntil(
        [&] { return window->IsReady() && !window->StartupTimer.IsRunning(); }, WindowReadyLimitMs));
    return window;
}

// The index of the tree's item with the path, -1 when none.
inline int32_t ItemOfPath(TreeBoxControl& tree, const Text& path)
{
    for (int32_t i = 0; i < tree.GetItemCount(-1); ++i)
        if (tree.GetItemPath(i) == path)
            return i;
    return -1;
}

// The text of a node's file as the store writes it: UTF-16LE without a mark.
inline Text NodeFileText(const Text& programFolder, const Text& nodePath)
{
    const ByteBuffer bytes
        = ReadWholeFile(programFolder + QStringLiteral("元库\\") + nodePath + QStringLiteral(".txt"));
    return Text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

// Writes the bytes to the file, making its folder first.
inline void WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A stand-in editor page that keeps its document in a text area, offers the
// pages' script interface and keeps every message the program sends it in
// window.received. hang makes every document read take 10 s, far past the
// time the program waits; neverReady keeps isReady from saying 1 until the
// page is let go (LetStandInPageGetReady), as a page still loading.
inline QByteArray StandInPage(const char* object, const char* getName, const char* setName,
    const char* defaultMode, bool hang = false, bool neverReady = false)
{
    QByteArray page = R"(<!doctype html><html><head><meta charset="utf-8"></head><body>
<textarea id="doc" style="width:100%;height:90vh"></textarea><script>
const doc = document.getElementById('doc');
let mode = 'DEFAULT';
window.received = [];
window.notReady = NOTREADY;
(function listen() {
  if (window.chrome && window.chrome.webview)
    window.chrome.webview.addEventListener('message', e => window.received.push(e.data));
  else
    setTimeout(listen, 20);
})();
window.OBJECT = {
  isReady() { return window.notReady ? 0 : 1; },
  GET() { HANG return doc.value; },
  SET(v) { doc.value = v; },
  getMode() { return mode; },
  setMode(m) { mode = m; },
  getSelectedText() { return doc.value.substring(doc.selectionStart, doc.selectionEnd); },
  getTextAfterCursor() { return doc.value.substring(doc.selectionEnd); },
  getSelectionRange() { return { start: doc.selectionStart, end: doc.selectionEnd }; },
  setSelectionRange(r) { doc.focus(); doc.setSelectionRange(r.start, r.end); },
};
</script></body></html>)";
    page.replace("OBJECT", object)
        .replace("GET", getName)
        .replace("SET", setName)
        .replace("DEFAULT", defaultMode);
    page.replace("NOTREADY", neverReady ? "true" : "false");
    page.replace("HANG", hang ? "const until = Date.now() + 10000; while (Date.now() < until) {}" : "");
    return page;
}

// Stand-in pages in place of the program's two editor pages.
inline void WriteStandInPages(
    const TempFolder& folder, const char* markdownMode = "split", bool hang = false, bool neverReady = false)
{
    WriteTestFile(folder.NativePathOf(QStringLiteral("editor/html.html")),
        StandInPage("HtmlEditor", "getHTML", "setHTML", "design", hang, neverReady));
    WriteTestFile(folder.NativePathOf(QStringLiteral("editor/md.html")),
        StandInPage("MarkdownEditor", "getMarkdown", "setMarkdown", markdownMode, hang, neverReady));
}

// Lets a stand-in page written with neverReady report ready from now on.
inline void LetStandInPageGetReady(BrowserBox& page)
{
    // Only once the stand-in's own script has run: a page still loading (a
    // loaded machine) would say it is not ready again once it has.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return page.ExecuteScriptSync(QStringLiteral("typeof window.notReady"), 30000)
                == QStringLiteral("\"boolean\"");
        },
        60000));
    ASSERT_EQ(
        page.ExecuteScriptSync(QStringLiteral("window.notReady = false; 1"), 60000), QStringLiteral("1"));
}

// Where the screenshots go: the test's working folder in the build tree.
inline QString ScreenshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    return QDir::current().absoluteFilePath(QStringLiteral("screenshots/") + name);
}

// ---- The mouse and the keys on the window's controls ------------------------

// Clicks the middle of a control with the button.
inline void ClickControl(QWidget& control, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(&control, button, Qt::NoModifier, control.rect().center());
}

// Moves the mouse pointer onto the control, ending in its middle: the
// pointer's place (which hovering reads) and moves over the control, from a
// point beside the middle so that the control sees the pointer move even
// where it saw it last.
inline void MoveMouseTo(QWidget& control)
{
    const QPoint middle = control.rect().center();
    for (const QPoint point : { middle - QPoint(1, 1), middle }) {
        QCursor::setPos(control.mapToGlobal(point));
        QTest::mouseMove(&control, point);
    }
}

// Types the text into the widget key by key; characters that no key of a
// Latin keyboard gives come as key presses that carry only their text, as
// from an input method.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A point in the middle of the text of the tree's item (or at its end), on
// its row surface; the item is scrolled into view first. A null point when
// it has no row.
inline QPoint TreeRowPoint(TreeBoxControl& tree, int32_t item, bool atTextEnd = false)
{
    TreeItemLocator locator;
    tree.EnsureVisible(item, locator);
    QPoint point;
    WaitUntil(
        [&] {
            for (int32_t slot = 0; slot < tree.RowItems.size(); ++slot) {
                if (tree.RowItems[slot] != item)
                    continue;
                const int32_t top = slot * (tree.RowGap + tree.RowHeight) + tree.Margin;
                const int32_t x = atTextEnd ? tree.RowHitRight[slot] - 3
                                            : (tree.RowHitLeft[slot] + tree.RowHitRight[slot]) / 2;
                point = QPoint(x + tree.SurfaceLeft, top + tree.RowHeight / 2);
                return true;
            }
            return false;
        },
        5000);
    return point;
}

// Clicks the tree's item on its row, as the user does; false when the item
// has no row to click.
inline bool ClickTreeItem(TreeBoxControl& tree, int32_t item, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint point = TreeRowPoint(tree, item);
    if (point.isNull())
        return false;
    QTest::mouseClick(&tree.RowSurface, button, Qt::NoModifier, point);
    return true;
}

// Chooses the item with the caption in the next popup menu that opens, with
// a click on it; chosen, when given, tells whether the item was there.
inline void ChooseInNextPopup(
    const QString& caption, std::shared_ptr<bool> chosen = nullptr, int triesLeft = 3000)
{
    QTimer::singleShot(5, [caption, chosen, triesLeft] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) {
            if (triesLeft > 0)
                ChooseInNextPopup(caption, chosen, triesLeft - 1);
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == caption && action->isEnabled()) {
                if (chosen)
                    *chosen = true;
                QTest::mouseClick(
                    menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                return;
            }
        }
        menu->close();
    });
}
