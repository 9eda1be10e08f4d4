#pragma once
// The desktop's clipboard, as text.
#include "platform/runtime_types.h"

void SetClipboardText(const Text& text);
Text GetClipboardText();
