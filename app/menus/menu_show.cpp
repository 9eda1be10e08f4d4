// Showing the main window's popup menus: what each menu updates before it
// opens, and where the chosen command goes.
#include "app/mainwindow/main_window.h"

namespace {
constexpr int32_t kPasteItems[] = { MenuCommand::PasteAsFirstChild, MenuCommand::PasteAsLastChild,
    MenuCommand::PasteBefore, MenuCommand::PasteAfter };
} // namespace

// Both menus live on between openings, so captions and paste states are refreshed here each time.
// The 0 or 1 passed to NoteStore selects the note tree or the recycle tree; another control
// changes nothing.
void rg_ZhuChuangKouLei::PrepareTreeMenu(QObject* control)
{
    if (control == &NoteTreeBox) {
        MenuObject* menu = TreeMenu.GetMenuObject();
        menu->SetItemText(MenuCommand::Cut, NoteStore.GetCutMenuCaption(0));
        menu->SetItemText(MenuCommand::Copy, NoteStore.GetCopyMenuCaption(0));
        // Nothing cut or copied: nothing to paste.
        const bool nothingMarked = NoteStore.PasteMarkIndex == -1;
        // Both branches are needed: an item disabled at an earlier opening stays so until that
        // state is taken away again. The second argument of SetItemState is the state to add, the
        // third the state to remove.
        for (int32_t id : kPasteItems) {
            if (nothingMarked)
                menu->SetItemState(id, MenuItemState::Disabled, 0);
            else
                menu->SetItemState(id, 0, MenuItemState::Disabled);
        }
    } else if (control == &RecycleTreeBox) {
        MenuObject* menu = RecycleMenu.GetMenuObject();
        menu->SetItemText(MenuCommand::RecycleCut, NoteStore.GetCutMenuCaption(1));
        menu->SetItemText(MenuCommand::RecycleCopy, NoteStore.GetCopyMenuCaption(1));
    }
}

int32_t rg_ZhuChuangKouLei::OnTreeRightClick(QObject* control)
{
    PlatformMenu* menu = control == &NoteTreeBox ? static_cast<PlatformMenu*>(&TreeMenu)
        : control == &RecycleTreeBox             ? static_cast<PlatformMenu*>(&RecycleMenu)
                                                 : nullptr;
    if (!menu)
        return 0;
    PrepareTreeMenu(control);
    // A result of 0 means that nothing was chosen, so no command runs; the menus' own ids start at
    // 62900.
    if (const int32_t id = menu->GetMenuObject()->TrackPopup(this))
        OnMenuCommand(id);
    return 0;
}

// The result tells whether sender has a menu here, not whether an item was chosen: closing the
// menu without a choice still gives true.
bool rg_ZhuChuangKouLei::ShowButtonMenu(QObject* sender)
{
    PlatformMenu* menu = sender == &FindMenuButton ? static_cast<PlatformMenu*>(&FindMenu)
        : sender == &CalculateButton               ? static_cast<PlatformMenu*>(&CalcMenu)
                                                   : nullptr;
    if (!menu)
        return false;
    if (const int32_t id = menu->GetMenuObject()->TrackPopup(this))
        OnMenuCommand(id);
    return true;
}
