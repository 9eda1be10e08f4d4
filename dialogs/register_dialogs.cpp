/*
 * Installs small functions as the hooks that lead to the drawn dialogs, and has open dialogs
 * closed on quitting.
 */
#include "dialogs/register_dialogs.h"

#include "core/globals/info_box_hook.h"
#include "dialogs/colour_picker.h"
#include "dialogs/dialog_wait.h"
#include "dialogs/message_box.h"
#include "dialogs/tip_box.h"
#include "widgets/dialog_hooks.h"

#include <QCoreApplication>

void RegisterDialogs()
{
    RegisterInfoBox([](const Text& text, uint32_t iconFlags, const Text& caption) {
        // Only the icon bits pass, so this box has a lone OK button and its answer is dropped.
        ShowInfoBox(text, int32_t(iconFlags & 0xF0), caption);
    });
    RegisterTipBox([](QWidget* owner, QWidget* anchor, const Text& text, int32_t kind, int32_t placement,
                       int32_t delayed, int32_t beep, int32_t longestMs) {
        ShowDrawnTipBox(owner, anchor, text, kind, placement, delayed, beep, longestMs);
    });
    RegisterColourPicker([](QWidget* anchor, int32_t colour) {
        rg_TovrinYanSeXuanZeChuangKouLei picker;
        return picker.PickColorNear(anchor, colour);
    });
    // The signal is connected once. Without an application object the flag stays false, so a later
    // call can still connect.
    static bool connected = false;
    if (!connected && QCoreApplication::instance() != nullptr) {
        connected = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
            QCoreApplication::instance(), [] { SetDialogsClosing(true); });
    }
}
