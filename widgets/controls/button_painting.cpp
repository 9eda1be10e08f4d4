// How the drawn button paints itself: body, border, progress bar, icon or
// check mark and a caption of one or several lines, composed on the hidden
// buffer and shown in one copy.
#include "platform/dpi_scale.h"
#include "widgets/controls/drawn_button.h"
#include "widgets/drawing/text_measure.h"
#include "widgets/icons/icon_cache.h"

#include "platform/svg_kit.h"

#include <QTransform>

#include <array>
#include <cmath>

namespace {

constexpr int32_t FallbackBody = 0xECECEC;
constexpr int32_t MarkFrame = 0xAD9EB1;
constexpr int32_t MarkFrameHover = 0xAA11A6;
constexpr int32_t MarkFill = 0xAA11A6;
constexpr int32_t MarkFillDisabled = 0xE28DDC;

// Radio pictures, shared by every button: per mark size, where its four
// pictures (544 to 547) start in RadioPictures, plus one.
std::array<int32_t, 1000> RadioPictureStart {};
// Pictures are appended and not removed, so stored starts stay valid.
QList<QImage> RadioPictures;

// Works on an ARGB32 copy, so a pixel can be read as a QRgb whatever the source format. Alpha is
// kept and a negative amount darkens; with amount 100, red 200 becomes 255.
QImage Brightened(const QImage& source, int32_t amount)
{
    // Larger amounts would give the same result after the channel clamp, but could overflow the
    // additions below.
    amount = qBound(-255, amount, 255);
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(qBound(0, qRed(p) + amount, 255), qBound(0, qGreen(p) + amount, 255),
                qBound(0, qBlue(p) + amount, 255), qAlpha(p));
        }
    }
    return image;
}

} // namespace

// Brightness wins over HoverEffect. A null image tells Redraw that there is nothing to derive, and
// it then falls back to picture 0.
QImage rg_TovrinAnNiu1::DeriveHoverPicture(const QImage& icon) const
{
    if (HoverBrightness != 0)
        return Brightened(icon, HoverBrightness);
    switch (HoverEffect) {
    case 1:
    case 2:
    case 3:
        return icon.transformed(QTransform().rotate(90.0 * HoverEffect));
    case 4:
        return icon.mirrored(false, true);
    case 5:
        return icon.mirrored(true, false);
    default:
        return QImage();
    }
}

