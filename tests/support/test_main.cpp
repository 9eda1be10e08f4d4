// The main of every test program: an application object on Qt's offscreen
// platform (unless the environment names one, as the web engine tests under
// Xvfb do) and GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/network_library.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    NetworkLibraryScope networkLibrary;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareApplicationEnvironment();
    QApplication application(argc, argv);
    ConfigureApplication(application);
    return RUN_ALL_TESTS();
}
