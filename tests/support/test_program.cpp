#include "tests/support/test_program.h"
#include "tests/support/hang_report.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/network_library.h"

namespace {

// A modal window that nobody answers (one the test did not expect) would
// hold its test until the runner cuts it, with nothing said of why. One
// left open this long fails the test that is running, names itself and
// is closed, and the test goes on to its end.
void CloseForgottenModals(QObject* context)
{
    static constexpr int limitS = 120;
    auto* look = new QTimer(context);
    auto seen = std::make_shared<QPointer<QWidget>>();
    auto seconds = std::make_shared<int>(0);
    QObject::connect(look, &QTimer::timeout, [seen, seconds] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != seen->data()) {
            *seen = modal;
            *seconds = 0;
            return;
        }
        if (!modal || ++*seconds < limitS)
            return;
        ADD_FAILURE() << "a modal window stayed open unanswered for " << limitS << " s: \""
                      << modal->windowTitle().toStdString() << "\" "
                      << modal->accessibleDescription().toStdString();
        *seconds = 0;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    look->start(1000);
}

} // namespace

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
    // Nothing in the tests draws with OpenGL. Where a display is set, the
    // offscreen platform would load the system's OpenGL driver through it
    // (a software one without a graphics device), which leaks at its unload
    // and so fails every test program's leak check, also a mere listing.
    // The X platform is kept from it by the application's own set-up.
    if (qEnvironmentVariableIsEmpty("QT_QPA_OFFSCREEN_NO_GLX"))
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    PrepareApplicationEnvironment();
    QApplication application(argc, argv);
    ConfigureApplication(application);
    CloseForgottenModals(&application);
    // Well before the test runner's cut (20 minutes).
    HangReport hangs(std::chrono::minutes(15));
    return RUN_ALL_TESTS();
}
