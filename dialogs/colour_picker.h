#pragma once
// The colour picker: a borderless pop-up beside the control that asked for
// it, showing one colour as red, green and blue, as hue, saturation and
// luminance (ESL, 0-240), as "#RRGGBB" and as a decimal number, over a
// 30 x 30 palette with a saturation slider. Each form can be pasted from and
// copied to the clipboard, and the shown values can be pinned while the
// mouse crosses the palette. PickColorNear returns the chosen colour
// (0x00BBGGRR) or -1 when the picker closed without a choice.
#include "dialogs/dialog_form.h"
#include "platform/painter.h"
#include "platform/platform_timer.h"
#include "platform/tool_tip.h"
#include "widgets/controls/scroll_bar.h"

#include <QLabel>
#include <QLineEdit>

// A number field with up and down arrows beside it that step its value
// within 0-255; typed text is not limited.
class NumericEdit : public QLineEdit {
public:
    explicit NumericEdit(QWidget* parent = nullptr);
    // Places the field and its arrows (the arrows right of the field).
    void Place(int32_t x, int32_t y, int32_t width, int32_t height);
    void Step(int32_t delta);
    QWidget* Arrows() const { return arrows_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* arrows_ = nullptr; // owned by the parent window
};

// A drawn palette bitmap kept in ColourFieldCache.
class PaletteBitmap : public PlatformObject {
    PLATFORM_CLASS(PaletteBitmap, PlatformObject)
public:
    QImage Picture;
};

// The integer of a field's text: "0x" or "0X" starts a hexadecimal number,
// anything else is read as a decimal one by the C library's rules (leading
// blanks skipped, reading stops at the first non-digit, no digits give 0).
int32_t ReadFieldInteger(const Text& text);
// The colour with its red and blue bytes exchanged.
int32_t SwapRedAndBlue(int32_t colour);

class rg_TovrinYanSeXuanZeChuangKouLei : public DialogForm {
    PLATFORM_CLASS(rg_TovrinYanSeXuanZeChuangKouLei, DialogForm)
public:
    rg_TovrinYanSeXuanZeChuangKouLei();
    ~rg_TovrinYanSeXuanZeChuangKouLei() override;

    int32_t ResultColour = -1;
    NumericEdit RedField; // 101
    Painter PaletteCanvas; // 102, hidden: the palette is drawn here
    QLineEdit HexField; // 103
    QLineEdit DecimalField; // 104
    QLabel DecimalLabel; // 105
    QLabel RgbLabel; // 106
    NumericEdit BlueField; // 107
    NumericEdit GreenField; // 108
    Painter PaletteView; // 109: the visible palette
    NumericEdit HueField; // 110
    NumericEdit LuminanceField; // 111
    NumericEdit SaturationField; // 112
    QLabel CurrentColourLabel; // 113
    QLabel EslLabel; // 114
    QLabel HexLabel; // 115
    rg_TovrinGunDongTiao1 SaturationSlider; // 116
    PlatformTimer NoticeTimer; // 117
    int32_t HoverRow = -1;
    int32_t HoverColumn = -1;
    int32_t ShownHoverRow = -1;
    int32_t ShownHoverColumn = -1;
    IntArray CurrentEsl { 0, 0, 0 };
    IntArray HoverEsl { 0, 0, 0 };
    int32_t CellGap = 0;
    int32_t Updating = 0;
    int32_t Pinned = 0;
    int32_t Saturation = 240;

    void DescribeFields(FieldList& f) override;

    int32_t GetDesignWidth() override;
    int32_t GetDesignHeight() override;
    int32_t DialogResult() const override { return ResultColour; }

    // Opens the picker beside anchor showing colour (-1 shows white,
    // 0xFF000000 the button face) and waits, keeping events flowing, until it
    // has closed. User-interface thread only.
    int32_t PickColorNear(QWidget* anchor, int32_t colour);

    // Rewrites the fields from a colour, or from esl when colour is
    // 0x80000000, except those of the source kind (0 none, 1 RGB, 2 decimal,
    // 3 hex, 4 ESL).
    void SyncFields(IntArray& esl, int32_t colour, int32_t sourceKind);
    void UpdateCurrentLabel();
    void RedrawPalette();
    void HoverAt(int32_t x, int32_t y);
    void Pin();
    void Paste(QLabel* label);
    void Copy(QLabel* label);
    void CopyPlatformValue(QLineEdit* field);
    void ShowNotice(const Text& notice);
    // Finishes with the colour of the decimal field.
    void Confirm();

    // The palette cell's colour and its rectangle on the canvas.
    int32_t CellColour(int32_t row, int32_t column) const;
    QRectF CellRect(int32_t row, int32_t column) const;

    // The key of the palette cache for this window's size.
    int32_t PaletteKey() const;

protected:
    void CreateControls() override;
    void OnCreated() override;
    void OnDestroyed() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ResetValues();
    void LayOut();
    void OnFieldEdited(QLineEdit* field);
    void DrawCell(int32_t row, int32_t column, bool enlarged);
    void EraseShownCell();

    ToolTipControl toolTips_;
    Text keptLabelText_;
    std::shared_ptr<int> eventTarget_ = std::make_shared<int>(0);
};
