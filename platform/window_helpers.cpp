#include "platform/window_helpers.h"

#include "platform/key_state.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

Text ReadWindowText(const QWidget* window)
{
    return window == nullptr ? Text() : window->windowTitle();
}

namespace {
Rect ScreenRect(const QWidget* window, bool whole)
{
    if (window->isWindow() && whole)
        return window->frameGeometry();
    return Rect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

QAction* FindMenuAction(QMenu* menu, int32_t itemId)
{
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->data().isValid() && action->data().toInt() == itemId)
            return action;
        if (QMenu* sub = action->menu())
            if (QAction* found = FindMenuAction(sub, itemId))
                return found;
    }
    return nullptr;
}
} // namespace

Rect GetWindowRectInParent(const QWidget* window, bool whole, bool relative)
{
    if (window == nullptr)
        return Rect();
    Rect rect = ScreenRect(window, whole);
    const QWidget* parent = window->parentWidget();
    if (relative && parent != nullptr && !window->isWindow()) {
        const Rect parentRect = ScreenRect(parent, whole);
        rect.translate(-parentRect.topLeft());
    }
    return rect;
}

bool IsKeyDown(int32_t virtualKey)
{
    GetAsyncKeyState(virtualKey);
    return GetAsyncKeyState(virtualKey) != 0;
}

int32_t DragStartDistance()
{
    return QApplication::startDragDistance();
}

bool ToggleMenuCheck(int32_t itemId, QMenu* menu)
{
    if (menu == nullptr)
        return false;
    QAction* action = FindMenuAction(menu, itemId);
    if (action == nullptr)
        return false;
    action->setCheckable(true);
    action->setChecked(!action->isChecked());
    return action->isChecked();
}
