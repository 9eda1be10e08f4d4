#pragma once
#include "platform/runtime_types.h"

// Shows a short progress tip in the main window's title: the window's own
// title, " - ", a lead-in "等待 <seconds> 秒后，" when seconds reads as a
// number above 0, and the tip. An empty tip puts the window's own title back.
// Nothing counts down here. Before the main window is registered it only
// tells the user so.
void ShowTitleCountdownTip(const Text& tip, const Text& seconds);
