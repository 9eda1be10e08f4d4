#pragma once
// Finding and answering the drawn dialogs that a call under test opens.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "tests/support/private_x_server.h"

#include <functional>
#include <gtest/gtest.h>

// A left click near a button's top left corner, inside it whatever its size.
inline void ClickButton(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// The visible dialogs of type Dialog whose window is still there.
template <typename Dialog> QList<Dialog*> OpenDialogsOf()
{
    QList<Dialog*> open;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<Dialog*>(w);
        if (dialog != nullptr && dialog->isVisible() && !dialog->IsWindowDestroyed())
            open.append(dialog);
    }
    return open;
}

// Runs act on the first open dialog of type Dialog that is not in skip, as
// soon as there is one (arm it before the call that shows the dialog).
template <typename Dialog>
void AnswerNextDialog(std::function<void(Dialog*)> act, QList<Dialog*> skip = {}, int triesLeft = 3000)
{
    QTimer::singleShot(5, [act, skip, triesLeft] {
        for (Dialog* dialog : OpenDialogsOf<Dialog>()) {
            if (!skip.contains(dialog)) {
                act(dialog);
                return;
            }
        }
        if (triesLeft > 0)
            AnswerNextDialog<Dialog>(act, skip, triesLeft - 1);
    });
}

// Runs the named test again in a child process on an X server of its own
// (the suite itself runs on the offscreen platform; another test's windows
// on a shared server may lie over the dialog or take its pointer); the child
// writes its picture to shotName beside the test programs. Returns the
// picture's path, or an empty text when no X server can be started (the
// test is then skipped).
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
