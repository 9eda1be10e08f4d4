#pragma once
// The state of a key or mouse button at the moment of the call, by Windows
// virtual-key code, as the program's code asks for it.
#include <cstdint>

namespace VirtualKey {
constexpr int32_t LeftButton = 0x01;
constexpr int32_t RightButton = 0x02;
constexpr int32_t MiddleButton = 0x04;
constexpr int32_t Shift = 0x10;
constexpr int32_t Control = 0x11;
constexpr int32_t Alt = 0x12;
} // namespace VirtualKey

// The high bit (0x8000) is set while the key or button is down; 0 when it is
// up. Knows the modifier keys and the mouse buttons; other keys read as up.
int16_t GetAsyncKeyState(int32_t virtualKey);
