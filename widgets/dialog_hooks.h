#pragma once
// The drawn dialogs live in a library above the widgets. The widgets show
// them through these hooks, which the dialogs library registers at start-up;
// until then a plain stand-in (or nothing) serves. The information box has
// its own hook in core/globals/info_box_hook.h.
#include "platform/runtime_types.h"

#include <functional>

class QWidget;

// The tip box: text for owner's top-level window, anchored at anchor, with a
// message-box icon kind (64 information), placement (0 under the cursor),
// delayed show, beep and the longest time it stays up in milliseconds (0:
// no limit beyond its 500 ms per character).
using TipBoxFunction = std::function<void(QWidget* owner, QWidget* anchor, const Text& text, int32_t iconKind,
    int32_t placement, int32_t delayedShow, int32_t beep, int32_t longestMs)>;
void RegisterTipBox(TipBoxFunction show);
// Without a registered tip box the text is shown as a plain tool tip at the
// cursor (an empty text hides it).
void ShowTipBox(QWidget* owner, QWidget* anchor, const Text& text, int32_t iconKind, int32_t placement,
    int32_t delayedShow, int32_t beep, int32_t longestMs);

// The longest a warning about a node's name stays up: it sits over the tree
// rows the user is working in, where a long one would stay for half a
// minute at 500 ms per character.
constexpr int32_t NameWarningTipMs = 4000;

// The colour picker next to anchor, starting at colour (0x00BBGGRR); the
// chosen colour, or -1 when it was closed without a choice.
using ColourPickerFunction = std::function<int32_t(QWidget* anchor, int32_t colour)>;
void RegisterColourPicker(ColourPickerFunction pick);
// Without a registered picker Qt's colour dialog serves.
int32_t PickColourNear(QWidget* anchor, int32_t colour);
