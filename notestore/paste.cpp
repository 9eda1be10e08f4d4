// Cut, copy and paste of whole subtrees with their files, through the single
// paste mark. Pasting a node cut from the recycle tree restores it. A cut
// renames the files; a copy is made whole aside before it is renamed into
// place; either way the views list the result only once it is there.
#include "notestore/note_store.h"

#include "core/texts/text_utils.h"
#include "notestore/store_prompts.h"
#include "platform/files.h"

namespace {

const Text kCaption = QStringLiteral("信息:");

} // namespace

void rg_ShuBiJiLei::MarkNodeForPaste(int32_t mode)
{
    TreeItemStore* tree = Notes();
    if (tree == nullptr)
        return;
    const int32_t selected = tree->GetSelectedItem();
    PasteMarkSource = 0;
    PasteMarkMode = mode;
    PasteMarkIndex = selected;
    PasteMarkPath = selected < 0 ? Text() : tree->GetItemPath(selected);
}

void rg_ShuBiJiLei::MarkRecycleNodeForPaste(int32_t mode)
{
    TreeItemStore* recycle = Recycle();
    if (recycle == nullptr)
        return;
    const int32_t selected = recycle->GetSelectedItem();
    PasteMarkSource = 1;
    PasteMarkMode = mode;
    PasteMarkIndex = selected;
    PasteMarkPath = selected < 0 ? Text() : recycle->GetItemPath(selected);
}

Text rg_ShuBiJiLei::GetCutMenuCaption(int32_t recycleMenu)
{
    if (PasteMarkIndex == -1 || PasteMarkMode == 1 || (recycleMenu == 1 && PasteMarkSource == 0))
        return OperationTexts[TextCut];
    return OperationTexts[TextCutFrom] + (PasteMarkSource == 1 ? OperationTexts[TextRecycleTree] : Text())
        + QStringLiteral(" : ") + GetPathFileName(PasteMarkPath);
}

Text rg_ShuBiJiLei::GetCopyMenuCaption(int32_t recycleMenu)
{
    if (PasteMarkIndex == -1 || PasteMarkMode == 0 || (recycleMenu == 1 && PasteMarkSource == 0))
        return OperationTexts[TextCopy];
    return OperationTexts[TextCopyFrom] + (PasteMarkSource == 1 ? OperationTexts[TextRecycleTree] : Text())
        + QStringLiteral(" : ") + GetPathFileName(PasteMarkPath);
}

