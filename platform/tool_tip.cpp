/*
 * Shows hover tips for registered widgets by watching their events from outside. SetTip stores a
 * text and installs this object as the widget's event filter; eventFilter then turns Qt's tool-tip
 * request into Show, and a leave, press, wheel or hide into Hide. One label, made at the first
 * Show, serves all the widgets, so colour and margin are kept in fields and applied once it
 * exists.
 */
#include "platform/tool_tip.h"

#include "platform/colours.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QWidget>

ToolTipControl::ToolTipControl() = default;

ToolTipControl::~ToolTipControl()
{
    // SetTip's destroyed handler erases widgets that have gone, so the pointers left here are
    // live.
    for (const auto& [tool, text] : tips_)
        tool->removeEventFilter(this);
    // The label has no parent widget that would free it.
    delete label_.data();
}

void ToolTipControl::SetTextColour(int32_t colour)
{
    textColour_ = colour;
    ApplyStyle();
}

void ToolTipControl::SetMargin(int32_t pixels)
{
    margin_ = pixels < 0 ? 0 : pixels;
    ApplyStyle();
}

void ToolTipControl::SetTip(QWidget* tool, const Text& text)
{
    if (tool == nullptr)
        return;
    if (text.isEmpty()) {
        if (tips_.erase(tool) != 0)
            tool->removeEventFilter(this);
        return;
    }
    if (tips_.count(tool) == 0) {
        tool->installEventFilter(this);
        // A tool that goes away takes its tip with it.
        QObject::connect(tool, &QObject::destroyed, this, [this, tool] { tips_.erase(tool); });
    }
    // A tip already on screen keeps its old text until the next Show, which reads the map.
    tips_[tool] = text;
}

Text ToolTipControl::TipOf(QWidget* tool) const
{
    const auto found = tips_.find(tool);
    return found == tips_.end() ? Text() : found->second;
}

QLabel* ToolTipControl::VisibleLabel() const
{
    return (label_ && label_->isVisible()) ? label_.data() : nullptr;
}

void ToolTipControl::ApplyStyle()
{
    if (!label_)
        return;
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, ColourFromBgr(textColour_));
    palette.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    label_->setPalette(palette);
    label_->setMargin(margin_);
}

bool ToolTipControl::eventFilter(QObject* watched, QEvent* event)
{
    auto* tool = qobject_cast<QWidget*>(watched);
    if (tool != nullptr && tips_.count(tool) != 0) {
        switch (event->type()) {
        case QEvent::ToolTip:
            Show(tool, static_cast<QHelpEvent*>(event)->globalPos());
            // True ends the event here, so the widget's own tool-tip handling does not run as
            // well.
            return true;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
        case QEvent::Wheel:
            Hide();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ToolTipControl::Show(QWidget* tool, const QPoint& globalPos)
{
    if (!label_) {
        label_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        label_->setAutoFillBackground(true);
        label_->setFrameShape(QFrame::Box);
        ApplyStyle();
    }
    label_->setText(tips_[tool]);
    label_->adjustSize();
    // Keeps the label clear of the pointer: a request at (100, 100) puts it at (102, 118).
    label_->move(globalPos + QPoint(2, 18));
    label_->show();
}

void ToolTipControl::Hide()
{
    if (label_)
        label_->hide();
}
