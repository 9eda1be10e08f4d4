#include <QApplication>

#include "app/mainwindow/main_window.h"
#include "platform/application.h"
#include "platform/network_library.h"
#include "services/web/redirect_resolver.h"

int main(int argc, char* argv[])
{
    // The HTTP library is set up before any thread starts and released last.
    NetworkLibraryScope networkLibrary;
    // The redirect resolver lives from start to exit; naming it here keeps it
    // in the program.
    (void)&RedirectResolver;

    PrepareApplicationEnvironment();
    QApplication application(argc, argv);
    ConfigureApplication(application);
    rg_ZhuChuangKouLei window;
    window.CreateAsMainWindow();
    return application.exec();
}
