/*
 * Keeps an off-screen image that the drawing methods paint into and paintEvent copies to the
 * widget, and turns Qt's input, size and move events into the control's own notifications. The
 * image is made at the first drawing and dropped when the widget's size no longer fits it. Drawing
 * does not schedule a repaint; a caller has to call update() afterwards, and only SetBackColour
 * and CopyCanvasTo do so themselves. Qt's handlers go through the On... methods, which fire the
 * matching event with this control as sender.
 */
#include "platform/painter.h"

#include "platform/colours.h"
#include "platform/key_state.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cstring>

PlatformControl::PlatformControl(QWidget* parent)
    : QWidget(parent)
{
    InstallPointerStateTracker();
}

void PlatformControl::CreateWindow(
    QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool visible)
{
    if (parent != parentWidget())
        setParent(parent);
    setGeometry(x, y, width, height);
    // A repeated call only moves the control to the given parent and geometry; it ignores visible
    // and fires nothing.
    if (windowCreated_)
        return;
    // Set before the notifications, so that a handler calling CreateWindow again does not start
    // them a second time.
    windowCreated_ = true;
    // The control makes its children before it is shown, so that its first
    // size notification finds them.
    OnWindowCreated();
    WindowCreated.Fire(this);
    setVisible(visible);
}

Painter::Painter(QWidget* parent)
    : PlatformControl(parent)
{
    // Qt no longer erases the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void Painter::SetBackColour(int32_t colour)
{
    if (colour == backColour_)
        return;
    backColour_ = colour;
    // Rebuilding erases what was drawn; with no canvas yet, the colour is only remembered for the
    // first one.
    if (HasCanvas())
        RebuildCanvas();
    update();
}

void Painter::RebuildCanvas() const
{
    // At least one pixel each way, because an image of zero size is null, and null here means that
    // no canvas exists.
    canvas_ = QImage(qMax(1, width()), qMax(1, height()), QImage::Format_RGB32);
    canvas_.fill(ColourFromBgr(backColour_));
}

QImage& Painter::DrawingCanvas() const
{
    if (canvas_.isNull())
        RebuildCanvas();
    return canvas_;
}

const QImage& Painter::Canvas() const
{
    return DrawingCanvas();
}

void Painter::ClearCanvas()
{
    // Uses the same minimum of one pixel as RebuildCanvas; otherwise a control of zero size would
    // rebuild at every clear.
    if (canvas_.size() != QSize(qMax(1, width()), qMax(1, height())))
        RebuildCanvas();
    else
        canvas_.fill(ColourFromBgr(backColour_));
}

void Painter::DrawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (right - left < 1 || bottom - top < 1)
        return;
    QPainter p(&DrawingCanvas());
    p.setPen(QPen(ColourFromBgr(penColour_), 0));
    p.setBrush(brushHollow_ ? QBrush(Qt::NoBrush) : QBrush(ColourFromBgr(brushColour_)));
    // Right and bottom are exclusive. Qt's outline reaches one pixel past the rectangle's size, so
    // 0 to 10 is passed as a width of 9 and paints pixels 0 to 9.
    p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void Painter::FillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (right <= left || bottom <= top)
        return;
    QPainter p(&DrawingCanvas());
    // A fill has no outline and covers exactly its size, so nothing is subtracted. The hollow
    // brush setting is not consulted.
    p.fillRect(QRect(left, top, right - left, bottom - top), ColourFromBgr(brushColour_));
}

void Painter::DrawRoundRectangle(
    int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth, int32_t ellipseHeight)
{
    if (right - left < 1 || bottom - top < 1)
        return;
    QPainter p(&DrawingCanvas());
    p.setPen(QPen(ColourFromBgr(penColour_), 0));
    p.setBrush(brushHollow_ ? QBrush(Qt::NoBrush) : QBrush(ColourFromBgr(brushColour_)));
    // The ellipse sizes are full diameters and Qt takes radii: a width of 10 becomes 5.0.
    p.drawRoundedRect(
        QRect(left, top, right - left - 1, bottom - top - 1), ellipseWidth / 2.0, ellipseHeight / 2.0);
}

void Painter::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Without this test a line of no length would still paint its single point.
    if (x1 == x2 && y1 == y2)
        return;
    // The end point is left out, as a GDI line leaves it.
    const int dx = x2 > x1 ? -1 : (x2 < x1 ? 1 : 0);
    const int dy = y2 > y1 ? -1 : (y2 < y1 ? 1 : 0);
    QPainter p(&DrawingCanvas());
    p.setPen(QPen(ColourFromBgr(penColour_), 0));
    // The end steps back one pixel on each axis that changes: (0,0) to (10,0) stops at (9,0), and
    // (0,0) to (10,5) at (9,4).
    p.drawLine(x1, y1, x2 + (x2 == x1 ? 0 : dx), y2 + (y2 == y1 ? 0 : dy));
}

void Painter::DrawTextAt(int32_t x, int32_t y, const Text& text)
{
    if (text.isEmpty())
        return;
    QPainter p(&DrawingCanvas());
    p.setFont(font());
    p.setPen(ColourFromBgr(textColour_));
    // Qt places text by its baseline while y is the top edge: y 20 with an ascent of 12 puts the
    // baseline at 32.
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}

void Painter::DrawPicture(int32_t x, int32_t y, const QImage& picture, int32_t width, int32_t height)
{
    if (picture.isNull())
        return;
    // A negative size means the picture's own; zero draws nothing.
    const int w = width < 0 ? picture.width() : width;
    const int h = height < 0 ? picture.height() : height;
    if (w <= 0 || h <= 0)
        return;
    QPainter p(&DrawingCanvas());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(x, y, w, h), picture);
}

