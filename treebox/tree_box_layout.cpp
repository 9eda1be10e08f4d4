// The tree box's layout: row geometry at the DPI factor, the relayout pass
// with its latch, the surfaces' sizes, the scroll bars' ranges and the
// mapping of their positions to rows and pixels, and the scrolling part of
// EnsureVisible.
#include "treebox/tree_box.h"
#include "treebox/tree_box_rows.h"

#include "core/texts/text_utils.h"
#include "platform/dpi_scale.h"
#include "widgets/drawing/text_measure.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

using namespace item_record;

Text rg_TovrinShuXingKuang::RowFontSpec() const
{
    return FontName + QStringLiteral(", ") + Text::number(FontSize) + QStringLiteral(", 0, 0, 0, 0, 0");
}

int32_t rg_TovrinShuXingKuang::Centred(int32_t difference) const
{
    // Halves away from zero.
    return int32_t(std::round(difference * 0.5));
}

int32_t rg_TovrinShuXingKuang::ExpandColumnX(int32_t level) const
{
    int32_t x = Margin + ScaleByDpi(LeftIndent) + level * (Margin + ExpandBoxSize);
    if (level == 1 && Level1Indent != 0)
        x += ScaleByDpi(Level1Indent);
    return x;
}

int32_t rg_TovrinShuXingKuang::VisibleWidth() const
{
    return qMax(1, ClientWidth() - (VerticalBarShown ? VerticalBarWidth() + 1 : 0));
}

void rg_TovrinShuXingKuang::ApplyRowFont(bool bold, bool underline)
{
    rg_TovrinZiTiLei1 font;
    font.AssignFrom(rowFont_);
    font.Bold = bold ? 1 : 0;
    font.Underline = underline ? 1 : 0;
    const Text fontText = font.ToSpecText();
    // appliedFontSpec_ must match the surface's font, because an equal spec skips setFont and
    // LayOutRow measures with that spec.
    if (fontText == appliedFontSpec_)
        return;
    appliedFontSpec_ = fontText;
    // A face or size that cannot be used falls back to the default font.
    DrawingSurface.setFont(ControlFontFromSpecText(fontText, QApplication::font(), logicalDpiY()).Font);
}

// The order matters: the font must be applied before the text is measured, and the row height
// needs the box and text sizes.
void rg_TovrinShuXingKuang::ComputeGeometry()
{
    ExpandBoxSize = int32_t(std::trunc(15 * DpiFactor()));
    if (ExpandBoxSize % 2 == 0)
        ++ExpandBoxSize; // odd, so the plus and minus strokes sit in the middle
    ExpandColumnWidth = ExpandBoxSize;
    rowFont_.FromSpecText(RowFontSpec());
    rowFontSpec_ = rowFont_.ToSpecText();
    // Plain style, so that TextHeight does not depend on the style of the row laid out last.
    ApplyRowFont(false, false);
    TextHeight = MeasureTextHeight(&DrawingSurface, QStringLiteral("A"), appliedFontSpec_);
    RowHeight = ItemHeight >= 1 ? int32_t(std::trunc(ItemHeight * DpiFactor())) : TextHeight;
    RowHeight = qMax(RowHeight, ExpandBoxSize);
    RowHeight = qMax(RowHeight, TextHeight);
    RowHeight = qMax(RowHeight, IconSize);
    CheckBoxSize = CheckBoxes != 0 ? ExpandBoxSize : 0;
    const int32_t pitch = qMax(1, RowGap + RowHeight);
    // A partly visible row counts too: height 100 with pitch 30 gives 3 + 1 = 4 rows.
    RowsInView = ClientHeight() / pitch + (ClientHeight() % pitch != 0 ? 1 : 0);
}

