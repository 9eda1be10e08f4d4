#pragma once
// A hit of the note search: the text that was found and where.
#include "platform/object_protocol.h"

class rg_ZhaoDaoNeiRongLei : public PlatformObject {
    PLATFORM_CLASS(rg_ZhaoDaoNeiRongLei, PlatformObject)
public:
    Text HitText;
    // -1: the hit is in the node's name; otherwise the index (UTF-16 code
    // units) of the hit text's first occurrence in the node's text.
    int32_t HitPosition = -1;
    // 1 when the search was given up at a node whose name or text the
    // regular expression was too costly to match (no item is returned then):
    // the nodes from there on were not searched.
    int32_t TooCostly = 0;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("HitText", HitText).Add("HitPosition", HitPosition).Add("TooCostly", TooCostly);
    }
};
