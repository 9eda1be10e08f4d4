#include "platform/folder_search.h"

#include "platform/files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

#include <dirent.h>

namespace {

bool SameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// "*" and "?" matching with backtracking to the last star.
bool GlobMatch(QStringView name, QStringView pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()
            && (pattern[p] == u'?' || (pattern[p] != u'*' && SameLetter(pattern[p], name[n])))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchesWildcard(const Text& name, const Text& pattern)
{
    if (pattern == QStringLiteral("*") || pattern == QStringLiteral("*.*"))
        return true;
    if (GlobMatch(name, pattern))
        return true;
    // "name.*" also finds "name" itself.
    if (pattern.endsWith(QStringLiteral(".*")) && !name.contains(u'.'))
        return GlobMatch(name, QStringView(pattern).chopped(2));
    return false;
}

bool SearchFolder(
    const Text& folder, const Text& pattern, const std::function<void(const FolderEntry&)>& visit)
{
    const QString native = ToNativePath(folder);
    const QFileInfo info(native);
    if (native.isEmpty() || !info.isDir() || !info.isReadable())
        return false;
    QDirIterator it(info.filePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!MatchesWildcard(name, pattern))
            continue;
        FolderEntry entry;
        entry.Name = name;
        entry.IsFolder = it.fileInfo().isDir();
        entry.IsHidden = name.startsWith(u'.');
        visit(entry);
    }
    return true;
}

TextArray ListUndecodableNames(const Text& folder)
{
    TextArray names;
    DIR* dir = ::opendir(QFile::encodeName(ToNativePath(folder)).constData());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray bytes(entry->d_name);
        if (std::all_of(bytes.cbegin(), bytes.cend(), [](char b) { return uchar(b) < 0x80; }))
            continue; // ASCII is UTF-8
        const QString name = QString::fromUtf8(bytes);
        if (name.toUtf8() != bytes)
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

Text CanonicalFolderPath(const Text& folder)
{
    const QString canonical = QFileInfo(ToNativePath(folder)).canonicalFilePath();
    return canonical.isEmpty() ? Text() : ToProgramPath(canonical);
}

bool ListFolderTree(const Text& folder, TextArray& folders, TextArray& files)
{
    const QString native = ToNativePath(folder);
    if (!QFileInfo(native).isDir())
        return false;
    QDirIterator it(native, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const Text relative = ToProgramPath(info.filePath().mid(native.size() + 1));
        if (info.isDir() && !info.isSymLink())
            folders.append(relative);
        else
            files.append(relative);
    }
    return true;
}
