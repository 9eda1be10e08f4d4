// Hiding the two hover panels (the new-node type panel and the settings
// panel) once the mouse has left them and the buttons that open them.
#include "app/mainwindow/main_window.h"

#include "platform/message_loop.h"

#include <QCursor>

namespace {

bool MouseOver(const QWidget& widget)
{
    return widget.isVisible() && widget.rect().contains(widget.mapFromGlobal(QCursor::pos()));
}

// A short grace period in which the window keeps answering, so that the
// mouse may pass from a button to its panel without the panel closing.
// While a note goes into or out of an editor the user's input waits here too.
void GraceWait()
{
    WaitPumpingMessages(100, nullptr);
}

} // namespace

int32_t rg_ZhuChuangKouLei::OnPanelButtonMouseLeave(QObject* control)
{
    if (control == &NewTypeButton || control == &NewHtmlNodeButton || control == &NewMarkdownNodeButton) {
        GraceWait();
        if (!MouseOver(NewTypeButton) && !MouseOver(NewHtmlNodeButton) && !MouseOver(NewMarkdownNodeButton))
            NewNodeTypePanel.hide();
    } else if (control == &MoreButton || control == &BackupButton || control == &TrayButton
        || control == &TopMostButton || control == &HelpButton || control == &HomePageButton) {
        HideSettingsPanelWhenLeft();
    }
    return 0;
}

void rg_ZhuChuangKouLei::HideSettingsPanelWhenLeft()
{
    GraceWait();
    for (const QWidget* button : { static_cast<QWidget*>(&MoreButton), static_cast<QWidget*>(&BackupButton),
             static_cast<QWidget*>(&TrayButton), static_cast<QWidget*>(&TopMostButton),
             static_cast<QWidget*>(&HelpButton), static_cast<QWidget*>(&HomePageButton) })
        if (MouseOver(*button))
            return;
    if (HoverWatcher.Entered || MouseOver(SettingsPanel) || LanguageCombo.DroppedDown
        || MouseOver(LanguageCombo))
        return;
    SettingsPanel.hide();
}
