#pragma once
// The drawn push button: per-state colour sets, an optional check state, a
// hover picture derived from the icon, a progress bar along its body and a
// theme-colour shortcut. Its drawing is in button_painting.cpp.
#include "widgets/controls/drawn_widget.h"

#include <array>

// The index of every colour set.
namespace ButtonVisualState {
constexpr int32_t Normal = 0;
constexpr int32_t Hover = 1;
constexpr int32_t Pressed = 2;
constexpr int32_t Disabled = 3;
} // namespace ButtonVisualState

// In a colour set: take entry 0.
constexpr int32_t SameAsNormal = -2;

class rg_TovrinAnNiu1;

// Buttons checked one at a time (radio style): the group checks the pressed
// one, unchecks the others and reports the choice.
class ButtonGroup {
public:
    QList<QPointer<rg_TovrinAnNiu1>> Buttons;
    EventSlot<ButtonGroup*, rg_TovrinAnNiu1*, int32_t> Selected; // button, its index (-1 absent)
    void Select(rg_TovrinAnNiu1* button);
};

class rg_TovrinAnNiu1 : public rg_TovrinBuJuQi {
    PLATFORM_CLASS(rg_TovrinAnNiu1, rg_TovrinBuJuQi)
public:
    explicit rg_TovrinAnNiu1(QWidget* parent = nullptr);
    ~rg_TovrinAnNiu1() override;

    int32_t Checkable = 0;
    int32_t CheckStyle = 0; // with Checkable: 0 the icon; 1, 2, other: a check mark
    int32_t Checked = 0;
    int32_t HoverEffect = 0; // hover picture: 1-3 rotated 90/180/270, 4 rows reversed, 5 mirrored
    int32_t HoverBrightness = 0; // non-zero: hover picture brightened by this much
    int32_t Progress = 0; // percent; > 0 draws a progress bar
    int32_t PictureByChecked = 0;
    int32_t IconDrawWidth = 0;
    int32_t IconDrawHeight = 0;
    ButtonGroup* Group = nullptr; // not owned
    int32_t PictureFill = 0;
    int32_t IconGap = 5; // design pixels between icon (or mark) and caption
    int32_t Margin = 5; // design pixels
    std::array<int32_t, 4> TextColours { 0x000000, 0x0000FF, SameAsNormal, 0xC0C0C0 };
    std::array<int32_t, 4> BackColours { 0xECECEC, 0xFBF1E5, 0xFBF1E5, SameAsNormal };
    std::array<int32_t, 4> BorderColours { 0xC0C0C0, 0xDB8417, SameAsNormal, SameAsNormal };
    int32_t RadioStyle = 0;
    int32_t ProgressColour = 0xFFFFFF;
    int32_t VisualState = ButtonVisualState::Normal;
    int32_t ReservedButton = 0;
    rg_WeiTuDuiXiangCanKaoLei CurrentPicture;
    EventSlot<rg_TovrinAnNiu1*, int32_t> CheckedChanged; // the new state; 1 undoes the toggle

    void DescribeFields(FieldList& f) override;

    void CopyFrom(const rg_TovrinAnNiu1& other) { AssignFrom(other); }
    bool AssignFrom(const PlatformObject& other) override;

    void SetCheckable(int32_t value);
    void SetChecked(int32_t value);
    void SetMargin(int32_t value);
    void SetHoverBrightness(int32_t value);
    void SetHoverTextColour(int32_t colour);
    void SetBackColourNormal(int32_t colour);
    void SetBackColourHover(int32_t colour);
    void SetBackColourPressed(int32_t colour);
    void SetBorderColourNormal(int32_t colour);
    void SetBorderColourHover(int32_t colour);
    void SetBorderColourPressed(int32_t colour);
    void SetThemeColour(int32_t colour);
    void ApplyThemeColour(int32_t colour);

    // The whole button drawn on the buffer and shown (button_painting.cpp).
    int32_t Redraw() override;
    int32_t DrawCheckMark(int32_t x, int32_t y, int32_t size, bool checked, bool hover);

    // The press handler bound to InnerMouse; flags -1 marks its own calls.
    void HandlePress(int32_t x, int32_t y, int32_t keyFlags, int32_t kind);

protected:
    // The button's defaults and its own handlers (the check box adds its
    // preset after them).
    void InitButton();

private:
    void AssignButtonValues(const rg_TovrinAnNiu1& other);
    QImage DeriveHoverPicture(const QImage& icon) const;
    std::shared_ptr<int> buttonTarget_ = std::make_shared<int>(0);
};
