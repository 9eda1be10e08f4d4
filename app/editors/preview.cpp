// The preview: the open node's document written to "editor\preview.html"
// and shown in the preview browser, which runs no script.
#include "app/mainwindow/main_window.h"

#include "app/editors/preview_scheme.h"
#include "platform/files.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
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
        // file but its own inserted files: the page comes from the program's
        // preview scheme, whose pages cannot load files.
        QWebEngineSettings* settings = PreviewBrowser.WebView()->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        QWebEngineProfile* profile = PreviewBrowser.WebView()->page()->profile();
        if (!profile->urlSchemeHandler(PreviewScheme)) {
            PreviewServer = new PreviewSchemeHandler(ProgramFolderPath, this);
            profile->installUrlSchemeHandler(PreviewScheme, PreviewServer);
        }
    }
    PreviewBrowser.Navigate(PreviewPageAddress);
}
