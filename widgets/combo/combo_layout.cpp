// The combo box's geometry, its placement while the list is open, and the
// drawing of the whole control.
#include "widgets/combo/combo_box.h"

#include "core/globals/program_globals.h"
#include "platform/colours.h"
#include "platform/dpi_scale.h"
#include "widgets/drawing/text_measure.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>

namespace {
// The value 0xFF000000 stands for the system's button face colour, looked up at each drawing.
int32_t ResolveFaceColour(int32_t colour)
{
    return colour == int32_t(0xFF000000) ? SystemButtonFaceColour() : colour;
}
} // namespace

int32_t rg_TovrinZuGeKuang1::PadPixels() const
{
    return ScaleByDpi(ItemPadding);
}

int32_t rg_TovrinZuGeKuang1::GetRowHeight() const
{
    return qMax(TextHeight, Icons.MaxHeight) + PadPixels();
}

// Counts whole rows. With padding 4, rows of 24 and a list height of 124, (124 - 2) / 24 gives 5.
// A row height of 0 gives no rows instead of a division by zero.
int32_t rg_TovrinZuGeKuang1::GetVisibleRowCount() const
{
    const int32_t row = GetRowHeight();
    return row > 0 ? (ListHeight - PadPixels() / 2) / row : 0;
}

// With the indicator hidden the result lies past the right edge by just the margin that Relayout
// subtracts again, so the edit field then ends one pixel before the edge. Otherwise a width of 200
// and a field height of 24 give 200 - 3 - 6 = 191.
int32_t rg_TovrinZuGeKuang1::GetIndicatorLeft() const
{
    const int32_t w = BufferPainter.ClientWidth();
    if (HideIndicator != 0)
        return w - 1 + FieldHeight / 8;
    return w - FieldHeight / 8 - FieldHeight / 4;
}

// Must match how PaintItem advances PaintLeft. With padding 4, icons 16 wide and a caption of 40
// this gives 16 + 8 + 40 + 4 = 68; PaintItem starts at 4, adds 20 for the icon and 44 for the
// caption, and also reaches 68.
int32_t rg_TovrinZuGeKuang1::FieldTextLeft() const
{
    int32_t left = 0;
    if (Icons.MaxWidth >= 1)
        left += Icons.MaxWidth + 2 * PadPixels();
    if (CaptionWidth > 0)
        left += CaptionWidth + PadPixels() * (Icons.MaxWidth >= 1 ? 1 : 2);
    return left;
}

int32_t rg_TovrinZuGeKuang1::FieldTop() const
{
    return DroppedDown != 0 && ListAbove != 0 ? ListHeight : 0;
}

// Sets ListHeight and ListAbove from the field's top in the coordinates of the current parent. In
// a parent 600 high with a field of 24, a list of 200 at top 500 has only 100 below and goes above
// at full height. A list of 500 at top 200 stays below, cut to 376.
int32_t rg_TovrinZuGeKuang1::ComputeListHeight(int32_t top)
{
    if (top == int32_t(0x80000000))
        top = y();
    int32_t parentHeight = 0;
    if (parentWidget() != nullptr)
        parentHeight = parentWidget()->height();
    else if (screen() != nullptr)
        parentHeight = screen()->availableGeometry().height();
    ListHeight = PadPixels() + ItemCount() * GetRowHeight();
    const int32_t below = parentHeight - top;
    ListAbove = 0;
    if (below >= ListHeight + FieldHeight) {
        // The whole list fits below.
    } else if (top + FieldHeight < below) {
        ListHeight = below - FieldHeight;
    } else {
        ListAbove = 1;
        if (top < ListHeight)
            ListHeight = top;
    }
    // A field lying outside its parent can leave negative room.
    if (ListHeight < 0)
        ListHeight = 0;
    return ListHeight;
}

