#include "tests/support/test_program.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/network_library.h"

int RunTestProgram(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    NetworkLibraryScope networkLibrary;
    // Qt keeps per-user choices (the file dialog's last folder among them)
    // in the user's configuration folder, shared by every Qt program: each
    // test program gets one of its own, so that no other program's choices
    // reach its dialogs (a last folder of "/proc" makes the file dialog hang
    // reading "/proc/kmsg") and its own reach no one.
    QTemporaryDir configHome;
    if (configHome.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareApplicationEnvironment();
    QApplication application(argc, argv);
    ConfigureApplication(application);
    return RUN_ALL_TESTS();
}
