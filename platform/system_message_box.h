#pragma once
// The system's own message box, for the few questions the program asks
// before or outside its drawn dialogs. It takes the Windows message-box type
// flags and returns the Windows button ids, as its callers test them.
#include "platform/runtime_types.h"

class QWidget;

namespace MessageBoxFlags {
constexpr uint32_t Ok = 0x0;
constexpr uint32_t OkCancel = 0x1;
constexpr uint32_t YesNoCancel = 0x3;
constexpr uint32_t YesNo = 0x4;
constexpr uint32_t IconError = 0x10;
constexpr uint32_t IconQuestion = 0x20;
constexpr uint32_t IconWarning = 0x30;
constexpr uint32_t IconInformation = 0x40;
// Which button has the keyboard focus, so that Enter or a space answers with
// it: the first unless one of these is given.
constexpr uint32_t SecondButtonDefault = 0x100;
constexpr uint32_t ThirdButtonDefault = 0x200;
} // namespace MessageBoxFlags

namespace MessageBoxResult {
constexpr int32_t Ok = 1;
constexpr int32_t Cancel = 2;
constexpr int32_t Yes = 6;
constexpr int32_t No = 7;
} // namespace MessageBoxResult

// Shows a modal message box over owner (or over no window) and returns the
// id of the button that closed it; closing it with the window's close button
// or Escape gives Cancel where there is one, else the only button's id.
int32_t SystemMessageBox(QWidget* owner, const Text& text, const Text& caption, uint32_t type);
