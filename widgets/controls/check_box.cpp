/*
 * Turns the drawn button into a check box once the base constructor has run: checkable, with a
 * mark as high as the caption and body and border in DefaultColour.
 */
#include "widgets/controls/check_box.h"

rg_TovrinXuanZhongKuang1::rg_TovrinXuanZhongKuang1(QWidget* parent)
    : rg_TovrinAnNiu1(parent)
{
    InitDefaults();
}

void rg_TovrinXuanZhongKuang1::InitDefaults()
{
    SetCheckable(1);
    SetBackColourNormal(DefaultColour);
    SetBackColourHover(DefaultColour);
    SetBackColourPressed(DefaultColour);
    // The disabled entry is written directly, so a Redraw has to follow.
    BackColours[3] = DefaultColour;
    Redraw();
    SetBorderColourNormal(DefaultColour);
    SetBorderColourHover(DefaultColour);
    SetBorderColourPressed(DefaultColour);
    BorderColours[3] = DefaultColour;
    Redraw();
    CheckStyle = 2;
    SetCentred(0);
    SetMargin(0);
}
