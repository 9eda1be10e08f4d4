#pragma once
// The configuration class of the program-wide settings object: the settings
// file with a current section and typed values, plus what the saving and
// restoring of window and control states keeps for the run.
#include "core/settings/config.h"

class QMenu;
class QSlider;
class QWidget;
class rg_TovrinAnNiu1;
class rg_TovrinXuanZhongKuang1;
class rg_TovrinZuGeKuang1;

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

    // Each operation saves the control's state into the current section
    // (Direction 1) or restores it from there (Direction 0). An empty key
    // takes the control's registered key, or makes one from the kind's
    // prefix and the control's caption (or name) and registers it; a given
    // key is the prefix plus that key. The controls live in the widgets
    // library, which holds these operations.
    //
    // The window's left, top, width, height and state under
    // "窗口位置<DPI" + DpiScale + ">" + key; restoring keeps it on a screen.
    void SyncWindowPosition(QWidget* window, const Text& key);
    // The position under "滑块条" + key, restored within 0..32767.
    void SyncSlider(QSlider* slider, const Text& key);
    // Mode 0: the current index (the colour of a colour list under
    // key + ".颜色"); mode 1: the text under key + ".内容"; with pinFirst, a
    // non-empty text also under key + ".置顶", restored as the first item.
    void SyncComboBox(rg_TovrinZuGeKuang1* comboBox, const Text& key, int32_t mode, bool pinFirst);
    void SyncCheckBox(rg_TovrinXuanZhongKuang1* checkBox, const Text& key);
    // The checked state under key + ".选中".
    void SyncButtonChecked(rg_TovrinAnNiu1* button, const Text& key);
    // The check mark of the menu item with the command id.
    void SyncMenuChecks(int32_t itemId, const Text& key, QMenu* menu);

    // The key of an operation (the rules above).
    Text ResolveKey(intptr_t identity, const Text& prefix, const Text& defaultSuffix, const Text& key);
};
