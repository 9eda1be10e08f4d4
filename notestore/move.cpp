// Moving the selected node up, down (order only, no files), left and right
// (a new parent: the node's files are renamed into the new parent's folder
// together with the new view, as one change).
#include "notestore/note_store.h"

#include "core/texts/text_utils.h"
#include "notestore/store_prompts.h"
#include "platform/files.h"

namespace {

const Text kCaption = QStringLiteral("信息:");

} // namespace

void rg_ShuBiJiLei::MoveNode(int32_t /*item*/, int32_t direction)
{
    TreeItemStore* tree = Notes();
    if (tree == nullptr)
        return;
    StoreOperationGuard guard(*this);
    if (!guard.Acquired())
        return;
    const int32_t selected = tree->GetSelectedItem();
    if (direction == 0 || direction == 1) {
        const int32_t target = selected < 0 ? -1
            : direction == 0                ? tree->GetPreviousSibling(selected)
                                            : tree->GetNextSibling(selected);
        if (target < 0) {
            NoteStoreBeep();
            return;
        }
        tree->SwapSiblingItems(selected, target);
        tree->SelectItem(direction == 0 ? target : tree->GetNextSibling(selected));
        return;
    }
    const bool left = direction == 2;
    if (RefuseWhileChangeLeft())
        return;
    RaiseBeforeNodeFilesChange();
    const int32_t newParent = selected < 0 ? -1
        : left                             ? tree->GetParentItem(selected)
                                           : tree->GetPreviousSibling(selected);
    if (newParent < 0) {
        NoteStoreBeep();
        return;
    }
    const Text name = tree->GetItemText(selected);
    const Text sourceBase = StoreRoot + tree->GetItemPath(selected);
    Text parentPart;
    int32_t siblingsOf = -1; // the node's parent after the move
    if (left) {
        parentPart = GetPathFolder(tree->GetItemPath(newParent));
        if (!parentPart.isEmpty())
            parentPart += u'\\';
        siblingsOf = tree->GetParentItem(newParent);
    } else {
        parentPart = tree->GetItemPath(newParent) + u'\\';
        siblingsOf = newParent;
    }
    const Text targetBase = StoreRoot + parentPart + name;
    // A node of that name at the new place, or files there that no node owns,
    // are never written over: the move is refused.
    const int32_t clash = ChildWithName(tree, siblingsOf, name);
    if (clash != -1 || NodeFilesExist(targetBase)) {
        ShowNoteStoreMessageBox(
            OperationTexts[TextNameTaken] + (clash != -1 ? tree->GetItemText(clash) : name), 64, kCaption,
            15);
        return;
    }
    FilesChange change = BeginFilesChange(true, false);
    AddNodeMoves(change, sourceBase, targetBase);
    int32_t moved = selected;
    Text tidyFolder;
    if (left) {
        int32_t count = 0;
        TreeItemLocator locator;
        ByteBuffer records = tree->ExtractSubtree(selected, count, locator);
        const int32_t inserted = tree->InsertSubtree(newParent, records, count, 2, true);
        if (inserted < 0) {
            RestoreTrees(change);
            NoteStoreBeep();
            return;
        }
        tree->InvalidateCaches();
        TreeItemLocator removeLocator;
        tree->RemoveSubtree(selected, removeLocator, true, true);
        moved = inserted - count;
        if (tree->GetItemLevel(newParent) == 0) {
            tree->SetItemImage(moved, 0);
        } else if (!tree->HasChildren(newParent)) {
            tree->SetItemImage(newParent, LeafImage(tree->GetItemData(newParent)));
            tidyFolder = StoreRoot + tree->GetItemPath(newParent);
        }
    } else {
        TreeItemLocator locator;
        if (tree->ShiftSubtreeLevel(selected, 1, locator) == 0) {
            RestoreTrees(change);
            NoteStoreBeep();
            return;
        }
        const int32_t parentImage = ParentImage(tree->GetItemData(newParent));
        if (tree->GetItemLevel(newParent) >= 1 && tree->GetItemImage(newParent) != parentImage)
            tree->SetItemImage(newParent, parentImage);
        if (tree->GetItemImage(moved) == 0) {
            const int64_t type = tree->GetItemData(moved);
            tree->SetItemImage(moved, tree->HasChildren(moved) ? ParentImage(type) : LeafImage(type));
        }
    }
    if (CommitFilesChange(change) == ChangeResult::Undone) {
        TellNotMade(change, OperationTexts[left ? TextMoveLeftFailed : TextMoveRightFailed]);
        return;
    }
    RaiseAfterNodeFilesChange(Text());
    PurgeNodeCaches(sourceBase);
    // Selected only now, so that the node is loaded from where its files are.
    tree->SelectItem(moved);
    SaveTreeViews(0);
    DeleteChildFolder(tidyFolder); // nothing for an empty text
}
