/*
 * Paints simple window parts with QPainter and passes mouse and slider activity on through event
 * slots. A splitter drag runs from press through moves to release: the moves shift the bar alone,
 * and its new x is fired once at the end, for the listener to arrange the panes.
 */
#include "app/mainwindow/frame_controls.h"

#include "platform/colours.h"

#include <QMouseEvent>
#include <QPainter>

ShapeBox::ShapeBox(QWidget* parent)
    : PlatformControl(parent)
{
    // Without tracking, Qt reports moves only while a button is held, and plain hovering would not
    // fire MouseMoved.
    setMouseTracking(true);
    setAutoFillBackground(true);
}

void ShapeBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(ColourFromBgr(OutlineColour));
    // A one-pixel pen draws a QRect's right and bottom edges one pixel outside it, so the
    // rectangle is shrunk to keep them visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ShapeBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    MouseMoved.Fire(this, at.x(), at.y());
}

RuleLabel::RuleLabel(QWidget* parent)
    : PlatformControl(parent)
{
}

void RuleLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.setPen(palette().color(QPalette::Dark));
    // The longer side sets the direction: 139 by 2 gives a dark row over a light one.
    p.drawLine(r.topLeft(), width() >= height() ? r.topRight() : r.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    if (width() >= height())
        p.drawLine(r.bottomLeft(), r.bottomRight());
    else
        p.drawLine(r.topRight(), r.bottomRight());
}

SliderBar::SliderBar(QWidget* parent)
    : PlatformControl(parent)
    , slider_(new QSlider(Qt::Horizontal, this))
{
    // A SetPosition that changes the value fires this too, not just the user's drag.
    QObject::connect(
        slider_, &QSlider::valueChanged, this, [this](int value) { PositionChanged.Fire(this, value); });
}

void SliderBar::SetMaximum(int32_t maximum)
{
    slider_->setMaximum(maximum);
}

void SliderBar::SetPosition(int32_t position)
{
    slider_->setValue(position);
}

void SliderBar::SetToolTipText(const Text& tip)
{
    slider_->setToolTip(tip);
}

void SliderBar::resizeEvent(QResizeEvent*)
{
    slider_->setGeometry(rect());
}

SplitterBar::SplitterBar(QWidget* parent)
    : PlatformControl(parent)
{
    setCursor(Qt::SizeHorCursor);
}

void SplitterBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
}

void SplitterBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    grabX_ = int32_t(event->position().x());
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_ || !parentWidget())
        return;
    const int32_t limit = qMax(0, parentWidget()->width() - width());
    // Subtracting the grab point stops the bar from jumping: pointer at parent x 400, grabbed at
    // 3, gives 397.
    const int32_t x = qBound(0, int32_t(mapToParent(event->position().toPoint()).x()) - grabX_, limit);
    move(x, y());
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    Moved.Fire(this, x());
}
