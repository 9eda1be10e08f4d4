// The preview: the open node's document written to "editor\preview.html"
// and shown in the preview browser, which runs no script.
#include "app/mainwindow/main_window.h"

#include "platform/files.h"

#include <QWebEngineSettings>
#include <QWebEngineView>

void rg_ZhuChuangKouLei::RefreshPreview()
{
    if (!PreviewButton.Checked)
        return;
    const Text path = ProgramFolderPath + QStringLiteral("editor\\preview.html");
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
    WriteFileAtomic(path, document.toUtf8());
    if (!PreviewBrowser.HasWebView()) {
        PreviewBrowser.CreateWebView();
        // The note's own markup is shown, never run, and reaches no local
        // file but its own inserted files beside the page.
        QWebEngineSettings* settings = PreviewBrowser.WebView()->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    }
    PreviewBrowser.Navigate(path);
}
