/*
 * Keeps a button's look as plain state: mouse, disabled and colour events change VisualState,
 * Checked or the colour sets, and Redraw paints from them. The constructor binds handlers to the
 * events of the base widget, which passes filtered mouse input to HandlePress. A left press
 * toggles Checked, lets CheckedChanged undo it and, in radio style, hands the button to its
 * ButtonGroup, which unchecks the other members.
 */
#include "widgets/controls/drawn_button.h"

#include "widgets/drawing/colour_helpers.h"

// Reports through Selected alone, since SetChecked fires no event. Destroyed members are skipped
// but keep their place: in a list of a destroyed button, A and B, choosing B reports 2. A button
// outside the list leaves the members unchecked and reports -1.
void ButtonGroup::Select(rg_TovrinAnNiu1* button)
{
    int32_t index = -1;
    for (qsizetype i = 0; i < Buttons.size(); ++i) {
        rg_TovrinAnNiu1* member = Buttons[i].data();
        if (member == nullptr)
            continue;
        if (member == button)
            index = int32_t(i);
        member->SetChecked(member == button ? 1 : 0);
    }
    Selected.Fire(this, button, index);
}

rg_TovrinAnNiu1::rg_TovrinAnNiu1(QWidget* parent)
    : rg_TovrinBuJuQi(parent)
{
    InitButton();
}

rg_TovrinAnNiu1::~rg_TovrinAnNiu1()
{
    // The bound handlers write button fields, so their target goes before those fields and the
    // base part are destroyed.
    buttonTarget_.reset();
}

void rg_TovrinAnNiu1::InitButton()
{
    // Returning 0 lets the base setter redraw afterwards, already with the new state.
    DisabledChanged.Bind(buttonTarget_, [this](rg_TovrinBuJuQi*, int32_t value) {
        VisualState = value != 0 ? ButtonVisualState::Disabled : ButtonVisualState::Normal;
        return 0;
    });
    Created.Bind(buttonTarget_, [this](rg_TovrinBuJuQi*) {
        // Keeps the tab stop from being applied and announced again.
        if (TabStopApplied == 0) {
            TabStop = 1;
            setFocusPolicy(Qt::StrongFocus);
            TabStopApplied = 1;
            TabStopChanged.Fire(this, 1);
        }
        return 0;
    });
    InnerMouse.Bind(
        buttonTarget_, [this](rg_TovrinBuJuQi*, int32_t x, int32_t y, int32_t flags, int32_t kind) {
            HandlePress(x, y, flags, kind);
            return 0;
        });
    InnerLeave.Bind(buttonTarget_, [this](rg_TovrinBuJuQi*) {
        // A pressed button has been moved to Hover by the release that HandleLeave sends first;
        // Disabled stays as it is.
        if (VisualState == ButtonVisualState::Hover) {
            VisualState = ButtonVisualState::Normal;
            Redraw();
        }
        return 0;
    });
    BoxColourChanged.Bind(buttonTarget_, [this](rg_TovrinBuJuQi*, int32_t colour) {
        // Overwrites the four states, including -2 entries and colours set earlier for a single
        // state.
        BackColours.fill(colour);
        BorderColours.fill(colour);
        return 0;
    });
    BackColourChanged.Bind(buttonTarget_, [this](rg_TovrinBuJuQi*, int32_t colour) {
        BackColours.fill(colour);
        return 0;
    });
    BorderColourChanged.Bind(buttonTarget_, [this](rg_TovrinBuJuQi*, int32_t colour) {
        BorderColours.fill(colour);
        return 0;
    });
    TextColourChanged.Bind(buttonTarget_, [this](rg_TovrinBuJuQi*, int32_t colour) {
        TextColours.fill(colour);
        return 0;
    });
}

void rg_TovrinAnNiu1::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("RadioStyle", RadioStyle).Add("Checkable", Checkable).Add("ProgressColour", ProgressColour);
    f.Add("VisualState", VisualState).Add("CheckStyle", CheckStyle).Add("Checked", Checked);
    f.Add("ReservedButton", ReservedButton)
        .Add("HoverEffect", HoverEffect)
        .Add("HoverBrightness", HoverBrightness);
    f.Add("Progress", Progress)
        .Add("PictureByChecked", PictureByChecked)
        .Add("CurrentPicture", CurrentPicture);
    f.Add("IconDrawWidth", IconDrawWidth)
        .Add("IconDrawHeight", IconDrawHeight)
        .Add("PictureFill", PictureFill);
    f.Add("IconGap", IconGap).Add("Margin", Margin);
    for (int32_t& c : TextColours)
        f.Add("TextColours", c);
    for (int32_t& c : BackColours)
        f.Add("BackColours", c);
    for (int32_t& c : BorderColours)
        f.Add("BorderColours", c);
}

