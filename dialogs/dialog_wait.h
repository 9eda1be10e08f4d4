#pragma once
// Showing a dialog from any thread and waiting for its answer. The dialog's
// window is always made and run on the user-interface thread; a caller on
// that thread waits in a nested event loop (the rest of the program keeps
// running), a caller on another thread blocks until the dialog is answered.
#include "platform/runtime_types.h"

#include <functional>

class DialogForm;

// Whether a dialog can be shown now: an application object with a screen,
// and the program not closing.
bool DialogsCanShow();

// Marks the program as closing (the dialogs library does it when the
// application is about to quit): dialogs that are open close with their
// closing answer, and later requests get that answer at once.
void SetDialogsClosing(bool closing);

// Runs make on the user-interface thread; make creates, shows and returns
// the dialog (null when it cannot). Returns the dialog's result once its
// window has been destroyed, or closingResult when no dialog could be
// shown, when the program closes meanwhile, or when the dialog died without
// an answer.
int32_t ShowDialogAndWait(const std::function<DialogForm*()>& make, int32_t closingResult);