void Painter::CopyCanvasTo(Painter& target) const
{
    const QImage& source = DrawingCanvas();
    // A target of the same size keeps its buffer: a new image per copy costs
    // an allocation and a page fault per page of a large canvas (a tree's
    // surface is copied at every click).
    QImage& kept = target.canvas_;
    // The raw copy includes row padding, so size, format and row length must all agree. A target
    // without a canvas fails the size test and takes the deep copy, as does copying onto itself.
    if (&target != this && kept.size() == source.size() && kept.format() == source.format()
        && kept.bytesPerLine() == source.bytesPerLine())
        std::memcpy(kept.bits(), source.constBits(), size_t(source.sizeInBytes()));
    else
        kept = source.copy();
    // The colour goes along so that the target's margins and later clears match the copied
    // picture.
    target.backColour_ = backColour_;
    target.update();
}

void Painter::OnMouseInput(int32_t kind, int32_t x, int32_t y, int32_t keyFlags)
{
    MouseInput.Fire(this, kind, x, y, keyFlags);
}

void Painter::OnWheelInput(int32_t notches, int32_t x, int32_t y, int32_t keyFlags)
{
    WheelInput.Fire(this, notches, x, y, keyFlags);
}

void Painter::OnKeyInput(int32_t virtualKey, int32_t keyFlags, int32_t up)
{
    KeyInput.Fire(this, virtualKey, keyFlags, up);
}

void Painter::OnSizeChanged(int32_t w, int32_t h)
{
    SizeChanged.Fire(this, w, h);
}

void Painter::OnMoved(int32_t left, int32_t top)
{
    Moved.Fire(this, left, top);
}

void Painter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Painting before the first drawing shows the back colour without creating a canvas.
    if (canvas_.isNull()) {
        p.fillRect(rect(), ColourFromBgr(backColour_));
        return;
    }
    p.drawImage(0, 0, canvas_);
    if (canvas_.width() < width() || canvas_.height() < height()) {
        // With an 80 by 50 canvas in a 100 by 60 widget, these fill columns 80 to 99 and rows 50
        // to 59.
        p.fillRect(canvas_.width(), 0, width() - canvas_.width(), height(), ColourFromBgr(backColour_));
        p.fillRect(0, canvas_.height(), width(), height() - canvas_.height(), ColourFromBgr(backColour_));
    }
}

void Painter::resizeEvent(QResizeEvent*)
{
    // A resize that only catches up with the size the canvas was drawn at
    // (a hidden control shown later) keeps the picture; any other drops it,
    // and the next drawing makes it at the new size.
    if (HasCanvas() && canvas_.size() != QSize(qMax(1, width()), qMax(1, height())))
        canvas_ = QImage();
    // Fired after the old canvas is dropped, so a listener that draws at once gets one of the new
    // size.
    OnSizeChanged(width(), height());
}

void Painter::moveEvent(QMoveEvent*)
{
    OnMoved(x(), y());
}

namespace {
int32_t FlagsOf(const QInputEvent* event)
{
    return KeyStateFlagsFromModifiers(event->modifiers());
}
} // namespace

void Painter::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnMouseInput(MouseEventKind::LeftDown, at.x(), at.y(), FlagsOf(event));
    else if (event->button() == Qt::RightButton)
        OnMouseInput(MouseEventKind::RightDown, at.x(), at.y(), FlagsOf(event));
}

void Painter::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnMouseInput(MouseEventKind::LeftUp, at.x(), at.y(), FlagsOf(event));
    else if (event->button() == Qt::RightButton)
        OnMouseInput(MouseEventKind::RightUp, at.x(), at.y(), FlagsOf(event));
}

void Painter::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only the left button has a double-click kind; the right button's second press is reported as
    // another RightDown.
    const QPoint at = event->position().toPoint();
    // Qt's double-click stands in for the second press.
    if (event->button() == Qt::LeftButton)
        OnMouseInput(MouseEventKind::LeftDoubleClick, at.x(), at.y(), FlagsOf(event));
    else if (event->button() == Qt::RightButton)
        OnMouseInput(MouseEventKind::RightDown, at.x(), at.y(), FlagsOf(event));
}

void Painter::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    OnMouseInput(MouseEventKind::Move, at.x(), at.y(), FlagsOf(event));
}

void Painter::wheelEvent(QWheelEvent* event)
{
    // Notches of 120 units, positive away from the user; a touchpad's small
    // steps add up until they make one.
    wheelRemainder_ += event->angleDelta().y();
    // Division rounds toward zero and the rest keeps its sign: three steps of 50 make 150, giving
    // one notch with 30 left over, and three of -50 give -1 with -30 left.
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    if (notches == 0)
        return;
    const QPoint at = event->position().toPoint();
    OnWheelInput(notches, at.x(), at.y(), FlagsOf(event));
}

void Painter::keyPressEvent(QKeyEvent* event)
{
    // A key without a virtual key code gives 0 and is not reported. The base handler is not
    // called, so Qt treats the key as accepted and does not pass it to the parent.
    const int32_t vk = VirtualKeyFromQtKey(event->key(), event->modifiers());
    if (vk != 0)
        OnKeyInput(vk, FlagsOf(event), 0);
}

void Painter::keyReleaseEvent(QKeyEvent* event)
{
    const int32_t vk = VirtualKeyFromQtKey(event->key(), event->modifiers());
    if (vk != 0)
        OnKeyInput(vk, FlagsOf(event), 1);
}
