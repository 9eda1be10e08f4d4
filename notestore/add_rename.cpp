// Adding nodes, their default names and icons, and renaming a node's files.
#include "notestore/note_store.h"

#include "core/texts/chinese_numerals.h"
#include "core/texts/text_utils.h"
#include "platform/files.h"
#include "widgets/dialog_hooks.h"

#include <QWidget>

namespace {

void ShowStoreTip(TreeItemStore* tree, const Text& text)
{
    QWidget* owner = dynamic_cast<QWidget*>(tree);
    ShowTipBox(owner, owner, text, 64, 0, 1, 1, NameWarningTipMs);
}

} // namespace

int32_t rg_ShuBiJiLei::LeafImage(int64_t type)
{
    return type <= 0 ? 1 : (type == 1 ? 3 : 5);
}

int32_t rg_ShuBiJiLei::ParentImage(int64_t type)
{
    return type <= 0 ? 2 : (type == 1 ? 4 : 6);
}

int32_t rg_ShuBiJiLei::ChildWithName(TreeItemStore* tree, int32_t parent, QStringView name, int32_t except)
{
    IntArray children;
    tree->ListChildItems(parent, children);
    for (const int32_t child : children) {
        if (child != except && SameNodeName(tree->GetItemText(child), name))
            return child;
    }
    return -1;
}

Text rg_ShuBiJiLei::MakeDefaultNodeName(int32_t anchor, int32_t position)
{
    TreeItemStore* tree = Notes();
    if (tree == nullptr)
        return RootNodeName;
    const bool topLevel = anchor == -1 || (position >= 2 && tree->GetItemLevel(anchor) == 0);
    const int32_t parent = topLevel ? -1 : (position >= 2 ? tree->GetParentItem(anchor) : anchor);
    const Text parentPath = parent == -1 ? Text() : tree->GetItemPath(parent) + u'\\';
    // The name must be free among the new node's siblings and on disk, or
    // the new node would share another node's files.
    const auto free = [&](const Text& name) {
        return ChildWithName(tree, parent, name) == -1 && !NodeFilesExist(StoreRoot + parentPath + name);
    };
    if (topLevel && tree->ItemCount == 0 && free(RootNodeName))
        return RootNodeName;
    if (topLevel) {
        IntArray top;
        int64_t n = int64_t(tree->ListTopLevelItems(&top)) + 1;
        Text name = RootNodeName + ChineseNumeral(n);
        while (!free(name))
            name = RootNodeName + ChineseNumeral(++n);
        return name;
    }
    int64_t n = tree->ItemCount;
    Text name = OperationTexts[TextNoteStem] + QString::number(n);
    while (!free(name))
        name = OperationTexts[TextNoteStem] + QString::number(++n);
    return name;
}

int32_t rg_ShuBiJiLei::AddNode(const Text& name, int32_t type, int32_t anchor, int32_t position)
{
    TreeItemStore* tree = Notes();
    if (tree == nullptr)
        return -1;
    if (anchor < -1)
        anchor = -1;
    if (position < 0 || position > 3)
        position = 0;
    if (anchor == -1 && position == 2)
        position = 0;
    if (anchor == -1 && position == 3)
        position = 1;
    if (anchor >= tree->ItemCount)
        return -1;
    if (!IsStoreNodeName(name)) {
        ShowStoreTip(tree, OperationTexts[TextRenameFailed] + name);
        return -1;
    }
    const int32_t parent = position <= 1 ? anchor : tree->GetParentItem(anchor);
    const int32_t clash = ChildWithName(tree, parent, name);
    if (clash != -1) {
        ShowStoreTip(tree, OperationTexts[TextNameTaken] + tree->GetItemText(clash));
        return -1;
    }
    tree->AutoRedraw = 0;
    int32_t index = -1;
    if (position <= 1) {
        const int32_t image = anchor == -1 ? 0 : LeafImage(type);
        index = tree->InsertChildItem(anchor, name, image, type, position == 1);
    } else {
        const int32_t image = parent != -1 ? LeafImage(type) : 0;
        index = tree->InsertSiblingItem(anchor, name, image, type, position == 2);
    }
    if (index < 0) {
        tree->AutoRedraw = 1;
        return -1;
    }
    Text path = tree->GetItemPath(index);
    // A node whose metadata cannot be written (a full disk, a linked folder
    // of its parent) is not added: it would have no files of its own.
    if (WriteNodeMeta(NodeMetaSetInt(ReadNodeMeta(path), MetaTypeKey, type), path) < 0) {
        TreeItemLocator locator;
        tree->AutoRedraw = 1;
        tree->RemoveSubtree(index, locator, false, true);
        return -1;
    }
    if (position <= 1 && anchor != -1 && tree->GetItemLevel(anchor) != 0) {
        const int32_t parentImage = ParentImage(tree->GetItemData(anchor));
        if (tree->GetItemImage(anchor) != parentImage)
            tree->SetItemImage(anchor, parentImage);
    }
    tree->AutoRedraw = 1;
    return index;
}

