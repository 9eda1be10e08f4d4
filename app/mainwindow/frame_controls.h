#pragma once
// Small framework controls of the main window: the outlined shape box that
// holds a hover panel, the horizontal rule, the slider bar and the splitter
// bar between the note tree and the editors.
#include "platform/painter.h"

#include <QSlider>

// A panel with a one-pixel outline that reports pointer moves over itself.
class ShapeBox : public PlatformControl {
    PLATFORM_CLASS(ShapeBox, PlatformControl)
public:
    explicit ShapeBox(QWidget* parent = nullptr);

    int32_t OutlineColour = 0xC0C0C0;
    EventSlot<ShapeBox*, int32_t, int32_t> MouseMoved; // x, y in the box

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// A sunken line: the static-edge label the window uses as a rule.
class RuleLabel : public PlatformControl {
    PLATFORM_CLASS(RuleLabel, PlatformControl)
public:
    explicit RuleLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A horizontal slider with a position-changed event.
class SliderBar : public PlatformControl {
    PLATFORM_CLASS(SliderBar, PlatformControl)
public:
    explicit SliderBar(QWidget* parent = nullptr);

    void SetMaximum(int32_t maximum);
    void SetPosition(int32_t position);
    int32_t Position() const { return slider_->value(); }
    void SetToolTipText(const Text& tip);

    EventSlot<SliderBar*, int32_t> PositionChanged;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSlider* slider_; // child
};

// A vertical bar the user drags sideways; reports its new left edge when
// the drag ends.
class SplitterBar : public PlatformControl {
    PLATFORM_CLASS(SplitterBar, PlatformControl)
public:
    explicit SplitterBar(QWidget* parent = nullptr);

    EventSlot<SplitterBar*, int32_t> Moved; // new x in the parent

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool dragging_ = false;
    int32_t grabX_ = 0;
};
