// The reference of the start-up and idle benchmarks: a bare Qt Widgets
// window, the size of the main window, in a process of its own. Writes
// "answered" once an event posted after the window was exposed is handled,
// then "hello", and ends; with --stay it writes "idle" instead and stays.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1100, 700);
    window.show();
    while (!window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (argc == 2 && QByteArray(argv[1]) == "--stay") {
        QTimer::singleShot(0, &window, [] {
            std::printf("idle\n");
            std::fflush(stdout);
        });
        return application.exec();
    }
    QTimer::singleShot(0, &window, [] {
        std::printf("answered 0\nhello 0\n");
        std::fflush(stdout);
        std::_Exit(0);
    });
    return application.exec();
}
