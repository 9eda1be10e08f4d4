#pragma once
// A rectangle with its size: left, top, inclusive far edges, width and height,
// and a flag that keeps the far edges in step with the size. The text-height
// measuring fills one with the metrics of a character cell.
#include "platform/object_protocol.h"

class rg_TovrinWeiZhiLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinWeiZhiLei, PlatformObject)
public:
    // 1: whoever sets Width or Height also sets Right = Left + Width - 1 and
    // Bottom = Top + Height - 1.
    int32_t AutoExtent = 1;
    int32_t Extra1 = 0;
    int32_t Extra2 = 0;
    int32_t Extra3 = 0;
    int32_t Extra4 = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    // Listed in stream order.
    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("AutoExtent", AutoExtent)
            .Add("Left", Left)
            .Add("Top", Top)
            .Add("Right", Right)
            .Add("Bottom", Bottom)
            .Add("Width", Width)
            .Add("Height", Height)
            .Add("Extra1", Extra1)
            .Add("Extra2", Extra2)
            .Add("Extra3", Extra3)
            .Add("Extra4", Extra4);
    }
};
