#include <QApplication>
#include <QWidget>

#include "platform/application.h"

int main(int argc, char* argv[])
{
    PrepareApplicationEnvironment();
    QApplication application(argc, argv);
    ConfigureApplication(application);
    QWidget window;
    window.setWindowTitle(QStringLiteral("笔记"));
    window.resize(960, 640);
    window.show();
    return application.exec();
}
