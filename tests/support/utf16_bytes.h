#pragma once
// A text as the program's note and settings files hold it: UTF-16LE bytes,
// the settings file's with a byte-order mark first.
#include <QByteArray>
#include <QString>

inline QByteArray Utf16Bytes(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

inline QByteArray Utf16BytesWithMark(const QString& text)
{
    return QByteArray("\xFF\xFE", 2) + Utf16Bytes(text);
}
