#pragma once
// The desktop's notice sound for a message-box icon kind (16: the error
// sound, 0: the default sound). The desktop has one bell, so every kind
// sounds it.
#include <cstdint>

void MessageBeep(uint32_t type);