int32_t rg_ShuBiJiLei::AddNodeAtSelection(int32_t type, int32_t position)
{
    TreeItemStore* tree = Notes();
    if (tree == nullptr)
        return -1;
    StoreOperationGuard guard(*this);
    if (!guard.Acquired())
        return -1;
    const int32_t selected = tree->GetSelectedItem();
    return AddNode(MakeDefaultNodeName(selected, position), type, selected, position);
}

int32_t rg_ShuBiJiLei::RenameNode(const Text& oldName, const Text& newName, int32_t item, Text& newPath)
{
    TreeItemStore* tree = Notes();
    if (tree == nullptr || newName.isEmpty() || newName == oldName)
        return 0;
    StoreOperationGuard guard(*this);
    if (!guard.Acquired())
        return 0;
    if (item < 0 || item >= tree->ItemCount || tree->GetItemText(item) != oldName)
        return 0;
    if (!IsStoreNodeName(newName)) {
        ShowStoreTip(tree, OperationTexts[TextRenameFailed] + newName);
        return 0;
    }
    Text parentPart = GetPathFolder(tree->GetItemPath(item));
    if (!parentPart.isEmpty())
        parentPart += u'\\';
    newPath = parentPart;
    const int32_t clash = ChildWithName(tree, tree->GetParentItem(item), newName, item);
    if (clash != -1) {
        ShowStoreTip(tree, OperationTexts[TextNameTaken] + tree->GetItemText(clash));
        return 0;
    }
    const Text oldBase = StoreRoot + parentPart + oldName;
    const Text newBase = StoreRoot + parentPart + newName;
    // Nothing under the new name is ever written over (it may be another
    // node's files or a lost note); a case-only rename moves the files in place.
    if (!SameNodeName(oldName, newName) && NodeFilesExist(newBase)) {
        ShowStoreTip(tree, OperationTexts[TextRenameFailed] + newName);
        return 0;
    }
    if (RefuseWhileChangeLeft())
        return 0;
    // What was typed goes with the note's files.
    RaiseBeforeNodeFilesChange();
    PurgeNodeCaches(oldBase);
    // The item takes the new name with its files and its view in one change:
    // a view that cannot be written puts the files back under the old name.
    const Text oldPath = tree->GetItemPath(item);
    FilesChange change = BeginFilesChange(true, false);
    AddNodeMoves(change, oldBase, newBase);
    tree->SetItem(item, newName);
    // A change the disk refused is told with its reason: the name was not it.
    if (CommitFilesChange(change) == ChangeResult::Undone) {
        TellNotMade(change, OperationTexts[TextRenameNotMade] + ShownPath(oldPath));
        return 0;
    }
    newPath = parentPart + newName;
    return 1;
}

int32_t rg_ShuBiJiLei::RenameNodeFiles(const Text& oldBase, const Text& newBase)
{
    // Nothing under the new name is ever written over or deleted (it may be
    // another node's files or a lost note); a case-only rename moves the
    // files in place. A move that fails puts back the ones made before it.
    const bool caseOnly = SameNodeName(oldBase, newBase);
    const QList<std::pair<Text, Text>> parts = {
        { oldBase, newBase },
        { oldBase + QStringLiteral(".txt"), newBase + QStringLiteral(".txt") },
        { oldBase + QStringLiteral(".json"), newBase + QStringLiteral(".json") },
    };
    if (!caseOnly && NodeFilesExist(newBase))
        return 0;
    QList<std::pair<Text, Text>> done;
    for (const auto& [from, to] : parts) {
        if (!PathExists(from))
            continue;
        if (!MoveOnePath(from, to)) {
            for (auto it = done.crbegin(); it != done.crend(); ++it)
                MoveOnePath(it->second, it->first);
            return 0;
        }
        done.append({ from, to });
    }
    return 1;
}
