#pragma once
// A page for tests of the browser box: written into a temporary folder with
// its sibling files and loaded into a box that the helper owns.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <functional>
#include <map>
#include <memory>

#include "platform/browser_box.h"
#include "tests/support/temp_folder.h"

// How long a test waits for a page's answer to a script when the time is not
// what it tests: a loaded machine may hold a page back for many seconds.
constexpr int PageAnswerLimitMs = 60000;

// Handles events until the condition holds or the time is up; true when it
// holds. The time is for a loaded machine: a condition that holds on a quiet
// one in moments may take many seconds there.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

class TestPage {
public:
    // files: name -> contents, written beside each other; the page is "index.html".
    explicit TestPage(const std::map<QString, QByteArray>& files)
    {
        for (const auto& [name, contents] : files) {
            QFile file(folder_.NativePathOf(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(contents);
        }
    }

    // A page of its own with no sibling files.
    explicit TestPage(const QByteArray& indexHtml)
        : TestPage(std::map<QString, QByteArray> { { QStringLiteral("index.html"), indexHtml } })
    {
    }

    TempFolder& Folder() { return folder_; }
    BrowserBox& Box() { return *box_; }

    // Loads a page of the folder (in the program's path form) and waits for it.
    bool Load(const QString& name = QStringLiteral("index.html"))
    {
        bool finished = false;
        bool succeeded = false;
        box_->NavigationCompleted.Bind([&](bool ok) {
            finished = true;
            succeeded = ok;
            return 0;
        });
        box_->Navigate(folder_.ProgramPathOf(name));
        const bool done = WaitUntil([&] { return finished; });
        box_->NavigationCompleted.Unbind();
        return done && succeeded;
    }

private:
    TempFolder folder_;
    std::unique_ptr<BrowserBox> box_ = std::make_unique<BrowserBox>();
};