// Builds a locator for the record that starts at this byte: its start, last byte and level. At the
// end of the buffer or at an incomplete header the locator is left unchanged.
bool rg_TovrinShuXingKuang::LocatorAt(int32_t recordStart, TreeItemLocator& locator) const
{
    RecordWalker walk(ItemBuffer, HeaderSize, recordStart);
    if (!walk.Next() || !walk.HeaderComplete())
        return false;
    locator = TreeItemLocator { walk.Start(), walk.LastByte(), walk.Level() };
    return true;
}

void rg_TovrinShuXingKuang::Relayout(int32_t topItem)
{
    if (!AutoRedraw)
        return;
    if (Shown == 0 || !HasWindow() || destroying_) {
        // Without a shown window nothing is drawn, but the caches and the row
        // list stay current for the keys and for the owner's queries.
        TreeItemStore::Relayout(topItem);
        return;
    }
    // A call made while a pass runs does not nest. It leaves the wanted top item, and the running
    // pass starts over when it finds a repeat request.
    if (!RelayoutLatch.TryBegin()) {
        // The running pass starts over; it takes the top item asked for here.
        if (topItem >= 0)
            pendingTopItem_ = topItem;
        return;
    }
    RunRelayoutPasses(topItem);
}

// Needs the latch taken by Relayout and gives it back at the single return. Rounds 0 to 15 may
// start over; round 16 runs to the end, whatever is asked meanwhile.
void rg_TovrinShuXingKuang::RunRelayoutPasses(int32_t topItem)
{
    for (int32_t round = 0;; ++round) {
        if (pendingTopItem_ >= 0) {
            topItem = pendingTopItem_;
            pendingTopItem_ = -1;
        }
        if (!IndexTasksOff)
            StartIndexTasks();
        const int32_t background = GreyedOut != 0 ? 0xECECEC : BackColour;
        if (DrawingSurface.BackColour() != background)
            DrawingSurface.SetBackColour(background);
        if (TextBackColour == -1)
            TextBackColour = DrawingSurface.BackColour();
        if (topItem >= 0) {
            if (topItem != TopItem)
                TopRowLocator.clear();
            TopItem = topItem;
        }
        // Cleared so that a repeated round does not bring this top item back.
        topItem = -1;
        ComputeGeometry();
        // The five lists share the slot as their index and must be emptied and filled together, as
        // the hit tests read them side by side.
        RowItems.clear();
        RowExpandBoxX.clear();
        RowCheckBoxX.clear();
        RowHitLeft.clear();
        RowHitRight.clear();
        if (VisibleRowListKey != ChangeCount()) {
            RefreshVisibleRowList();
            TopRowLocator.clear();
        }
        // RowsInView may include a partly visible row, which does not count here: with 4 in view
        // the bar appears from the fourth row on.
        VerticalBarShown = RowsInView - 1 < VisibleRowCount ? 1 : 0;
        const int32_t visibleWidth = VisibleWidth();
        if (DrawingSurface.width() != visibleWidth || DrawingSurface.height() != ClientHeight()) {
            DrawingSurface.resize(visibleWidth, ClientHeight());
            RowSurface.resize(visibleWidth, ClientHeight());
        }
        if (RowSurface.pos() != QPoint(0, 0))
            RowSurface.move(0, 0);

        QList<RowLayout> rows;
        // Asked again meanwhile: start over (a bounded number of times, so
        // that a handler that always asks again cannot hold the pass).
        if (!LayOutRows(rows, round < 16))
            continue;
        int32_t widest = 0;
        for (const RowLayout& row : rows)
            widest = qMax(widest, row.textRight + Margin);
        SurfaceWidth = qMin(WidestSurface, qMax(widest, visibleWidth));
        HorizontalBarShown
            = NoHorizontalScrollBar == 0 && SurfaceWidth > visibleWidth && VerticalBar.ThumbDragging == 0 ? 1
                                                                                                          : 0;
        // The horizontal position p shows the surface from (p - 1) text
        // heights; the last position shows its right edge.
        SurfaceLeft = 0;
        if (HorizontalBarShown != 0 && TextHeight > 0) {
            const int32_t maximum = HorizontalMaximum();
            const int32_t position = qBound(1, horizontalPosition_, maximum);
            // Text height 16, view 200 and surface 260 give a maximum of 5: position 3 puts the
            // surface at -32, and position 5 at 200 - 260 = -60, not -64.
            SurfaceLeft = position >= maximum ? visibleWidth - SurfaceWidth : (1 - position) * TextHeight;
            SurfaceLeft = qBound(qMin(0, visibleWidth - SurfaceWidth), SurfaceLeft, 0);
        }

        // The old canvas stays until the rows are laid out, so a round given up in LayOutRows has
        // erased nothing.
        DrawingSurface.ClearCanvas();
        for (const RowLayout& row : rows)
            PaintRow(row);
        if (ShowLines != 0)
            PaintConnectingLines(rows);

        RowTips.clear();
        for (const RowLayout& row : rows) {
            // Text is clipped when it runs past the right end of the view or starts left of it:
            // with SurfaceLeft -32 a text at x 20 is cut.
            const bool clipped
                = row.textRight + SurfaceLeft > ClientWidth() - (VerticalBarShown ? VerticalBarWidth() : 0)
                || row.textX < -SurfaceLeft;
            RowTips[row.slot] = clipped ? row.fullText.left(LongestRowText) : Text();
        }
        // LayOutRows looks for requests only before each row, so those made during the last row or
        // while painting are picked up here.
        if (RelayoutLatch.TakeRepeatRequest() != 0 && round < 16)
            continue;

        UpdateScrollBars();
        if (VerticalBarShown == 0 && TopItem != 0 && round < 16) {
            // Everything fits: show it from the first row.
            topItem = 0;
            continue;
        }
        DrawingSurface.CopyCanvasTo(RowSurface);
        if (RelayoutLatch.TakeRepeatRequest() != 0 && round < 16)
            continue;
        RelayoutLatch.End();
        return;
    }
}

