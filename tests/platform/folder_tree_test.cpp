/*
 * Checks copying and deleting whole folder trees by the exact bytes of their names, which program
 * paths can't always carry. The fixture provides a source folder and the name of a target; each
 * test fills the source with native calls, runs the copy or the deletion, and looks at the result
 * on disk. FolderTreeByNames takes a snapshot of a tree, and comparing snapshots from before and
 * after shows what arrived and what stayed untouched. For a copy that fails, the returned fields
 * tell which source file or which target was at fault and why.
 */
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folder_tree.h"
#include "tests/support/process_stand_ins.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes a file at a native byte path, replacing what is there. The assertions leave only this
// function: after a failed write the test is marked as failed, but its body goes on.
void PutBytes(const QByteArray& path, const QByteArray& bytes)
{
    const QByteArray parent = path.left(path.lastIndexOf('/'));
    // A missing parent is made through QDir, which needs its name as a QString. A parent whose
    // name is not UTF-8 must therefore exist already, and this check then skips the decoding.
    if (::access(parent.constData(), F_OK) != 0)
        QDir().mkpath(QFile::decodeName(parent));
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// The source folder exists before each test body runs. The target is only named, because a copy
// has to make it itself.
class FolderCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.IsValid());
        ASSERT_TRUE(CreateFolderPath(Source()));
    }
    Text Source() const { return dir_.ProgramPathOf(QStringLiteral("元库")); }
    // Neither 备份 nor the folder in it exists at first, so a copy to this place must make the
    // parent too.
    Text Target() const { return dir_.ProgramPathOf(QStringLiteral("备份\\元库")); }
    // A path below the folder with "/" between its parts; a "\" is part of a name.
    QString Native(const QString& relative) const { return dir_.NativePath() + u'/' + relative; }
    // Gives the bytes that POSIX calls take. Parts that are not UTF-8 are appended to the result,
    // since the QString passed in could not hold them.
    QByteArray Raw(const QString& relative) const { return QFile::encodeName(Native(relative)); }

    TempFolder dir_;
};

TEST_F(FolderCopy, EveryFileAndFolderArrivesByItsNameAndLinksAreLeftOutAndNamed)
{
    // Names a program path cannot carry, a hidden file, an empty file, a
    // file of every byte value, an empty folder and a deep one.
    QByteArray everyByte;
    // Covers 0 to 255, so NUL and line breaks are among the bytes.
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    ASSERT_TRUE(CreateFolderPath(Source() + QStringLiteral("\\夹\\深\\更深")));
    ASSERT_TRUE(CreateFolderPath(Source() + QStringLiteral("\\空夹")));
    // Made by mkdir because CreateFolderPath would take the "\" as a separator and make two
    // folders.
    ASSERT_EQ(::mkdir(Raw(QStringLiteral("元库/斜\\杠夹")).constData(), 0755), 0);
    PutBytes(Raw(QStringLiteral("元库/斜\\杠夹/内.txt")), "inner");
    PutBytes(Raw(QStringLiteral("元库/反\\斜杠.txt")), "backslash");
    PutBytes(Raw(QStringLiteral("元库")) + "/b\xFF\xFE.txt", everyByte);
    PutBytes(Raw(QStringLiteral("元库/.隐藏")), "hidden");
    PutBytes(Raw(QStringLiteral("元库/空.txt")), QByteArray());
    PutBytes(Raw(QStringLiteral("元库/夹/深/更深/笔记.txt")), QByteArray(300000, 'n'));
    PutBytes(Raw(QStringLiteral("外/外.txt")), "outside");

    // Links to a folder and to a file outside, back up the tree, to a note
    // inside, leading nowhere; a pipe.
    const QStringList links = { QStringLiteral("元库/链夹"), QStringLiteral("元库/夹/链.txt"),
        QStringLiteral("元库/夹/深/回环"), QStringLiteral("元库/内链.txt"), QStringLiteral("元库/悬空") };
    // Each target belongs to the link at the same index. The third one is the source folder
    // itself, so a copy that followed it would go round without end.
    const QStringList targets
        = { Native(QStringLiteral("外")), Native(QStringLiteral("外/外.txt")), Native(QStringLiteral("元库")),
              Native(QStringLiteral("元库/空.txt")), QStringLiteral("/nonexistent") };
    for (qsizetype i = 0; i < links.size(); ++i)
        ASSERT_TRUE(QFile::link(targets[i], Native(links[i]))) << links[i].toStdString();
    ASSERT_EQ(::mkfifo(Raw(QStringLiteral("元库/管")).constData(), 0644), 0);

    // Starts at -1 so that a callback that never comes can't be mistaken for a count of zero.
    int64_t listed = -1;
    int64_t copied = 0;
    FolderCopySteps steps;
    steps.Listed = [&](int64_t files) { listed = files; };
    steps.FileCopied = [&] { ++copied; };
    // Used twice: without links and pipe it is what the copy must look like, and in full it shows
    // that copying left the source as it was.
    const std::map<QByteArray, QByteArray> before = FolderTreeByNames(Native(QStringLiteral("元库")));
    const FolderTreeCopy copy = CopyFolderTreeByNames(Source(), Target(), steps);
    EXPECT_TRUE(copy.Copied);
    EXPECT_TRUE(copy.Failed.isEmpty()) << copy.Failed.toStdString();

    std::map<QByteArray, QByteArray> expected = before;
    // Links and the pipe are dropped by the values the snapshot gives them, "link ..." and
    // "other".
    std::erase_if(expected,
        [](const auto& entry) { return entry.second.startsWith("link ") || entry.second == "other"; });
    EXPECT_EQ(FolderTreeByNames(Native(QStringLiteral("备份/元库"))), expected);
    EXPECT_EQ(FolderTreeByNames(Native(QStringLiteral("元库"))), before);
    // Six regular files lie in the source: 内.txt, 反\斜杠.txt, the one with raw bytes, .隐藏, 空.txt and
    // 笔记.txt. Folders, links, the pipe and 外.txt are not counted.
    EXPECT_EQ(listed, 6);
    EXPECT_EQ(copied, 6);

    QStringList leftOut;
    for (const QString& link : links + QStringList { QStringLiteral("元库/管") })
        leftOut.append(Native(link));
    // Only the expected list is sorted, so the copy has to hand over LeftOut in this order
    // already.
    leftOut.sort();
    EXPECT_EQ(copy.LeftOut, leftOut);
    // The test folder's removal cannot reach names that are not UTF-8.
    EXPECT_TRUE(DeleteFolderTreeByNames(Source()));
    EXPECT_TRUE(DeleteFolderTreeByNames(Target()));
}