// Acts only when DroppedDown differs from its last seen value, so repeated calls are harmless to
// the placement. Opening moves the control into the top window, where its former parent no longer
// clips the list; closing takes it back. Without a separate top window it grows and shrinks in
// place.
void rg_TovrinZuGeKuang1::UpdateFloatingParent()
{
    const bool opening = DroppedDown != 0 && LastDroppedDown == 0;
    const bool closing = DroppedDown == 0 && LastDroppedDown != 0;
    // Moving the control runs its size handler and may relayout it again
    // before this call ends; that relayout finds the placement done.
    LastDroppedDown = DroppedDown;
    if (!FloatParent.isNull() && !HomeParent.isNull()) {
        if (opening) {
            // Kept in the home parent's coordinates, for the way back.
            SavedRect = geometry();
            // A layout keeps the control's place for it while it floats.
            if (QLayout* layout = HomeParent->layout(); layout != nullptr && layout->indexOf(this) != -1) {
                auto* holder = new QWidget(HomeParent);
                holder->setFixedSize(SavedRect.size());
                holder->setSizePolicy(sizePolicy());
                // replaceWidget hands back the layout item that held the control, and the caller
                // has to delete it.
                delete layout->replaceWidget(this, holder);
                placeholder_ = holder;
            }
            // Changing the parent hides a widget and costs it the focus, hence the show() and the
            // restored focus below. Closing needs the same.
            const bool hadFocus = ViewPainter.hasFocus();
            reparenting_ = true;
            setParent(FloatParent);
            const QPoint offset = HomeParent->mapTo(FloatParent.data(), QPoint(0, 0));
            // Has to follow setParent, because it measures the room in the current parent, and
            // precede PlaceSelf, which needs ListAbove and ListHeight. The offset turns home
            // coordinates into those of the top window.
            ComputeListHeight(SavedRect.top() + offset.y());
            PlaceSelf(SavedRect.left() + offset.x(),
                SavedRect.top() + offset.y() - (ListAbove != 0 ? ListHeight : 0), SavedRect.width(),
                FieldHeight + ListHeight);
            show();
            raise();
            if (hadFocus)
                ViewPainter.setFocus();
            reparenting_ = false;
        } else if (closing) {
            const bool hadFocus = ViewPainter.hasFocus();
            reparenting_ = true;
            setParent(HomeParent);
            PlaceSelf(SavedRect.left(), SavedRect.top(), width(), FieldHeight);
            if (!placeholder_.isNull()) {
                if (QLayout* layout = HomeParent->layout())
                    delete layout->replaceWidget(placeholder_, this);
                delete placeholder_.data();
            }
            show();
            if (hadFocus)
                ViewPainter.setFocus();
            reparenting_ = false;
            // Fires once the control is home again, so a handler finds the closed placement.
            DropDownClosed.Fire(this);
        }
    } else {
        if (opening) {
            ComputeListHeight(y());
            if (ListAbove != 0)
                PlaceSelf(x(), y() - ListHeight, width(), FieldHeight + ListHeight);
        } else if (closing && ListAbove != 0) {
            // Undoes the upward shift made on opening, so ListHeight and ListAbove must still hold
            // the values from then.
            PlaceSelf(x(), y() + ListHeight, width(), FieldHeight);
        }
        if (DroppedDown != 0)
            raise();
    }
}

// With rangeOnly set, only the bar's range is updated, and its place and visibility stay as they
// are; ToggleList uses this before the list is laid out.
void rg_TovrinZuGeKuang1::UpdateListScrollBar(int32_t rangeOnly)
{
    const int32_t overflow = ItemCount() - GetVisibleRowCount();
    if (overflow > 0) {
        if (overflow == LastOverflow && ScrollBar && ScrollBar->isVisibleTo(this))
            return;
        rg_TovrinGunDongTiao1* bar = ListScrollBar();
        bar->SetTotal(ItemCount());
        // Bar positions count from 1 and rows from 0. Ten items with six visible overflow by 4, so
        // positions 1 to 5 stand for first rows 0 to 4.
        bar->SetMaximum(overflow + 1);
        if (rangeOnly != 0)
            return;
        const int32_t barWidth = bar->width();
        bar->setGeometry(
            width() - barWidth - 1, ListAbove != 0 ? 0 : FieldHeight, barWidth, height() - FieldHeight);
        bar->UpdateGeometry();
        bar->show();
        bar->raise();
        LastOverflow = overflow;
    } else if (rangeOnly == 0 && ScrollBar) {
        ScrollBar->hide();
    }
}

