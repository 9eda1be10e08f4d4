#pragma once
#include "platform/runtime_types.h"

// The installed font family names, sorted by UTF-16 code units, each once,
// joined with "\n".
Text GetFontFamilyList();
