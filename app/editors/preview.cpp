/*
 * Puts a document into the one preview page file and has the browser show it; the file written,
 * the address shown and the local-file limit all take their path from PreviewFilePath, so they
 * agree.
 */
#include "app/editors/preview.h"

#include "platform/files.h"

Text PreviewFilePath(const Text& programFolder)
{
    return programFolder + QStringLiteral("editor\\preview.html");
}

void PreparePreviewBrowser(BrowserBox& browser, const Text& programFolder)
{
    browser.SetScriptsEnabled(false);
    browser.LimitLocalFiles(
        { PreviewFilePath(programFolder), programFolder + QStringLiteral("editor\\filedata\\") });
}

bool ShowPreviewDocument(BrowserBox& browser, const Text& programFolder, const Text& document)
{
    const Text path = PreviewFilePath(programFolder);
    // Written before the browser is sent there, so that it loads the new document.
    const bool written = WriteFileAtomic(path, document.toUtf8());
    if (browser.Address() != path)
        browser.SetAddress(path);
    else
        browser.Navigate(path);
    return written;
}
