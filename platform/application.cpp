#include "platform/application.h"

#include "platform/dpi_scale.h"
#include "platform/key_state.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <unistd.h>

void PrepareApplicationEnvironment()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // The pages are drawn without the GPU, so the browser boxes show them
    // through the software scene graph too. With an OpenGL one the first
    // browser box shown would make the main window trade its native window
    // for an OpenGL-capable one (it flickers, and its window id changes).
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")
        && qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu"))
        qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void ConfigureApplication(QApplication&)
{
    // The program's own scale factor, and the tracker that answers questions
    // about held keys and buttons from the first event on.
    InitDpiScaleFromScreen();
    InstallPointerStateTracker();

    // The program's default face is "微软雅黑"; map it (and the other usual
    // Chinese faces) onto the CJK fonts this system has.
    const QStringList candidates = { QStringLiteral("WenQuanYi Micro Hei"),
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback") };
    QStringList installed;
    const QStringList families = QFontDatabase::families();
    for (const QString& face : candidates)
        if (families.contains(face))
            installed.append(face);
    if (installed.isEmpty())
        return;
    for (const char16_t* face : { u"微软雅黑", u"Microsoft YaHei", u"宋体", u"SimSun", u"黑体", u"SimHei" })
        QFont::insertSubstitutions(QString::fromUtf16(face), installed);
}