// Places the parts, draws everything on the hidden canvas and copies it to the visible surface in
// one go. It does nothing before the control is shown or while drawing is off. The parent change
// comes first because it can set ListAbove, on which the field's top depends.
void rg_TovrinZuGeKuang1::Relayout()
{
    if (DrawEnabled == 0 || Shown == 0 || !HasWindow())
        return;
    UpdateFloatingParent();
    Painter& canvas = BufferPainter;
    const int32_t pad = PadPixels();
    const int32_t fieldTop = FieldTop();
    const int32_t indicatorLeft = GetIndicatorLeft();
    const int32_t fieldTextLeft = FieldTextLeft();

    if (Style == 2) {
        Edit.hide();
    } else {
        // Leaves one pixel for the frame and ends an eighth of the field height before the
        // indicator.
        Edit.setGeometry(fieldTextLeft + 1, fieldTop + 1, indicatorLeft - FieldHeight / 8 - fieldTextLeft - 1,
            FieldHeight - 2);
        Edit.show();
        Edit.raise();
    }

    if (DroppedDown == 0) {
        // Skipped when the height already fits, since placing the control runs the size handler,
        // which may lead back here.
        if (FieldHeight != 0 && FieldHeight != canvas.ClientHeight())
            PlaceSelf(x(), y(), width(), FieldHeight);
        if (ScrollBar)
            ScrollBar->hide();
    }
    if (canvas.BackColour() != 0xFFFFFF)
        canvas.SetBackColour(0xFFFFFF);
    canvas.ClearCanvas();
    if (DroppedDown != 0) {
        PlaceSelf(x(), y(), width(), FieldHeight + ListHeight);
        canvas.ClearCanvas();
        // Comes before the rows, as PaintItem keeps them clear of the bar only if it is visible.
        UpdateListScrollBar(0);
        ApplyPen(0xC0C0C0);
        ApplyFill(0xFFFFFF);
        int32_t rowTop;
        if (ListAbove != 0) {
            canvas.DrawRectangle(0, 0, canvas.ClientWidth(), canvas.ClientHeight() - FieldHeight);
            rowTop = pad;
        } else {
            canvas.DrawRectangle(0, FieldHeight, canvas.ClientWidth(), canvas.ClientHeight());
            rowTop = FieldHeight + pad;
        }
        // Counts the numbered rows scrolled out above. For A, [-], B, C with first row 2 it starts
        // at 1, so B is drawn as 2.
        int32_t running = 0;
        if (ShowNumbers != 0) {
            NonSeparatorCount = 0;
            for (int32_t i = 0; i < ItemCount(); ++i) {
                if (Item(i)->Text != QStringLiteral("[-]")) {
                    ++NonSeparatorCount;
                    if (i < FirstVisibleRow)
                        ++running;
                }
            }
        }
        const int32_t current = GetCurrentIndex();
        const int32_t rowHeight = GetRowHeight();
        // Goes one row past the whole ones to show a partly visible row; Item gives null past the
        // end of the list.
        for (int32_t i = FirstVisibleRow; i <= FirstVisibleRow + GetVisibleRowCount(); ++i) {
            const rg_TovrinXiangMu* item = Item(i);
            if (item == nullptr)
                continue;
            PaintLeft = pad;
            PaintTop = rowTop;
            if (ShowNumbers != 0 && item->Text != QStringLiteral("[-]"))
                ++running;
            PaintItem(*item, false, rowHeight, i == HoverRow, i == current, 0, 0, 0, running);
            rowTop += rowHeight;
        }
    }

    ApplyPen(ResolveFaceColour(Hot != 0 ? HotFrameColour : FrameColour));
    ApplyFill(ResolveFaceColour(FieldBackColour));
    // Drawn after the rows, so with the list above it covers the part of the extra row that
    // reaches into the field.
    canvas.DrawRectangle(0, fieldTop, canvas.ClientWidth(), fieldTop + FieldHeight);
    if (Style != 2) {
        if (Icons.MaxWidth >= 1 || CaptionWidth > 0)
            canvas.DrawLine(fieldTextLeft, fieldTop, fieldTextLeft, fieldTop + FieldHeight);
        // QRect::right() is the last column inside the rectangle, so the line goes one further.
        const int32_t editRight = Edit.geometry().right() + 1;
        canvas.DrawLine(editRight, fieldTop, editRight, fieldTop + FieldHeight);
    }
    PaintLeft = pad;
    PaintTop = fieldTop;
    if (const rg_TovrinXiangMu* current = Item(GetCurrentIndex())) {
        // Where the edit field shows the text, only the icon and caption are drawn. The distance
        // to the indicator is passed on for the colour swatch.
        PaintItem(*current, false, FieldHeight, 0, 0, Style != 2 ? 1 : 0,
            canvas.ClientWidth() - indicatorLeft, 1, 0);
    } else {
        rg_TovrinXiangMu blank;
        PaintItem(blank, true, FieldHeight, 0, 0, 1, 0, 1, 0);
    }

    const int32_t side = FieldHeight / 4;
    if (HideIndicator == 0 && side != 0) {
        // For a field height of 24 the squares are 6 high with gaps of 1. They start at 2, 9 and
        // 16 and end at 22, which centres them.
        const int32_t gap = side / 6;
        const bool active = IndicatorHot != 0 || DroppedDown != 0;
        ApplyPen(active ? 0xF9B7B7 : 0xAD9EB1);
        ApplyFill(active ? 0x1981F4 : 0xFFF2FA);
        int32_t top = fieldTop + (FieldHeight - 3 * side - 2 * gap) / 2;
        for (int k = 0; k < 3; ++k) {
            canvas.DrawRectangle(indicatorLeft, top, indicatorLeft + side, top + side);
            top += side + gap;
        }
    }
    canvas.CopyCanvasTo(ViewPainter);
}

