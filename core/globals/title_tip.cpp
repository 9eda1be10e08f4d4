/*
 * Writes a tip into the main window's title, building each one from the saved title so that a new
 * tip replaces the last instead of being added to it.
 */
#include "core/globals/title_tip.h"

#include "core/globals/info_box_hook.h"
#include "core/globals/program_globals.h"
#include "platform/number_text.h"
#include "platform/system_message_box.h"

void ShowTitleCountdownTip(const Text& tip, const Text& seconds)
{
    QWidget* window = RegisteredMainWindow.data();
    if (window == nullptr) {
        ShowRegisteredInfoBox(QStringLiteral("还没有设置主窗口指针，无法设置标题提示"),
            MessageBoxFlags::IconInformation, QStringLiteral("信息:"));
        return;
    }
    // The window's own title is taken once, at the first tip.
    if (SavedMainWindowTitle.isEmpty())
        SavedMainWindowTitle = window->windowTitle();
    if (tip.isEmpty()) {
        if (!SavedMainWindowTitle.isEmpty())
            window->setWindowTitle(SavedMainWindowTitle);
        return;
    }
    Text lead;
    // With title "A", tip "B" and seconds "3" the result is "A - 等待 3 秒后，B"; with "0" it is "A -
    // B".
    if (TextToDouble(seconds) > 0)
        lead = QStringLiteral("等待 ") + seconds + QStringLiteral(" 秒后，");
    window->setWindowTitle(SavedMainWindowTitle + QStringLiteral(" - ") + lead + tip);
}
