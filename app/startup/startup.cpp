/*
 * Takes the process to a main window, or stops short when another copy already runs.
 * RunStartGuarded wraps StartProgram, which tries the single-instance channel first, then sets the
 * texts, loads the settings and only then calls the window maker, so the maker runs with both in
 * place. The start-up object keeps the window and the channel, whose show request brings that
 * window forward.
 */
#include "app/startup/startup.h"

#include "app/startup/product_texts.h"
#include "core/globals/program_globals.h"
#include "platform/program_folder.h"
#include "platform/system_message_box.h"

#include <QFile>

#include <cstdlib>
#include <exception>

namespace {

bool DebuggerAttached()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // The prefix is 10 characters long, so mid(10) leaves the number: "TracerPid:\t0" gives 0 and
    // false, "TracerPid:\t412" gives 412 and true.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toInt() != 0;
    return false;
}

[[noreturn]] void ReportAndExit(const Text& text)
{
    SystemMessageBox(nullptr, text, QStringLiteral("运行时异常"), MessageBoxFlags::IconError);
    std::exit(-1);
}

} // namespace

rg_startup_class::rg_startup_class(MainWindowMaker makeMainWindow)
    : makeMainWindow_(std::move(makeMainWindow))
{
}

rg_startup_class::~rg_startup_class() = default;

Text SettingsFilePath()
{
    return ProgramFolder() + QStringLiteral("软件配置.ini");
}

int32_t rg_startup_class::StartProgram()
{
    // The functions the program calls are linked in; there is nothing to
    // resolve at run time.
    if (FindRunningInstance(channel_, SingleInstanceClass) == 0)
        return 1;
    // Bound before the window exists: a request that comes earlier finds mainWindow_ null and does
    // nothing.
    channel_.ShowRequested.Bind([this] {
        ShowMainWindowFromOtherStart();
        return 0;
    });

    SetProductTexts();
    // A missing file leaves the settings empty: every value takes its default.
    ProgramConfig.LoadFile(SettingsFilePath(), false);

    if (makeMainWindow_)
        mainWindow_ = makeMainWindow_();
    if (mainWindow_)
        RegisteredMainWindow = mainWindow_.get();
    return 1;
}

void rg_startup_class::ShowMainWindowFromOtherStart()
{
    QWidget* window = mainWindow_.get();
    if (!window)
        return;
    // Shown normally (also from the notification area or minimised) and to the front.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // Clearing only the minimised bit keeps the maximised one, so a window minimised from
    // maximised returns maximised; showNormal would drop that state.
    if (window->isMaximized())
        window->showMaximized();
    else
        window->showNormal();
    window->raise();
    window->activateWindow();
}

int32_t RunStartGuarded(rg_startup_class& startup)
{
    if (DebuggerAttached())
        return startup.StartProgram();
    try {
        return startup.StartProgram();
    } catch (const std::bad_alloc&) {
        // This handler must precede the std::exception one, which would also catch bad_alloc and
        // then allocate strings for a message.
        std::exit(-1);
    } catch (const std::exception& error) {
        ReportAndExit(QStringLiteral("俘获到异常,代码值为: %1, 描述为: %2")
                          .arg(0)
                          .arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        ReportAndExit(QStringLiteral("程序在运行时抛出了未被管理的异常"));
    }
}
