// Messages of the editor pages: a page asks for a local picture, media file
// or any file; the program copies the chosen file below editor\filedata\ and
// tells the asking page the copy's path. Also the window's deferred work and
// the links a page wants to open in a new window.
#include "app/mainwindow/main_window.h"

#include "app/tools/page_request.h"
#include "core/files/file_dialog.h"
#include "core/globals/title_tip.h"
#include "core/texts/text_utils.h"
#include "dialogs/message_box.h"
#include "platform/files.h"
#include "platform/message_loop.h"
#include "widgets/windows/title_helpers.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>
#include <QWebEngineView>

namespace {

// The page's own file the message must come from: a message of a page that
// navigated elsewhere is not the program's.
bool IsOwnEditorPage(BrowserBox& browser, const Text& programFolder, const Text& pageName)
{
    if (!browser.WebView())
        return false;
    QUrl url = browser.WebView()->url();
    url.setFragment(QString());
    url.setQuery(QString());
    if (!url.isLocalFile())
        return false;
    const QString expected
        = QDir::cleanPath(ToNativePath(programFolder + QStringLiteral("editor\\") + pageName));
    return QDir::cleanPath(url.toLocalFile()) == expected;
}

// A file name that stays one name: not empty, no separators, not "." or "..".
bool IsBareFileName(const Text& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(u'\\') && !name.contains(u'/') && !name.contains(u':') && !name.contains(QChar(0));
}

// Copies the file below the editor folder as folder + stamp + "_" + name;
// when that name is taken (a file of the same name copied in the same
// second) the stamp gets "-2", "-3" and so on. An inserted file is never
// replaced: a note may show it. relative becomes the name tried last; false
// when the copy failed.
bool CopyUnderFreeName(const QString& source, const Text& editorFolder, const Text& folder, const Text& stamp,
    const Text& name, Text& relative)
{
    for (int32_t number = 1; number <= 10000; ++number) {
        relative = folder + stamp + (number > 1 ? QStringLiteral("-") + QString::number(number) : Text())
            + u'_' + name;
        const QString target = ToNativePath(ToLongPath(editorFolder + relative));
        const QFileInfo info(target);
        if (info.exists() || info.isSymLink())
            continue;
        if (QFile::copy(source, target))
            return true;
        // Taken between the look and the copy: the next number; else the copy failed.
        if (!QFileInfo::exists(target))
            return false;
    }
    return false;
}

} // namespace

int32_t rg_ZhuChuangKouLei::OnWebMessage(QObject* sender, const Text& text)
{
    int32_t kind = -1;
    if (sender == &MarkdownBrowser
        && IsOwnEditorPage(MarkdownBrowser, ProgramFolderPath, QStringLiteral("md.html")))
        kind = DeferredWorkKind::MarkdownWebMessage;
    else if (sender == &HtmlBrowser
        && IsOwnEditorPage(HtmlBrowser, ProgramFolderPath, QStringLiteral("html.html")))
        kind = DeferredWorkKind::HtmlWebMessage;
    if (kind < 0)
        return 0;
    // Each message waits for its own turn: a second one before the first is
    // handled must not overwrite it.
    PendingWebMessage = text;
    WebMessageQueue.append({ kind, text });
    PostDeferredWork(kind);
    return 0;
}

void rg_ZhuChuangKouLei::OnDeferredWork(int32_t kind, int32_t item)
{
    // Nothing of it runs inside a note's load or save.
    if (InNoteTransfer()) {
        AfterNoteTransfer([this, kind, item] { OnDeferredWork(kind, item); });
        return;
    }
    if (kind == DeferredWorkKind::MarkdownWebMessage || kind == DeferredWorkKind::HtmlWebMessage) {
        // One message at a time, in the order they came: a dialog's loop must
        // not start the next one on top of it.
        if (handlingWebMessage_)
            return;
        handlingWebMessage_ = true;
        while (!WebMessageQueue.isEmpty()) {
            const auto [messageKind, text] = WebMessageQueue.takeFirst();
            HandleWebMessage(messageKind, text);
        }
        handlingWebMessage_ = false;
    } else if (kind == DeferredWorkKind::PathBoxNavigation) {
        NoteTreeBox.SelectItemByPath(PathBox.PathText, false);
    } else if (kind == DeferredWorkKind::DragHover) {
        ToggleItemUnderDrag(item);
    }
}

