/*
 * Keeps one process-wide function for the tip box and one for the colour picker, and sends each
 * call to it. While none is registered, Qt's own tool tip or colour dialog serves instead.
 * Registering again replaces the earlier function, and registering an empty one brings the Qt
 * fallback back.
 */
#include "widgets/dialog_hooks.h"

#include "platform/colours.h"
#include "platform/key_state.h"

#include <QColorDialog>
#include <QToolTip>

namespace {
TipBoxFunction RegisteredTipBox;
ColourPickerFunction RegisteredColourPicker;
} // namespace

void RegisterTipBox(TipBoxFunction show)
{
    RegisteredTipBox = std::move(show);
}

void ShowTipBox(QWidget* owner, QWidget* anchor, const Text& text, int32_t iconKind, int32_t placement,
    int32_t delayedShow, int32_t beep, int32_t longestMs)
{
    if (RegisteredTipBox) {
        RegisteredTipBox(owner, anchor, text, iconKind, placement, delayedShow, beep, longestMs);
        return;
    }
    // The fallback uses only text, anchor and longestMs; a limit of 0 becomes -1, which leaves the
    // display time to Qt.
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(CursorScreenPos(), text, anchor, QRect(), longestMs > 0 ? longestMs : -1);
}

void RegisterColourPicker(ColourPickerFunction pick)
{
    RegisteredColourPicker = std::move(pick);
}

int32_t PickColourNear(QWidget* anchor, int32_t colour)
{
    if (RegisteredColourPicker)
        return RegisteredColourPicker(anchor, colour);
    const QColor chosen = QColorDialog::getColor(ColourFromBgr(colour), anchor);
    return chosen.isValid() ? BgrFromColour(chosen) : -1;
}
