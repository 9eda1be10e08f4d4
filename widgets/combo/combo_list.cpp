// The combo box's list under the mouse: hover tracking, opening, closing and
// choosing, the colour list's custom colour and the right click.
#include "widgets/combo/combo_box.h"

#include "core/texts/text_split.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/key_state.h"
#include "platform/message_loop.h"
#include "widgets/dialog_hooks.h"
#include "widgets/windows/title_helpers.h"

#include <QFileInfo>
#include <QUrl>

// Turns a mouse position into a hovered row and the indicator's hot state, redraws at most once,
// and fires the events after that, so handlers see the new state.
void rg_TovrinZuGeKuang1::OnListMouseMove(QWidget* sender, int32_t x, int32_t y, int32_t keyFlags)
{
    if (sender != &ViewPainter || Disabled != 0)
        return;
    bool first = false;
    if (MouseEntered == 0) {
        MouseEntered = 1;
        first = true;
    }
    bool redraw = false;
    const int32_t rowTop = ListAbove != 0 ? 0 : FieldHeight;
    // Measured from the first row, half a padding below the list's edge. With a field of 24,
    // padding 4, rows of 20 and first row 3, y = 70 gives 44, then 44 / 20 = 2, so row 5.
    const int32_t f = y - PadPixels() / 2 - rowTop;
    const int32_t rowHeight = GetRowHeight();
    // A negative f must be ruled out, because the division rounds toward zero and would turn -5
    // into the first row. With the list above, the upper bound keeps the field below it from
    // counting as a row. The result may still lie past the last item, which Item answers with
    // null.
    if (rowHeight > 0 && f >= 0 && (ListAbove == 0 || f <= ListHeight))
        HoverRow = f / rowHeight + FirstVisibleRow;
    else
        HoverRow = -1;
    if (HoverRow != LastHoverRow) {
        LastHoverRow = HoverRow;
        redraw = true;
    }
    if (HoverDetector.OnMouseMove(&ViewPainter, x, y) == 1) {
        Hot = 1;
        CloseTimer.SetInterval(0);
        redraw = true;
    }
    // The field is the top strip, except while the list is open above it; then it is the bottom
    // strip.
    const bool overIndicator = x >= GetIndicatorLeft()
        && (ListAbove == 0 || DroppedDown == 0 ? y < FieldHeight
                                               : y > ViewPainter.ClientHeight() - FieldHeight);
    if (overIndicator != (IndicatorHot != 0)) {
        IndicatorHot = overIndicator ? 1 : 0;
        Relayout();
    } else if (redraw) {
        Relayout();
    }
    if (first)
        MouseEnter.Fire(this);
    MouseMove.Fire(this, x, y, keyFlags);
    if (first)
        ShowItemTip();
}

