// How the tree box draws a row: the selection highlight, the expand box, the
// check box, the icon, the text in its colours and font, the drop mark, and
// the lines that join siblings. Everything goes to DrawingSurface, shifted
// by SurfaceLeft, and reaches the screen in the pass's one copy.
#include "treebox/tree_box.h"
#include "treebox/tree_box_rows.h"

#include "platform/dpi_scale.h"
#include "widgets/drawing/text_measure.h"

#include <cmath>

using namespace item_record;

namespace {
constexpr int32_t SelectionColour = 0xC06000;
constexpr int32_t ExpandBoxOutline = 0xFF8080;
constexpr int32_t LineColour = 0xC0C0C0;
constexpr int32_t CheckOutline = 0xFF0000;
constexpr int32_t CheckFill = 0x6666FF;
constexpr int32_t GreyText = 0x808080;
} // namespace

int32_t rg_TovrinShuXingKuang::DrawCheckBox(int32_t x, int32_t y, int32_t size, uint8_t state)
{
    if (state > 2)
        return 0;
    Painter& s = DrawingSurface;
    const int32_t left = x + SurfaceLeft;
    s.SetBrushHollow(false);
    s.SetPenColour(CheckOutline);
    s.SetBrushColour(0xFFFFFF);
    s.DrawRectangle(left, y, left + size, y + size);
    const int32_t d = int32_t(std::trunc(2 * DpiFactor()));
    if (state == 1) {
        s.SetPenColour(s.BackColour());
        s.SetBrushColour(CheckFill);
        s.DrawRectangle(left + d, y + d, left + size - d, y + size - d);
    } else if (state == 2) {
        // The lower-left half: from (d, d - 1) down to (d, n - d - 1) and
        // across to (n - d, n - d - 1), a line per pixel row.
        s.SetPenColour(CheckFill);
        const int32_t top = y + d - 1;
        const int32_t height = size - 2 * d;
        for (int32_t t = 0; t <= height; ++t) {
            const int32_t span = height > 0 ? t * (size - 2 * d) / height : 0;
            s.DrawLine(left + d, top + t, left + d + span + 1, top + t);
        }
    }
    return 1;
}

void rg_TovrinShuXingKuang::DrawIcon(int32_t x, int32_t y, int32_t image)
{
    if (image < 0 || image >= ImageList.size())
        return;
    const QImage& picture = ImageList[image];
    if (picture.isNull())
        return;
    DrawingSurface.DrawPicture(
        x + SurfaceLeft + (IconSize - picture.width()) / 2, y + (IconSize - picture.height()) / 2, picture);
}

int32_t rg_TovrinShuXingKuang::DisplayTextColour(int32_t item, TreeItemLocator& locator)
{
    const int32_t own = GetItemForeColour(item, locator);
    int32_t colour = own;
    if (FocusColourMode <= 0) {
        if (RaiseItemTextColour != 0)
            colour = ItemTextColour.Fire(this, item, colour);
    } else {
        const int32_t selected = GetSelectedItem();
        bool inFocus = false;
        if (FocusColourMode == 1) {
            inFocus = item == selected && selected != -1;
        } else if (FocusColourMode == 2) {
            int32_t anchor = selected == -1 ? -1 : GetParentItem(selected);
            if (anchor == -1)
                anchor = selected;
            inFocus = item == anchor || GetParentItem(item) == anchor;
        } else {
            int32_t anchor = selected == -1 ? -1 : GetTopAncestor(selected, false);
            if (anchor == -1)
                anchor = selected;
            inFocus = item == anchor || GetTopAncestor(item, false) == anchor;
        }
        colour = inFocus ? FocusTextColour : DimTextColour;
        if (RaiseItemTextColour != 0 && colour == FocusTextColour)
            colour = ItemTextColour.Fire(this, item, colour);
        if (colour == -1)
            colour = own;
    }
    return colour == -1 ? TextColour : colour;
}

