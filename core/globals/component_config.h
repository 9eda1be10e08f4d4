#pragma once
// The configuration class of the program-wide settings object: the settings
// file with a current section and typed values, plus what the saving and
// restoring of window and control states keeps for the run.
#include "core/settings/config.h"

class rg_TovrinMFCZuJianPeiZhiLei : public rg_TovrinPeiZhiLei {
    PLATFORM_CLASS(rg_TovrinMFCZuJianPeiZhiLei, rg_TovrinPeiZhiLei)
public:
    // The key chosen for a control (by the control object's identity) or a
    // menu item (by its command id), kept for the rest of the run.
    PtrIntToTextMap KeyRegistry;
    // 1: save control states into the settings; 0: restore them from there.
    int32_t Direction = 0;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("KeyRegistry", KeyRegistry).Add("Direction", Direction);
    }
};
