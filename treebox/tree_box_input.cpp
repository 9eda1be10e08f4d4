// The tree box's keyboard and mouse: hit records, the key map, presses,
// releases, double clicks and hovering with row tips.
#include "treebox/tree_box.h"

#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "platform/window_helpers.h"

using namespace item_record;

namespace {
constexpr int32_t AltOnly = 0x4000;

// a < x < a + size, without overflowing for a column that is not there.
bool StrictlyInside(int32_t x, int32_t start, int32_t size)
{
    return int64_t(start) < x && int64_t(x) < int64_t(start) + size;
}
} // namespace

// The result is not checked against the rows drawn, so callers ask IsDrawnRow before indexing.
// With Margin 4 and pitch 20, y 43 gives slot 1 and y -20 gives slot -1.
int32_t rg_TovrinShuXingKuang::RowSlotAt(int32_t y) const
{
    const int32_t pitch = qMax(1, RowHeight + RowGap);
    return (y - Margin) / pitch; // truncated toward zero: above the first row is slot 0
}

// Also moves MouseRow, which the release, the double click and the row tips read afterwards. Below
// the rows zone is left as it came in, so callers pass their previous zone.
int32_t rg_TovrinShuXingKuang::HitTest(int32_t x, int32_t y, int32_t& part, int32_t& zone)
{
    const int32_t pitch = qMax(1, RowHeight + RowGap);
    const int32_t slot = RowSlotAt(y);
    MouseRow = slot;
    if (!IsDrawnRow(slot)) {
        part = RowPart::BelowRows;
        return -1;
    }
    // The item span is tested before the boxes here; with FullRowSelect it starts at 0, so a
    // pointer over a box counts as Item. PressedPart uses the other order.
    if (RowHitLeft[slot] < x && x < RowHitRight[slot])
        part = RowPart::Item;
    else if (StrictlyInside(x, RowCheckBoxX[slot], ExpandBoxSize))
        part = RowPart::CheckBox;
    else if (StrictlyInside(x, RowExpandBoxX[slot], ExpandBoxSize))
        part = RowPart::ExpandBox;
    else
        part = RowPart::Elsewhere;
    // The thirds of the row's whole slot: its row and the gap below it.
    const int32_t offset = y - (slot * pitch + Margin);
    // With pitch 30, offset 19 gives 57 / 30 = 1, the middle third. The bound is needed because
    // slot 0 also takes points above the first row, whose offset is negative.
    zone = qBound(0, offset * 3 / pitch, 2);
    return RowItems[slot];
}

// The boxes come first so that a press on them still toggles when FullRowSelect stretches the item
// span over them. The slot must already have passed IsDrawnRow.
int32_t rg_TovrinShuXingKuang::PressedPart(int32_t x, int32_t slot) const
{
    if (StrictlyInside(x, RowExpandBoxX[slot], ExpandBoxSize))
        return RowPart::ExpandBox;
    if (StrictlyInside(x, RowCheckBoxX[slot], ExpandBoxSize))
        return RowPart::CheckBox;
    return RowHitLeft[slot] < x && x < RowHitRight[slot] ? RowPart::Item : RowPart::Elsewhere;
}

int32_t rg_TovrinShuXingKuang::ItemAt(const QPoint& point) const
{
    const int32_t slot = RowSlotAt(point.y());
    // SurfaceLeft is zero or negative; subtracting it turns a point in the view into surface
    // coordinates: x 10 with SurfaceLeft -40 is 50.
    if (!IsDrawnRow(slot) || PressedPart(point.x() - SurfaceLeft, slot) != RowPart::Item)
        return -1;
    return RowItems[slot];
}

int32_t rg_TovrinShuXingKuang::ItemSelectedByPressAt(const QPoint& point) const
{
    return MouseDownBusy != 0 ? -1 : ItemAt(point);
}

// Patches the row list in place once the item's state byte has been written, which spares a full
// rebuild for one flip.
void rg_TovrinShuXingKuang::SpliceRowsAfterFlip(int32_t item, bool expanded)
{
    if (VisibleRowListKey != ChangeCount())
        return;
    const int32_t offset = RowOffsetNear(item, selectionRowHint_);
    if (offset < 0) {
        // An item without a row cannot be patched; keys of -1 mark the row list and the offset
        // cache as stale.
        VisibleRowListKey = -1;
        ItemOffsetCache.Key = -1;
        return;
    }
    selectionRowHint_ = offset;
    TreeItemLocator locator;
    ByteBuffer rows;
    const int32_t count = CollectVisibleRows(item, locator, rows);
    if (count <= 0)
        return;
    if (expanded) {
        // The item number fills bytes offset + 2 to offset + 5 of the list, so its descendants
        // start at offset + 6. For offset 18, two rows are inserted or removed as 12 bytes from
        // byte 24.
        VisibleRowList.insert(offset + 6, rows);
        VisibleRowCount += count;
    } else {
        VisibleRowList.remove(offset + 6, qsizetype(count) * 6);
        VisibleRowCount -= count;
    }
}

