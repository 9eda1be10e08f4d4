#pragma once
// The controls of the program's windows. PlatformControl is a child control
// whose window exists once it has been created (constructed controls wait as
// members until their owner creates them). Painter is the owner-draw surface:
// a control with a persistent off-screen canvas, GDI-like drawing settings
// (background, text, pen and brush colours, hollow or solid brush) and mouse,
// wheel, key and size events in the program's terms.
#include "platform/event_slot.h"
#include "platform/object_protocol.h"

#include <QImage>
#include <QWidget>

class PlatformControl : public QWidget, public PlatformObject {
    PLATFORM_CLASS(PlatformControl, PlatformObject)
public:
    explicit PlatformControl(QWidget* parent = nullptr);

    // Creates the control's window as a child of parent at the place and
    // size given in device pixels, shown unless visible is false, and raises
    // WindowCreated. A second call only moves the window.
    void CreateWindow(
        QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool visible = true);
    bool HasWindow() const { return windowCreated_; }

    EventSlot<PlatformControl*> WindowCreated;

protected:
    // Runs after the window was created, before WindowCreated is raised.
    virtual void OnWindowCreated() { }

private:
    bool windowCreated_ = false;
};

// What a mouse message was (the last argument of the mouse events).
namespace MouseEventKind {
constexpr int32_t Move = 0;
constexpr int32_t LeftDown = 1;
constexpr int32_t LeftUp = 2;
constexpr int32_t RightDown = 3;
constexpr int32_t RightUp = 4;
constexpr int32_t LeftDoubleClick = 5;
constexpr int32_t Other = -1;
} // namespace MouseEventKind

class Painter : public PlatformControl {
    PLATFORM_CLASS(Painter, PlatformControl)
public:
    explicit Painter(QWidget* parent = nullptr);

    // Drawing settings; colours are 0x00BBGGRR. A new background colour
    // rebuilds the canvas filled with it.
    int32_t BackColour() const { return backColour_; }
    void SetBackColour(int32_t colour);
    int32_t TextColour() const { return textColour_; }
    void SetTextColour(int32_t colour) { textColour_ = colour; }
    int32_t PenColour() const { return penColour_; }
    void SetPenColour(int32_t colour) { penColour_ = colour; }
    int32_t BrushColour() const { return brushColour_; }
    void SetBrushColour(int32_t colour) { brushColour_ = colour; }
    bool BrushHollow() const { return brushHollow_; }
    void SetBrushHollow(bool hollow) { brushHollow_ = hollow; }

    // The canvas has the control's size. It is made when first drawn on or
    // read, not when the control is constructed: a control gets its real
    // size only after that.
    const QImage& Canvas() const;
    bool HasCanvas() const { return !canvas_.isNull(); }
    int32_t ClientWidth() const { return width(); }
    int32_t ClientHeight() const { return height(); }

    // Fills the canvas with the background colour.
    void ClearCanvas();
    // GDI rectangles: right and bottom are exclusive. DrawRectangle outlines
    // with the pen (width 1) and fills the inside with the brush unless it is
    // hollow; FillRectangle fills the whole area with the brush colour.
    void DrawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void FillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void DrawRoundRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
        int32_t ellipseHeight);
    // A pen line from the first point up to, not including, the second.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // One line of text in the control's font and the text colour, its cell's
    // top-left corner at (x, y); the background shows through.
    void DrawTextAt(int32_t x, int32_t y, const Text& text);
    // The picture at (x, y), in the given size (its own for -1), its pixels
    // copied (alpha blended over the canvas).
    void DrawPicture(int32_t x, int32_t y, const QImage& picture, int32_t width = -1, int32_t height = -1);

    // Copies the whole canvas onto target's canvas and shows it there.
    void CopyCanvasTo(Painter& target) const;
    // Shows the canvas on the control's own window.
    void ShowCanvas() { update(); }

    // kind is a MouseEventKind; keyFlags the KeyStateFlags.
    EventSlot<Painter*, int32_t, int32_t, int32_t, int32_t> MouseInput; // kind, x, y, keyFlags
    EventSlot<Painter*, int32_t, int32_t, int32_t, int32_t> WheelInput; // notches, x, y, keyFlags
    EventSlot<Painter*, int32_t, int32_t, int32_t> KeyInput; // virtual key, keyFlags, 0 down / 1 up
    EventSlot<Painter*, int32_t, int32_t> SizeChanged; // width, height
    EventSlot<Painter*, int32_t, int32_t> Moved; // left, top in the parent

protected:
    // The default raises the matching event; controls built on a painter
    // override these to handle their own input.
    virtual void OnMouseInput(int32_t kind, int32_t x, int32_t y, int32_t keyFlags);
    virtual void OnWheelInput(int32_t notches, int32_t x, int32_t y, int32_t keyFlags);
    virtual void OnKeyInput(int32_t virtualKey, int32_t keyFlags, int32_t up);
    virtual void OnSizeChanged(int32_t width, int32_t height);
    virtual void OnMoved(int32_t left, int32_t top);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void RebuildCanvas() const;
    // The canvas to draw on, made at the control's size when there is none.
    QImage& DrawingCanvas() const;

    mutable QImage canvas_;
    int32_t backColour_ = 0xFFFFFF;
    int32_t textColour_ = 0;
    int32_t penColour_ = 0;
    int32_t brushColour_ = 0xFFFFFF;
    bool brushHollow_ = false;
    int wheelRemainder_ = 0;
};