void rg_TovrinZuGeKuang1::OnCreated()
{
    if (NoTabStop == 0)
        ViewPainter.setFocusPolicy(Qt::StrongFocus);
    // The focus given to the control goes to the part that takes the keys:
    // the edit field of an editable box, the surface of a list-only one.
    if (Style == 2)
        setFocusProxy(&ViewPainter);
    else
        setFocusProxy(&Edit);
    HomeParent = parentWidget();
    // Stays null when the parent is itself the window, and the list then opens inside that parent.
    FloatParent = nullptr;
    if (!HomeParent.isNull()) {
        QWidget* top = HomeParent;
        while (!top->isWindow() && top->parentWidget() != nullptr)
            top = top->parentWidget();
        if (top != HomeParent)
            FloatParent = top;
    }
    if (ColourMode > 0)
        SetTip(Text());
    if (!FontSpec.isEmpty()) {
        // The font has to reach the canvas before the text height and caption are measured. Font
        // keeps a copy from which PaintItem builds each row's font.
        const QFont font = ControlFontFromSpecText(FontSpec, QApplication::font(), logicalDpiY()).Font;
        BufferPainter.setFont(font);
        Edit.setFont(font);
        Font.FromSpecText(FontSpec);
    }
    TextHeight = MeasureTextHeight(&BufferPainter, MeasureSampleText, FontSpec);
    MeasureCaption();
    // Both sizes must be given, or the icons take the text height as their size; that is why the
    // text is measured first.
    if (IconWidth != 0 && IconHeight != 0)
        Icons.ResizeAll(IconWidth, IconHeight, 0);
    else
        Icons.ResizeAll(TextHeight, TextHeight, 1);
    Icons.Measure();
}
