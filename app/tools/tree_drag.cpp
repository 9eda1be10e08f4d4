// Renaming a node in place and moving it by dragging it onto another.
#include "app/mainwindow/main_window.h"

#include "core/globals/title_tip.h"

#include <QTimer>

#include <algorithm>

int32_t rg_ZhuChuangKouLei::OnNoteTreeRenamed(
    QObject* sender, int32_t item, const Text& oldName, const Text& newName)
{
    if (sender != &NoteTreeBox)
        return 0;
    // The store saves what was typed before the files move (as before a
    // move), and a rename it does not make tells the user once.
    Text newPath;
    if (NoteStore.RenameNode(oldName, newName, item, newPath) == 0)
        return 1;
    OpenNodePath = newPath;
    PathBox.SetText(newPath);
    // A rename left waiting for its files: the note, as saved before it, can
    // be read but not edited until the rename is made.
    if (OpenNodeFilled && !lastWriteFailed_ && OpenNodeReadOnlyReason.isEmpty()) {
        const Text reason = ReadOnlyReasonOf(newPath);
        if (!reason.isEmpty())
            SetOpenNodeReadOnly(reason);
    }
    // The view is saved once the item bears its new name, after this handler.
    QTimer::singleShot(0, this, [this] { NoteStore.SaveTreeViews(0); });
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnNoteTreeDragOver(
    QObject* sender, const rg_TovrinShuXingKuangZuoBiao&, const rg_TovrinShuXingKuangZuoBiao& hit)
{
    if (sender != &NoteTreeBox)
        return 0;
    if (hit.Item == -1) {
        ShowTitleCountdownTip(Texts.DragNoNode, Text());
    } else if (hit.Part == RowPart::ExpandBox) {
        // One wait per item: the pointer crossing the box's thirds reports it
        // again, and waits queued one behind the other would end half a
        // second apart and toggle the item back.
        if (!DragRestItems.contains(hit.Item)) {
            DragRestItems.insert(hit.Item);
            PostDeferredWork(DeferredWorkKind::DragHover, hit.Item);
        }
    } else if (hit.Part == RowPart::Item) {
        const Text zones[] = { Texts.DragBefore, Texts.DragAsChild, Texts.DragAfter };
        const Text& zone = zones[std::clamp(hit.Zone, 0, 2)];
        ShowTitleCountdownTip(Texts.DragTarget + QStringLiteral("：") + NoteTreeBox.GetItemPath(hit.Item)
                + QStringLiteral(" {") + zone + QStringLiteral("}"),
            Text());
    } else {
        ShowTitleCountdownTip(Texts.DragOntoNode, Text());
    }
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnNoteTreeDrop(
    QObject* sender, const rg_TovrinShuXingKuangZuoBiao& source, const rg_TovrinShuXingKuangZuoBiao& hit)
{
    if (sender != &NoteTreeBox)
        return 0;
    // The store cuts the selected node: the drop moves only when that is the
    // node the drag began on (the press selected it, unless the switch to it
    // was refused).
    if (hit.Item != -1 && hit.Part == RowPart::Item && hit.Item != source.Item
        && source.Item == NoteTreeBox.GetSelectedItem()) {
        static constexpr int32_t positions[] = { 3, 1, 2 };
        NoteStore.MarkNodeForPaste(0);
        Text path;
        SaveCurrentNode(path);
        // Edits that could not be saved are not carried away from their node.
        if (LastSaveFailed == 0) {
            // Nothing may be saved under the old path while the files move;
            // a paste that is refused or cancelled leaves the node where it
            // was, and it stays open with its edits.
            const Text openPath = OpenNodePath;
            OpenNodePath.clear();
            NoteStore.PasteNode(positions[std::clamp(hit.Zone, 0, 2)], hit.Item);
            if (OpenNodePath.isEmpty() && !openPath.isEmpty()) {
                if (NoteTreeBox.SelectItemByPath(openPath, true) == 1)
                    OpenNodePath = openPath;
                else
                    OpenNodeFilled = 0;
            }
        }
    }
    // What the title told before (a failed save) shows again.
    ShowTitleCountdownTip(told_.TextTold(), Text());
    return 0;
}
