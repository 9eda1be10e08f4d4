#pragma once
#include "platform/runtime_types.h"

// The folder of the program's own executable, with "\" separators and a
// trailing "\": everything the program reads and writes lies there.
Text ProgramFolder();
