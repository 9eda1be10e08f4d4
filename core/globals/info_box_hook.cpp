/*
 * Keeps one replaceable show function and sends each message to it, or to the system's message box
 * while none is set.
 */
#include "core/globals/info_box_hook.h"

#include "platform/system_message_box.h"

namespace {

InfoBoxFunction& RegisteredInfoBox()
{
    // Built on first use, so registering also works during static construction.
    static InfoBoxFunction show;
    return show;
}

} // namespace

void RegisterInfoBox(InfoBoxFunction show)
{
    RegisteredInfoBox() = std::move(show);
}

void ShowRegisteredInfoBox(const Text& text, uint32_t iconFlags, const Text& caption)
{
    if (RegisteredInfoBox()) {
        RegisteredInfoBox()(text, iconFlags, caption);
        return;
    }
    // Keeps only the icon bits: 0x41 becomes 0x40.
    SystemMessageBox(nullptr, text, caption, MessageBoxFlags::Ok | (iconFlags & 0xF0));
}
