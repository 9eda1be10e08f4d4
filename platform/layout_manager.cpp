/*
 * Relays the widget's resize, move, show and hide events to subscribers, and builds its children
 * once.
 */
#include "platform/layout_manager.h"

LayoutManager::LayoutManager(QWidget* parent)
    : PlatformControl(parent)
{
}

void LayoutManager::OnWindowCreated()
{
    if (controlsCreated_)
        return;
    // Set first, so a nested call during CreateControls returns early.
    controlsCreated_ = true;
    CreateControls();
}

void LayoutManager::resizeEvent(QResizeEvent*)
{
    SizeChanged.Fire(this, width(), height());
}

void LayoutManager::moveEvent(QMoveEvent*)
{
    // Qt has already applied the new position here.
    Moved.Fire(this, x(), y());
}

void LayoutManager::showEvent(QShowEvent*)
{
    Shown.Fire(this);
}

void LayoutManager::hideEvent(QHideEvent*)
{
    Hidden.Fire(this);
}
