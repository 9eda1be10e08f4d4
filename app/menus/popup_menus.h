#pragma once
// The main window's four popup menus: the note tree's, the recycle tree's,
// the find options' and the compute options'. Each only hands its item list
// to PlatformMenu; the check marks given here are the starting states, which
// the settings and the commands change.
#include "platform/platform_menu.h"

// Command ids of the menu items.
namespace MenuCommand {
// Recycle tree.
constexpr int32_t RecycleTop = 62900;
constexpr int32_t RecycleCut = 62901;
constexpr int32_t RecycleCopy = 62902;
constexpr int32_t RecycleDelete = 62903;
constexpr int32_t RecycleEmpty = 62904;
// Note tree.
constexpr int32_t TreeTop = 62910;
constexpr int32_t Cut = 62911;
constexpr int32_t Copy = 62912;
constexpr int32_t PasteAsLastChild = 62913;
constexpr int32_t MoveUp = 62915;
constexpr int32_t MoveDown = 62916;
constexpr int32_t MoveLeft = 62917;
constexpr int32_t MoveRight = 62918;
constexpr int32_t ShowRecycleTree = 62920;
constexpr int32_t PasteAsFirstChild = 62921;
constexpr int32_t PasteAfter = 62922;
constexpr int32_t PasteBefore = 62923;
constexpr int32_t NodeType = 62924;
constexpr int32_t ToPlainText = 62925;
constexpr int32_t ToMarkdown = 62926;
constexpr int32_t ToHtml = 62927;
constexpr int32_t ShowPathBox = 62928;
constexpr int32_t Rename = 62929;
// Find options.
constexpr int32_t FindTop = 62940;
constexpr int32_t IgnoreCase = 62941;
// Compute options.
constexpr int32_t ComputeTop = 62950;
constexpr int32_t ComputeSelection = 62951;
constexpr int32_t ComputeOnEquals = 62952;
constexpr int32_t ComputeOnEnter = 62953;
constexpr int32_t NoNewLineOnEnter = 62954;
constexpr int32_t CtrlEnterSkipsCompute = 62955;
constexpr int32_t ExpressionHelp = 62956;
} // namespace MenuCommand

// One item of a menu's list; Separator items need no other field.
struct MenuRow {
    int32_t Level = 1;
    Text Caption;
    Text Name;
    int32_t CommandId = 0;
    Text ShortcutKey;
    bool Separator = false;
    bool Checked = false;
};

// The definition text (layout "2") of the rows; tip texts empty, no Ctrl or
// Shift, enabled, no image.
Text MenuDefinitionOf(const QList<MenuRow>& rows);

class rg_ShuCaiChanLei : public PlatformMenu {
    PLATFORM_CLASS(rg_ShuCaiChanLei, PlatformMenu)
public:
    Text MenuDefinitionText() const override;
};

class rg_HuiShouShuCaiChanLei : public PlatformMenu {
    PLATFORM_CLASS(rg_HuiShouShuCaiChanLei, PlatformMenu)
public:
    Text MenuDefinitionText() const override;
};

class rg_ChaZhaoCaiChanLei : public PlatformMenu {
    PLATFORM_CLASS(rg_ChaZhaoCaiChanLei, PlatformMenu)
public:
    Text MenuDefinitionText() const override;
};

class rg_JiSuanCaiChanLei : public PlatformMenu {
    PLATFORM_CLASS(rg_JiSuanCaiChanLei, PlatformMenu)
public:
    Text MenuDefinitionText() const override;
};