void rg_ShuBiJiLei::PasteNode(int32_t position, int32_t target)
{
    TreeItemStore* tree = Notes();
    if (tree == nullptr || PasteMarkIndex == -1)
        return;
    StoreOperationGuard guard(*this);
    if (!guard.Acquired())
        return;
    TreeItemStore* source = PasteMarkSource == 1 ? Recycle() : tree;
    if (source == nullptr)
        return;
    if (target == -1)
        target = tree->GetSelectedItem();
    if (target < -1 || target >= tree->ItemCount)
        return;
    if (position < 0 || position > 3)
        position = 0;
    if (target == -1 && position >= 2)
        position -= 2;

    const bool fromNotes = PasteMarkSource == 0;
    const Text markedLabel = OperationTexts[PasteMarkMode == 0 ? TextCutNode : TextCopiedNode];
    const auto refuse = [&](int32_t reason) {
        ShowNoteStoreMessageBox(markedLabel + u'(' + QString::number(PasteMarkIndex) + u')'
                + OperationTexts[reason] + QStringLiteral("\r\n\r\n") + OperationTexts[TextBeforePath]
                + QStringLiteral("『") + PasteMarkPath + QStringLiteral("』\r\n")
                + OperationTexts[TextNowPath] + QStringLiteral("『") + source->GetItemPath(PasteMarkIndex)
                + QStringLiteral("』"),
            64, kCaption, 15);
        PasteMarkIndex = -1;
    };
    if (source->GetItemPath(PasteMarkIndex) != PasteMarkPath) {
        refuse(TextChangedNoPaste);
        return;
    }
    int32_t count = 0;
    TreeItemLocator locator;
    ByteBuffer records = source->ExtractSubtree(PasteMarkIndex, count, locator);
    const Text name = GetPathFileName(PasteMarkPath);
    if (count <= 0 || !IsStoreNodeName(name)) {
        refuse(TextBrokenNoPaste);
        return;
    }
    const int32_t marked = PasteMarkIndex;
    if (fromNotes && PasteMarkMode == 0 && target >= marked && target < marked + count) {
        const Text question = OperationTexts[TextCutNode] + QStringLiteral("『") + PasteMarkPath
            + QStringLiteral("』\r\n") + OperationTexts[TextPasteTarget] + QStringLiteral("『")
            + tree->GetItemPath(target) + QStringLiteral("』\r\n\r\n") + OperationTexts[TextOverlap];
        if (ShowNoteStoreMessageBox(question, 1, kCaption, 15) != 1)
            return;
        PasteMarkMode = 1;
    }
    const int32_t newParent = position <= 1 ? target : tree->GetParentItem(target);
    const Text parentPath = newParent == -1 ? Text() : tree->GetItemPath(newParent) + u'\\';
    Text newName = name;
    const int32_t match = ChildWithName(tree, newParent, name);
    if (match != -1 && fromNotes && PasteMarkMode == 0 && match == marked) {
        // A cut pasted under its own parent only reorders the tree.
        if (position <= 1) {
            IntArray children;
            tree->ListChildItems(target, children);
            if (!children.isEmpty() && children.first() != marked)
                tree->MoveSubtree(marked, children.first(), false);
        } else if (target != marked) {
            tree->MoveSubtree(marked, target, position == 2);
        }
        PasteMarkIndex = -1;
        // The new order is kept at once, not only at the next save.
        SaveTreeViews(0);
        return;
    }
    if (RefuseWhileChangeLeft())
        return;
    // A child of the same name, or files left under that name that no node
    // owns, are never written over: the user picks another name or stops.
    if (match != -1 || NodeFilesExist(StoreRoot + parentPath + name)) {
        const Text folded = FoldAsciiCase(name);
        const Text question = OperationTexts[TextPasteTarget] + QStringLiteral("『")
            + (newParent == -1 ? Text() : tree->GetItemPath(newParent)) + QStringLiteral("』\r\n")
            + OperationTexts[TextSameNameChild] + QStringLiteral("「") + folded + QStringLiteral("」\r\n")
            + OperationTexts[TextSameNameChoices];
        const int32_t answer = ShowNoteStoreMessageBox(question, 3, kCaption, 15);
        if (answer == 7 && match != -1)
            tree->SelectItem(match);
        if (answer != 6)
            return;
        do {
            newName = folded + u'_' + NewRecycleStamp();
        } while (ChildWithName(tree, newParent, newName) != -1
            || NodeFilesExist(StoreRoot + parentPath + newName));
        if (!IsStoreNodeName(newName)) {
            refuse(TextBrokenNoPaste);
            return;
        }
    }
    const Text sourceBase = fromNotes ? StoreRoot + PasteMarkPath : RecycleRoot + GetRecycleItemPath(marked);
    const Text targetBase = StoreRoot + parentPath + newName;
    const bool cut = PasteMarkMode == 0;
    const bool entry = !fromNotes && source->GetItemLevel(marked) == 0;
    // A cut moves the files by renames; a copy is made whole in the change's
    // own folder first and renamed into place with the view that lists it.
    // The open note is saved before a cut moves its files and forgotten after,
    // so that nothing is written under its old path.
    if (cut && fromNotes)
        RaiseBeforeNodeFilesChange();
    FilesChange change = BeginFilesChange(true, cut && !fromNotes);
    if (cut) {
        AddNodeMoves(change, sourceBase, targetBase);
        if (entry) // what else the entry's folder holds goes with it
            change.Moves.append({ RecycleRoot + GetRecycleEntryStamp(marked),
                change.Folder + u'\\' + GetRecycleEntryStamp(marked) });
    } else {
        const Text stagedBase = change.Folder + QStringLiteral("\\copy\\") + newName;
        if (CopyNodeFiles(sourceBase, stagedBase) == 0) {
            DiscardChangeFolder(change);
            if (ShowNoteStoreMessageBox(OperationTexts[TextPasteFailed], 4, kCaption, 15) != 6)
                return;
        } else {
            AddNodeMoves(change, stagedBase, targetBase);
            change.HoldsCopies = true;
        }
    }
    const int32_t newIndex = tree->InsertSubtree(target, records, count, position, false);
    if (newIndex < 0) {
        DiscardChangeFolder(change);
        NoteStoreBeep();
        return;
    }
    int32_t sourceIndex = marked;
    if (fromNotes && newIndex <= sourceIndex)
        sourceIndex += count;
    if (tree->GetItemLevel(newIndex) == 0) {
        tree->SetItemImage(newIndex, 0);
    } else {
        const int32_t parent = tree->GetParentItem(newIndex);
        const int32_t parentImage = ParentImage(tree->GetItemData(parent));
        if (tree->GetItemLevel(parent) >= 1 && tree->GetItemImage(parent) != parentImage)
            tree->SetItemImage(parent, parentImage);
        if (tree->GetItemImage(newIndex) == 0) {
            const int64_t type = tree->GetItemData(newIndex);
            tree->SetItemImage(newIndex, tree->HasChildren(newIndex) ? ParentImage(type) : LeafImage(type));
        }
    }
    if (newName != name)
        tree->SetItem(newIndex, newName);
    int32_t selectAfter = newIndex;
    Text tidyFolder;
    if (cut) {
        tree->InvalidateCaches();
        const int32_t formerParent = source->GetParentItem(sourceIndex);
        TreeItemLocator removeLocator;
        source->RemoveSubtree(sourceIndex, removeLocator, true, true);
        tidyFolder = FixParentAfterRemoval(source, formerParent, !fromNotes);
        if (fromNotes && newIndex > sourceIndex)
            selectAfter = newIndex - count;
        // The recycle view the change writes holds the selection a restore
        // leaves there; the selection event follows once the change is made.
        if (!fromNotes && sourceIndex < source->ItemCount)
            source->SelectedItem = sourceIndex;
    }
    if (CommitFilesChange(change) == ChangeResult::Undone) {
        TellNotMade(change, OperationTexts[TextPasteContentFailed]);
        return;
    }
    PasteMarkIndex = -1;
    if (cut && fromNotes) {
        RaiseAfterNodeFilesChange(Text());
        PurgeNodeCaches(sourceBase);
    }
    tree->SelectItem(selectAfter);
    if (cut && !fromNotes) {
        source->Relayout(-1);
        if (sourceIndex < source->ItemCount)
            source->SelectItem(sourceIndex);
    }
    SaveTreeViews(0);
    DeleteChildFolder(tidyFolder);
}