void rg_ZhuChuangKouLei::HandleWebMessage(int32_t kind, const Text& message)
{
    BrowserBox& asking = kind == DeferredWorkKind::HtmlWebMessage ? HtmlBrowser : MarkdownBrowser;
    const PageRequest what = ReadPageRequest(message);
    if (what.What == PageRequest::Unknown) {
        ShowInfoBox(ShownPageMessage(message), 64, QStringLiteral("浏览器未知请求："));
        return;
    }

    Text chosen;
    if (ShowFileDialog(this, chosen, what.Filter, Text(), 0, what.Title) == 0)
        return;
    const Text source = GetLastDialogPath();
    const Text editorFolder = ProgramFolderPath + QStringLiteral("editor\\");
    const QString filedataNative = QDir::cleanPath(ToNativePath(editorFolder + QStringLiteral("filedata")));
    const QString sourceNative = QDir::cleanPath(ToNativePath(source));

    Text relative;
    if (sourceNative.startsWith(filedataNative + u'/')) {
        // Already an inserted file: its own path, nothing copied.
        relative = ToProgramPath(QDir(ToNativePath(editorFolder)).relativeFilePath(sourceNative));
    } else {
        const Text name = GetPathFileName(ToProgramPath(sourceNative));
        if (!IsBareFileName(name)) {
            ShowInfoBox(what.FailureText + name, 64, QStringLiteral("信息:"));
            return;
        }
        const QDateTime now = QDateTime::currentDateTime();
        const Text folder = QStringLiteral("filedata\\") + what.FolderKind + u'\\'
            + now.toString(QStringLiteral("yyyyMM")) + u'\\' + now.toString(QStringLiteral("dd")) + u'\\';
        const Text stamp = QString::number(now.toSecsSinceEpoch());
        relative = folder + stamp + u'_' + name;
        const bool copied = CreateFolderPath(ToLongPath(editorFolder + folder))
            && CopyUnderFreeName(sourceNative, editorFolder, folder, stamp, name, relative);
        if (!copied) {
            ShowInfoBox(what.FailureText + ShownPath(relative), 64, QStringLiteral("信息:"));
            return;
        }
    }

    asking.PostWebMessageAsString(PageReplyText(what, relative));
}

// A link that asks for a new window opens outside the program: web and mail
// addresses in their handlers, local documents in their applications;
// nothing is run.
int32_t rg_ZhuChuangKouLei::OnNewWindowRequested(const Text& address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    Text target;
    if (scheme == QStringLiteral("file"))
        target = ToProgramPath(url.toLocalFile());
    else if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")
        || scheme == QStringLiteral("mailto"))
        target = address;
    if (target.isEmpty() || (scheme == QStringLiteral("file") && !FileExists(target)))
        return 1;
    QMetaObject::invokeMethod(
        this, [target]() mutable { OpenUrlOrPath(target); }, Qt::QueuedConnection);
    return 1;
}

// The pointer rests on an item's expand box during a drag: after half a
// second, if it is still there, the item opens or closes.
void rg_ZhuChuangKouLei::ToggleItemUnderDrag(int32_t item)
{
    const auto waited = qScopeGuard([this, item] { DragRestItems.remove(item); });
    WaitPumpingMessages(500, nullptr);
    TreeBoxControl& tree = NoteTreeBox;
    if (!tree.Dragging || tree.LastDragHit.Item != item || tree.LastDragHit.Part != RowPart::ExpandBox)
        return;
    // The tick count: a change of the wall clock must not let a second toggle through.
    const uint64_t now = uint64_t(GetTickCount64Ms());
    if (item == HoverToggleItem && HoverToggleTick != 0 && now - HoverToggleTick <= 300)
        return;
    HoverToggleItem = item;
    HoverToggleTick = now;
    const bool expanded = tree.GetItemState(item) > 1;
    ShowTitleCountdownTip((expanded ? Texts.Collapse : Texts.Expand) + Texts.Node + QStringLiteral("：")
            + tree.GetItemPath(item),
        Text());
    tree.SetExpanded(item, false, true);
}
