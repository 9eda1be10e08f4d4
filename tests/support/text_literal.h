#pragma once
// A program text from a literal in the source's own encoding (UTF-8).
#include "platform/runtime_types.h"

inline Text T(const char* utf8)
{
    return Text::fromUtf8(utf8);
}
