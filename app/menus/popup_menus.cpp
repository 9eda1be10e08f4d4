/*
 * Turns the fixed item lists of the popup menus into the line-based definition text that
 * PlatformMenu takes. Each MenuDefinitionText override builds its rows with the small helpers, in
 * display order, and passes them to MenuDefinitionOf, which writes them out one after another. The
 * functions keep no state, so a repeated call gives the same text.
 */
#include "app/menus/popup_menus.h"

namespace {

MenuRow Item(int32_t level, const char* caption, const char* name, int32_t id, bool checked = false)
{
    MenuRow row;
    row.Level = level;
    row.Caption = QString::fromUtf8(caption);
    row.Name = QString::fromUtf8(name);
    row.CommandId = id;
    row.Checked = checked;
    return row;
}

MenuRow Top(int32_t id)
{
    return Item(0, "顶级菜单", "顶级菜单", id);
}

// Level stays 1 and CommandId 0 from MenuRow's defaults; the row is still written with its full
// set of lines.
MenuRow Separator()
{
    MenuRow row;
    row.Separator = true;
    return row;
}

} // namespace

Text MenuDefinitionOf(const QList<MenuRow>& rows)
{
    QStringList lines { QStringLiteral("2") };
    for (const MenuRow& row : rows) {
        // Each row takes exactly twelve lines, and empty fields still take theirs, since position
        // alone tells the fields apart. The find menu's two rows thus give 1 + 2 * 12 = 25 lines.
        // A line break inside a caption would shift everything after it.
        lines << QString::number(row.Level) << row.Caption << row.Name << QString::number(row.CommandId)
              << Text() << row.ShortcutKey << QStringLiteral("0") << QStringLiteral("0")
              << (row.Separator ? QStringLiteral("1") : QStringLiteral("0"))
              << (row.Checked ? QStringLiteral("1") : QStringLiteral("0")) << QStringLiteral("0")
              << QStringLiteral("-1");
    }
    return lines.join(QLatin1Char('\n'));
}

Text rg_ShuCaiChanLei::MenuDefinitionText() const
{
    using namespace MenuCommand;
    // Built apart because Item has no parameter for a shortcut key.
    MenuRow rename = Item(1, "重命名", "重命名", Rename);
    rename.ShortcutKey = QStringLiteral("F2");
    // Rows carry a level but no parent, so the three level 2 conversions must stay directly after
    // the level 1 NodeType row.
    return MenuDefinitionOf({
        Top(TreeTop),
        rename,
        Separator(),
        Item(1, "剪切", "剪切", Cut),
        Item(1, "复制", "复制", Copy),
        Item(1, "粘贴到子级", "粘贴到子级", PasteAsFirstChild),
        Item(1, "粘贴到子级末尾", "粘贴到子级末尾", PasteAsLastChild),
        Item(1, "粘贴到同级", "粘贴到同级", PasteBefore),
        Item(1, "粘贴到同级后面", "粘贴到同级后面", PasteAfter),
        Separator(),
        Item(1, "上移", "上移", MoveUp),
        Item(1, "下移", "下移", MoveDown),
        Item(1, "左移", "左移", MoveLeft),
        Item(1, "右移", "右移", MoveRight),
        Separator(),
        Item(1, "笔记类型(NodeType)", "笔记类型NodeType", NodeType),
        Item(2, "转为文本", "转为文本", ToPlainText),
        Item(2, "转为MD", "转为MD", ToMarkdown),
        Item(2, "转为HTML", "转为HTML", ToHtml),
        Item(1, "显示回收库", "显示回收库", ShowRecycleTree),
        Item(1, "显示路径框", "显示路径框", ShowPathBox, true),
    });
}

Text rg_HuiShouShuCaiChanLei::MenuDefinitionText() const
{
    using namespace MenuCommand;
    return MenuDefinitionOf({
        Top(RecycleTop),
        Item(1, "剪切", "剪切", RecycleCut),
        Item(1, "复制", "复制", RecycleCopy),
        Item(1, "删除", "删除", RecycleDelete),
        Separator(),
        Item(1, "清空", "清空", RecycleEmpty),
    });
}

Text rg_ChaZhaoCaiChanLei::MenuDefinitionText() const
{
    using namespace MenuCommand;
    return MenuDefinitionOf({ Top(FindTop), Item(1, "忽略大小写", "忽略大小写", IgnoreCase, true) });
}

Text rg_JiSuanCaiChanLei::MenuDefinitionText() const
{
    using namespace MenuCommand;
    // SyncSettings lists the four checkable items here by id; another one must be added there too
    // if its check is to be kept.
    return MenuDefinitionOf({
        Top(ComputeTop),
        Item(1, "运算选中文本", "运算选中文本", ComputeSelection),
        Separator(),
        Item(1, "等号运算", "等号运算", ComputeOnEquals, true),
        Item(1, "回车运算", "回车运算", ComputeOnEnter, true),
        Item(1, "回车运算时禁止换行", "回车运算时禁止换行", NoNewLineOnEnter),
        Item(1, "回车时按Ctrl禁止运算", "回车时按Ctrl禁止运算", CtrlEnterSkipsCompute, true),
        Separator(),
        Item(1, "什么是运算数值表达式？", "什么是运算数值表达式", ExpressionHelp),
    });
}
