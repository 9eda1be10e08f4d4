#pragma once
// The drawn check box: a button preset to show a square check mark left of
// its caption on the parent's background, toggling on every left press.
#include "widgets/controls/drawn_button.h"

class rg_TovrinXuanZhongKuang1 : public rg_TovrinAnNiu1 {
    PLATFORM_CLASS(rg_TovrinXuanZhongKuang1, rg_TovrinAnNiu1)
public:
    explicit rg_TovrinXuanZhongKuang1(QWidget* parent = nullptr);

    // The check-box preset over the button's defaults.
    void InitDefaults();
};
