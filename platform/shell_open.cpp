/*
 * Filters what may reach the desktop, then hands it over as a URL through OpenUrl. Web addresses
 * pass by their scheme, while paths must exist and are tested by IsRunnableFile first. The opener
 * set with SetDesktopOpener is shared by both ways and replaces only the last step, so the filters
 * apply to it as well.
 */
#include "platform/shell_open.h"

#include "platform/files.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace {
DesktopOpener CurrentOpener;

bool OpenUrl(const QUrl& url)
{
    if (CurrentOpener)
        return CurrentOpener(url);
    // QDesktopServices needs a GUI application; under a plain QCoreApplication or none the call is
    // reported as refused.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    return QDesktopServices::openUrl(url);
}
} // namespace

bool OpenWebAddress(const Text& address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    const Text scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")
        && scheme != QLatin1String("mailto"))
        return false;
    return OpenUrl(url);
}

bool IsRunnableFile(const Text& path)
{
    const QFileInfo info(ToNativePath(path));
    if (!info.isFile())
        return false;
    // The execute permission alone is enough, so a document that carries it is shown in its folder
    // rather than opened.
    if (info.isExecutable())
        return true;
    static const QStringList runnable = { QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"),
        QStringLiteral("cmd"), QStringLiteral("msi"), QStringLiteral("scr"), QStringLiteral("pif"),
        QStringLiteral("cpl"), QStringLiteral("ps1"), QStringLiteral("vbs"), QStringLiteral("vbe"),
        QStringLiteral("js"), QStringLiteral("jse"), QStringLiteral("wsf"), QStringLiteral("wsh"),
        QStringLiteral("hta"), QStringLiteral("lnk"), QStringLiteral("jar"), QStringLiteral("sh"),
        QStringLiteral("bash"), QStringLiteral("py"), QStringLiteral("pl"), QStringLiteral("rb"),
        QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("run"), QStringLiteral("bin") };
    // Only the last extension counts, in any case: "notes.txt.EXE" is runnable, "setup.exe.txt" is
    // not by its name.
    return runnable.contains(info.suffix().toLower());
}

ShellOpenOutcome OpenPathWithDesktop(const Text& path)
{
    const QFileInfo info(ToNativePath(path));
    if (path.isEmpty() || !info.exists())
        return ShellOpenOutcome::Failed;
    if (IsRunnableFile(path)) {
        // absolutePath is the folder holding the file, so the file itself is not passed on.
        if (!OpenUrl(QUrl::fromLocalFile(info.absolutePath())))
            return ShellOpenOutcome::Failed;
        return ShellOpenOutcome::ShownInFolder;
    }
    return OpenUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? ShellOpenOutcome::Opened
                                                                 : ShellOpenOutcome::Failed;
}

void SetDesktopOpener(DesktopOpener opener)
{
    CurrentOpener = std::move(opener);
}
