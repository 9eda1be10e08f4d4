#pragma once
// The questions, notices and beeps of the note store. The store asks its
// questions through a function that the program registers at start-up (the
// drawn message box); until one is registered the system's message box
// stands in. Tests register an answering function.
#include "platform/runtime_types.h"

#include <functional>

// Shows text under caption with the Windows message-box flags (buttons in
// 0x0F, icon in 0xF0) at the font size and returns the Windows button id
// (1 OK, 2 Cancel, 6 Yes, 7 No). The wait keeps the messages flowing.
using NoteStoreMessageBoxFunction
    = std::function<int32_t(const Text& text, uint32_t flags, const Text& caption, int32_t fontSize)>;
void RegisterNoteStoreMessageBox(NoteStoreMessageBoxFunction show);
int32_t ShowNoteStoreMessageBox(const Text& text, uint32_t flags, const Text& caption, int32_t fontSize);

// The beep of an impossible command; the application's beep until another
// function is registered.
void RegisterNoteStoreBeep(std::function<void()> beep);
void NoteStoreBeep();
