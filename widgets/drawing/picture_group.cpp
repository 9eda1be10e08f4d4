/*
 * Renders and stores pictures in three lists that share one index: the picture, its state and its
 * SVG source. Methods that take an index grow the lists through EnsureCount before touching an
 * entry. LoadPicture remembers the source it rendered, which lets ResizeAll render it again later.
 * Measure then derives the largest width and height from the stored pictures.
 */
#include "widgets/drawing/picture_group.h"

#include "platform/svg_kit.h"
#include "widgets/icons/icon_cache.h"

bool rg_TovrinTuPianZu::AssignFrom(const PlatformObject& other)
{
    if (!Base::AssignFrom(other))
        return false;
    // DescribeFields leaves Bitmaps out, so the pictures have to be copied here.
    Bitmaps = static_cast<const rg_TovrinTuPianZu&>(other).Bitmaps;
    return true;
}

void rg_TovrinTuPianZu::EnsureCount(int32_t index)
{
    if (index < 0)
        return;
    // A loaded stream brings States of its own length beside the pictures
    // and sources already held: each list grows on its own and none is ever
    // cut back.
    const qsizetype count = qsizetype(index) + 1;
    if (Bitmaps.size() < count)
        Bitmaps.resize(count);
    if (States.size() < count)
        States.resize(count, 0);
    if (SourceData.size() < count)
        SourceData.resize(count);
}

QImage rg_TovrinTuPianZu::GetPicture(int32_t index)
{
    if (index < 0)
        return QImage();
    // Even a read grows the lists, so an index not used before yields a null image.
    EnsureCount(index);
    return Bitmaps[index];
}

int32_t rg_TovrinTuPianZu::SetPicture(int32_t index, const QImage& bitmap)
{
    if (index < 0)
        return index;
    EnsureCount(index);
    Bitmaps[index] = bitmap.copy();
    States[index] = -1;
    // Without a source, ResizeAll finds nothing to render and leaves this picture alone.
    SourceData[index] = ByteBuffer();
    Measure();
    return index;
}

int32_t rg_TovrinTuPianZu::LoadPicture(int32_t index, int32_t iconId, ByteBuffer svgData, int32_t width,
    int32_t height, int32_t noScale, int32_t noMeasure)
{
    if (width == 0 && height == 0)
        return -1;
    if (index < 0)
        return index;
    EnsureCount(index);
    // A single missing side makes the picture square: 0 x 24 renders at 24 x 24.
    if (width == 0)
        width = height;
    if (height == 0)
        height = width;
    // The built-in icon is resolved to its SVG now, because a later resize passes no icon id. The
    // picture and state already held stay unchanged.
    if (width == -1 || height == -1) {
        if (svgData.isEmpty())
            svgData = BuiltinIconSvg(iconId);
        SourceData[index] = svgData;
        return index;
    }
    if (iconId == 0 && svgData.isEmpty()) {
        svgData = SourceData[index];
        if (svgData.isEmpty())
            return index;
    }
    const int32_t format = RenderBackground == 0 ? SvgPictureFormat::Png : SvgPictureFormat::Bmp;
    const ByteBuffer picture
        = RenderPackIcon(iconId, svgData, width, height, format, noScale != 0, RenderBackground);
    Bitmaps[index] = DecodePicture(picture);
    States[index] = 0;
    SourceData[index] = svgData;
    if (noMeasure == 0)
        Measure();
    return index;
}

void rg_TovrinTuPianZu::ResizeAll(int32_t width, int32_t height, int32_t noScale)
{
    // Icon 0 with empty data selects the stored source; noMeasure is 1 so that the sizes are
    // computed once, after the loop.
    for (qsizetype i = 0; i < SourceData.size(); ++i)
        LoadPicture(int32_t(i), 0, ByteBuffer(), width, height, noScale, 1);
    Measure();
}

void rg_TovrinTuPianZu::Measure()
{
    MaxWidth = 0;
    MaxHeight = 0;
    // A fixed size replaces the real one even when smaller: FixedWidth 16 with pictures 24 and 32
    // wide gives MaxWidth 16. With no pictures both results stay 0.
    for (const QImage& bitmap : Bitmaps) {
        const int32_t h = FixedHeight != 0 ? FixedHeight : bitmap.height();
        const int32_t w = FixedWidth != 0 ? FixedWidth : bitmap.width();
        MaxHeight = qMax(MaxHeight, h);
        MaxWidth = qMax(MaxWidth, w);
    }
}