void rg_TovrinShuXingKuang::PaintRow(const RowLayout& row)
{
    Painter& s = DrawingSurface;
    const int32_t dx = SurfaceLeft;
    const int32_t half = RowGap / 2;
    const int32_t y = row.y;
    const bool selected = row.item == SelectedItem;
    const int32_t background = s.BackColour();
    s.SetBrushHollow(false);

    if (selected && FullRowSelect != 0) {
        s.SetPenColour(background);
        s.SetBrushColour(SelectionColour);
        s.DrawRectangle(dx, y - half, dx + SurfaceWidth, y + half + RowHeight);
    }

    if (row.expandBoxX != NoColumn) {
        const int32_t x = row.x + dx;
        const int32_t b = ExpandBoxSize;
        const int32_t by = y + Centred(RowHeight - ExpandBoxSize);
        const int32_t m = (b - 4) / 2 + 2;
        s.SetPenColour(ExpandBoxOutline);
        s.SetBrushColour(0xFFFFFF);
        s.DrawRectangle(x + 2, by + 2, x + b - 2, by + b - 2);
        s.SetPenColour(0x000000);
        s.DrawLine(x + 4, by + m, x + b - 4, by + m);
        if (!IsExpandedState(row.state))
            s.DrawLine(x + m, by + 4, x + m, by + b - 4);
    }

    if (CheckBoxSize > 0)
        DrawCheckBox(row.checkX, y + Centred(RowHeight - ExpandBoxSize), ExpandBoxSize, row.check);

    if (IconSize > 0) {
        int32_t image = row.image;
        if (selected && row.selectedImage != -1)
            image = row.selectedImage;
        DrawIcon(row.iconX, y + Centred(RowHeight - IconSize), image);
    }

    int32_t textColour = 0;
    int32_t textBack = -1;
    if (GreyedOut != 0) {
        textColour = GreyText;
    } else if (selected) {
        if (FullRowSelect == 0) {
            s.SetPenColour(background);
            s.SetBrushColour(SelectionColour);
            s.DrawRectangle(row.textX - 2 + dx, y - half, row.textRight + 2 + dx, y + half + RowHeight);
        }
        textColour = 0xFFFFFF;
        textBack = SelectionColour;
        if (RaiseSelectedBackColour != 0)
            textBack = SelectedTextColour.Fire(this, row.item, textBack);
    } else {
        TreeItemLocator locator = row.locator;
        textColour = DisplayTextColour(row.item, locator);
        textBack = GetItemBackColour(row.item, locator);
        if (textBack == -1)
            textBack = TextBackColour;
    }

    const int32_t textY = y + Centred(RowHeight - TextHeight);
    ApplyRowFont(row.bold, row.underline);
    if (textBack != -1) {
        // Opaque text: its cell on the background colour first.
        s.SetBrushColour(textBack);
        s.FillRectangle(row.textX + dx, textY, row.textRight + dx, textY + TextHeight);
    }
    s.SetTextColour(textColour);
    s.DrawTextAt(row.textX + dx, textY, row.text);

    PaintDropMark(row);
}

void rg_TovrinShuXingKuang::PaintDropMark(const RowLayout& row)
{
    if (DragEnabled == 0 || Dragging == 0 || row.slot != MouseRow || MouseHit.Item == -1)
        return;
    const bool marked = DropFeedbackMode == 0
        || (DropFeedbackMode == 1 && MouseHit.Part != RowPart::Elsewhere)
        || (DropFeedbackMode == 2 && MouseHit.Part == RowPart::Item);
    if (!marked)
        return;
    Painter& s = DrawingSurface;
    const int32_t dx = SurfaceLeft;
    const int32_t d = ScaleByDpi(2); // the pen's width
    const int32_t left = RowHitLeft.value(row.slot) + dx;
    const int32_t right = RowHitRight.value(row.slot) + dx;
    s.SetBrushHollow(false);
    s.SetBrushColour(LineColour);
    // A pen d wide covers d pixels around its line.
    const auto band = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        if (y1 == y2)
            s.FillRectangle(x1 - d / 2, y1 - d / 2, x2 + (d - d / 2), y1 - d / 2 + d);
        else
            s.FillRectangle(x1 - d / 2, y1 - d / 2, x1 - d / 2 + d, y2 + (d - d / 2));
    };
    if (MouseHit.Zone == DropZone::Onto) {
        const int32_t top = row.y - d;
        const int32_t bottom = row.y + d + RowHeight;
        band(left - d, top, right + d, top);
        band(left - d, bottom, right + d, bottom);
        band(left - d, top, left - d, bottom);
        band(right + d, top, right + d, bottom);
    } else {
        const int32_t ly = MouseHit.Zone == DropZone::After ? row.y + RowHeight : row.y;
        band(left, ly, right, ly);
    }
    s.SetBrushColour(0xFFFFFF);
}

