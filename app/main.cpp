#include <QApplication>
#include <QWidget>

#include "dialogs/message_box.h"
#include "dialogs/register_dialogs.h"
#include "notestore/store_prompts.h"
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
    // The lower libraries show their notices and tips in the drawn dialogs.
    RegisterDialogs();
    RegisterNoteStoreMessageBox([](const Text& text, uint32_t flags, const Text& caption, int32_t fontSize) {
        return ShowInfoBoxEx(text, int32_t(flags), caption, Text(), nullptr, fontSize);
    });
    QWidget window;
    window.setWindowTitle(QStringLiteral("笔记"));
    window.resize(960, 640);
    window.show();
    return application.exec();
}
