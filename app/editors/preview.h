#pragma once
// The preview: the open node's document written as the page
// "editor\preview.html" in the program folder and shown in its own browser.
// A note is shown as a web page, not as a page that can reach the program:
// the preview runs no script and loads no local file other than itself and
// the inserted files below "editor\filedata\".
#include "platform/browser_box.h"
#include "platform/runtime_types.h"

// The preview page below a program folder (which ends with "\").
Text PreviewFilePath(const Text& programFolder);

// Sets the preview browser up once, before it shows anything.
void PreparePreviewBrowser(BrowserBox& browser, const Text& programFolder);

// Writes document as the whole preview page (UTF-8 without a byte-order mark,
// exactly as the editor holds it) and shows it, reloading an address that is
// already shown. False when the file could not be written; the browser then
// shows what the file held before.
bool ShowPreviewDocument(BrowserBox& browser, const Text& programFolder, const Text& document);
