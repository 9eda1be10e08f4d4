// The open node: the road from a change of selection in the note tree to the
// saved old node and the loaded new one, and the auto-save.
#include "app/mainwindow/main_window.h"

#include "app/editors/selection_sync.h"

namespace {
constexpr qsizetype WrapLimit = 2097152;
}

int32_t rg_ZhuChuangKouLei::OnNoteTreeSelectionChanged(QObject* sender, int32_t item)
{
    if (sender != &NoteTreeBox || !NoteTreeLoaded)
        return 0;
    // Saving and loading wait for the pages while events keep flowing. A
    // selection made meanwhile is taken up once this switch is over, so that
    // two switches never fill or read the editors in turn.
    if (switching_) {
        reselectPending_ = true;
        return 0;
    }
    switching_ = true;
    PathBox.SetPath(NoteTreeBox.GetItemPath(-1));
    PendingNodeType = int32_t(NoteTreeBox.GetItemData(item));
    if (!OpenNodePath.isEmpty()) {
        Text path = OpenNodePath;
        SaveCurrentNode(path);
    }
    if (PathBox.PathText != OpenNodePath) {
        LoadSelectedNode();
        RefreshPreview();
    }
    switching_ = false;
    if (reselectPending_) {
        reselectPending_ = false;
        QMetaObject::invokeMethod(
            this, [this] { OnNoteTreeSelectionChanged(&NoteTreeBox, NoteTreeBox.GetSelectedItem()); },
            Qt::QueuedConnection);
    }
    return 0;
}

int32_t rg_ZhuChuangKouLei::SaveCurrentNode(Text& path)
{
    // The editors hold the open node and nothing else: an empty path saves
    // that node, and with no node open (or its text not in the editor) there
    // is nothing to save.
    if (path.isEmpty())
        path = OpenNodePath;
    if (path.isEmpty() || !OpenNodeFilled || saving_)
        return 0;
    // A save waits for the page; a second save meanwhile (an auto-save tick)
    // would read the same document again.
    saving_ = true;
    const int32_t wrote = SaveOpenNodeTo(path);
    saving_ = false;
    return wrote;
}

int32_t rg_ZhuChuangKouLei::SaveOpenNodeTo(Text& path)
{

    int32_t wrote = 0;
    if (OpenNodeType != 0) {
        ScriptStatus status = ScriptStatus::NoAnswer;
        const Text text = GetWebEditorText(OpenNodeType, &status);
        if (status != ScriptStatus::Answered) {
            // The page did not give its document: the node keeps its file.
            LastSaveFailed = 1;
            TellUserOnce(QStringLiteral("编辑页面没有响应，笔记没有保存，笔记文件保持原样。"));
            return 0;
        }
        wrote = NoteStore.SaveNodeText(text, path);
        if (wrote < 0) {
            LastSaveFailed = 1;
            return 0;
        }
        SaveWebEditorSelection(NoteStore, WebEditorBrowser(OpenNodeType == 2 ? 2 : 1), path, OpenNodeType);
    } else {
        // A text unchanged since it was loaded is never written back: a file
        // whose bytes are no clean UTF-16 (binary, another encoding) keeps them.
        const Text text = PlainEditor.GetText();
        if (text != PlainTextAsLoaded) {
            wrote = NoteStore.SaveNodeText(text, path);
            // The store has told the user; the file keeps its old text.
            if (wrote < 0) {
                LastSaveFailed = 1;
                return 0;
            }
            PlainTextAsLoaded = text;
        }
        SavePlainEditorSelection(NoteStore, PlainEditor, path);
    }
    AutoSaveTimer.SetInterval(wrote == 1 ? 60000 : 1800000);
    LastSaveFailed = 0;
    ClearToldState();
    return wrote;
}

void rg_ZhuChuangKouLei::LoadSelectedNode()
{
    OpenNodeType = PendingNodeType;
    OpenNodePath = PathBox.PathText;
    OpenNodeFilled = 0;
    ReopenOpenNode();
    if (ShownEditorType != PendingNodeType) {
        ShowActiveEditor();
        ShownEditorType = PendingNodeType;
    }
}

void rg_ZhuChuangKouLei::ReopenOpenNode()
{
    Text path = OpenNodePath;
    if (OpenNodeType != 0) {
        const Text text = NoteStore.ReadNodeText(path, 0);
        const bool filled = LoadWebEditor(text, OpenNodeType);
        if (filled && path == OpenNodePath) {
            OpenNodeFilled = 1;
            RestoreOpenWebSelection();
        }
    } else {
        const Text text = NoteStore.ReadNodeText(path, 0);
        SetPlainText(&text, 0);
        // Undo never reaches back into the node that was open before.
        PlainEditor.Call(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        PlainTextAsLoaded = PlainEditor.GetText();
        RestorePlainEditorSelection(NoteStore, PlainEditor, path);
        OpenNodeFilled = 1;
    }
}

void rg_ZhuChuangKouLei::RestoreOpenWebSelection()
{
    if (PendingNodeType != 1 && PendingNodeType != 2)
        return;
    // Only a page that holds the open node is given its selection.
    if (OpenNodeType != PendingNodeType || !OpenNodeFilled || !WebPageReady(PendingNodeType))
        return;
    Text path = OpenNodePath;
    RestoreWebEditorSelection(NoteStore, WebEditorBrowser(PendingNodeType), path, PendingNodeType);
}

void rg_ZhuChuangKouLei::SetPlainText(const Text* text, int64_t length)
{
    const int64_t n = text ? text->size() : length;
    const long wrap = n <= WrapLimit ? 2 : 0;
    const auto applyWrap = [&] {
        if (PlainEditor.HasWindow() && PlainEditor.Call(QsciScintillaBase::SCI_GETWRAPMODE) != wrap)
            PlainEditor.Call(QsciScintillaBase::SCI_SETWRAPMODE, wrap);
    };
    // Wrapping is switched on only once a short text has replaced a long
    // one, never over the long one: wrapping a text of megabytes takes
    // seconds.
    if (text && wrap != 0) {
        PlainEditor.SetText(*text);
        applyWrap();
        return;
    }
    applyWrap();
    if (text)
        PlainEditor.SetText(*text);
}

void rg_ZhuChuangKouLei::ShowActiveEditor()
{
    QWidget* target = PreviewButton.Checked ? static_cast<QWidget*>(&PreviewBrowser)
        : PendingNodeType == 0              ? static_cast<QWidget*>(&PlainEditor)
        : PendingNodeType == 1              ? static_cast<QWidget*>(&HtmlBrowser)
                                            : static_cast<QWidget*>(&MarkdownBrowser);
    if (target->parentWidget())
        target->raise();
}
