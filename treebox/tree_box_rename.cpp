// In-place rename and drag feedback of the tree box. The box never moves
// items itself: a drop hands both ends of the gesture to the owner.
#include "treebox/tree_box.h"

#include "core/files/node_name.h"
#include "platform/cursors.h"
#include "platform/key_state.h"
#include "platform/message_loop.h"
#include "platform/virtual_keys.h"
#include "platform/window_helpers.h"
#include "widgets/dialog_hooks.h"

#include <QApplication>

namespace {
constexpr int64_t HelpCursor = 32651;
constexpr int64_t ArrowCursor = 32512;
constexpr int32_t WarningIcon = 48;
constexpr int64_t AutoScrollInterval = 500;

const Text BadNameTip
    = QStringLiteral("名称不能为空，不能是“.”或“..”，也不能含有 \\ / : * ? \" < > | 或控制字符。");
} // namespace

int32_t rg_TovrinShuXingKuang::BeginRename(int32_t item, int32_t row)
{
    if (DragEnabled != 0 && Dragging != 0)
        return 0;
    Text name = GetItemText(item);
    if (BeforeRename.Fire(this, item, name) != 0)
        return 0;
    if (row == -1) {
        if (item == GetSelectedItem()) {
            TreeItemLocator locator;
            EnsureVisible(item, locator);
        } else {
            SelectItem(item);
        }
    }
    int32_t slot = int32_t(RowItems.indexOf(GetSelectedItem()));
    if (slot < 0 || SelectedItem == -1)
        slot = row;
    if (!IsDrawnRow(slot))
        return 0;
    Renaming = 1;
    // A row drawn bold is edited in the regular face.
    RenameBox.setFont(ControlFontFromSpecText(RowFontSpec(), QApplication::font(), logicalDpiY()).Font);
    const int32_t x = SurfaceLeft + RowHitLeft[slot] + IconSize + Margin - 1;
    const int32_t y = slot * (RowGap + RowHeight) + Margin;
    int32_t w = RowHitRight[slot] - RowHitLeft[slot] - IconSize - Margin + 6;
    w = qMax(w, 3 * TextHeight);
    if (x + w > ClientWidth())
        w = ClientWidth() - x;
    RenameBox.setGeometry(x, y, qMax(1, w), RowHeight);
    RenameBox.setText(name);
    RenameOriginalText = RenameBox.text();
    RenameItem = item;
    RenameBox.show();
    RenameBox.raise();
    RenameBox.selectAll();
    RenameBox.setFocus();
    return 1;
}

void rg_TovrinShuXingKuang::FinishRename(QObject* sender)
{
    if (sender != &RenameBox || !RenameBox.isVisible())
        return;
    const bool hadFocus = RenameBox.hasFocus();
    // Hiding moves the focus away, which calls this again; the box is hidden
    // by then, so that call does nothing.
    RenameBox.hide();
    const Text newName = RenameBox.text();
    if (!IsValidNodeName(newName) || item_record::NameHoldsMarker(newName)) {
        // A name that cannot be a node's file name is refused here, before
        // the owner is asked; the item keeps its name.
        ShowTipBox(window(), &RowSurface, BadNameTip, WarningIcon, 0, 0, 1, NameWarningTipMs);
    } else if (AfterRename.Fire(this, RenameItem, RenameOriginalText, newName) == 0) {
        TreeItemLocator locator;
        if (RenameItem >= 0 && RenameItem < ItemCount && LocateItem(RenameItem, locator, 0)) {
            SetItem(RenameItem, newName, LeaveImage, LeaveUserData, LeaveState, LeaveCheck, LeaveExtra,
                locator, true);
            if (AutoRedraw)
                Relayout(-1);
        }
    }
    Renaming = 0;
    if (hadFocus && !destroying_)
        RowSurface.setFocus();
}

void rg_TovrinShuXingKuang::StepDrag()
{
    if (DragEnabled == 0 || DragArmed == 0 || PressHit.Item == -1)
        return;
    // The drag lives only while the press that armed it is held: a release
    // anywhere, or a press elsewhere, moves the tracker's count. A release
    // the surface never saw went to another window (a page that took the
    // mouse, a message box), so the drag ends there without a drop.
    if (!IsKeyDown(VirtualKey::LeftButton) || PointerButtonEventCount() != DragPressCount) {
        CancelDrag();
        return;
    }
    if (Dragging == 0) {
        // An unsteady click is no drag: the pointer must first move past
        // the drag distance from the press.
        const int32_t distance = qAbs(MouseHit.X - PressHit.X) + qAbs(MouseHit.Y - PressHit.Y);
        if (distance < DragStartDistance())
            return;
    }
    if (LastDragHit.Item == MouseHit.Item && LastDragHit.Part == MouseHit.Part
        && LastDragHit.Zone == MouseHit.Zone)
        return;
    LastDragHit.AssignFrom(MouseHit);
    if (Dragging == 0) {
        // The drag begins with the first such move that changes the target.
        Dragging = 1;
        RowSurface.setCursor(CursorFromSystemId(HelpCursor));
    }
    Relayout(-1);
    DragHover.Fire(this, PressHit, MouseHit);
    if (VerticalBarShown != 0) {
        int32_t step = 0;
        if (MouseRow + 2 >= RowsInView)
            step = 2;
        else if (MouseRow < 1)
            step = -2;
        const int64_t now = GetTickCount64Ms();
        if (step != 0 && (LastAutoScrollTick == 0 || now - LastAutoScrollTick > AutoScrollInterval)) {
            LastAutoScrollTick = now;
            VerticalBar.SetPosition(VerticalBar.Position + step);
        }
    }
}

void rg_TovrinShuXingKuang::EndDrag()
{
    Dragging = 0;
    RowSurface.setCursor(CursorFromSystemId(ArrowCursor));
    Relayout(-1);
    FireDrop(PressHit, MouseHit);
}

void rg_TovrinShuXingKuang::CancelDrag()
{
    DragArmed = 0;
    if (Dragging == 0)
        return;
    Dragging = 0;
    RowSurface.setCursor(CursorFromSystemId(ArrowCursor));
    Relayout(-1);
}
