#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kLongPathPrefix = QStringLiteral("\\\\?\\");
constexpr qsizetype kLongPathLength = 260;

} // namespace

void (*AfterFileStep)() = nullptr;

QString ToNativePath(const Text& path)
{
    QString native = path.startsWith(kLongPathPrefix) ? path.mid(kLongPathPrefix.size()) : path;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return native;
}

Text ToProgramPath(const QString& nativePath)
{
    Text path = nativePath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

Text ToLongPath(const Text& path)
{
    if (path.size() >= kLongPathLength && !path.startsWith(QLatin1Char('\\')))
        return kLongPathPrefix + path;
    return path;
}

ByteBuffer ReadWholeFile(const Text& path)
{
    QFile file(ToNativePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return EmptyPresentBytes();
    ByteBuffer bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return EmptyPresentBytes();
    if (bytes.isNull())
        return EmptyPresentBytes();
    return bytes;
}

bool WriteFileAtomic(const Text& path, const ByteBuffer& bytes)
{
    // QSaveFile writes "<name>.XXXXXX" beside the target and renames it over
    // the target on commit; without a commit the temporary file is removed.
    // QSaveFile would write to the file a link points at, wherever that is.
    if (IsSymbolicLink(path))
        return false;
    QSaveFile file(ToNativePath(path));
    file.setDirectWriteFallback(false);
    // Unbuffered, so that a short write (a full disk, a file-size limit) is
    // seen here: a buffered write that fails while commit flushes it is not
    // reported, and commit would rename a cut-short file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (!bytes.isEmpty() && file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    const bool committed = file.commit();
    FileStepDone();
    return committed;
}

bool DeleteFilePath(const Text& path)
{
    const QString native = ToNativePath(path);
    const QFileInfo info(native);
    if (info.isDir() && !info.isSymLink())
        return false;
    const bool removed = QFile::remove(native);
    FileStepDone();
    return removed;
}

bool PathExists(const Text& path)
{
    const QFileInfo info(ToNativePath(path));
    return info.exists();
}

bool FileExists(const Text& path)
{
    const QFileInfo info(ToNativePath(path));
    return info.exists() && !info.isDir();
}

bool FolderExists(const Text& path)
{
    const QFileInfo info(ToNativePath(path));
    return info.isDir();
}

bool IsSymbolicLink(const Text& path)
{
    return QFileInfo(ToNativePath(path)).isSymLink();
}

Text FirstLinkBelow(const Text& folder, const Text& path)
{
    Text current = folder;
    while (current.endsWith(QLatin1Char('\\')))
        current.chop(1);
    if (current.isEmpty() || !path.startsWith(current + QLatin1Char('\\')))
        return Text();
    const QStringList parts = path.mid(current.size() + 1).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        current += QLatin1Char('\\') + part;
        const QFileInfo info(ToNativePath(current));
        if (info.isSymLink())
            return current;
        if (!info.exists())
            return Text(); // nothing lies below a missing entry
    }
    return Text();
}

bool ResolvesInside(const Text& folder, const Text& path)
{
    const QString realFolder = QFileInfo(ToNativePath(folder)).canonicalFilePath();
    QString existing = QDir::cleanPath(ToNativePath(path));
    if (realFolder.isEmpty() || existing.isEmpty())
        return false;
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return false;
        existing = parent;
    }
    const QString realPath = QFileInfo(existing).canonicalFilePath();
    return realPath == realFolder || realPath.startsWith(realFolder + QLatin1Char('/'));
}

Text LinkLeadingOut(const Text& folder, const Text& path)
{
    const Text link = FirstLinkBelow(folder, path);
    return link.isEmpty() || ResolvesInside(folder, path) ? Text() : link;
}

bool CreateFolderPath(const Text& path)
{
    const QString native = ToNativePath(path);
    if (native.isEmpty())
        return false;
    QDir().mkpath(native);
    return QFileInfo(native).isDir();
}