// Returns false only when a restart was asked for. An empty tree or a top item that cannot be
// located gives true with no rows.
bool rg_TovrinShuXingKuang::LayOutRows(QList<RowLayout>& rows, bool restartable)
{
    if (TopItem < 0 || TopItem >= ItemCount)
        return true;
    TreeItemLocator locator;
    if (topLocatorKey_ == ChangeCount() && TopRowLocator.size() >= 2) {
        locator = TopRowLocator;
    } else {
        // Without the offset cache a row of the last pass above the new top
        // spares scanning from the first item.
        const KnownRow* from = nullptr;
        if (!IsCacheUsable(ItemOffsetCache)) {
            for (const KnownRow& known : knownRows_) {
                // The nearest known row at or above the new top is taken: with rows 100 and 120
                // known and 121 wanted, the scan starts at 120.
                if (known.key == ChangeCount() && known.item <= TopItem && known.locator.size() >= 2
                    && (from == nullptr || known.item > from->item))
                    from = &known;
            }
        }
        if (from != nullptr)
            locator = from->locator;
        if ((from == nullptr || from->item != TopItem)
            && !LocateItem(TopItem, locator, from != nullptr ? from->item : 0))
            return true;
    }
    int32_t item = TopItem;
    rows.reserve(RowsInView);
    for (int32_t slot = 0; slot < RowsInView; ++slot) {
        if (restartable && RelayoutLatch.TakeRepeatRequest() != 0)
            return false;
        if (slot == 0) {
            // Kept with the change count it is valid for, so the next pass with the same top needs
            // no search.
            TopRowLocator = locator;
            topLocatorKey_ = ChangeCount();
        }
        RowLayout row;
        row.slot = slot;
        row.item = item;
        row.locator = locator;
        LayOutRow(row);
        RowItems.append(row.item);
        RowExpandBoxX.append(row.expandBoxX);
        RowCheckBoxX.append(row.checkBoxX);
        RowHitLeft.append(row.hitLeft);
        RowHitRight.append(row.hitRight);
        rows.append(row);
        // Entry 0 holds the first row and entry 1 is overwritten by each later one, so it ends as
        // the last row.
        knownRows_[slot == 0 ? 0 : 1] = KnownRow { item, locator, ChangeCount() };

        // The next row: the next record, or the one after a collapsed subtree.
        int32_t next = item + 1;
        int32_t nextStart = locator[1] + 1;
        if (!IsExpandedState(row.state)) {
            SubtreeRange range;
            TreeItemLocator own = locator;
            // Collapsed: item 5 with 3 descendants is followed by item 9, whose record starts one
            // byte after the subtree's last byte.
            const int32_t descendants = GetSubtreeRange(item, own, range, false);
            if (descendants < 0)
                break;
            next = item + 1 + descendants;
            if (descendants > 0)
                nextStart = range[1] + 1;
        }
        if (next >= ItemCount || !LocatorAt(nextStart, locator))
            break;
        item = next;
    }
    return true;
}

