/*
 * Answers small questions about widgets, keys, menus and the desktop by asking at each call, with
 * nothing kept in between. The public functions answer a null window or menu with an empty text,
 * an empty rectangle or false; the two local helpers, which measure a widget on the screen and
 * search a menu tree, expect a valid pointer.
 */
#include "platform/window_helpers.h"

#include "platform/key_state.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#if defined(NOTES_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#endif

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
        // Data that was never set would read as 0 and match an item id of 0, hence the isValid
        // test. The first match in depth-first order wins.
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
    // A top-level window stays in screen coordinates even if it has a parent. With whole, a
    // top-level parent's frame counts: frame corner (100, 50) and child (114, 90) give (14, 40).
    if (relative && parent != nullptr && !window->isWindow()) {
        const Rect parentRect = ScreenRect(parent, whole);
        rect.translate(-parentRect.topLeft());
    }
    return rect;
}

bool IsKeyDown(int32_t virtualKey)
{
    // The first answer is dropped. In the Windows call of this name the low bit tells of a press
    // since the previous call, so one call alone could be nonzero for a key already released.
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

bool NotificationAreaAvailable()
{
#if defined(NOTES_HAVE_XCB)
    const auto* x11
        = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 != nullptr) {
        xcb_connection_t* connection = x11->connection();
        // The screen the display names ("host:display.screen"), 0 when none.
        const QByteArray display = qgetenv("DISPLAY");
        const qsizetype dot = display.lastIndexOf('.');
        // ":0.1" gives screen 1; in "my.host:0" the dot precedes the colon and belongs to the
        // host, so the screen is 0.
        const int screen = dot > display.lastIndexOf(':') ? display.mid(dot + 1).toInt() : 0;
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
        // An atom no client has made yet has no owner.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t selection = atom != nullptr ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        if (selection == XCB_ATOM_NONE)
            return false;
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, selection), nullptr);
        const bool owned = owner != nullptr && owner->owner != XCB_NONE;
        std::free(owner);
        return owned;
    }
#endif
    // Reached in a build without xcb, or when the application does not run on X, for example on
    // Wayland.
    return QSystemTrayIcon::isSystemTrayAvailable();
}
