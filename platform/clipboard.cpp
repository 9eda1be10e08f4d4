/*
 * Puts text on the desktop clipboard and reads it back through Qt. Without a GUI application,
 * writing does nothing and reading gives an empty text.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void SetClipboardText(const Text& text)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QGuiApplication::clipboard()->setText(text);
}

Text GetClipboardText()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return Text();
    return QGuiApplication::clipboard()->text();
}