void rg_TovrinShuXingKuang::HandleKeyDown(int32_t key, int32_t keyFlags)
{
    if (key == VirtualKey::Up || key == VirtualKey::Down) {
        if (VisibleRowListKey != ChangeCount())
            RefreshVisibleRowList();
        {
            // The lock covers only the flag, so SelectItem runs without it. The cleared flag makes
            // a step that arrives meanwhile drop out.
            MutexLocker locker(KeyNavigationLock);
            if (VisibleRowCount == 0 || KeyNavigationReady == 0)
                return; // dropped, with its KeyDown
            KeyNavigationReady = 0;
        }
        const int32_t selected = GetSelectedItem();
        // The selection's row is looked for where it was last seen, so a held
        // key does not search the whole row list at each step.
        const int32_t offset = selected == -1 ? -1 : RowOffsetNear(selected, selectionRowHint_);
        // Rows count from 1 here: offset 12 is row 3, so Down goes to 4 and Up to 2. Stepping past
        // either end wraps to the other.
        int32_t row = (offset < 0 ? 0 : offset / 6) + 1 + (key == VirtualKey::Up ? -1 : 1);
        if (row < 1)
            row = VisibleRowCount;
        if (row > VisibleRowCount)
            row = 1;
        SelectionCause = 2;
        if (VisibleRowList.size() >= qsizetype(row) * 6 + 2) {
            selectionRowHint_ = (row - 1) * 6;
            SelectItem(ReadInt32(VisibleRowList, int64_t(row - 1) * 6 + 2));
        }
        SelectionCause = 0;
        {
            MutexLocker locker(KeyNavigationLock);
            KeyNavigationReady = 1;
        }
        KeyDown.Fire(this, key, keyFlags);
        return;
    }
    if ((key == VirtualKey::Right || key == VirtualKey::Left) && keyFlags == AltOnly) {
        if (HorizontalBarShown != 0)
            HorizontalBar.SetPosition(HorizontalBar.Position + (key == VirtualKey::Right ? 1 : -1));
    } else if (key == VirtualKey::Right || key == VirtualKey::Left) {
        const int32_t selected = GetSelectedItem();
        if (selected != -1 && FireBeforeExpandToggle(selected) == 0) {
            TreeItemLocator locator;
            if (LocateItem(selected, locator, 0)) {
                // locator[1] is the record's last byte and the header ends there, so the
                // subtraction finds the header's first byte.
                const int64_t at = int64_t(locator[1]) - HeaderSize + 1 + kStateOffset;
                const uint8_t old = ReadByte(ItemBuffer, at);
                const bool right = key == VirtualKey::Right;
                // Bit 0 is kept, and 2 is set by Right or cleared by Left: 1 becomes 3 on Right, 3
                // becomes 1 on Left. Old values other than 1 and 3 count as bit 0 unset.
                const uint8_t now = uint8_t((old == 1 || old == 3 ? 1 : 0) + (right ? 2 : 0));
                WriteByte(ItemBuffer, at, now);
                // Right on an item already expanded must not splice, or its rows would enter the
                // list twice.
                if (IsExpandedState(old) != IsExpandedState(now))
                    SpliceRowsAfterFlip(selected, right);
                if (AutoRedraw)
                    Relayout(-1);
            }
        }
    } else if (key == VirtualKey::F1 + 1) { // F2
        if (GetSelectedItem() != -1)
            BeginRename(SelectedItem, -1);
    }
    KeyDown.Fire(this, key, keyFlags);
}

