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
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Without the sandbox the web engine needs no zygote: starting one holds
    // the window's thread until the zygote process has loaded the engine,
    // while a page's own process starts beside the running window.
    const bool sandboxOff
        = !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX") || flags.contains("--no-sandbox");
    if (sandboxOff && !flags.contains("zygote")) {
        flags += " --no-zygote";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    if (flags.contains("--disable-gpu")) {
        // The pages are drawn without the GPU, so the browser boxes show
        // them through the software scene graph too. With an OpenGL one the
        // first browser box shown would make the main window trade its native
        // window for an OpenGL-capable one (it flickers, and its window id
        // changes).
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
        // Nothing then draws with OpenGL: the X platform loads no OpenGL
        // driver, and the context the web engine shares is not made (loading
        // the software driver and making it took a good part of the start).
        if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
            qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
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
