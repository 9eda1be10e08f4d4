#pragma once
// Opening addresses and paths with the desktop. Nothing here ever runs a
// program: web and mail addresses go to the desktop's handler, documents and
// folders open in theirs, and an executable or a script is only shown in its
// folder.
#include "platform/runtime_types.h"

#include <functional>

class QUrl;

// Opens an http, https or mailto address with the desktop's handler. Other
// schemes are refused. True when the desktop took the address.
bool OpenWebAddress(const Text& address);

enum class ShellOpenOutcome {
    Failed, // missing path, or the desktop refused it
    Opened, // the document or folder was opened
    ShownInFolder, // a program or script: its folder was opened instead
};

// Opens an existing file or folder given as a program path ("\"
// separators).
ShellOpenOutcome OpenPathWithDesktop(const Text& path);

// Whether a file is one that opening would run: executable files and
// scripts.
bool IsRunnableFile(const Text& path);

// Everything above reaches the desktop through one opener: QDesktopServices
// unless another is set (a test's stand-in); null puts the desktop's back.
using DesktopOpener = std::function<bool(const QUrl& url)>;
void SetDesktopOpener(DesktopOpener opener);