void rg_TovrinShuXingKuang::HandleMouseDown(int32_t button, int32_t x, int32_t y)
{
    if (button == 0 && DragEnabled != 0) {
        CancelDrag();
        int32_t part = 0;
        int32_t zone = PressHit.Zone;
        const int32_t item = HitTest(x, y, part, zone);
        PressHit.X = x;
        PressHit.Y = y;
        PressHit.Part = part;
        PressHit.Zone = zone;
        PressHit.Item = item;
        LastDragHit.AssignFrom(PressHit);
        DragArmed = 1;
        DragPressCount = PointerButtonEventCount();
    }
    // Handlers fired below may let another press in; it is ignored until the flag is cleared, so
    // each way out of this method has to clear it.
    if (MouseDownBusy != 0)
        return;
    MouseDownBusy = 1;
    RenameArmed = 0;
    const int32_t slot = RowSlotAt(y);
    MouseRow = slot;
    if (IsDrawnRow(slot)) {
        const int32_t item = RowItems[slot];
        const int32_t part = PressedPart(x, slot);
        if (button == 0 && part == RowPart::ExpandBox) {
            if (FireBeforeExpandToggle(item) == 0) {
                TreeItemLocator locator;
                SetExpanded(item, true, true, locator);
                ExpandToggled.Fire(this, item);
            }
            MouseDownBusy = 0;
            return;
        }
        if (button == 0 && part == RowPart::CheckBox) {
            if (BeforeCheckToggle.Fire(this, item) == 0) {
                TreeItemLocator locator;
                SetItem(item, std::nullopt, LeaveImage, LeaveUserData, LeaveState, StepCheck, LeaveExtra,
                    locator, false);
                CheckToggled.Fire(this, item);
            }
            MouseDownBusy = 0;
            return;
        }
        if (RowHitLeft[slot] < x && x < RowHitRight[slot]) {
            const int32_t old = GetSelectedItem();
            SelectedItem = item;
            // The row offset of the pressed slot: position 5 and slot 2 give (5 - 1 + 2) * 6 = 36,
            // where the next key step starts looking.
            selectionRowHint_ = (VerticalBar.Position - 1 + slot) * 6;
            Relayout(-1);
            if (item != old || ReselectNotifies != 0)
                FireSelectionChanged(SelectedItem, button == 0 ? 1 : 3, item == old ? 1 : 0);
            if (button != 0)
                RightClick.Fire(this);
            // Renaming needs a left press on the item that was already selected, to the right of
            // its icon.
            if (button == 0 && item == old && RenameOnClick != 0 && x > RowHitLeft[slot] + IconSize + Margin)
                RenameArmed = 1;
            if (button == 0)
                FireItemMouseDown(SelectedItem);
            MouseDownBusy = 0;
            return;
        }
    }
    FireItemMouseDown(-1);
    if (ClickEmptyClearsSelection != 0) {
        SelectedItem = -1;
        Relayout(-1);
        FireSelectionChanged(-1, 1, 0);
    }
    MouseDownBusy = 0;
}

void rg_TovrinShuXingKuang::HandleLeftButtonUp(int32_t, int32_t y)
{
    DragArmed = 0;
    if (DragEnabled != 0 && Dragging != 0) {
        // Only the release of the press that began the drag drops; a drag
        // that outlived its press ends without one.
        if (PointerButtonEventCount() == DragPressCount + 1)
            EndDrag();
        else
            CancelDrag();
        return;
    }
    if (RenameArmed == 0)
        return;
    ReleaseRow = RowSlotAt(y);
    // The armed flag outlives the release, so a double click or a new press can still call the
    // rename off by clearing it.
    if (ReleaseRow == MouseRow && IsDrawnRow(ReleaseRow))
        RenameTimer.SetInterval(200);
    else
        RenameArmed = 0;
}

// No y is passed: the row is the one MouseRow kept from the last press or move.
void rg_TovrinShuXingKuang::HandleDoubleClick(int32_t x)
{
    if (Renaming != 0 || !IsDrawnRow(MouseRow))
        return;
    const int32_t slot = MouseRow;
    // HandleMouseDown toggles the boxes itself; without this exit a double click there would also
    // flip the item.
    if (StrictlyInside(x, RowExpandBoxX[slot], ExpandBoxSize)
        || StrictlyInside(x, RowCheckBoxX[slot], ExpandBoxSize))
        return;
    if (!(RowHitLeft[slot] < x && x < RowHitRight[slot]))
        return;
    RenameArmed = 0;
    // The row's own item, the one whose veto was asked, is toggled.
    const int32_t item = RowItems[slot];
    if (FireBeforeExpandToggle(item) != 0)
        return;
    TreeItemLocator locator;
    SetItem(
        item, std::nullopt, LeaveImage, LeaveUserData, ToggleState, LeaveCheck, LeaveExtra, locator, false);
}

void rg_TovrinShuXingKuang::HandleMouseMove(int32_t x, int32_t y)
{
    int32_t part = 0;
    int32_t zone = MouseHit.Zone;
    const int32_t item = HitTest(x, y, part, zone);
    MouseHit.X = x;
    MouseHit.Y = y;
    MouseHit.Part = part;
    MouseHit.Zone = zone;
    MouseHit.Item = item;
    if (part == RowPart::Item && item != -1) {
        HoverItem = item;
        if (HoverItem != LastHoverItem) {
            LastHoverItem = HoverItem;
            if (HotTrack != 0)
                Relayout(-1);
            HoverItemChanged.Fire(this, item);
            // Looked up only after the relayout and the event, since a layout pass rebuilds
            // RowTips.
            const auto found = RowTips.find(MouseRow);
            const Text rowTip = found == RowTips.end() ? Text() : found->second;
            if (ToolTipText.isEmpty())
                SetRowSurfaceTip(rowTip);
            else if (rowTip.isEmpty())
                SetRowSurfaceTip(ToolTipText);
            else
                SetRowSurfaceTip(rowTip + QStringLiteral(" | ") + ToolTipText);
        }
    } else {
        // Forgetting the item on leaving makes HoverItemChanged fire again when the pointer
        // returns to the same row.
        if (part != RowPart::Item)
            HoverItem = -1;
        SetRowSurfaceTip(Text());
        if (HoverItem != LastHoverItem) {
            LastHoverItem = HoverItem;
            if (HotTrack != 0)
                Relayout(-1);
        }
    }
    StepDrag();
}
