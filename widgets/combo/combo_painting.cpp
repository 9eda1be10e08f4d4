// Drawing one row of the combo box's list, or the content of its field, on
// the hidden canvas at the drawing position.
#include "widgets/combo/combo_box.h"

#include "platform/colours.h"
#include "platform/dpi_scale.h"
#include "widgets/dialog_hooks.h"
#include "widgets/drawing/colour_helpers.h"
#include "widgets/drawing/text_measure.h"

#include <QApplication>

#include <cmath>

namespace {
const Text SeparatorText = QStringLiteral("[-]");
// A full-width character, measured as the unit for cutting long texts.
const Text WidthIdeograph = QStringLiteral("国");
} // namespace

// Pads with zeros to the width of the highest number: 7 of 120 becomes "007.". Numbers below 1
// give no prefix, which is how the field's own content stays unnumbered.
Text ComboRowNumberPrefix(int32_t number, int32_t nonSeparatorCount, int32_t padNumbers)
{
    if (number < 1)
        return Text();
    Text prefix;
    if (padNumbers != 0) {
        const qsizetype zeros = Text::number(nonSeparatorCount).size() - Text::number(number).size();
        if (zeros > 0)
            prefix = Text(zeros, u'0');
    }
    return prefix + Text::number(number) + QStringLiteral(".");
}

void rg_TovrinZuGeKuang1::ApplyPen(int32_t colour)
{
    if (BufferPainter.PenColour() != colour)
        BufferPainter.SetPenColour(colour);
}

void rg_TovrinZuGeKuang1::ApplyFill(int32_t colour)
{
    // Set each time, because comparing the colours does not reveal a hollow brush.
    BufferPainter.SetBrushHollow(false);
    if (BufferPainter.BrushColour() != colour)
        BufferPainter.SetBrushColour(colour);
}

void rg_TovrinZuGeKuang1::ShowItemTip()
{
    ShowTipBox(this, this, ShownTip, 64, 0, 1, 0, 0);
}

