// The commands of the four popup menus: node operations of the note store,
// the recycle tree's mark for pasting, document types, the recycle tree and
// the path box, renaming and the option check marks.
#include "app/mainwindow/main_window.h"

#include "dialogs/message_box.h"

namespace {

// Toggles the item's check mark; its new state.
bool ToggleCheck(PlatformMenu& menu, int32_t id)
{
    const bool on = !menu.IsItemChecked(id);
    menu.SetItemChecked(id, on);
    return on;
}

} // namespace

int32_t rg_ZhuChuangKouLei::OnMenuCommand(int32_t commandId)
{
    using namespace MenuCommand;
    switch (commandId) {
    case RecycleCut:
    case RecycleCopy:
        NoteStore.MarkRecycleNodeForPaste(commandId == RecycleCut ? 0 : 1);
        break;
    case RecycleDelete:
    case RecycleEmpty:
        NoteStore.PurgeRecycled(commandId == RecycleEmpty ? 1 : 0);
        break;
    case Cut:
    case Copy:
        NoteStore.MarkNodeForPaste(commandId == Cut ? 0 : 1);
        break;
    case PasteAsLastChild:
        NoteStore.PasteNode(0, -1);
        break;
    case PasteAsFirstChild:
        NoteStore.PasteNode(1, -1);
        break;
    case PasteAfter:
        NoteStore.PasteNode(2, -1);
        break;
    case PasteBefore:
        NoteStore.PasteNode(3, -1);
        break;
    case MoveUp:
    case MoveDown:
    case MoveLeft:
    case MoveRight:
        NoteStore.MoveNode(-1, commandId - MoveUp);
        // Several quick moves save the view once, after the last.
        TreeSaveTimer.SetInterval(5000);
        break;
    case ShowRecycleTree: {
        const bool shown = ToggleCheck(TreeMenu, ShowRecycleTree);
        LayOutControls(1);
        RecycleTreeBox.setVisible(shown);
        break;
    }
    case ToPlainText:
        ChangeSelectedNodeType(0);
        break;
    case ToMarkdown:
        ChangeSelectedNodeType(2);
        break;
    case ToHtml:
        ChangeSelectedNodeType(1);
        break;
    case ShowPathBox:
        PathBox.setVisible(ToggleCheck(TreeMenu, ShowPathBox));
        LayOutControls(1);
        break;
    case Rename: {
        int32_t item = NoteTreeBox.SelectedItem;
        if (item < -1 || item >= NoteTreeBox.ItemCount)
            NoteTreeBox.SelectedItem = item = -1;
        NoteTreeBox.BeginRename(item, -1);
        break;
    }
    case IgnoreCase:
        ToggleCheck(FindMenu, IgnoreCase);
        break;
    case ComputeSelection:
        CalculateSelectedLines();
        break;
    case ComputeOnEquals:
    case ComputeOnEnter:
    case NoNewLineOnEnter:
    case CtrlEnterSkipsCompute:
        ToggleCheck(CalcMenu, commandId);
        break;
    case ExpressionHelp: {
        // A form without a window as owner: the box stands on its own.
        QWidget ownerless;
        ShowInfoBoxEx(Texts.ExpressionHelp, 64, QStringLiteral("信息:"), Text(), &ownerless, 15);
        break;
    }
    default:
        break;
    }
    return 0;
}

void rg_ZhuChuangKouLei::ChangeSelectedNodeType(int32_t type)
{
    if (type == PendingNodeType)
        return;
    Text path;
    SaveCurrentNode(path);
    PendingNodeType = type;

    TreeBoxControl& tree = NoteTreeBox;
    const int32_t item = tree.GetSelectedItem();
    if (item >= 0) {
        tree.SetItem(item, std::nullopt, TreeItemStore::LeaveImage, type);
        const int32_t level = tree.GetItemLevel(item);
        if (level != 0) {
            const bool hasChildren = item + 1 < tree.ItemCount && tree.GetItemLevel(item + 1) == level + 1;
            tree.SetItemImage(
                item, hasChildren ? rg_ShuBiJiLei::ParentImage(type) : rg_ShuBiJiLei::LeafImage(type));
        }
        // The node's metadata follows at once, so that a tree rebuilt from the
        // folders keeps the new type.
        Text nodePath = tree.GetItemPath(item);
        const Text meta = NoteStore.ReadNodeMeta(nodePath);
        NoteStore.WriteNodeMeta(
            rg_ShuBiJiLei::NodeMetaSetInt(meta, rg_ShuBiJiLei::MetaTypeKey, type), nodePath);
    }
    LoadSelectedNode();
    NoteStore.SaveTreeViews(0);
}
