// Deleting note-tree nodes into the recycle store or for good, and purging
// recycle entries. An entry is a top-level item of the recycle tree whose
// extra value holds its RecycleStamp, with the folder RecycleRoot + stamp.
#include "notestore/note_store.h"

#include "notestore/store_prompts.h"
#include "platform/files.h"
#include "platform/key_state.h"

#include <QDir>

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

Text rg_ShuBiJiLei::FixParentAfterRemoval(TreeItemStore* tree, int32_t parent, bool recycle)
{
    // A node below the top level that lost its last child shows its leaf
    // icon again, and its child folder goes once it is empty.
    if (parent < 0 || tree->HasChildren(parent))
        return Text();
    if (recycle) {
        if (tree->GetItemImage(parent) == 0)
            return Text();
        tree->SetItemImage(parent, LeafImage(tree->GetItemData(parent)));
        return RecycleRoot + GetRecycleItemPath(parent);
    }
    if (tree->GetItemLevel(parent) < 1)
        return Text();
    tree->SetItemImage(parent, LeafImage(tree->GetItemData(parent)));
    return StoreRoot + tree->GetItemPath(parent);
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
    if (RefuseWhileChangeLeft())
        return 0;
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
    const int32_t parent = tree->GetParentItem(selected);
    // The node's files leave the store by renames, in one change with the
    // views: into a new recycle entry's folder, or (for good) into the
    // change's own folder, which is deleted once the views no longer list them.
    // The folder of the former parent to tidy; nothing when the tree refused.
    const auto removeNode = [&](FilesChange& change, const Text& targetBase) -> std::optional<Text> {
        AddNodeMoves(change, sourceBase, targetBase);
        TreeItemLocator locator;
        if (tree->RemoveSubtree(selected, locator, true, true) == 0)
            return std::nullopt;
        return FixParentAfterRemoval(tree, parent, false);
    };
    bool done = false;
    std::optional<Text> tidyFolder;
    if (permanent == 0) {
        const Text stamp = NewRecycleStamp();
        RaiseBeforeNodeFilesChange();
        FilesChange change = BeginFilesChange(true, true);
        // The entry's folder exists even for a node without files.
        const bool folderMade = CreateStoreFolder(RecycleRoot + stamp);
        // A folder that refused the entry gives the question its reason.
        if (!folderMade)
            change.Reason = stepFailure_;
        const int32_t entry = folderMade ? tree->CopySubtreeTo(selected, *recycle) : -1;
        if (entry >= 0) {
            recycle->SetItem(entry, std::nullopt, TreeItemStore::LeaveImage, TreeItemStore::LeaveUserData,
                TreeItemStore::LeaveState, TreeItemStore::LeaveCheck, stamp.toLongLong());
            tidyFolder = removeNode(change, RecycleRoot + stamp + u'\\' + name);
            done = tidyFolder && CommitFilesChange(change) != ChangeResult::Undone;
            if (!tidyFolder)
                RestoreTrees(change);
        }
        if (!done) {
            if (folderMade)
                DeleteChildFolder(RecycleRoot + stamp);
            // The question is the message of the delete that was not made.
            if (ShowNoteStoreMessageBox(
                    OperationTexts[TextBackupFailed] + ReasonLine(change), 4, kCaption, 15)
                != 6)
                return 0;
        }
    }
    if (!done) {
        FilesChange change = BeginFilesChange(true, false);
        tidyFolder = removeNode(change, change.Folder + u'\\' + name);
        if (!tidyFolder) {
            RestoreTrees(change);
            tree->Relayout(-1);
            ShowNoteStoreMessageBox(OperationTexts[TextDeleteViewFailed], 64, kCaption, 15);
            return 0;
        }
        if (CommitFilesChange(change) == ChangeResult::Undone) {
            TellNotMade(change,
                OperationTexts[TextDeleteFilesFailed] + ShownPath(sourceBase + QStringLiteral(".txt")));
            return 0;
        }
    }
    RaiseAfterNodeFilesChange(Text());
    PurgeNodeCaches(sourceBase);
    tree->SelectItem(selected < tree->ItemCount ? selected : tree->ItemCount - 1);
    SaveTreeViews(0);
    DeleteChildFolder(*tidyFolder);
    return 1;
}

void rg_ShuBiJiLei::PurgeRecycled(int32_t all)
{
    TreeItemStore* recycle = Recycle();
    if (recycle == nullptr)
        return;
    StoreOperationGuard guard(*this);
    if (!guard.Acquired() || RefuseWhileChangeLeft())
        return;
    // The files go into the change's folder by renames, the recycle view is
    // written at once, and the folder is deleted after: a kill never brings
    // back an entry without its files.
    if (all == 1) {
        if (ShowNoteStoreMessageBox(OperationTexts[TextEmptyRecycle], 1, kCaption, 15) != 1)
            return;
        FilesChange change = BeginFilesChange(false, true);
        const QDir root(ToNativePath(RecycleRoot));
        for (const QString& entry : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (entry != ViewFileName)
                change.Moves.append({ RecycleRoot + entry, change.Folder + u'\\' + entry });
        }
        recycle->Clear();
        const ChangeResult result = CommitFilesChange(change);
        if (result == ChangeResult::Done)
            DeleteFolderTree(RecycleRoot, true);
        else if (result == ChangeResult::Undone)
            TellNotMade(change, OperationTexts[TextChangeNotMade]);
        return;
    }
    const int32_t selected = recycle->GetSelectedItem();
    if (selected < 0)
        return;
    const int32_t parent = recycle->GetParentItem(selected);
    FilesChange change = BeginFilesChange(false, true);
    if (recycle->GetItemLevel(selected) == 0) {
        const Text stamp = GetRecycleEntryStamp(selected);
        if (PathExists(RecycleRoot + stamp))
            change.Moves.append({ RecycleRoot + stamp, change.Folder + u'\\' + stamp });
    } else {
        AddNodeMoves(change, RecycleRoot + GetRecycleItemPath(selected),
            change.Folder + u'\\' + recycle->GetItemText(selected));
    }
    TreeItemLocator locator;
    recycle->RemoveSubtree(selected, locator, true, true);
    const Text tidyFolder = FixParentAfterRemoval(recycle, parent, true);
    // The view the change writes holds the selection the purge leaves; the
    // selection event follows once the change is made.
    if (selected < recycle->ItemCount)
        recycle->SelectedItem = selected;
    if (CommitFilesChange(change) == ChangeResult::Undone) {
        TellNotMade(change, OperationTexts[TextChangeNotMade]);
        return;
    }
    DeleteChildFolder(tidyFolder);
    recycle->Relayout(-1);
    if (selected < recycle->ItemCount)
        recycle->SelectItem(selected);
}
