#pragma once
// The version in a window's title, and opening an address or a path with the
// desktop (with the clipboard as fallback). The title tip of the main window
// is ShowTitleCountdownTip (core/globals/title_tip.h).
#include "platform/runtime_types.h"

class QWidget;

// The program's version and the placeholder a design-time title holds.
inline const Text ProgramVersionText = QStringLiteral("1.3.0.0");
inline const Text VersionPlaceholder = QStringLiteral("[版本名称]");
// The web-search site whose "www." prefix addresses lose before they open.
inline const Text WebSearchDomain = QStringLiteral("duckduckgo.com");

// Replaces every "[版本名称]" in the window's title with the version; a
// title without it is left untouched.
void ShowVersionInTitle(QWidget* window);

// Opens target: an http, https or mailto address in the desktop's handler
// (the web-search site's "www." prefix is dropped from target first), an
// existing document or folder in its application. Nothing is ever run: an
// executable or script is shown in its folder instead. True when the desktop
// took it; otherwise target goes onto the clipboard, the user is told to
// open it by hand, and the result is false. parameters are not used, since no
// program is started.
bool OpenUrlOrPath(Text& target, const Text& parameters = Text());