void rg_TovrinShuXingKuang::LayOutRow(RowLayout& row)
{
    const int32_t start = row.locator[0];
    const int32_t headerStart = row.locator[1] - HeaderSize + 1;
    // A record is the name, a marker and the header, in this order; the header is found from the
    // record's end, and the name stops before the marker.
    const int32_t marker = headerStart - MarkerLength;
    row.level = row.locator.size() > 2 ? row.locator[2] : ReadInt32(ItemBuffer, headerStart);
    row.state = ReadByte(ItemBuffer, int64_t(headerStart) + kStateOffset);
    row.check = ReadByte(ItemBuffer, int64_t(headerStart) + kCheckOffset);
    row.image = ReadInt32(ItemBuffer, int64_t(headerStart) + kImageOffset);
    row.selectedImage = ReadInt32(ItemBuffer, int64_t(headerStart) + kSelectedImageOffset);
    row.y = row.slot * (RowGap + RowHeight) + Margin;
    row.x = ExpandColumnX(row.level);
    {
        // The next record one level deeper makes an expand box.
        RecordWalker walk(ItemBuffer, HeaderSize, row.locator[1] + 1);
        row.hasChildren = walk.Next() && walk.Level() == row.level + 1;
    }

    // The text drawn: one line, at most 1000 characters, and the count.
    row.fullText = NameAt(ItemBuffer.constData(), start, marker);
    // fullText keeps its line breaks and its length for the tip, which is cut later; only the copy
    // to be drawn is changed here.
    Text text = row.fullText;
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    if (text.size() > LongestRowText)
        text = text.left(LongestRowText) + QStringLiteral("..");
    // Added after the cut, so that the count survives on a long name: "Docs" with 3 items becomes
    // "Docs (3)".
    if (row.level == CountSuffixLevel) {
        TreeItemLocator own = row.locator;
        const int32_t count = GetItemCount(row.item, own);
        if (count > 0)
            text += QStringLiteral(" (") + Text::number(count) + QStringLiteral(")");
    }
    if (RaiseItemDisplayText != 0)
        ItemDisplayText.Fire(this, row.item, text);
    row.text = text;

    // Only states 1 and 3 are bold; a value with a higher bit, such as 5, is not.
    row.bold = (row.state & ~0x03) == 0 && (row.state & 0x01) != 0;
    row.underline = HotTrack != 0 && row.item == HoverItem && row.item != SelectedItem;
    ApplyRowFont(row.bold, row.underline);
    row.fontSpec = appliedFontSpec_;
    const int32_t textWidth = MeasureTextWidth(&DrawingSurface, row.text, row.fontSpec);

    const int32_t gap = ExpandBoxSize > 0 ? int32_t(std::trunc(0.8 * Margin)) : 0;
    // Room is reserved by level, even when this row's check value is above 2 and shows no box, so
    // the icons and texts of a level stay aligned. With x 5, Margin 5, boxes of 15 and icons of
    // 16, checkX is 24, iconX 44 and textX 65.
    const bool reserved = CheckBoxSize > 0 && row.level != NoCheckBoxLevel;
    row.checkX = row.x + ExpandBoxSize + gap;
    row.iconX = row.checkX + (reserved ? CheckBoxSize + Margin : 0);
    row.textX = row.iconX + (IconSize > 0 ? IconSize + Margin : 0);
    row.textRight = row.textX + textWidth;
    row.expandBoxX = ExpandBoxSize > 0 && row.hasChildren ? row.x : NoColumn;
    row.checkBoxX = CheckBoxSize > 0 && row.check <= 2 ? row.checkX : NoColumn;
    if (FullRowSelect != 0) {
        row.hitLeft = 0;
        row.hitRight = qMax(SurfaceWidth, VisibleWidth());
    } else {
        row.hitLeft = row.textX - IconSize - (IconSize > 0 ? Margin : 0);
        row.hitRight = row.textRight;
    }
}

