/*
 * Gives a test a temporary folder, turns paths below it into "\" or "/" form, and reads a folder
 * tree into a map. The path methods only build text and check nothing on disk. The tree walk keeps
 * names as raw bytes, so a name that does not decode as text still gets its exact key.
 */
#include "tests/support/temp_folder.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TempFolder::TempFolder()
    : dir_(QDir::tempPath() + QStringLiteral("/notes-test-XXXXXX"))
{
}

QString TempFolder::ProgramPath() const
{
    return QString(dir_.path()).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString TempFolder::ProgramPathOf(const QString& relative) const
{
    return ProgramPath() + QLatin1Char('\\') + QString(relative).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString TempFolder::NativePathOf(const QString& relative) const
{
    return dir_.path() + QLatin1Char('/') + QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

namespace {

// Returns void because ASSERT macros need it, so results go out through tree. A failed ASSERT
// leaves only the current level; the levels above go on.
void CollectTreeByNames(
    const QByteArray& folder, const QByteArray& relative, std::map<QByteArray, QByteArray>* tree)
{
    DIR* dir = ::opendir(folder.constData());
    ASSERT_NE(dir, nullptr) << folder.constData();
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        // No leading slash at the top: "b.txt" there stays "b.txt", and inside "a" it becomes
        // "a/b.txt".
        const QByteArray key = relative.isEmpty() ? name : relative + '/' + name;
        struct stat info { };
        ASSERT_EQ(::lstat(path.constData(), &info), 0);
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            // readlink adds no terminating zero, so the size bounds the text.
            const ssize_t size = ::readlink(path.constData(), target, sizeof target);
            (*tree)[key] = "link " + QByteArray(target, size < 0 ? 0 : size);
        } else if (S_ISDIR(info.st_mode)) {
            (*tree)[key] = "folder";
            CollectTreeByNames(path, key, tree);
        } else if (S_ISREG(info.st_mode)) {
            // Makes the entry before reading, so an empty file is listed too, with empty bytes.
            QByteArray& bytes = (*tree)[key];
            const int fd = ::open(path.constData(), O_RDONLY);
            ASSERT_GE(fd, 0) << path.constData();
            char chunk[4096];
            for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
                bytes.append(chunk, got);
            ::close(fd);
        } else {
            (*tree)[key] = "other";
        }
    }
    ::closedir(dir);
}

} // namespace

std::map<QByteArray, QByteArray> FolderTreeByNames(const QString& folder)
{
    std::map<QByteArray, QByteArray> tree;
    CollectTreeByNames(QFile::encodeName(folder), QByteArray(), &tree);
    return tree;
}
