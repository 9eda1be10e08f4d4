#pragma once
// The road from main() to the shown main window: the single-instance check,
// the product texts, the settings file and the creation of the main window,
// inside a guard that turns an escaped exception into a message and exit
// code -1.
#include "app/startup/single_instance.h"
#include "platform/runtime_types.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class rg_startup_class {
public:
    // Builds and shows the main window; the start-up object owns it.
    using MainWindowMaker = std::function<std::unique_ptr<QWidget>()>;

    explicit rg_startup_class(MainWindowMaker makeMainWindow);
    ~rg_startup_class();
    rg_startup_class(const rg_startup_class&) = delete;
    rg_startup_class& operator=(const rg_startup_class&) = delete;

    // 1 when start-up may go on: a main window was created, or another copy
    // was asked to show itself (then there is no main window and the process
    // ends).
    int32_t StartProgram();

    QWidget* MainWindow() const { return mainWindow_.get(); }
    SingleInstanceChannel& Channel() { return channel_; }

private:
    void ShowMainWindowFromOtherStart();

    MainWindowMaker makeMainWindow_;
    SingleInstanceChannel channel_;
    std::unique_ptr<QWidget> mainWindow_;
};

// Runs StartProgram inside a guard, or directly when a debugger is attached
// so that exceptions reach it. An escaped exception is shown under "运行时异常"
// and the process ends with -1.
int32_t RunStartGuarded(rg_startup_class& startup);

// The settings file in the program folder.
Text SettingsFilePath();
