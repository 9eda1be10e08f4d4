/*
 * Rings the desktop bell when a widget application object exists.
 */
#include "dialogs/message_beep.h"

#include <QApplication>

void MessageBeep(uint32_t)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::beep();
}
