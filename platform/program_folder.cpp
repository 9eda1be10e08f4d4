/*
 * Asks Qt for the executable's folder, so a QCoreApplication must exist before the call.
 */
#include "platform/program_folder.h"

#include "platform/files.h"

#include <QCoreApplication>

Text ProgramFolder()
{
    Text folder = ToProgramPath(QCoreApplication::applicationDirPath());
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    return folder;
}
