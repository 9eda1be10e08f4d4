/*
 * Builds four menus and compares what their popups show with written lists. A helper flattens a
 * popup into lines of text, going into submenus, so one list comparison settles order, separators,
 * nesting and check marks. Single items are then looked up by command for their names, texts and
 * check states, and two of the menus are searched for disabled items.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "app/menus/popup_menus.h"

namespace {

// The popup's items as shown: "--" for a separator, "[x]" before a checked
// item, "> " before each item of a submenu.
QStringList Shown(QMenu* menu, const Text& indent = Text())
{
    QStringList items;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            items << indent + QStringLiteral("--");
            continue;
        }
        // A parent's line comes before those of its submenu, and each level adds one more mark to
        // the indent.
        items << indent + (a->isChecked() ? QStringLiteral("[x]") : Text()) + a->text();
        if (a->menu())
            items << Shown(a->menu(), indent + QStringLiteral("> "));
    }
    return items;
}

} // namespace

TEST(PopupMenus, TheFourMenusHoldTheirItemsInOrder)
{
    rg_ShuCaiChanLei tree;
    rg_HuiShouShuCaiChanLei recycle;
    rg_ChaZhaoCaiChanLei find;
    rg_JiSuanCaiChanLei compute;
    struct Case {
        PlatformMenu* menu;
        int items;
        QStringList shown;
    };
    // Each count is one more than the lines listed, such as 21 against 20 for the tree and 2
    // against 1 for the find menu.
    const QList<Case> cases {
        { &tree, 21,
            { "重命名\tF2", "--", "剪切", "复制", "粘贴到子级", "粘贴到子级末尾", "粘贴到同级",
                "粘贴到同级后面", "--", "上移", "下移", "左移", "右移", "--", "笔记类型(NodeType)",
                "> 转为文本", "> 转为MD", "> 转为HTML", "显示回收库", "[x]显示路径框" } },
        { &recycle, 6, { "剪切", "复制", "删除", "--", "清空" } },
        { &find, 2, { "[x]忽略大小写" } },
        { &compute, 9,
            { "运算选中文本", "--", "[x]等号运算", "[x]回车运算", "回车运算时禁止换行",
                "[x]回车时按Ctrl禁止运算", "--", "什么是运算数值表达式？" } },
    };
    for (const Case& c : cases) {
        MenuObject* object = c.menu->GetMenuObject();
        ASSERT_TRUE(object->IsValid()) << c.menu->ClassName();
        EXPECT_EQ(object->ItemCount(), c.items) << c.menu->ClassName();
        // Shown uses the popup without a null check, so the test must stop here if there is none.
        ASSERT_NE(object->Popup(), nullptr);
        EXPECT_EQ(Shown(object->Popup()), c.shown) << c.menu->ClassName();
    }
    // The name lacks the punctuation of the shown text: 笔记类型(NodeType) is named 笔记类型NodeType.
    EXPECT_EQ(
        tree.GetMenuObject()->FindItem(MenuCommand::NodeType)->Name, QStringLiteral("笔记类型NodeType"));
    EXPECT_EQ(compute.GetMenuObject()->FindItem(MenuCommand::ExpressionHelp)->Name,
        QStringLiteral("什么是运算数值表达式"));
    EXPECT_EQ(tree.GetMenuObject()->GetItemText(MenuCommand::TreeTop), QStringLiteral("顶级菜单"));
    EXPECT_TRUE(tree.IsItemChecked(MenuCommand::ShowPathBox));
    EXPECT_TRUE(compute.IsItemChecked(MenuCommand::CtrlEnterSkipsCompute));
    EXPECT_FALSE(compute.IsItemChecked(MenuCommand::NoNewLineOnEnter));
    // Every item starts enabled.
    for (PlatformMenu* menu : { static_cast<PlatformMenu*>(&tree), static_cast<PlatformMenu*>(&recycle) })
        for (QAction* a : menu->GetMenuObject()->Popup()->actions())
            EXPECT_TRUE(a->isEnabled());
}
