#pragma once
// Key codes as the program's code speaks of them: Windows virtual-key values,
// mapped from Qt's keys in this one place, and the key-state flags that come
// with key and mouse events.
#include <Qt>

#include <cstdint>

namespace VirtualKey {
constexpr int32_t LeftButton = 0x01;
constexpr int32_t RightButton = 0x02;
constexpr int32_t MiddleButton = 0x04;
constexpr int32_t Back = 0x08;
constexpr int32_t Tab = 0x09;
constexpr int32_t Clear = 0x0C;
constexpr int32_t Return = 0x0D;
constexpr int32_t Shift = 0x10;
constexpr int32_t Control = 0x11;
constexpr int32_t Alt = 0x12; // VK_MENU
constexpr int32_t Pause = 0x13;
constexpr int32_t CapsLock = 0x14;
constexpr int32_t Escape = 0x1B;
constexpr int32_t Space = 0x20;
constexpr int32_t PageUp = 0x21;
constexpr int32_t PageDown = 0x22;
constexpr int32_t End = 0x23;
constexpr int32_t Home = 0x24;
constexpr int32_t Left = 0x25;
constexpr int32_t Up = 0x26;
constexpr int32_t Right = 0x27;
constexpr int32_t Down = 0x28;
constexpr int32_t PrintScreen = 0x2C;
constexpr int32_t Insert = 0x2D;
constexpr int32_t Delete = 0x2E;
constexpr int32_t Digit0 = 0x30; // '0' .. '9' are 0x30 .. 0x39
constexpr int32_t LetterA = 0x41; // 'A' .. 'Z' are 0x41 .. 0x5A
constexpr int32_t LeftWindows = 0x5B;
constexpr int32_t Apps = 0x5D;
constexpr int32_t Multiply = 0x6A;
constexpr int32_t Add = 0x6B;
constexpr int32_t Subtract = 0x6D;
constexpr int32_t Decimal = 0x6E;
constexpr int32_t Divide = 0x6F;
constexpr int32_t F1 = 0x70; // F1 .. F24 are 0x70 .. 0x87
constexpr int32_t NumLock = 0x90;
constexpr int32_t ScrollLock = 0x91;
constexpr int32_t OemSemicolon = 0xBA;
constexpr int32_t OemPlus = 0xBB;
constexpr int32_t OemComma = 0xBC;
constexpr int32_t OemMinus = 0xBD;
constexpr int32_t OemPeriod = 0xBE;
constexpr int32_t OemSlash = 0xBF;
constexpr int32_t OemTilde = 0xC0;
constexpr int32_t OemOpenBracket = 0xDB;
constexpr int32_t OemBackslash = 0xDC;
constexpr int32_t OemCloseBracket = 0xDD;
constexpr int32_t OemQuote = 0xDE;
} // namespace VirtualKey

// The virtual-key code of a Qt key: a shifted symbol gives the key it is
// typed on ("*" gives '8'), keypad digits give the main digit keys, keypad
// operators (with the keypad modifier) their keypad codes. 0 for a key
// without a code.
int32_t VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);

// The flags that come with key and mouse events: 0x8000 Shift, 0x2000 Ctrl,
// 0x4000 Alt.
namespace KeyStateFlag {
constexpr int32_t Shift = 0x8000;
constexpr int32_t Alt = 0x4000;
constexpr int32_t Control = 0x2000;
} // namespace KeyStateFlag
int32_t KeyStateFlagsFromModifiers(Qt::KeyboardModifiers modifiers);