bool rg_TovrinShuXingKuang::NextSiblingBelowRows(const QList<RowLayout>& rows, int32_t slot)
{
    // A later row at the same level before any shallower one is the next
    // sibling, drawn; a shallower one first means there is none. Only when
    // the rows end first is the item's next sibling looked up.
    const int32_t level = rows[slot].level;
    for (qsizetype later = slot + 1; later < rows.size(); ++later) {
        if (rows[later].level <= level)
            return false;
    }
    if (IsCacheUsable(SiblingIndexCache))
        return GetNextSibling(rows[slot].item) > rows.last().item;
    // The first record after the item's subtree is its next sibling when it
    // lies at the same level.
    RecordWalker walk(ItemBuffer, HeaderSize, rows[slot].locator[1] + 1);
    while (walk.Next()) {
        if (walk.Level() <= level)
            return walk.Level() == level;
    }
    return false;
}

void rg_TovrinShuXingKuang::PaintConnectingLines(const QList<RowLayout>& rows)
{
    if (rows.isEmpty())
        return;
    Painter& s = DrawingSurface;
    const int32_t dx = SurfaceLeft;
    const int32_t surfaceHeight = s.height();
    const int32_t firstItem = rows.first().item;
    const int32_t lastItem = rows.last().item;
    s.SetPenColour(LineColour);
    const auto line
        = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { s.DrawLine(x1 + dx, y1, x2 + dx, y2); };
    const auto stubOf = [&](const RowLayout& row) {
        const int32_t lx = row.x - Margin;
        const int32_t my = row.y + RowHeight / 2;
        const int32_t e = row.expandBoxX != NoColumn ? 0 : ExpandBoxSize;
        line(lx, my, row.x + e, my);
    };

    QList<int32_t> lastSlotAtLevel; // level -> slot + 1 of the last row drawn there; 0 none
    int32_t previousLevel = -1;
    for (const RowLayout& row : rows) {
        const int32_t level = row.level;
        if (level < 0)
            continue;
        if (level < previousLevel) {
            for (qsizetype j = level + 1; j < lastSlotAtLevel.size(); ++j)
                lastSlotAtLevel[j] = 0;
        }
        while (lastSlotAtLevel.size() <= level)
            lastSlotAtLevel.append(0);
        const int32_t lx = row.x - Margin;
        const int32_t my = row.y + RowHeight / 2;
        bool stub = false;
        if (lastSlotAtLevel[level] != 0 && level >= 1) {
            const RowLayout& earlier = rows[lastSlotAtLevel[level] - 1];
            line(earlier.x - Margin, earlier.y + RowHeight / 2, lx, my);
            stubOf(earlier);
            stub = true;
        } else if (level >= 1 && row.locator[0] > 0
            && ReadInt32(ItemBuffer, int64_t(row.locator[0]) - HeaderSize + kLevelOffset) >= level) {
            // The record before is no parent, so a previous sibling exists;
            // with no earlier row at this level it lies above the first row.
            line(lx, 0, lx, my);
            stub = true;
        }
        if (stub)
            stubOf(row);
        lastSlotAtLevel[level] = row.slot + 1;
        if (level >= 1 && NextSiblingBelowRows(rows, row.slot)) {
            line(lx, my, lx, surfaceHeight);
            stubOf(row);
        }
        previousLevel = level;
    }

    // Ancestors whose subtrees run through the whole view, found by walking
    // up from the first row while the caches can answer at once.
    if (!IsCacheUsable(SiblingIndexCache) || !IsCacheUsable(ParentIndexCache))
        return;
    int32_t ancestor = GetCachedParent(firstItem);
    int32_t level = rows.first().level - 1;
    while (ancestor >= 0 && level >= 1) {
        const int32_t next = ReadInt32(SiblingIndexCache.NextEntries, int64_t(ancestor) * 4);
        if (next >= 1 && next > lastItem) {
            const int32_t lx = ExpandColumnX(level) - Margin;
            line(lx, 0, lx, surfaceHeight);
        }
        ancestor = GetCachedParent(ancestor);
        --level;
    }
}