// A closed list opens, unless the handler refuses. An open list closes, and the row under the
// mouse is chosen if it can be.
void rg_TovrinZuGeKuang1::ToggleList()
{
    if (DroppedDown == 0) {
        DroppedDown = 1;
        // DroppedDown is set before the event, so the handler sees an opening list. A result other
        // than 0 takes it back before anything is drawn.
        if (DropDownOpening.Fire(this) != 0) {
            DroppedDown = 0;
            return;
        }
        // Sets the bar's range before the positions below are given to it.
        UpdateListScrollBar(1);
        int32_t mode;
        if (ColourMode > 0) {
            GetAsyncKeyState(VirtualKey::Control);
            // A colour list opens at the top, or at the current colour while Ctrl is held. Mode 1
            // scrolls the current item into view, 2 goes to the first row, and anything else
            // leaves the scroll position.
            mode = (GetAsyncKeyState(VirtualKey::Control) & 0x8000) != 0 ? 1 : 2;
        } else if (ColourMode == 0) {
            mode = OpenScroll;
        } else {
            mode = 0;
        }
        if (mode == 1) {
            // The text may have been typed since the last choice, so the first item with that text
            // is made current before scrolling to it.
            if (Style != 2) {
                const Text shown = GetText();
                for (int32_t i = 0; i < ItemCount(); ++i) {
                    if (Item(i)->Text == shown) {
                        if (i != CurrentIndex)
                            SelectItem(i);
                        break;
                    }
                }
            }
            if (GetCurrentIndex() != -1) {
                // Must run before the rows are counted, because the list height is worked out
                // here.
                UpdateFloatingParent();
                const int32_t visible = GetVisibleRowCount();
                int32_t first = FirstVisibleRow;
                if (CurrentIndex < FirstVisibleRow)
                    first = CurrentIndex;
                else if (CurrentIndex > FirstVisibleRow + visible - 1)
                    first = CurrentIndex - visible + 1;
                if (first != FirstVisibleRow) {
                    if (ScrollBar)
                        ScrollBar->SetPosition(first + 1);
                    FirstVisibleRow = first;
                }
            }
        } else if (mode == 2) {
            if (ScrollBar) {
                ScrollBar->SetPosition(1);
                FirstVisibleRow = ScrollBar->Position - 1;
            } else {
                FirstVisibleRow = 0;
            }
        }
        Relayout();
        return;
    }

    // Cleared first, so that each Relayout below, including the one inside SelectItem, lays out
    // the closed box.
    DroppedDown = 0;
    const rg_TovrinXiangMu* hovered = Item(HoverRow);
    // Separators and rows with a text colour of their own cannot be chosen; clicking one just
    // closes the list.
    if (hovered == nullptr || hovered->Text == QStringLiteral("[-]") || hovered->TextColour != 0) {
        Relayout();
    } else if (ItemClicking.Fire(this, HoverRow) != 0) {
        Relayout();
    } else {
        SelectItem(HoverRow);
        if (ColourMode > 0) {
            FinishColourChoice();
        } else if (Style == 1) {
            // The new text has no selected part yet; -1 selects the one at the caret for the keys
            // that follow.
            if (DateTimeEdit != 0)
                StepDateTimeField(-1);
            ItemChosen.Fire(this);
        } else {
            ProcessPendingMessages();
            FireSelectionChanged();
        }
    }
    // Tested again because the handlers above may have reopened the list or closed the window.
    if (FocusOnClose != 0 && DroppedDown == 0 && HasWindow())
        ViewPainter.setFocus(); // the surface is the part that takes keys
}

// Item 0 asks for a colour, starting from the custom one. A cancelled choice (-1) sets the old
// colour again and fires no event. Any other item's value becomes the custom colour, so the next
// request starts from it.
void rg_TovrinZuGeKuang1::FinishColourChoice()
{
    if (CurrentIndex == 0) {
        const int32_t picked = PickColourNear(this, CustomColour);
        if (picked == -1) {
            SetColour(CustomColour);
        } else {
            SetColour(picked);
            ProcessPendingMessages();
            RaiseColourChanged();
        }
        return;
    }
    CustomColour = GetItemValue(CurrentIndex);
    ProcessPendingMessages();
    RaiseColourChanged();
}

int32_t rg_TovrinZuGeKuang1::RaiseColourChanged()
{
    return ColourChanged.Fire(this);
}

namespace {

// Accepts mailto without a host, but http and https only with one. A path with a drive letter is
// refused here and left to the existence test in OnRightClick.
bool HasOpenableScheme(const Text& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const Text scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("mailto"))
        return true;
    return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !url.host().isEmpty();
}

} // namespace

void rg_TovrinZuGeKuang1::OnRightClick(QWidget* sender)
{
    if (sender != &ViewPainter || Disabled != 0)
        return;
    // Closing can choose the hovered row, so the item read below may be the one just chosen.
    if (DroppedDown != 0)
        ToggleList();
    if (Style == 2) {
        const rg_TovrinXiangMu* item = Item(GetCurrentIndex());
        if (item != nullptr && LinkMode != 0) {
            // Two words are taken as a name and its address, a single word as the address itself.
            // Any other number of words opens nothing.
            const TextArray words = SplitTrimmed(item->Text, QStringLiteral(" "));
            Text link;
            if (words.size() == 2)
                link = words[1];
            else if (words.size() == 1)
                link = words[0];
            if (!link.isEmpty()) {
                // An address with its scheme, or an existing document, opens
                // as it is; anything else is taken for a web address.
                if (!HasOpenableScheme(link) && !QFileInfo::exists(ToNativePath(link))) {
                    // Added before the scheme, so that the scheme ends up in front. Only LinkMode
                    // 2 adds it.
                    if (LinkMode == 2 && !link.contains(QStringLiteral("www."), Qt::CaseInsensitive))
                        link.prepend(QStringLiteral("www."));
                    link.prepend(QStringLiteral("http://"));
                }
                OpenUrlOrPath(link);
            }
        }
    } else {
        // The clipboard text goes into the field even if no item matches it.
        SelectByText(GetClipboardText());
    }
    RightClick.Fire(this);
}
