// Copying, moving and deleting a node's files as one unit: base + ".txt",
// base + ".json" and the child folder base. Nothing outside the three roots
// is ever written, moved or deleted, and a copy or move never writes over a
// file that exists. A symbolic link in the store may lead anywhere, so
// nothing is written, copied, moved or deleted through one: the link stays
// as it is and the user is told where it lies.
#include "notestore/note_store.h"

#include "core/files/file_helpers.h"
#include "platform/files.h"
#include "platform/folder_search.h"

#include <QDir>
#include <QFileInfo>

namespace {

Text WithoutTrailingBackslash(const Text& path)
{
    Text p = path;
    while (p.endsWith(u'\\'))
        p.chop(1);
    return p;
}

} // namespace

bool rg_ShuBiJiLei::IsInsideRoots(const Text& path, bool allowRoot) const
{
    const Text p = WithoutTrailingBackslash(path);
    for (const Text& root : { StoreRoot, RecycleRoot, TempRoot }) {
        const Text r = WithoutTrailingBackslash(root);
        if (r.isEmpty())
            continue;
        if (p == r)
            return allowRoot;
        if (!p.startsWith(r + u'\\'))
            continue;
        // No part below the root may climb out of it or name nothing.
        for (const QStringView part : QStringView(p).mid(r.size() + 1).split(u'\\')) {
            if (part.isEmpty() || part == u"." || part == u".." || part.contains(u'/'))
                return false;
        }
        return true;
    }
    return false;
}

void rg_ShuBiJiLei::NameOnce(const Text& path, int32_t text)
{
    if (namedLinks_.insert(path).second)
        ReportError(OperationTexts[text] + ShownPath(path));
}

bool rg_ShuBiJiLei::PassesThroughLink(const Text& path)
{
    const Text link = FirstLinkBelow(ProgramBase(), WithoutTrailingBackslash(path));
    if (link.isEmpty())
        return false;
    NameOnce(link, TextLinkLeftAlone);
    return true;
}

bool rg_ShuBiJiLei::LiesBehindLink(const Text& path) const
{
    return !FirstLinkBelow(ProgramBase(), WithoutTrailingBackslash(path)).isEmpty();
}

bool rg_ShuBiJiLei::ReadsOutside(const Text& path)
{
    const Text link = LinkLeadingOut(ProgramBase(), path);
    if (link.isEmpty())
        return false;
    NameOnce(link, TextLinkLeftAlone);
    return true;
}

bool rg_ShuBiJiLei::StoreFileStep(const Text& path, const std::function<bool()>& step)
{
    stepFailure_.clear();
    if (PassesThroughLink(path))
        return false;
    if (step())
        return true;
    stepFailure_ = qt_error_string(errno);
    return false;
}

bool rg_ShuBiJiLei::WriteStoreFile(const Text& path, const ByteBuffer& bytes)
{
    return StoreFileStep(path, [&] { return WriteFileCreatingFolder(path, bytes); });
}

bool rg_ShuBiJiLei::DeleteStoreFile(const Text& path)
{
    return StoreFileStep(path, [&] { return DeleteFilePath(path); });
}

bool rg_ShuBiJiLei::CreateStoreFolder(const Text& path)
{
    return StoreFileStep(path, [&] { return CreateFolderPath(path); });
}

bool rg_ShuBiJiLei::RootUsable(const Text& root)
{
    const Text path = WithoutTrailingBackslash(root);
    if (path.isEmpty() || (!PathExists(path) && !IsSymbolicLink(path)))
        return true;
    if (IsSymbolicLink(path))
        return !PassesThroughLink(path);
    if (FolderExists(path))
        return true;
    NameOnce(path, TextRootNotFolder);
    return false;
}

bool rg_ShuBiJiLei::DeleteFolderTree(const Text& folder, bool allowRoot)
{
    const Text path = WithoutTrailingBackslash(folder);
    if (!IsInsideRoots(path, allowRoot) || PassesThroughLink(path))
        return false;
    const QFileInfo info(ToNativePath(path));
    if (!info.exists())
        return true;
    // A link further down is removed itself, never followed.
    const bool removed
        = !info.isDir() ? QFile::remove(info.filePath()) : QDir(info.filePath()).removeRecursively();
    ForgetCheckedFolders();
    FileStepDone();
    return removed;
}

bool rg_ShuBiJiLei::CopyOneFile(const Text& source, const Text& target)
{
    // Copies are made where no note is listed (a change's own folder) and
    // flushed to disk as a whole before they are renamed into place, so one
    // file is not flushed on its own.
    if (!IsInsideRoots(target, false) || PathExists(target) || PassesThroughLink(source)
        || PassesThroughLink(target))
        return false;
    const ByteBuffer bytes = ReadWholeFile(source);
    if (bytes.isEmpty() && QFileInfo(ToNativePath(source)).size() > 0)
        return false; // unreadable
    QFile out(ToNativePath(target));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        QDir().mkpath(QFileInfo(out.fileName()).absolutePath());
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
    }
    bool copied = out.write(bytes) == bytes.size();
    copied = out.flush() && copied;
    out.close();
    if (!copied)
        out.remove();
    FileStepDone();
    return copied;
}

