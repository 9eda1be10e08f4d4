#pragma once
// Small window utilities: a window's text, its rectangle relative to its
// parent, whether a key is held, how far the pointer moves before a drag
// begins, a menu item's check mark, and whether a notification area is there.
#include "platform/runtime_types.h"

class QMenu;
class QWidget;

// The window's text: a top-level window's title; a control's window text.
Text ReadWindowText(const QWidget* window);

// The window's rectangle in screen coordinates: with whole, the outer
// rectangle (frame included; a child window has no frame), else the client
// area. With relative and a parent, moved by the top-left corner of the
// parent's rectangle of the same kind. A null window gives an empty
// rectangle.
Rect GetWindowRectInParent(const QWidget* window, bool whole, bool relative);

// True while the key (a virtual-key code) is held down.
bool IsKeyDown(int32_t virtualKey);

// How many pixels the pointer must move with a button held before the move
// counts as a drag rather than an unsteady click (SM_CXDRAG).
int32_t DragStartDistance();

// Reverses the check mark of the menu item whose command id (the action's
// data) is itemId, also in sub-menus, and returns the new state; false when
// no item has the id.
bool ToggleMenuCheck(int32_t itemId, QMenu* menu);

// Whether the desktop has a notification area now to show the program's
// icon. On X the owner of the tray selection is asked at each call: Qt
// keeps the first tray it found, also after that tray has gone.
bool NotificationAreaAvailable();
