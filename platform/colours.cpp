/*
 * Reads the button colour from the application palette, with a fixed grey when no GUI application
 * exists.
 */
#include "platform/colours.h"

#include <QGuiApplication>
#include <QPalette>

int32_t SystemButtonFaceColour()
{
    // The fallback's three channels are equal, so it reads the same in BGR and RGB order.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return 0xF0F0F0;
    return BgrFromColour(QGuiApplication::palette().color(QPalette::Button));
}