TEST_F(FolderCopy, TheFirstFileThatCannotBeReadOrWrittenStopsTheCopyAndIsNamed)
{
    PutBytes(Raw(QStringLiteral("元库/好.txt")), "good");
    PutBytes(Raw(QStringLiteral("元库/夹/读不了.txt")), "locked");
    // Takes away every permission, so that opening the file for reading is refused.
    ASSERT_TRUE(
        QFile::setPermissions(Native(QStringLiteral("元库/夹/读不了.txt")), QFileDevice::Permissions()));
    {
        PermissionsHeld held;
        ASSERT_TRUE(held.IsActive());
        const FolderTreeCopy copy = CopyFolderTreeByNames(Source(), Target());
        EXPECT_FALSE(copy.Copied);
        EXPECT_EQ(copy.Failed, Native(QStringLiteral("元库/夹/读不了.txt")));
        // Reading failed: no file of the copy is named, the system's reason is.
        EXPECT_EQ(copy.FailedCopy, QString());
        EXPECT_EQ(copy.Reason, qt_error_string(EACCES));
    }
    // Readable again, or the next copy would stop at this file instead of the large one.
    ASSERT_TRUE(QFile::setPermissions(
        Native(QStringLiteral("元库/夹/读不了.txt")), QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // A disk that takes no more: the file whose copy could not be written.
    PutBytes(Raw(QStringLiteral("元库/大.txt")), QByteArray(64 * 1024, 'x'));
    {
        // The two small files fit under 16 KiB, while 大.txt with its 64 KiB does not, so it alone
        // can fail here.
        FileSizeLimit full(16 * 1024);
        ASSERT_TRUE(full.IsActive());
        const FolderTreeCopy copy
            = CopyFolderTreeByNames(Source(), dir_.ProgramPathOf(QStringLiteral("满\\元库")));
        EXPECT_FALSE(copy.Copied);
        EXPECT_EQ(copy.Failed, Native(QStringLiteral("元库/大.txt")));
        // A failed write names both sides: the source file and the copy that could not be
        // completed.
        EXPECT_EQ(copy.FailedCopy, Native(QStringLiteral("满/元库/大.txt")));
        EXPECT_EQ(copy.Reason, qt_error_string(EFBIG));
    }

    // A target that cannot be made: its folder refuses.
    ASSERT_TRUE(CreateFolderPath(dir_.ProgramPathOf(QStringLiteral("只读"))));
    // Reading and entering stay allowed, but without write permission no new entry can be made in
    // the folder.
    ASSERT_TRUE(QFile::setPermissions(
        Native(QStringLiteral("只读")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        PermissionsHeld held;
        ASSERT_TRUE(held.IsActive());
        const FolderTreeCopy copy
            = CopyFolderTreeByNames(Source(), dir_.ProgramPathOf(QStringLiteral("只读\\元库")));
        EXPECT_FALSE(copy.Copied);
        // The target folder fails before any source file is involved, so only FailedCopy has a
        // name.
        EXPECT_EQ(copy.Failed, QString());
        EXPECT_EQ(copy.FailedCopy, Native(QStringLiteral("只读/元库")));
        EXPECT_EQ(copy.Reason, qt_error_string(EACCES));
    }
}

TEST_F(FolderCopy, NothingIsWrittenIntoAnExistingTargetOrFromASourceThatIsNoFolder)
{
    PutBytes(Raw(QStringLiteral("元库/笔记.txt")), "note");
    ASSERT_TRUE(CreateFolderPath(Target()));
    PutBytes(Raw(QStringLiteral("备份/元库/旧.txt")), "old");
    // Taken of the parent folder, so anything left beside the target would show as well.
    const std::map<QByteArray, QByteArray> old = FolderTreeByNames(Native(QStringLiteral("备份")));
    FolderTreeCopy copy = CopyFolderTreeByNames(Source(), Target());
    EXPECT_FALSE(copy.Copied);
    EXPECT_EQ(FolderTreeByNames(Native(QStringLiteral("备份"))), old);

    // A source that is a link is not followed.
    ASSERT_TRUE(QFile::link(Native(QStringLiteral("元库")), Native(QStringLiteral("链库"))));
    copy = CopyFolderTreeByNames(
        dir_.ProgramPathOf(QStringLiteral("链库")), dir_.ProgramPathOf(QStringLiteral("新")));
    EXPECT_FALSE(copy.Copied);
    // Names the link itself, not the folder it leads to.
    EXPECT_EQ(copy.Failed, Native(QStringLiteral("链库")));
    // The source is refused before the target is made, so no empty folder stays behind.
    EXPECT_FALSE(QFile::exists(Native(QStringLiteral("新"))));
}

TEST_F(FolderCopy, AStoppedCopyEndsBeforeItsNextFileAndNamesNothing)
{
    for (const char* name : { "a.txt", "b.txt", "c.txt" })
        PutBytes(Raw(QStringLiteral("元库/")) + name, name);
    std::atomic<bool> stop { false };
    int copied = 0;
    FolderCopySteps steps;
    steps.Stop = &stop;
    // Raises the flag after the first of three files. The copy must look at it again before the
    // second, which keeps the count at 1.
    steps.FileCopied = [&] {
        ++copied;
        stop = true;
    };
    const FolderTreeCopy copy = CopyFolderTreeByNames(Source(), Target(), steps);
    EXPECT_FALSE(copy.Copied);
    // Copied is false here as after an error; the empty Failed is what tells a stop from a
    // failure.
    EXPECT_TRUE(copy.Failed.isEmpty());
    EXPECT_EQ(copied, 1);
}

TEST_F(FolderCopy, ATreeIsDeletedByItsNamesAndNothingThroughItsLinks)
{
    PutBytes(Raw(QStringLiteral("元库/夹/笔记.txt")), "note");
    PutBytes(Raw(QStringLiteral("元库/斜\\杠.txt")), "backslash");
    // Must come before the next PutBytes, which could not make a parent with this name itself.
    ASSERT_EQ(::mkdir((Raw(QStringLiteral("元库")) + "/b\xFF").constData(), 0755), 0);
    PutBytes(Raw(QStringLiteral("元库")) + "/b\xFF/c\xFE.txt", "raw");
    PutBytes(Raw(QStringLiteral("外/外.txt")), "outside");
    ASSERT_TRUE(QFile::link(Native(QStringLiteral("外")), Native(QStringLiteral("元库/夹/链夹"))));
    ASSERT_TRUE(QFile::link(Native(QStringLiteral("外/外.txt")), Native(QStringLiteral("元库/链.txt"))));
    ASSERT_EQ(::mkfifo(Raw(QStringLiteral("元库/管")).constData(), 0644), 0);
    // Both links lead here, so a deletion that went through either would change this snapshot.
    const std::map<QByteArray, QByteArray> outside = FolderTreeByNames(Native(QStringLiteral("外")));

    EXPECT_TRUE(DeleteFolderTreeByNames(Source()));
    EXPECT_FALSE(QFileInfo::exists(Native(QStringLiteral("元库"))));
    EXPECT_EQ(FolderTreeByNames(Native(QStringLiteral("外"))), outside);
    EXPECT_TRUE(DeleteFolderTreeByNames(Source())); // missing: deleted

    // A link in the folder's place goes itself.
    ASSERT_TRUE(QFile::link(Native(QStringLiteral("外")), Native(QStringLiteral("元库"))));
    EXPECT_TRUE(DeleteFolderTreeByNames(Source()));
    // isSymLink looks at the link itself, whereas exists would report on the folder behind it.
    EXPECT_FALSE(QFileInfo(Native(QStringLiteral("元库"))).isSymLink());
    EXPECT_EQ(FolderTreeByNames(Native(QStringLiteral("外"))), outside);
}

} // namespace
