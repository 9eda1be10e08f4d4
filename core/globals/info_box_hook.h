#pragma once
// Code in the lower libraries that must tell the user something shows the
// drawn information box through this hook: that box lives in a library above
// them, and the program registers its show function here at start-up. Until
// one is registered, the system's message box stands in.
#include "platform/runtime_types.h"

#include <functional>

// Shows text under caption with the Windows icon flag (64: information).
using InfoBoxFunction = std::function<void(const Text& text, uint32_t iconFlags, const Text& caption)>;

void RegisterInfoBox(InfoBoxFunction show);
void ShowRegisteredInfoBox(const Text& text, uint32_t iconFlags, const Text& caption);
