/*
 * Holds one replaceable handler each for message boxes and beeps, looked up at every call, so a
 * later registration takes effect at once.
 */
#include "notestore/store_prompts.h"

#include "platform/system_message_box.h"

#include <QApplication>

namespace {

NoteStoreMessageBoxFunction& RegisteredMessageBox()
{
    // Built on first use, so registering during another file's static initialisation works too.
    static NoteStoreMessageBoxFunction show;
    return show;
}

std::function<void()>& RegisteredBeep()
{
    static std::function<void()> beep;
    return beep;
}

} // namespace

void RegisterNoteStoreMessageBox(NoteStoreMessageBoxFunction show)
{
    RegisteredMessageBox() = std::move(show);
}

int32_t ShowNoteStoreMessageBox(const Text& text, uint32_t flags, const Text& caption, int32_t fontSize)
{
    if (RegisteredMessageBox())
        return RegisteredMessageBox()(text, flags, caption, fontSize);
    // fontSize has no effect on this path.
    return SystemMessageBox(nullptr, text, caption, flags);
}

void RegisterNoteStoreBeep(std::function<void()> beep)
{
    RegisteredBeep() = std::move(beep);
}

void NoteStoreBeep()
{
    // Registering an empty function brings the application's beep back.
    if (RegisteredBeep()) {
        RegisteredBeep()();
        return;
    }
    QApplication::beep();
}
