#pragma once
// The state of keys and mouse buttons at the moment of the call, by Windows
// virtual-key code, and the cursor's screen position, as the program's code
// asks for them ("asynchronous" state). One pointer-state tracker, an
// application-wide event filter, follows every key and mouse event the
// application receives and answers these questions; for Shift, Ctrl and Alt
// the windowing system is asked too, so that a modifier held before the
// program started, or while it did not have the keyboard, counts as held.
#include "platform/runtime_types.h"
#include "platform/virtual_keys.h"

// Installs the tracker on the application object (once; later calls do
// nothing). The start-up and every drawn control call it; the state
// functions below call it too, so a first question starts the tracking.
void InstallPointerStateTracker();

// The high bit (0x8000) is set while the key or button is down; 0 when it is
// up (and always 0 without an application object).
int16_t GetAsyncKeyState(int32_t virtualKey);

// The cursor's position on the screen (GetCursorPos).
Point CursorScreenPos();

// How many mouse-button presses and releases the application has seen, in
// any of its windows, plus one for every time the state was forgotten. A
// button held since a press is still that press's only while the count has
// not moved: a release that reached no window of ours followed by a new
// press leaves the button held, but never the count unchanged.
uint64_t PointerButtonEventCount();

// How many mouse-button presses (double clicks included) the application
// has seen, in any of its windows.
uint64_t PointerPressCount();

// Forgets every key and button held: the application lost the keyboard and
// mouse (also used by tests between cases).
void ClearPointerState();
