/*
 * Shows the open and save file dialogs and turns one "|"-joined filter into what they need.
 * DialogNameFilters gives the filter in Qt's own form, and DefaultExtensionOfFilter takes the
 * suffix for a name typed without one. Program paths become native ones on the way into the dialog
 * and are turned back on the way out. Both dialogs leave their outcome in LastDialogPath, which
 * GetLastDialogPath hands out, so the later dialog overwrites the earlier result.
 */
#include "core/files/file_dialog.h"

#include "core/globals/program_globals.h"
#include "core/texts/text_split.h"
#include "platform/files.h"

#include <QFileDialog>

namespace {

// The dialog's form of the filter: "name (p1 p2);;name (p3)".
QString DialogNameFilters(const Text& filter)
{
    const TextArray parts = SplitTrimmed(filter, QStringLiteral("|"));
    QStringList filters;
    // Steps over name and pattern pairs; a last name without its patterns is dropped, so "a|*.x|b"
    // gives "a (*.x)" only.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const TextArray patterns = SplitTrimmed(parts[i + 1], QStringLiteral(";"));
        filters.append(parts[i] + QStringLiteral(" (") + patterns.join(u' ') + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace

Text DefaultExtensionOfFilter(const Text& filter)
{
    // For "Sound|*.wav;*.mp3" the second part splits at "." into "*", "wav;*" and "mp3"; the piece
    // after the first dot, cut at ";", gives "wav".
    Text extension;
    const TextArray parts = SplitTrimmed(filter, QStringLiteral("|"));
    if (parts.size() >= 2) {
        const TextArray dotted = SplitTrimmed(parts[1], QStringLiteral("."));
        if (dotted.size() >= 2) {
            const TextArray alternatives = SplitTrimmed(dotted[1], QStringLiteral(";"));
            if (!alternatives.isEmpty())
                extension = alternatives[0];
        }
    }
    if (extension.isEmpty() || extension == QStringLiteral("*"))
        extension = QStringLiteral("txt");
    return extension;
}

int32_t ShowFileDialog(QWidget* owner, Text& path, const Text& filter, const Text& initialFolder,
    int32_t save, const Text& title)
{
    QFileDialog dialog(owner);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save != 0 ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save != 0 ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QString nameFilters = DialogNameFilters(filter);
    // An empty filter text would replace Qt's default of showing all files, so it is not passed
    // on.
    if (!nameFilters.isEmpty())
        dialog.setNameFilter(nameFilters);
    dialog.setDefaultSuffix(DefaultExtensionOfFilter(filter));
    if (!initialFolder.isEmpty())
        dialog.setDirectory(ToNativePath(initialFolder));
    // Must follow setDirectory: an absolute path then moves the dialog to its own folder, while a
    // bare name is proposed within initialFolder.
    if (!path.isEmpty())
        dialog.selectFile(ToNativePath(path));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        path = ToProgramPath(dialog.selectedFiles().constFirst());
        LastDialogPath = path;
        return 1;
    }
    LastDialogPath.clear();
    return 0;
}

int32_t ShowOpenFilesDialog(
    QWidget* owner, const Text& title, const Text& filter, const Text& initialFolder, TextArray& paths)
{
    QFileDialog dialog(owner, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QString nameFilters = DialogNameFilters(filter);
    if (!nameFilters.isEmpty())
        dialog.setNameFilter(nameFilters);
    if (!initialFolder.isEmpty())
        dialog.setDirectory(ToNativePath(initialFolder));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        // Cleared only after confirmation, so that cancelling keeps the caller's list. The
        // selection is known to be non-empty here, which constFirst below relies on.
        paths.clear();
        for (const QString& file : dialog.selectedFiles())
            paths.append(ToProgramPath(file));
        LastDialogPath = paths.constFirst();
        return int32_t(paths.size());
    }
    LastDialogPath.clear();
    return 0;
}

Text GetLastDialogPath()
{
    return LastDialogPath;
}