// Draws from PaintLeft and PaintTop and moves PaintLeft right past the icon and caption, so the
// caller must set both before each call. The same code serves the list's rows and the field; the
// flags decide where it stops.
void rg_TovrinZuGeKuang1::PaintItem(const rg_TovrinXiangMu& item, bool blank, int32_t rowHeight,
    int32_t isHover, int32_t isCurrent, int32_t iconAndCaptionOnly, int32_t reserveRight, int32_t drawCaption,
    int32_t number)
{
    Painter& canvas = BufferPainter;
    const int32_t pad = PadPixels();
    const int32_t y = PaintTop;
    const int32_t barWidth = ScrollBar && ScrollBar->isVisibleTo(this) ? ScrollBar->width() : 0;

    if (!blank && item.Text == SeparatorText) {
        ApplyPen(0xC0C0C0);
        canvas.DrawLine(
            2 * pad, y + rowHeight / 2, canvas.ClientWidth() - 2 * pad - barWidth, y + rowHeight / 2);
        return;
    }

    if (Icons.MaxWidth >= 1) {
        if (item.IconIndex >= 0 && item.IconIndex < Icons.Bitmaps.size()) {
            const QImage& picture = Icons.Bitmaps[item.IconIndex];
            const int32_t pw = Icons.FixedWidth != 0 ? Icons.FixedWidth : picture.width();
            const int32_t ph = Icons.FixedHeight != 0 ? Icons.FixedHeight : picture.height();
            const int32_t cell = rowHeight != 0 ? rowHeight : Icons.MaxHeight;
            canvas.DrawPicture(
                PaintLeft + (Icons.MaxWidth - pw) / 2 + 1, y + (cell - ph) / 2 + 1, picture, pw, ph);
        }
        // The icon column is skipped even for an item without an icon, so that all texts line up.
        PaintLeft += pad + Icons.MaxWidth;
    }

    rg_TovrinZiTiLei1 rowFont;
    // Works on a copy, so the bold of the current item does not stay in Font. The canvas font is
    // set for every row, and the widths below are measured with it.
    rowFont.AssignFrom(Font);
    rowFont.Bold = isCurrent != 0 ? 1 : 0;
    canvas.setFont(ControlFontFromSpecText(rowFont.ToSpecText(), QApplication::font(), logicalDpiY()).Font);

    if (drawCaption != 0 && CaptionWidth > 0) {
        canvas.SetTextColour(Disabled != 0 ? LightenColour(CaptionColour) : CaptionColour);
        const int32_t ch = CaptionHeight != 0 ? CaptionHeight + 2 : TextHeight;
        canvas.DrawTextAt(PaintLeft, y + (rowHeight - ch) / 2, Caption);
        PaintLeft += pad + CaptionWidth;
    }
    if (iconAndCaptionOnly != 0)
        return;

    Text display = item.Text;
    const int32_t ideograph = MeasureTextWidth(&canvas, WidthIdeograph, FontSpec);
    if (ideograph > 0) {
        // Limits the text to three times the characters that would fit at full width: a width of
        // 200 and a character of 14 allow 42. Narrow letters can still fill the row, while very
        // long texts are not drawn in full.
        const qsizetype maxChars = qsizetype(std::trunc(double(width()) / ideograph * 3.0));
        if (display.size() > maxChars)
            display.truncate(maxChars);
    }
    // Keeps a text of several lines on one row, with a wide space for each break.
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\u3000"));

    int32_t colour = 0;
    if (Disabled != 0 || item.TextColour >= 1) {
        // A disabled box and text colour 1 both draw grey; a larger value is the colour itself.
        colour = Disabled != 0 || item.TextColour == 1 ? 0x808080 : item.TextColour;
        if (!SavedTip.isEmpty() && isHover != 0) {
            ShownTip.clear();
            ShowItemTip();
        }
    } else if (isHover != 0) {
        colour = 0x0000FF;
        const int32_t textWidth = MeasureTextWidth(&canvas, display, FontSpec);
        // A row that does not fit shows its full text as the tip, up to 300 characters. With
        // PaintLeft 24, a text of 190, a canvas of 200 and a bar of 15, 214 exceeds 185 and the
        // tip appears.
        if (PaintLeft + textWidth > canvas.ClientWidth() - barWidth) {
            SavedTip = Tip;
            ShownTip = item.Text.left(300);
        } else {
            ShownTip.clear();
        }
        ShowItemTip();
    } else if (!SavedTip.isEmpty() && HoverRow == -1) {
        ShownTip = SavedTip;
        SavedTip.clear();
        ShowItemTip();
    }
    if (blank)
        return;

    const int32_t textTop = y + (rowHeight - TextHeight) / 2;
    if (ColourMode < 1) {
        // The handler is asked for the field alone, since list rows are drawn without a caption.
        if (AskFieldTextColour != 0 && drawCaption != 0)
            colour = FieldTextColour.Fire(this, colour);
        const Text prefix
            = ShowNumbers != 0 ? ComboRowNumberPrefix(number, NonSeparatorCount, PadNumbers) : Text();
        canvas.SetTextColour(colour);
        const qsizetype bracket = display.indexOf(u'(');
        // From the first bracket on the text takes the note colour: "Size (cm)" is drawn as "Size
        // " and "(cm)". The second piece starts at the measured end of the first, which includes
        // the number. A negative NoteColour turns this off.
        if (NoteColour >= 0 && bracket != -1) {
            const Text first = prefix + display.left(bracket);
            canvas.DrawTextAt(PaintLeft, textTop, first);
            canvas.SetTextColour(NoteColour);
            canvas.DrawTextAt(
                PaintLeft + canvas.fontMetrics().horizontalAdvance(first), textTop, display.mid(bracket));
        } else {
            canvas.DrawTextAt(PaintLeft, textTop, prefix + display);
        }
        return;
    }

    // The colour list: a swatch with the name on it.
    ApplyPen(0x999999);
    int32_t fill = item.Value;
    // Three values are not colours themselves: -2 is the custom colour, -1 white, and 0xFF000000
    // the system's button face.
    if (fill == -2)
        fill = CustomColour;
    else if (fill == -1)
        fill = 0xFFFFFF;
    else if (fill == int32_t(0xFF000000))
        fill = SystemButtonFaceColour();
    ApplyFill(fill);
    // The field passes the room its indicator needs. List rows pass 0 and leave out the scroll
    // bar's width even while it is hidden, so their swatches do not change width with it.
    const int32_t reserve = reserveRight != 0 ? reserveRight : (ScrollBar ? ScrollBar->width() : 0);
    int32_t left = PaintLeft;
    int32_t top = textTop;
    int32_t right = width() - reserve - ScaleByDpi(5);
    int32_t bottom = textTop + TextHeight;
    // The hovered swatch grows on all sides, while the name stays put because it is placed from
    // PaintLeft and textTop.
    if (isHover != 0) {
        const int32_t grow = ScaleByDpi(3);
        left -= grow;
        top -= grow;
        right += grow;
        bottom += grow;
    }
    canvas.DrawRectangle(left, top, right, bottom);
    const QColor c = ColourFromBgr(fill);
    // Weighted brightness from 0 to 255 picks the readable text colour: pure green gives about 150
    // and black text, pure red about 76 and white text.
    const double light = 0.587 * c.green() + 0.299 * c.red() + 0.114 * c.blue();
    canvas.SetTextColour(light >= 128 ? 0 : 0xFFFFFF);
    canvas.DrawTextAt(PaintLeft + ScaleByDpi(3), textTop, item.Text);
}
