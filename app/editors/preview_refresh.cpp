// The preview of the open node: its document as the preview page, shown
// without script and without local files other than the inserted ones.
#include "app/editors/preview.h"
#include "app/mainwindow/main_window.h"

void rg_ZhuChuangKouLei::RefreshPreview()
{
    if (!PreviewButton.Checked)
        return;
    Text document;
    if (PendingNodeType == 0) {
        document = PlainEditor.GetText();
    } else if (PendingNodeType == 1 || PendingNodeType == 2) {
        // A page that does not answer leaves the last preview as it was.
        ScriptStatus status = ScriptStatus::NoAnswer;
        document = GetWebEditorText(PendingNodeType, &status);
        if (status != ScriptStatus::Answered)
            return;
    } else {
        return;
    }
    if (!previewPrepared_) {
        PreparePreviewBrowser(PreviewBrowser, ProgramFolderPath);
        previewPrepared_ = true;
    }
    ShowPreviewDocument(PreviewBrowser, ProgramFolderPath, document);
}
