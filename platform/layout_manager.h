#pragma once
// The container control: its subclass gives its design size, creates its
// children once when its window is created (CreateControls, which binds
// their events with BindEvents) and hears of its window's moves, size
// changes, showing and hiding.
#include "platform/painter.h"

class LayoutManager : public PlatformControl {
    PLATFORM_CLASS(LayoutManager, PlatformControl)
public:
    explicit LayoutManager(QWidget* parent = nullptr);

    // The size the container is designed at, in device pixels.
    virtual int32_t GetDesignWidth() { return width(); }
    virtual int32_t GetDesignHeight() { return height(); }

    EventSlot<LayoutManager*, int32_t, int32_t> SizeChanged; // client width, height
    EventSlot<LayoutManager*, int32_t, int32_t> Moved; // left, top in the parent
    EventSlot<LayoutManager*> Shown;
    EventSlot<LayoutManager*> Hidden;

protected:
    virtual void CreateControls() { }
    virtual void BindEvents() { }
    void OnWindowCreated() override;

    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool controlsCreated_ = false;
};