void rg_TovrinAnNiu1::AssignButtonValues(const rg_TovrinAnNiu1& other)
{
    // Group is not in DescribeFields, so it is copied here. The button then points to the same
    // group but is not added to its Buttons.
    Group = other.Group;
}

bool rg_TovrinAnNiu1::AssignFrom(const PlatformObject& other)
{
    if (!Base::AssignFrom(other))
        return false;
    AssignButtonValues(static_cast<const rg_TovrinAnNiu1&>(other));
    return true;
}

void rg_TovrinAnNiu1::SetCheckable(int32_t value)
{
    Checkable = value;
    Redraw();
}

void rg_TovrinAnNiu1::SetChecked(int32_t value)
{
    if (value == Checked)
        return;
    Checked = value;
    Redraw();
}

void rg_TovrinAnNiu1::SetMargin(int32_t value)
{
    Margin = value;
    Redraw();
}

void rg_TovrinAnNiu1::SetHoverBrightness(int32_t value)
{
    HoverBrightness = value;
    Redraw();
}

void rg_TovrinAnNiu1::SetHoverTextColour(int32_t colour)
{
    TextColours[1] = colour;
    Redraw();
}

void rg_TovrinAnNiu1::SetBackColourNormal(int32_t colour)
{
    BackColours[0] = colour;
    Redraw();
}

void rg_TovrinAnNiu1::SetBackColourHover(int32_t colour)
{
    BackColours[1] = colour;
    Redraw();
}

void rg_TovrinAnNiu1::SetBackColourPressed(int32_t colour)
{
    BackColours[2] = colour;
    Redraw();
}

void rg_TovrinAnNiu1::SetBorderColourNormal(int32_t colour)
{
    BorderColours[0] = colour;
    Redraw();
}

void rg_TovrinAnNiu1::SetBorderColourHover(int32_t colour)
{
    BorderColours[1] = colour;
    Redraw();
}

void rg_TovrinAnNiu1::SetBorderColourPressed(int32_t colour)
{
    BorderColours[2] = colour;
    Redraw();
}

void rg_TovrinAnNiu1::SetThemeColour(int32_t colour)
{
    ApplyThemeColour(colour);
    Redraw();
}

// Changes fields without drawing. It keeps the first two HSL components of the colour and sets the
// third to 229 for the body and 180 for the progress bar. Text and border entries left at -2
// follow the new entry 0.
void rg_TovrinAnNiu1::ApplyThemeColour(int32_t colour)
{
    const IntArray hsl = ColourToHsl(colour);
    const int32_t light = HslToColour(hsl[0], hsl[1], 229);
    const int32_t mid = HslToColour(hsl[0], hsl[1], 180);
    BackColours[0] = light;
    BackColours[1] = Caption.isEmpty() ? 0xFFFFFF : light;
    BorderColours[0] = colour;
    BorderColours[1] = colour;
    TextColours[0] = colour;
    ProgressColour = mid;
    if (Checkable == 1)
        BackColours[2] = 0xFFFFFF;
}

void rg_TovrinAnNiu1::HandlePress(int32_t x, int32_t y, int32_t keyFlags, int32_t kind)
{
    // Right presses come back through here with -1: they change the look like a left press but
    // neither toggle nor select.
    const bool marked = keyFlags == -1;
    switch (kind) {
    case MouseEventKind::Move:
        if (VisualState == ButtonVisualState::Normal) {
            VisualState = ButtonVisualState::Hover;
            Redraw();
        }
        break;
    case MouseEventKind::RightDown:
        HandlePress(x, y, -1, MouseEventKind::LeftDown);
        break;
    case MouseEventKind::RightUp:
        HandlePress(x, y, -1, MouseEventKind::LeftUp);
        break;
    case MouseEventKind::LeftDown: {
        const bool disabled = VisualState == ButtonVisualState::Disabled;
        if (!disabled)
            VisualState = ButtonVisualState::Pressed;
        if (!marked && !disabled) {
            // The toggle comes first so the handler sees the new state. If it returns 1 on a
            // change from 0 to 1, Checked goes back to 0 and the break keeps the group from being
            // told.
            Checked = Checked != 0 ? 0 : 1;
            if (CheckedChanged.Fire(this, Checked) == 1) {
                Checked = Checked != 0 ? 0 : 1;
                VisualState = ButtonVisualState::Normal;
                Redraw();
                break;
            }
        }
        Redraw();
        // Pressing a radio button that was already checked has just turned it off; Select sets it
        // back to 1 if it is in the group's list.
        if (!marked && !disabled && RadioStyle == 1 && Group != nullptr)
            Group->Select(this);
        break;
    }
    case MouseEventKind::LeftUp:
        if (VisualState != ButtonVisualState::Disabled)
            VisualState = ButtonVisualState::Hover;
        Redraw();
        break;
    default:
        break;
    }
}