// Returns 0 when redrawing is off or there is no window, so setters can call it early.
int32_t rg_TovrinAnNiu1::Redraw()
{
    if (RedrawEnabled == 0 || !HasWindow())
        return 0;
    Painter& buffer = BufferPainter;
    const int32_t w = width();
    const int32_t h = height();
    if (buffer.size() != size())
        buffer.setGeometry(0, 0, w, h);

    // Works on a copy: a checked button keeps the pressed look at rest and under the pointer.
    // Disabled is left alone, so its colours win over the check.
    int32_t s = VisualState;
    if (Checkable == 1 && Checked == 1 && (s == ButtonVisualState::Normal || s == ButtonVisualState::Hover))
        s = ButtonVisualState::Pressed;
    s = qBound(0, s, 3);

    // A colour of a set: -2 takes entry 0; fallback when entry 0 is -2 too.
    const auto pick = [this](const std::array<int32_t, 4>& set, int32_t state, int32_t fallback) {
        // With the default BorderColours, state 2 holds -2 and so takes entry 0, 0xC0C0C0. The
        // fallback is returned as it is, without ResolveColour.
        int32_t colour = set[size_t(state)];
        if (colour == SameAsNormal)
            colour = set[0];
        if (colour == SameAsNormal)
            return fallback;
        return ResolveColour(colour);
    };
    buffer.SetBackColour(pick(BackColours, s, FallbackBody));
    buffer.ClearCanvas();
    const int32_t textColour = pick(TextColours, Progress > 0 ? 0 : s, 0x000000);
    buffer.SetTextColour(textColour);

    QImage picture;
    int32_t iconW = 0;
    const bool markInsteadOfIcon = Checkable == 1 && CheckStyle != 0;
    if (!markInsteadOfIcon) {
        int32_t p = s;
        if (Checkable == 1 && PictureByChecked == 1)
            p = Checked != 0 ? 2 : 0;
        // The hover picture is derived on the first hover and kept in slot 1; a picture already
        // there takes precedence.
        if (p == 1 && Pictures.GetPicture(1).isNull() && !Pictures.GetPicture(0).isNull()) {
            const QImage derived = DeriveHoverPicture(Pictures.GetPicture(0));
            if (!derived.isNull())
                Pictures.SetPicture(1, derived);
        }
        const int32_t used = Pictures.GetPicture(p).width() == 0 ? 0 : p;
        picture = Pictures.GetPicture(used);
        CurrentPicture.Target = &Pictures.Bitmaps[used];
        iconW = IconDrawWidth != 0 ? IconDrawWidth : picture.width();
        if (PictureFill == 1) {
            buffer.DrawPicture(0, 0, picture, w, h);
            buffer.CopyCanvasTo(*this);
            return 1;
        }
    }

    buffer.SetPenColour(pick(BorderColours, s, textColour));
    buffer.SetBrushHollow(true);
    buffer.DrawRectangle(0, 0, w, h);

    if (Progress > 0) {
        buffer.SetBrushColour(ProgressColour);
        buffer.SetBrushHollow(false);
        // Leaves a pixel at the edges for the border: with w 102, Progress 50 ends at 1 + 50 = 51
        // and 100 ends at 101, which is w - 1.
        buffer.FillRectangle(1, 1, 1 + int32_t(std::trunc(double(Progress) * (w - 2) / 100.0)), h - 1);
    }

    TextArray lines;
    IntArray lineWidths;
    IntArray lineHeights;
    int32_t textW = 0;
    int32_t textH = 0;
    if (MultiLine == 1) {
        // ScaleByDpi(1) is also the spacing added after a line in the drawing loop; change both
        // together.
        textW = MeasureTextLines(
            &buffer, FontSpec, lines, lineWidths, lineHeights, textH, ScaleByDpi(1), Caption);
    } else if (!Caption.isEmpty()) {
        textW = MeasureTextWidth(&buffer, Caption, FontSpec);
        textH = MeasureTextHeight(&buffer, Caption, FontSpec);
    }

    // The mark's size can need the text height, so it is settled after measuring. Style 1 at a
    // height of 30 and an unscaled gap of 5 gives 25.
    if (Checkable == 1) {
        if (CheckStyle == 1)
            iconW = h - ScaleByDpi(IconGap);
        else if (CheckStyle == 2)
            iconW = textH != 0 ? textH : TextHeight;
        else if (CheckStyle != 0)
            iconW = Pictures.GetPicture(0).width();
    }

    int32_t x = 0;
    if (iconW != 0) {
        if (Centred == 1) {
            const int32_t gap = textW == 0 ? 0 : ScaleByDpi(IconGap);
            // With w 100, text 40, icon 16 and gap 5, x is 39 / 2 = 19 and the caption starts at
            // 19 + 16 + 5 = 40. Content too wide for the button starts at the margin instead.
            x = (w - gap - textW - iconW) / 2;
            if (x < ScaleByDpi(Margin))
                x = ScaleByDpi(Margin);
        } else {
            x = ScaleByDpi(Margin);
        }
        if (markInsteadOfIcon) {
            // Hover comes from VisualState because s has already become Pressed for a checked
            // button.
            DrawCheckMark(x, (h - iconW) / 2, iconW, Checked != 0, VisualState == ButtonVisualState::Hover);
        } else {
            const int32_t ph = IconDrawHeight != 0 ? IconDrawHeight : picture.height();
            buffer.DrawPicture(x, (h - ph) / 2, picture, IconDrawWidth != 0 ? IconDrawWidth : -1,
                IconDrawHeight != 0 ? IconDrawHeight : -1);
        }
    }

    if (textW != 0) {
        int32_t tx;
        if (iconW != 0)
            tx = x + iconW + ScaleByDpi(IconGap);
        else if (Centred == 1)
            tx = qMax((w - textW) / 2, ScaleByDpi(Margin));
        else
            tx = ScaleByDpi(Margin);
        int32_t ty = (h - textH) / 2;
        if (MultiLine == 1) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // Lines are centred within the block, not the button: in a block 80 wide, a line
                // of 50 shifts by 15.
                const int32_t dx = CentreLines == 1 ? (textW - lineWidths[i]) / 2 : 0;
                buffer.DrawTextAt(tx + dx, ty, lines[i]);
                ty += lineHeights[i] + ScaleByDpi(1);
            }
        } else {
            buffer.DrawTextAt(tx, ty, Caption);
        }
    }

    buffer.CopyCanvasTo(*this);
    return 1;
}

int32_t rg_TovrinAnNiu1::DrawCheckMark(int32_t x, int32_t y, int32_t size, bool checked, bool hover)
{
    Painter& buffer = BufferPainter;
    const int32_t d = int32_t(std::trunc(3 * DpiFactor()));
    buffer.SetBrushHollow(false);
    buffer.SetPenColour(hover ? MarkFrameHover : MarkFrame);
    buffer.SetBrushColour(0xFFFFFF);
    if (RadioStyle == 1) {
        // The size indexes the table, so sizes outside 1 to 999 draw no radio picture.
        if (size > 0 && size < int32_t(RadioPictureStart.size())) {
            if (RadioPictureStart[size_t(size)] == 0) {
                // Zero means not loaded yet, hence the plus one: the first size stores 1, the next
                // one 5.
                RadioPictureStart[size_t(size)] = int32_t(RadioPictures.size()) + 1;
                for (const int32_t id : { 544, 545, 546, 547 })
                    RadioPictures.append(DecodePicture(LoadPackIcon(id, size, size, true)));
            }
            const int32_t start = RadioPictureStart[size_t(size)] - 1;
            // Follows the load order above: checked and hovered gives 3, the picture loaded from
            // 547.
            const int32_t which = (checked ? 2 : 0) + (hover ? 1 : 0);
            buffer.DrawPicture(x, y, RadioPictures[start + which]);
        }
        return 1;
    }
    buffer.DrawRectangle(x, y, x + size, y + size);
    if (checked) {
        buffer.SetPenColour(buffer.BackColour());
        buffer.SetBrushColour(Disabled == 1 ? MarkFillDisabled : MarkFill);
        // At size 16 and a DPI factor of 1, d is 3 and the inner square runs from 3 to 13.
        buffer.DrawRectangle(x + d, y + d, x + size - d, y + size - d);
    }
    return 1;
}
