#pragma once
// The check, once the main window is ready, that the web engine behind the
// Markdown and HTML editors and the preview can start. The engine comes with
// the program here, so nothing is downloaded or run: when its helper process
// or its resources are missing, the user is told where the instructions are.
#include "platform/runtime_types.h"

#include <functional>

class QWidget;

// Set to 1 once the check has let the program go on; later checks then pass at once.
extern int32_t WebViewRuntimeConfirmed;

// Where the engine's deployment is explained.
inline const Text WebEngineHelpAddress = QStringLiteral("https://doc.qt.io/qt-6/qtwebengine-deploying.html");

// The files the engine needs to start: its helper process and its resource pack.
struct WebEngineFiles {
    TextArray HelperCandidates; // one of them must exist
    TextArray Resources; // all of them must exist
};
WebEngineFiles InstalledWebEngineFiles();
bool WebEngineFilesPresent(const WebEngineFiles& files);

// Asks a question with the message-box flags and gives the button id.
using WebEngineQuestion = std::function<int32_t(const Text& text, const Text& caption, uint32_t flags)>;
// Opens an address; the main window passes OpenUrlOrPath.
using WebEngineOpener = std::function<void(const Text& address)>;

// 1: go on (the engine can start, or the user declined to read the
// instructions and the program runs without its web pages); 0: the user chose
// to open the instructions, and the caller ends the program.
int32_t EnsureWebViewRuntime(
    const WebEngineFiles& files, const WebEngineQuestion& ask, const WebEngineOpener& open);