// For 60 pixels too many and text height 16 this is 4 + 1 = 5; position 1 is the unscrolled one.
int32_t rg_TovrinShuXingKuang::HorizontalMaximum() const
{
    const int32_t over = SurfaceWidth + (VerticalBarShown ? VerticalBarWidth() + 1 : 0) - ClientWidth();
    return CeilToInt(double(over) / qMax(1, TextHeight), 0) + 1;
}

void rg_TovrinShuXingKuang::UpdateScrollBars()
{
    const int32_t w = ClientWidth();
    const int32_t h = ClientHeight();
    const int32_t vbar = VerticalBarWidth();
    const int32_t hbar = HorizontalBarHeight();
    HorizontalBar.setGeometry(1, h - hbar - 1, qMax(1, w - (VerticalBarShown ? vbar : 0) - 2), hbar);
    VerticalBar.setGeometry(w - vbar - 1, 1, vbar, qMax(1, h - (HorizontalBarShown ? hbar : 0) - 2));
    if (HorizontalBarShown != 0) {
        HorizontalBar.SetMaximum(HorizontalMaximum());
    } else if (HorizontalBar.Position != 1) {
        HorizontalBar.SetPosition(1);
    }
    if (VerticalBarShown != 0) {
        // Position p has row p at the top. With 50 rows and 11 in view the maximum is 41, which
        // leaves rows 41 to 50 on show; the horizontal bar takes room, so it adds one position.
        const int32_t maximum = VisibleRowCount - RowsInView + 2 + (HorizontalBarShown ? 1 : 0);
        const int32_t old = VerticalBar.Maximum;
        if (maximum != old) {
            // Compared with the old maximum, so this has to come before SetMaximum.
            KeepScrollAtEnd = HorizontalBarShown != 0 && VerticalBar.Position == old ? 1 : 0;
            VerticalBar.SetTotal(VisibleRowCount);
            VerticalBar.SetMaximum(maximum);
        }
    } else if (VerticalBar.Position != 1) {
        VerticalBar.SetPosition(1);
    }
    VerticalBarFiller.setGeometry(VerticalBar.x(), VerticalBar.y(), vbar + 1, h);
    HorizontalBarFiller.setGeometry(HorizontalBar.x(), HorizontalBar.y(), w, hbar + 1);
    const auto showOrHide = [](QWidget& widget, bool shown) {
        if (widget.isVisibleTo(widget.parentWidget()) != shown)
            widget.setVisible(shown);
    };
    showOrHide(VerticalBarFiller, VerticalBarShown != 0);
    showOrHide(HorizontalBarFiller, HorizontalBarShown != 0);
    showOrHide(VerticalBar, VerticalBarShown != 0);
    showOrHide(HorizontalBar, HorizontalBarShown != 0);
    if (VerticalBarShown != 0) {
        VerticalBarFiller.raise();
        VerticalBar.raise();
    }
    if (HorizontalBarShown != 0) {
        HorizontalBarFiller.raise();
        HorizontalBar.raise();
    }
}

