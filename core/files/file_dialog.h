#pragma once
// The open and save file dialogs, with a filter of name and pattern pairs
// joined by "|" ("WAV文件|*.wav"), and the path chosen last.
#include "platform/runtime_types.h"

class QWidget;

// Shows the open dialog (save 0) or the save dialog over owner (may be null).
// path holds the proposed file name on the way in and the chosen path on the
// way out. The default extension is the first pattern's ("txt" when it has
// none or it is "*"). Returns 1 when the user confirmed, else 0 (path
// unchanged); either way the outcome becomes GetLastDialogPath. A non-empty
// title replaces the dialog's own.
int32_t ShowFileDialog(QWidget* owner, Text& path, const Text& filter, const Text& initialFolder,
    int32_t save, const Text& title = Text());

// Shows the open dialog titled title over owner, in which several existing
// files may be chosen; paths receives them. Returns their number (0 when
// cancelled, paths then left as they were); the first becomes
// GetLastDialogPath.
int32_t ShowOpenFilesDialog(
    QWidget* owner, const Text& title, const Text& filter, const Text& initialFolder, TextArray& paths);

// The path confirmed in the last file dialog; empty after a cancelled one.
Text GetLastDialogPath();

// The default extension of a "|"-joined filter.
Text DefaultExtensionOfFilter(const Text& filter);
