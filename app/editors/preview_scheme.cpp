/*
 * Registers an address scheme while the program loads and answers the web engine's requests for it
 * from disk. Each request goes through FileFor, which turns the address into a path below the
 * "editor" folder or into nothing. requestStarted then fails the job or replies with the file.
 */
#include "app/editors/preview_scheme.h"

#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

void RegisterPreviewScheme()
{
    // An unregistered scheme comes back with an empty name, so only a repeated call stops here.
    if (QWebEngineUrlScheme::schemeByName(PreviewScheme).name() == PreviewScheme)
        return;
    QWebEngineUrlScheme scheme(PreviewScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(scheme);
}

namespace {
// The registry is read when the web engine starts, after the application
// object exists; registering while the program is loaded comes before both.
const bool PreviewSchemeRegistered = (RegisterPreviewScheme(), true);
} // namespace

PreviewSchemeHandler::PreviewSchemeHandler(const Text& programFolder, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
    , editorFolder_(QDir::cleanPath(ToNativePath(programFolder + QStringLiteral("editor"))))
{
    (void)PreviewSchemeRegistered;
}

QString PreviewSchemeHandler::FileFor(const QUrl& url) const
{
    if (url.scheme() != QLatin1String(PreviewScheme) || url.host() != QStringLiteral("note"))
        return QString();
    // ".." and doubled separators are resolved before the path is compared.
    const QString path = QDir::cleanPath(url.path());
    // For example, "/filedata/../html.html" has become "/html.html" by now and is refused.
    if (path == QStringLiteral("/preview.html") || path.startsWith(QStringLiteral("/filedata/")))
        return editorFolder_ + path;
    return QString();
}

void PreviewSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QString file = FileFor(job->requestUrl());
    // A missing file lands in Refused too; only the error differs.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        Refused.append(job->requestUrl());
        job->fail(
            file.isEmpty() ? QWebEngineUrlRequestJob::RequestDenied : QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The engine reads the reply after this function has returned, so the job owns the file and
    // deletes it with itself.
    auto* device = new QFile(file, job);
    if (!device->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    QByteArray mime = QMimeDatabase().mimeTypeForFile(file).name().toUtf8();
    // The page is written as UTF-8 without a byte-order mark, so the type names the charset.
    if (file.endsWith(QStringLiteral("/preview.html")))
        mime = "text/html;charset=utf-8";
    job->reply(mime, device);
}