bool rg_ShuBiJiLei::CopyFolderTree(const Text& source, const Text& target)
{
    if (!IsInsideRoots(target, false) || PathExists(target) || PassesThroughLink(source)
        || PassesThroughLink(target))
        return false;
    // The whole source is listed before anything is written, so a target
    // inside the source is never copied into itself.
    TextArray folders;
    TextArray files;
    if (!ListFolderTree(source, folders, files))
        return false;
    if (!CreateFolderPath(target))
        return false;
    for (const Text& folder : folders) {
        if (!CreateFolderPath(target + u'\\' + folder))
            return false;
    }
    for (const Text& file : files) {
        if (!CopyOneFile(source + u'\\' + file, target + u'\\' + file))
            return false;
    }
    return true;
}

bool rg_ShuBiJiLei::MoveOnePath(const Text& from, const Text& to)
{
    stepFailure_.clear();
    if (!IsInsideRoots(from, false) || !IsInsideRoots(to, false) || PassesThroughLink(from)
        || PassesThroughLink(to))
        return false;
    const QString nativeFrom = ToNativePath(from);
    const QString nativeTo = ToNativePath(to);
    // A different spelling of the same name (a case-only rename on a file
    // system that ignores case) is the one existing target allowed.
    const bool respelling = PathExists(to) && QFileInfo(nativeFrom) == QFileInfo(nativeTo);
    if (PathExists(to) && !respelling) {
        stepFailure_ = qt_error_string(EEXIST);
        return false;
    }
    const QString parent = QFileInfo(nativeTo).absolutePath();
    QDir().mkpath(parent);
    // One rename or none: a copy that the system leaves half made (a full
    // disk) would be taken for the moved entry.
    const bool moved = RenamePath(from, to, respelling);
    if (!moved)
        stepFailure_ = qt_error_string(errno);
    ForgetCheckedFolders(); // a folder may have moved
    FileStepDone();
    return moved;
}

bool rg_ShuBiJiLei::NodeFilesExist(const Text& base) const
{
    return PathExists(base) || PathExists(base + QStringLiteral(".txt"))
        || PathExists(base + QStringLiteral(".json"));
}

int32_t rg_ShuBiJiLei::CopyNodeFiles(const Text& sourceBase, const Text& targetBase)
{
    // Copies go only to a place that holds nothing yet: what lies there may
    // be another node's files, or a note the tree has lost.
    if (!IsInsideRoots(targetBase, false) || NodeFilesExist(targetBase))
        return 0;
    int32_t result = 1;
    if (FolderExists(sourceBase))
        result = CopyFolderTree(sourceBase, targetBase) ? 1 : 0;
    const Text sourceText = sourceBase + QStringLiteral(".txt");
    if (result == 1 && FileExists(sourceText))
        result = CopyOneFile(sourceText, targetBase + QStringLiteral(".txt")) ? 1 : 0;
    const Text sourceMeta = sourceBase + QStringLiteral(".json");
    if (result == 1 && FileExists(sourceMeta)) {
        // The metadata is copied as well; it must arrive for the copy to count,
        // or the copy's type would be lost with the source.
        result = CopyOneFile(sourceMeta, targetBase + QStringLiteral(".json")) ? 1 : 0;
    }
    return result;
}

int32_t rg_ShuBiJiLei::DeleteNodeFiles(const Text& base)
{
    if (!IsInsideRoots(base, false))
        return 0;
    if (FolderExists(base) && !DeleteFolderTree(base))
        return 0;
    int32_t result = 1;
    const Text text = base + QStringLiteral(".txt");
    if ((PathExists(text) || IsSymbolicLink(text)) && !DeleteStoreFile(text))
        result = 0;
    const Text meta = base + QStringLiteral(".json");
    if (result == 1 && (PathExists(meta) || IsSymbolicLink(meta)))
        DeleteStoreFile(meta);
    return result;
}

void rg_ShuBiJiLei::DeleteChildFolder(const Text& folder)
{
    // Only an empty folder goes: anything still in it is no file of a node
    // of the tree, and may be a note the tree has lost.
    if (folder.isEmpty() || !IsInsideRoots(folder, false) || PassesThroughLink(folder))
        return;
    const QString native = ToNativePath(WithoutTrailingBackslash(folder));
    const QFileInfo info(native);
    if (!info.isDir() || info.isSymLink())
        return;
    QDir().rmdir(native);
}
