// Deleting note-tree nodes into the recycle store or for good, and purging
// recycle entries. An entry is a top-level item of the recycle tree whose
// extra value holds its RecycleStamp, with the folder RecycleRoot + stamp.
#include "notestore/note_store.h"

#include "notestore/store_prompts.h"
#include "platform/files.h"
#include "platform/key_state.h"

namespace {

const Text kCaption = QStringLiteral("信息:");

} // namespace

Text rg_ShuBiJiLei::GetRecycleEntryStamp(int32_t item)
{
    TreeItemStore* recycle = Recycle();
    if (recycle == nullptr)
        return QStringLiteral("-1");
    if (item == -1)
        item = recycle->GetSelectedItem();
    if (item < 0 || item >= recycle->ItemCount)
        return QStringLiteral("-1");
    return QString::number(recycle->GetItemExtra(recycle->GetTopAncestor(item, true)));
}

Text rg_ShuBiJiLei::GetRecycleItemPath(int32_t item)
{
    TreeItemStore* recycle = Recycle();
    if (recycle == nullptr)
        return Text();
    if (item == -1)
        item = recycle->GetSelectedItem();
    return GetRecycleEntryStamp(item) + u'\\' + recycle->GetItemPath(item);
}

void rg_ShuBiJiLei::FixParentAfterRemoval(TreeItemStore* tree, int32_t parent, bool recycle)
{
    // A node below the top level that lost its last child shows its leaf
    // icon again, and its child folder goes once it is empty.
    if (parent < 0 || tree->HasChildren(parent))
        return;
    if (recycle) {
        if (tree->GetItemImage(parent) == 0)
            return;
        tree->SetItemImage(parent, LeafImage(tree->GetItemData(parent)));
        DeleteChildFolder(RecycleRoot + GetRecycleItemPath(parent));
        return;
    }
    if (tree->GetItemLevel(parent) < 1)
        return;
    tree->SetItemImage(parent, LeafImage(tree->GetItemData(parent)));
    DeleteChildFolder(StoreRoot + tree->GetItemPath(parent));
}

int32_t rg_ShuBiJiLei::DeleteNode(int32_t permanent)
{
    TreeItemStore* tree = Notes();
    TreeItemStore* recycle = Recycle();
    if (tree == nullptr || (permanent == 0 && recycle == nullptr))
        return 0;
    StoreOperationGuard guard(*this);
    if (!guard.Acquired())
        return 0;
    const int32_t selected = tree->GetSelectedItem();
    if (selected < 0) {
        ShowNoteStoreMessageBox(OperationTexts[TextSelectToDelete], 64, kCaption, 15);
        return 0;
    }
    const int32_t descendants = tree->GetItemCount(selected);
    const Text name = tree->GetItemText(selected);
    if (descendants > 0 || permanent == 1) {
        Text question;
        if (descendants > 0) {
            question = OperationTexts[TextThisNode] + u'"' + name + u'"' + OperationTexts[TextContains]
                + QString::number(descendants) + OperationTexts[TextDeleteChildren];
            if (permanent == 1)
                question += QStringLiteral("\r\n\r\n（") + OperationTexts[TextPermanentMode]
                    + QStringLiteral("）");
        } else {
            question = OperationTexts[TextConfirmPermanent] + QStringLiteral("\r\n\r\n") + name;
        }
        const int32_t fontSize = (GetAsyncKeyState(0x11) & 0x8000) != 0 ? 11 : 15;
        if (ShowNoteStoreMessageBox(question, 1, kCaption, fontSize) != 1)
            return 0;
    }
    const Text sourceBase = StoreRoot + tree->GetItemPath(selected);
    int32_t entry = -1;
    if (permanent == 0) {
        const Text stamp = NewRecycleStamp();
        RaiseBeforeNodeFilesChange();
        if (CopyNodeFiles(sourceBase, RecycleRoot + stamp + u'\\' + name) == 0) {
            if (ShowNoteStoreMessageBox(OperationTexts[TextBackupFailed], 4, kCaption, 15) != 6) {
                DeleteFolderTree(RecycleRoot + stamp);
                return 0;
            }
        }
        entry = tree->CopySubtreeTo(selected, *recycle);
        if (entry < 0) {
            // Without its entry the copy would lie in the recycle store unseen.
            DeleteFolderTree(RecycleRoot + stamp);
            ShowNoteStoreMessageBox(OperationTexts[TextBackupFailed].section(u'，', 0, 0), 64, kCaption, 15);
            return 0;
        }
        recycle->SetItem(entry, std::nullopt, TreeItemStore::LeaveImage, TreeItemStore::LeaveUserData,
            TreeItemStore::LeaveState, TreeItemStore::LeaveCheck, stamp.toLongLong());
        // The recycle view lists the entry before the node's files go.
        SaveTreeViews(1);
    }
    if (DeleteNodeFiles(sourceBase) == 0) {
        // The recycle entry stays: part of the node may already be gone from
        // the store, and the entry then holds the only copy.
        ShowNoteStoreMessageBox(
            OperationTexts[TextDeleteFilesFailed] + u' ' + sourceBase + QStringLiteral(".txt"), 64, kCaption,
            15);
        return 0;
    }
    RaiseAfterNodeFilesChange(Text());
    PurgeNodeCaches(sourceBase);
    const int32_t parent = tree->GetParentItem(selected);
    TreeItemLocator locator;
    if (tree->RemoveSubtree(selected, locator, true, true) == 0) {
        tree->Relayout(-1);
        ShowNoteStoreMessageBox(OperationTexts[TextDeleteViewFailed], 64, kCaption, 15);
        return 0;
    }
    tree->SelectItem(selected < tree->ItemCount ? selected : tree->ItemCount - 1);
    FixParentAfterRemoval(tree, parent, false);
    SaveTreeViews(1);
    return 1;
}

void rg_ShuBiJiLei::PurgeRecycled(int32_t all)
{
    TreeItemStore* recycle = Recycle();
    if (recycle == nullptr)
        return;
    StoreOperationGuard guard(*this);
    if (!guard.Acquired())
        return;
    if (all == 1) {
        if (ShowNoteStoreMessageBox(OperationTexts[TextEmptyRecycle], 1, kCaption, 15) != 1)
            return;
        recycle->Clear();
        DeleteFolderTree(RecycleRoot, true);
        return;
    }
    const int32_t selected = recycle->GetSelectedItem();
    if (selected < 0)
        return;
    const int32_t parent = recycle->GetParentItem(selected);
    if (recycle->GetItemLevel(selected) == 0)
        DeleteFolderTree(RecycleRoot + GetRecycleEntryStamp(selected));
    else
        DeleteNodeFiles(RecycleRoot + GetRecycleItemPath(selected));
    TreeItemLocator locator;
    recycle->RemoveSubtree(selected, locator, false, false);
    FixParentAfterRemoval(recycle, parent, true);
    recycle->Relayout(-1);
}
