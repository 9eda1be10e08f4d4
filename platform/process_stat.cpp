#include "platform/process_stat.h"

#include <QFile>

QList<QByteArray> ProcStatFields(const QString& statPath)
{
    QFile file(statPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readAll();
    // "pid (name) state ...": the name may hold blanks and parentheses, so
    // the fields count from its last closing one.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    return line.mid(nameEnd + 2).trimmed().split(' ');
}
