#include "platform/key_state.h"

#include <QGuiApplication>

int16_t GetAsyncKeyState(int32_t virtualKey)
{
    constexpr int16_t down = int16_t(0x8000);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    bool isDown = false;
    switch (virtualKey) {
    case VirtualKey::Shift:
        isDown = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
        break;
    case VirtualKey::Control:
        isDown = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
        break;
    case VirtualKey::Alt:
        isDown = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
        break;
    case VirtualKey::LeftButton:
        isDown = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
        break;
    case VirtualKey::RightButton:
        isDown = QGuiApplication::mouseButtons().testFlag(Qt::RightButton);
        break;
    case VirtualKey::MiddleButton:
        isDown = QGuiApplication::mouseButtons().testFlag(Qt::MiddleButton);
        break;
    default:
        break;
    }
    return isDown ? down : 0;
}