// A row already fully in view keeps the scroll position. Otherwise it is brought to the lowest
// full row or, close to the start of the list, the view goes to position 1.
void rg_TovrinShuXingKuang::RevealItemRow(int32_t index)
{
    if (Shown == 0 || !HasWindow() || index < 0 || index >= ItemCount) {
        Relayout(-1);
        return;
    }
    const int32_t pitch = qMax(1, RowGap + RowHeight);
    // Only whole rows count here, unlike in RowsInView: height 100 with pitch 30 gives 3.
    const int32_t inView = (ClientHeight() - (HorizontalBarShown ? HorizontalBarHeight() + 1 : 0)) / pitch;
    for (int32_t slot = 0; slot < inView && slot < RowItems.size(); ++slot) {
        if (RowItems[slot] == index) {
            Relayout(-1);
            return;
        }
    }
    RefreshVisibleRowList();
    // The row is looked for from the one at the top of the view outward.
    const int32_t offset = RowOffsetNear(index, (VerticalBar.Position - 1) * 6);
    // Row index 20 with 10 rows in view gives position 12, which shows indexes 11 to 20 with the
    // item at the bottom. An item without a row leads to the bar's maximum.
    const int32_t target = offset < 0 ? int32_t(VerticalBar.Maximum) : offset / 6 - inView + 2;
    if (target > 0 && target != VerticalBar.Position) {
        if (target > VerticalBar.Maximum)
            Relayout(-1); // extends the bar
        const bool horizontalWasHidden = HorizontalBarShown == 0;
        VerticalBar.SetPosition(target);
        // A horizontal bar that has just appeared covers the lowest row, so the view moves one
        // further.
        if (horizontalWasHidden && HorizontalBarShown != 0)
            VerticalBar.SetPosition(target + 1);
        return;
    }
    if (VerticalBar.Position != 1) {
        VerticalBar.SetPosition(1);
        return;
    }
    Relayout(-1);
}

void rg_TovrinShuXingKuang::ResetVerticalScroll()
{
    if (!HasWindow())
        return;
    {
        // Written directly under the bar's lock instead of through SetPosition. As 0 differs from
        // 1, the tests against 1 in UpdateScrollBars and RevealItemRow later set the position even
        // for the first row.
        MutexLocker locker(VerticalBar.PositionLock);
        VerticalBar.Position = 0;
    }
    VerticalBar.Redraw(ScrollBarPart::None, 0, 0);
}

// Returns the row's byte offset, its index times 6, or -1. Searching outward makes the cost depend
// on the distance from the hint; a stale hint costs time but does not give a wrong row.
int32_t rg_TovrinShuXingKuang::RowOffsetNear(int32_t item, int32_t hint) const
{
    const char* data = VisibleRowList.constData();
    const qsizetype rows = (VisibleRowList.size() - 2) / 6;
    if (rows <= 0)
        return -1;
    const auto holds
        = [&](qsizetype row) { return ReadInt32(data, int32_t(VisibleRowList.size()), row * 6 + 2) == item; };
    const qsizetype centre = std::clamp<qsizetype>(hint / 6, 0, rows - 1);
    for (qsizetype distance = 0; distance < rows; ++distance) {
        const qsizetype below = centre + distance;
        const qsizetype above = centre - distance;
        if (below >= rows && above < 0)
            break;
        // From centre 10 the order is 10, 11, 9, 12, 8 and so on, until both sides are out of
        // range.
        if (below < rows && holds(below))
            return int32_t(below * 6);
        if (distance != 0 && above >= 0 && holds(above))
            return int32_t(above * 6);
    }
    return -1;
}
