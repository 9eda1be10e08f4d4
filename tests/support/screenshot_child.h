#pragma once
// A picture of a window on a real X server, taken by a copy of the test
// program: the tests themselves run on Qt's offscreen platform.
#include "tests/support/private_x_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

// Runs the tests of filter again in a child process on an X server of its
// own (another test's windows on a shared server may lie over the window or
// take its pointer), with childMark set to the picture's path: shotName
// beside the test programs, where the child writes it. Returns that path,
// or an empty text when no X server can be started (the test is then
// skipped).
inline QString RunScreenshotChild(const char* childMark, const QString& filter, const QString& shotName)
{
    PrivateXServer server;
    if (!server.Start())
        return QString();
    const QString shotPath = QDir(QCoreApplication::applicationDirPath()).filePath(shotName);
    QFile::remove(shotPath);
    QProcess child;
    QProcessEnvironment environment = server.For(QProcessEnvironment::systemEnvironment());
    environment.insert(QString::fromLatin1(childMark), shotPath);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=") + filter });
    EXPECT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0);
    return shotPath;
}
