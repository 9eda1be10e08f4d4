#pragma once
// What the display has sent the program that the program has not taken yet.
//
// While a UserInputHold lives, the user's input waits in the window system's
// queue, and so does a close of a window that the window manager asks for
// (Alt+F4, the title bar's button): the toolkit counts that close among the
// input. A wait for a page that never gets ready would then hold the close
// for as long as it lasts. This watch sees each event as it arrives from the
// display, before it is queued, so that the program learns of a close of its
// main window while the close still waits, and can tell whether input is
// waiting (keys or clicks typed into a note that is still opening).
//
// On a display other than X (or without one) nothing is seen: no close is
// told early and no input counts as waiting.
#include <QPoint>

#include <cstdint>
#include <QWidget>

#include <functional>
#include <vector>

namespace HeldInputWatch {

// Watches the window's closes from now on. closeAsked runs on the
// user-interface thread when the window manager asked to close the window
// while input was held (UserInputHold::Active()); when it gives true, the
// close is taken up: the close itself, once it comes out of the queue, goes
// no further. When it gives false (or no hold is active), the close reaches
// the window as usual. One window is watched at a time.
void WatchCloses(QWidget& window, std::function<bool()> closeAsked);

// Stops telling the window's closes (the window goes).
void StopWatching(const QWidget& window);

// Whether a key or a button press arrived from the display that the program
// has not taken from its queue yet (it waits behind a hold).
bool InputWaiting();

// A key or a button press that arrived from the display and waits in the
// queue, in the order the user gave them.
struct WaitingPress {
    bool key = true; // a key; else a button (or a touch) at point
    QPoint point; // on the screen, in the display's pixels
    // The button: 1 left, 2 middle, 3 right, 4 to 7 a turn of the wheel (up,
    // down, left, right), more for the extra buttons; a touch counts as 1.
    // 0 for a key.
    int button = 0;
    // For a key: its symbol on the keyboard's first level (the X key symbol,
    // 0 where the keyboard's map is not known) and the modifiers held with
    // it (the X modifier mask: Shift 1, Control 4, Alt 8).
    uint32_t keySymbol = 0;
    uint32_t modifiers = 0;
    // A turn of the wheel, which the display sends as a press: it scrolls
    // what lies under the pointer and moves nothing else.
    bool WheelTurn() const { return button >= 4 && button <= 7; }
};
std::vector<WaitingPress> WaitingPresses();

// Takes the input waiting in the queue, as the user gave it, and lets the
// program handle it; returns once none waits, or after limitMs.
void DeliverWaitingInput(int limitMs = 2000);

} // namespace HeldInputWatch
