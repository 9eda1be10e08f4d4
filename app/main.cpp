#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/mainwindow/main_window.h"
#include "app/startup/startup.h"
#include "app/startup/web_engine_check.h"
#include "dialogs/message_box.h"
#include "dialogs/register_dialogs.h"
#include "notestore/store_prompts.h"
#include "platform/application.h"
#include "platform/end_requests.h"
#include "platform/network_library.h"
#include "services/web/redirect_resolver.h"
#include "widgets/windows/title_helpers.h"

namespace {

// The main window: creating it creates its controls, loads the notes and
// shows it.
std::unique_ptr<QWidget> MakeMainWindow()
{
    auto window = std::make_unique<rg_ZhuChuangKouLei>();
    window->CreateAsMainWindow();
    return window;
}

} // namespace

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

    rg_startup_class startup(MakeMainWindow);
    if (RunStartGuarded(startup) == 0 || startup.MainWindow() == nullptr)
        return 0;

    // Once the window is up: can the web engine start? Declining the
    // instructions lets the program run on without its web pages; accepting
    // them ends it.
    auto* window = static_cast<rg_ZhuChuangKouLei*>(startup.MainWindow());
    // The session ending (or a kill) ends the program as its exit does:
    // what is typed is saved first.
    WatchEndRequests([window] { window->EndOnRequest(); });
    QTimer::singleShot(0, window, [window] {
        window->CheckWebEngine(
            InstalledWebEngineFiles(),
            [](const Text& text, const Text& caption, uint32_t flags) {
                return ShowInfoBox(text, int32_t(flags), caption);
            },
            [](const Text& address) {
                Text target = address;
                OpenUrlOrPath(target);
            });
    });
    return application.exec();
}
