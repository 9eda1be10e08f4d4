#pragma once
// The program's drawn scroll bar: a flat bar with a square box at each end
// and a rounded thumb, a 1-based position between 1 and Maximum, and an event
// when the position changes. Positions are the owner's units. Any thread may
// set the position, total or maximum; the drawing (where the position is
// clamped and PositionChanged is raised) always runs on the user-interface
// thread.
#include "core/containers/object_queue.h"
#include "platform/extra_fields.h"
#include "platform/layout_manager.h"
#include "platform/main_thread_dispatcher.h"
#include "platform/platform_timer.h"
#include "platform/tool_tip.h"

#include <memory>

// The values of HotPart.
namespace ScrollBarPart {
constexpr int32_t None = 0;
constexpr int32_t StartBox = 1; // left or top
constexpr int32_t EndBox = 2; // right or bottom
constexpr int32_t Thumb = 3;
} // namespace ScrollBarPart

class rg_TovrinGunDongTiao1 : public LayoutManager {
    PLATFORM_CLASS(rg_TovrinGunDongTiao1, LayoutManager)
public:
    explicit rg_TovrinGunDongTiao1(QWidget* parent = nullptr);
    ~rg_TovrinGunDongTiao1() override;

    int32_t ArrowStep = 1; // position change per left click on an end box
    Painter BufferPainter; // hidden: the picture is drawn here
    int32_t Vertical = 0;
    std::atomic<int32_t> Maximum { 100 };
    std::atomic<int32_t> Position { 1 };
    int32_t LastReportedPosition = 0;
    int32_t DragPosition = 0;
    PlatformTimer TrackTimer; // polls the left button while it is held
    Painter ViewPainter; // visible: shows the picture and takes the mouse
    double PixelsPerPosition = 0.0;
    int32_t ButtonHeld = 0;
    int32_t DragStartCoordinate = 0;
    int32_t DragStartPosition = 0;
    int32_t ThumbLength = 0;
    int32_t ThumbStart = 0;
    int32_t HotPart = ScrollBarPart::None;
    int32_t BoxSize = 0; // thickness; also the side of the end boxes
    int32_t BarLength = 0;
    int32_t LastCursorCoordinate = 0;
    int32_t ThumbDragging = 0;
    Mutex PositionLock;
    int32_t ShrinkPerPosition = 5; // design pixels the thumb shrinks per position
    std::atomic<int32_t> Total { 0 };
    std::atomic<int32_t> DrawEnabled { 1 };
    rg_TovrinDuiLieLei RedrawQueue; // pending 8-byte redraw requests
    MainThreadDispatcher Dispatcher;

    EventSlot<rg_TovrinGunDongTiao1*, int32_t> PositionChanged;
    EventSlot<rg_TovrinGunDongTiao1*, int32_t, int32_t, int32_t> LeftButtonDown; // x, y, key flags
    EventSlot<rg_TovrinGunDongTiao1*, int32_t, int32_t, int32_t> LeftButtonUp;
    EventSlot<rg_TovrinGunDongTiao1*> ThumbReleased;

    // Listed in stream order.
    void DescribeFields(FieldList& f) override;

    int32_t GetDesignWidth() override;
    int32_t GetDesignHeight() override;

    void CopyFrom(const rg_TovrinGunDongTiao1& other) { AssignFrom(other); }
    // Writes Position under PositionLock and requests a redraw.
    void SetPosition(int32_t position);
    void SetTotal(int32_t total);
    void SetMaximum(int32_t maximum);
    // now 0 files a request (any thread); now 1 draws at once on the
    // user-interface thread.
    void Redraw(int32_t hot, int32_t pressed, int32_t now);
    void UpdateGeometry();

    // The bar's own tool-tip control.
    ToolTipControl& ToolTips() { return toolTips_; }

    // Input handlers (bound to both surfaces and the timer; public for tests).
    void HandleMouse(int32_t kind, int32_t x, int32_t y, int32_t keyFlags);
    void HandleWheel(int32_t notches);
    void HandleTrackTick();
    void HandleSizeChanged(int32_t width, int32_t height);

protected:
    void CreateControls() override;
    void BindEvents() override;

private:
    void Draw(int32_t hot, int32_t pressed);
    void DrainRedrawRequests();
    void HandleLeftDown(int32_t x, int32_t y, int32_t keyFlags);
    void StartTracking(int32_t x, int32_t y, int32_t keyFlags);
    // Rectangle along / across the bar, mapped to x and y.
    void BarRectangle(int32_t alongStart, int32_t acrossStart, int32_t alongEnd, int32_t acrossEnd);
    int32_t CursorAlong() const;
    int32_t PositionForTrackOffset(double offset) const;

    std::shared_ptr<int> eventTarget_ = std::make_shared<int>(0);
    ToolTipControl toolTips_;
};
