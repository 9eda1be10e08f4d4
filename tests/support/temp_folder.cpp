#include "tests/support/temp_folder.h"
#include <QDir>

TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/notes-test-XXXXXX")) {}

QString TempFolder::ProgramPath() const
{
    return QString(dir_.path()).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString TempFolder::ProgramPathOf(const QString& relative) const
{
    return ProgramPath() + QLatin1Char('\\') + QString(relative).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString TempFolder::NativePathOf(const QString& relative) const
{
    return dir_.path() + QLatin1Char('/') + QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/'));
}
