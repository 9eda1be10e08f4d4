#pragma once
// Puts the drawn dialogs behind the hooks through which the lower libraries
// reach them (the information box of core/globals/info_box_hook.h, the tip
// box and the colour picker of widgets/dialog_hooks.h), and closes open
// dialogs with their closing answer when the application is about to quit.
// Start-up calls it once the application object exists; calling it again
// changes nothing.
void RegisterDialogs();
