#pragma once
// The pictures of a drawn widget, by index: for each the SVG source it was
// rendered from (kept so that it can be rendered again at a new size), the
// picture as drawn, and a state (-1 set directly, 0 rendered from its
// source). The widget base keeps its icon at 0, the button its hover,
// pressed and disabled pictures at 1 to 3.
#include "platform/extra_fields.h"
#include "platform/object_protocol.h"

#include <QImage>

class rg_TovrinTuPianZu : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinTuPianZu, PlatformObject)
public:
    int32_t MaxWidth = 0; // widest picture (or FixedWidth), from Measure
    int32_t MaxHeight = 0;
    int32_t FixedWidth = 0; // non-zero: every picture counts as this wide
    int32_t FixedHeight = 0;
    ByteBufferArray SourceData; // per index: the SVG source; empty for a picture set directly
    int32_t RenderBackground = 0; // 0: transparent (PNG); else opaque on this colour (BMP)
    QList<QImage> Bitmaps; // per index: the picture as drawn
    IntArray States; // per index: -1 set directly, 0 rendered

    // Equality, copy and stream of the values (the pictures are copied by
    // AssignFrom; they are not streamed).
    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("MaxWidth", MaxWidth)
            .Add("MaxHeight", MaxHeight)
            .Add("States", States)
            .Add("FixedWidth", FixedWidth);
        f.Add("FixedHeight", FixedHeight)
            .Add("SourceData", SourceData)
            .Add("RenderBackground", RenderBackground);
    }
    bool AssignFrom(const PlatformObject& other) override;

    // Grows the three lists to index + 1 entries when they are shorter.
    void EnsureCount(int32_t index);
    QImage GetPicture(int32_t index);
    // The picture becomes a copy of bitmap, set directly (no source).
    int32_t SetPicture(int32_t index, const QImage& bitmap);
    // Renders the drawing (svgData, or the built-in icon iconId when it is
    // empty, or the stored source when both are empty) at width x height
    // (design pixels scaled by the DPI factor unless noScale). A size of -1
    // (a widget without a window) only stores the source. -1 when width and
    // height are both 0.
    int32_t LoadPicture(int32_t index, int32_t iconId, ByteBuffer svgData, int32_t width, int32_t height,
        int32_t noScale, int32_t noMeasure);
    // Renders every stored source again at the size; pictures set directly
    // stay as they are.
    void ResizeAll(int32_t width, int32_t height, int32_t noScale);
    void Measure();
};

// A reference to one picture (not owned): the picture a button draws.
class rg_WeiTuDuiXiangCanKaoLei : public PlatformObject {
    PLATFORM_CLASS(rg_WeiTuDuiXiangCanKaoLei, PlatformObject)
public:
    const QImage* Target = nullptr;

    bool IsEqual(const PlatformObject& other) const override
    {
        return other.IsKindOf(StaticClassName)
            && static_cast<const rg_WeiTuDuiXiangCanKaoLei&>(other).Target == Target;
    }
    bool AssignFrom(const PlatformObject& other) override
    {
        if (!other.IsKindOf(StaticClassName))
            return false;
        Target = static_cast<const rg_WeiTuDuiXiangCanKaoLei&>(other).Target;
        return true;
    }
    void Reset() override { Target = nullptr; }
    // An opaque 8-byte value; a loaded one refers to nothing.
    void SaveToStream(ByteStream& s) const override { s.WriteInt64(int64_t(intptr_t(Target))); }
    void LoadFromStream(ByteStream& s) override
    {
        int64_t ignored = 0;
        s.ReadInt64(ignored);
        Target = nullptr;
    }
};
