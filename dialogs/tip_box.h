#pragma once
// The tip box: a small bordered pop-up with an icon and a wrapped green text,
// shown inside the anchor's top-level window at the cursor or under the
// anchor. It closes itself after 500 ms per character (sooner when its
// caller limits the time), when the cursor leaves the anchor (a tip that came
// while the cursor was elsewhere, after a key, stays until the cursor has
// been on the anchor and left it), when a mouse button is pressed, when a
// dialog opens over its window, or when the next tip is asked for; at most
// one tip exists at a time. Callers show it through ShowTipBox of
// widgets/dialog_hooks.h, behind which RegisterDialogs puts ShowDrawnTipBox.
#include "platform/layout_manager.h"
#include "platform/platform_timer.h"

namespace TipBoxPlacement {
constexpr int32_t AtCursor = 0;
constexpr int32_t FollowingCursor = 1;
constexpr int32_t UnderAnchor = 2;
} // namespace TipBoxPlacement

// The program-wide tip state: 0 idle, 1 showing, 2 closing.
extern int32_t TipBoxState;

class rg_TovrinDiShiKuangLei : public LayoutManager {
    PLATFORM_CLASS(rg_TovrinDiShiKuangLei, LayoutManager)
public:
    rg_TovrinDiShiKuangLei();
    ~rg_TovrinDiShiKuangLei() override;

    PlatformTimer DelayedShowTimer; // id 101: 300 ms before a delayed tip shows
    PlatformTimer AutoCloseTimer; // id 102: 500 ms per character
    PlatformTimer PollTimer; // id 103: every 50 ms
    Painter IconSurface; // id 104
    Painter TextSurface; // id 105
    Painter MeasureSurface; // id 106, hidden: the lines are measured and drawn here
    Text TipText;
    int32_t Kind = 0;
    int32_t Beep = 0;
    Rect AnchorRect; // screen coordinates
    QPointer<QWidget> TopWindow; // not owned: the anchor's top-level window
    Rect TopClientRect; // screen coordinates
    int32_t IconBits = 0;
    int32_t ContentHeight = 0;
    int32_t ContentWidth = 0;
    Rect AnchorRectInWindow;
    int32_t Placement = TipBoxPlacement::AtCursor;
    int32_t Delayed = 0;
    int32_t FontSize = 15;
    int32_t LongestShowMs = 0; // 0: no limit beyond 500 ms per character
    // Whether the cursor has been on the anchor since the tip was asked for.
    bool CursorWasOnAnchor = false;
    // The mouse-button presses seen when the tip was asked for.
    uint64_t PressesBefore = 0;

    void DescribeFields(FieldList& f) override;

    int32_t GetDesignWidth() override;
    int32_t GetDesignHeight() override;

    // Lays the tip out and shows it, now or after the delay.
    void Appear();
    // Moves the tip to its place in the top-level window.
    void Place();
    void OnTimer(PlatformTimer* timer);
    // Destroys the tip; the tip state returns to idle.
    void Close();

    const TextArray& Lines() const { return lines_; }

    // The tip shown now, or null.
    static rg_TovrinDiShiKuangLei* Current();

protected:
    void CreateControls() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowNow();

    TextArray lines_;
    bool closed_ = false;
    std::shared_ptr<int> eventTarget_ = std::make_shared<int>(0);
};

// The holder of a tip box reference.
class rg_TovrinDiShiKuangCanKaoLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinDiShiKuangCanKaoLei, PlatformObject)
public:
    rg_TovrinDiShiKuangLei* Tip = nullptr; // not owned
};

// Closes the tip that is shown and shows text anchored at anchor (a control
// with a window), with the icon of kind's bits 0xF0, at the placement
// (TipBoxPlacement), after 300 ms when delayed is 1, sounding when beep is
// 1, for at most longestMs when that is above 0. An empty text only closes
// the shown tip. Returns at once. User-interface thread only.
void ShowDrawnTipBox(QWidget* owner, QWidget* anchor, const Text& text, int32_t kind, int32_t placement,
    int32_t delayed, int32_t beep, int32_t longestMs = 0);
