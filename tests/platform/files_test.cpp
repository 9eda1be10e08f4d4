/*
 * Checks the file functions against real files in temporary folders: reading, atomic writing,
 * renaming, deleting, links, mounts and long paths. Paths are mostly passed in the program's form
 * with backslashes, and ToNativePath gives the slash form where a test calls Qt or the system
 * directly to set up or confirm a state. Failures are brought about by a folder, file or link in
 * the way, by a limit on the file size, or by mounts made in a child process. After a failure the
 * tests look at the old content too, and several list the folder, where a leftover temporary file
 * would show.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/files.h"
#include "tests/support/process_stand_ins.h"
#include "tests/support/temp_folder.h"

namespace {

// Hidden takes in names that start with a dot, and System takes in links that lead nowhere, which
// QDir otherwise leaves out. Without them a leftover entry could go unnoticed.
QStringList EntriesOf(const QString& nativeFolder)
{
    return QDir(nativeFolder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(FilePaths, NativeAndLongPathForms)
{
    EXPECT_EQ(ToNativePath(QStringLiteral("\\tmp\\元库\\a.txt")), QStringLiteral("/tmp/元库/a.txt"));
    EXPECT_EQ(ToNativePath(QStringLiteral("\\\\?\\\\tmp\\x")), QStringLiteral("/tmp/x"));
    EXPECT_EQ(ToProgramPath(QStringLiteral("/tmp/元库/a.txt")), QStringLiteral("\\tmp\\元库\\a.txt"));

    const QString short259 = QStringLiteral("a").repeated(259);
    const QString long260 = QStringLiteral("a").repeated(260);
    // The prefix is added from 260 characters on, so 259 stays as it is. A path that starts with a
    // backslash gets none at any length tried here: this one has 261 characters.
    const QString rooted = QStringLiteral("\\") + long260;
    EXPECT_EQ(ToLongPath(short259), short259);
    EXPECT_EQ(ToLongPath(long260), QStringLiteral("\\\\?\\") + long260);
    EXPECT_EQ(ToLongPath(rooted), rooted);
    EXPECT_EQ(ToNativePath(ToLongPath(long260)), long260);
}

TEST(Files, WriteAndReadBackWithChineseNames)
{
    TempFolder temp;
    const QString folder = temp.ProgramPathOf(QStringLiteral("元库\\子 节点"));
    ASSERT_TRUE(CreateFolderPath(folder));
    const QString file = folder + QStringLiteral("\\笔记.txt");
    const ByteBuffer bytes = QStringLiteral("中文内容\r\n").toUtf8();
    ASSERT_TRUE(WriteFileAtomic(file, bytes));
    EXPECT_EQ(ReadWholeFile(file), bytes);
    // Asks Qt for the slash form, because a wrong name on disk would go unseen if the same
    // functions both wrote and read it.
    EXPECT_TRUE(QFile::exists(temp.NativePathOf(QStringLiteral("元库/子 节点/笔记.txt"))));

    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(PathExists(file));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_TRUE(PathExists(folder));
    EXPECT_FALSE(FileExists(folder));
    // Only the file itself is left beside it: no temporary file.
    EXPECT_EQ(EntriesOf(temp.NativePathOf(QStringLiteral("元库/子 节点"))),
        QStringList { QStringLiteral("笔记.txt") });
}

TEST(Files, OverwriteReplacesTheWholeContent)
{
    TempFolder temp;
    const QString file = temp.ProgramPathOf(QStringLiteral("a.bin"));
    // Far longer than the next content: a write over the old bytes without cutting the file would
    // leave 995 of them behind the five of "short".
    ASSERT_TRUE(WriteFileAtomic(file, QByteArray(1000, 'x')));
    ASSERT_TRUE(WriteFileAtomic(file, QByteArray("short")));
    EXPECT_EQ(ReadWholeFile(file), QByteArray("short"));
    // Empty content still makes a file; it does not remove the one that is there.
    ASSERT_TRUE(WriteFileAtomic(file, EmptyPresentBytes()));
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(ReadWholeFile(file).isEmpty());
}

TEST(Files, MissingFileReadsAsEmptyPresentBuffer)
{
    TempFolder temp;
    // A missing file, a folder and an empty path all read alike. The buffer is empty but not
    // absent, so it does not tell a missing file from an empty one; a caller who needs that has to
    // ask FileExists or take the stamp.
    for (const QString& path :
        { temp.ProgramPathOf(QStringLiteral("无此文件.txt")), temp.ProgramPath(), QString() }) {
        const ByteBuffer bytes = ReadWholeFile(path);
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_FALSE(IsAbsent(bytes));
    }
    EXPECT_FALSE(PathExists(temp.ProgramPathOf(QStringLiteral("无此文件.txt"))));
    EXPECT_FALSE(PathExists(QString()));
}

TEST(Files, WriteIntoAFolderThatIsAFileFails)
{
    TempFolder temp;
    const QString blocker = temp.ProgramPathOf(QStringLiteral("文件"));
    ASSERT_TRUE(WriteFileAtomic(blocker, QByteArray("old")));
    EXPECT_FALSE(WriteFileAtomic(blocker + QStringLiteral("\\子.txt"), QByteArray("new")));
    EXPECT_EQ(ReadWholeFile(blocker), QByteArray("old"));
    EXPECT_FALSE(CreateFolderPath(blocker + QStringLiteral("\\子")));
    // The write does not make missing parent folders, so CreateFolderPath has to come first.
    EXPECT_FALSE(WriteFileAtomic(temp.ProgramPathOf(QStringLiteral("缺少\\a.txt")), QByteArray("x")));
}

TEST(Files, FailedWriteLeavesTheOldFileWhole)
{
    TempFolder temp;
    const QString file = temp.ProgramPathOf(QStringLiteral("笔记.txt"));
    const QByteArray old = QByteArray("old content");
    ASSERT_TRUE(WriteFileAtomic(file, old));
    {
        // Acts like a disk that fills up: 65536 bytes are to be written and only 4096 fit, so the
        // write breaks off after it has begun. The block keeps the limit away from the checks that
        // follow.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsActive());
        EXPECT_FALSE(WriteFileAtomic(file, QByteArray(64 * 1024, 'n')));
        // The system's reason, past the removal of the temporary file.
        EXPECT_EQ(errno, EFBIG);
    }
    EXPECT_EQ(ReadWholeFile(file), old);
    EXPECT_EQ(EntriesOf(temp.NativePath()), QStringList { QStringLiteral("笔记.txt") });
}

// Files written at once each end as one written alone: whole, or (a folder
// in its place, a link, a full disk) not at all with the old file kept,
// whatever became of the others. Each one's step is told on the calling
// thread once all are done.
TEST(Files, FilesWrittenAtOnceEachEndWholeOrNotAtAll)
{
    TempFolder temp;
    TempFolder outside;
    const QString kept = temp.ProgramPathOf(QStringLiteral("旧.txt"));
    const QString folder = temp.ProgramPathOf(QStringLiteral("目录"));
    const QString link = temp.ProgramPathOf(QStringLiteral("链接.txt"));
    const QString target = outside.ProgramPathOf(QStringLiteral("目标.txt"));
    ASSERT_TRUE(WriteFileAtomic(kept, QByteArray("old")));
    ASSERT_TRUE(CreateFolderPath(folder));
    ASSERT_TRUE(WriteFileAtomic(target, QByteArray("outside")));
    ASSERT_TRUE(QFile::link(ToNativePath(target), ToNativePath(link)));
    // The failing entries, a folder and a link, stand between ones that succeed, so a batch that
    // stopped at its first failure would show in the results.
    const std::vector<std::pair<Text, ByteBuffer>> files = {
        { temp.ProgramPathOf(QStringLiteral("甲.txt")), QByteArray(300000, 'a') },
        { folder, QByteArray("over a folder") },
        { kept, QByteArray("new") },
        { link, QByteArray("through a link") },
        { temp.ProgramPathOf(QStringLiteral("乙.json")), QByteArray("{}") },
    };
    // Static, so that the lambda can reach it without a capture. It would keep its content if the
    // test were repeated in one process, hence the clear.
    static std::vector<Qt::HANDLE> stepThreads;
    stepThreads.clear();
    AfterFileStep = [] { stepThreads.push_back(QThread::currentThreadId()); };
    const std::vector<bool> written = WriteFilesAtomic(files);
    // The hook is global; left in place it would also count the files of later writes.
    AfterFileStep = nullptr;
    // Results come in the order of the input: entry 1 is the folder and entry 3 the link.
    EXPECT_EQ(written, std::vector<bool>({ true, false, true, false, true }));
    // Five steps for five files, so the failed ones are told as well, and each on this thread even
    // if the writing was done on others.
    EXPECT_EQ(stepThreads, std::vector<Qt::HANDLE>(files.size(), QThread::currentThreadId()));
    EXPECT_EQ(ReadWholeFile(files[0].first), files[0].second);
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_EQ(ReadWholeFile(kept), QByteArray("new"));
    // The link was refused, so the file it leads to must not have received the bytes.
    EXPECT_EQ(ReadWholeFile(target), QByteArray("outside"));
    EXPECT_TRUE(IsSymbolicLink(link));
    EXPECT_EQ(ReadWholeFile(files[4].first), QByteArray("{}"));

    // A full disk: every file too long for it keeps its old bytes.
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsActive());
        // The three bytes of the second file fit within the limit, so it succeeds beside the one
        // that fails.
        EXPECT_EQ(
            WriteFilesAtomic({ { kept, QByteArray(64 * 1024, 'n') }, { files[4].first, QByteArray("[1]") } }),
            std::vector<bool>({ false, true }));
    }
    EXPECT_EQ(ReadWholeFile(kept), QByteArray("new"));
    EXPECT_EQ(ReadWholeFile(files[4].first), QByteArray("[1]"));
    EXPECT_TRUE(WriteFilesAtomic({}).empty());
    // No temporary file is left anywhere.
    QStringList entries = EntriesOf(temp.NativePath());
    // Both lists are sorted the same way, so that only the names count and not the order in which
    // QDir lists them.
    entries.sort();
    QStringList expected = { QStringLiteral("甲.txt"), QStringLiteral("目录"), QStringLiteral("旧.txt"),
        QStringLiteral("链接.txt"), QStringLiteral("乙.json") };
    expected.sort();
    EXPECT_EQ(entries, expected);
}

// A file's stamp tells the version of the file a read saw: it stays while
// the file is left alone and changes with a write in place, a rename over it
// and its removal.
TEST(Files, AFileStampChangesWithTheFile)
{
    TempFolder temp;
    const QString file = temp.ProgramPathOf(QStringLiteral("笔记.txt"));
    EXPECT_FALSE(FileStampOf(file).has_value());
    std::optional<FileStamp> readStamp;
    // A read that finds no file leaves the stamp empty, which sets it apart from a read of an
    // empty file.
    EXPECT_TRUE(ReadWholeFile(file, readStamp).isEmpty());
    EXPECT_FALSE(readStamp.has_value());
    ASSERT_TRUE(WriteFileAtomic(file, QByteArray("one")));
    EXPECT_EQ(ReadWholeFile(file, readStamp), QByteArray("one"));
    ASSERT_TRUE(readStamp.has_value());
    // The stamp that came with the read equals one taken afterwards, so a caller can keep it and
    // compare later to learn whether the content it holds is still current.
    EXPECT_EQ(FileStampOf(file), readStamp);
    EXPECT_EQ(readStamp->size, 3);

    // Replaced by a rename (a new file), written in place, removed.
    ASSERT_TRUE(WriteFileAtomic(file, QByteArray("two")));
    const std::optional<FileStamp> renamed = FileStampOf(file);
    // The new content is three bytes long like the old, so the size alone would not show this
    // change.
    EXPECT_NE(renamed, readStamp);
    {
        QFile inPlace(ToNativePath(file));
        ASSERT_TRUE(inPlace.open(QIODevice::WriteOnly | QIODevice::Append));
        inPlace.write("+");
    }
    const std::optional<FileStamp> appended = FileStampOf(file);
    EXPECT_NE(appended, renamed);
    // An append keeps the inode, unlike a rename over the file. Here the size, grown from 3 to 4,
    // tells the two versions apart, so a comparison needs more than the inode.
    EXPECT_EQ(appended->inode, renamed->inode);
    ASSERT_TRUE(DeleteFilePath(file));
    EXPECT_FALSE(FileStampOf(file).has_value());
    // A folder has none.
    EXPECT_FALSE(FileStampOf(temp.ProgramPath()).has_value());
}

TEST(Files, WritingOverAFolderFailsAndKeepsIt)
{
    TempFolder temp;
    const QString folder = temp.ProgramPathOf(QStringLiteral("目录"));
    ASSERT_TRUE(CreateFolderPath(folder));
    EXPECT_FALSE(WriteFileAtomic(folder, QByteArray("x")));
    EXPECT_TRUE(FolderExists(folder));
}

TEST(Files, AnAtomicWriteNeverGoesThroughALinkNorReplacesIt)
{
    TempFolder temp;
    TempFolder outside;
    const QString target = outside.ProgramPathOf(QStringLiteral("目标.txt"));
    ASSERT_TRUE(WriteFileAtomic(target, QByteArray("outside")));
    const QString link = temp.ProgramPathOf(QStringLiteral("链接.txt"));
    const QString dangling = temp.ProgramPathOf(QStringLiteral("悬空.txt"));
    ASSERT_TRUE(QFile::link(ToNativePath(target), ToNativePath(link)));
    ASSERT_TRUE(QFile::link(outside.NativePathOf(QStringLiteral("无.txt")), ToNativePath(dangling)));
    EXPECT_FALSE(WriteFileAtomic(link, QByteArray("new")));
    EXPECT_FALSE(WriteFileAtomic(dangling, QByteArray("new")));
    EXPECT_EQ(ReadWholeFile(target), QByteArray("outside"));
    EXPECT_TRUE(IsSymbolicLink(link));
    EXPECT_TRUE(IsSymbolicLink(dangling));
    // An ordinary open that creates files would follow the dangling link and make its target. That
    // nothing appeared there shows the link was not followed.
    EXPECT_FALSE(PathExists(outside.ProgramPathOf(QStringLiteral("无.txt"))));
}

TEST(Files, ARenameTakesNoPlaceUnaskedAndMovesALinkItself)
{
    TempFolder temp;
    TempFolder outside;
    const QString a = temp.ProgramPathOf(QStringLiteral("甲.txt"));
    const QString b = temp.ProgramPathOf(QStringLiteral("乙.txt"));
    ASSERT_TRUE(WriteFileAtomic(a, QByteArray("a")));
    ASSERT_TRUE(WriteFileAtomic(b, QByteArray("b")));
    // The last argument says whether an existing target may be replaced. With false both files
    // must keep their content.
    EXPECT_FALSE(RenamePath(a, b, false));
    EXPECT_EQ(ReadWholeFile(a), QByteArray("a"));
    EXPECT_EQ(ReadWholeFile(b), QByteArray("b"));
    // A link that leads nowhere takes a place as well.
    const QString dangling = temp.ProgramPathOf(QStringLiteral("悬空.txt"));
    // A check for existence that follows links would call this place free, and the rename would
    // then wipe out the link.
    ASSERT_TRUE(QFile::link(outside.NativePathOf(QStringLiteral("无.txt")), ToNativePath(dangling)));
    EXPECT_FALSE(RenamePath(a, dangling, false));
    EXPECT_TRUE(IsSymbolicLink(dangling));
    // With true the target is replaced: the content of a is now found under b, and a is gone.
    EXPECT_TRUE(RenamePath(a, b, true));
    EXPECT_FALSE(PathExists(a));
    EXPECT_EQ(ReadWholeFile(b), QByteArray("a"));
    // A link is renamed itself; what it leads to stays where it is.
    const QString target = outside.ProgramPathOf(QStringLiteral("目标.txt"));
    ASSERT_TRUE(WriteFileAtomic(target, QByteArray("outside")));
    const QString link = temp.ProgramPathOf(QStringLiteral("链接.txt"));
    ASSERT_TRUE(QFile::link(ToNativePath(target), ToNativePath(link)));
    const QString moved = temp.ProgramPathOf(QStringLiteral("链接.txt.旁"));
    EXPECT_TRUE(RenamePath(link, moved, false));
    EXPECT_TRUE(IsSymbolicLink(moved));
    EXPECT_FALSE(IsSymbolicLink(link));
    EXPECT_EQ(ReadWholeFile(target), QByteArray("outside"));
    // The folder is listed to show that the target was neither moved nor renamed along with the
    // link.
    EXPECT_EQ(EntriesOf(outside.NativePath()), QStringList { QStringLiteral("目标.txt") });
}

// A rename cannot leave the mount it starts on: another file system mounted
// on a folder, or the same one mounted there a second time (a bind mount).
// OnOneMount tells these apart as the rename itself does. The mounts are made
// in a child process, seen by it alone.
TEST(Files, OnOneMountSaysWhereARenameCannotGo)
{
    TempFolder temp;
    const auto at = [&](const char* relative) { return temp.ProgramPathOf(QString::fromUtf8(relative)); };
    ASSERT_TRUE(CreateFolderPath(at("源")));
    ASSERT_TRUE(WriteFileAtomic(at("甲.txt"), QByteArray("a")));
    // Sets up both kinds of mount: a file system of its own on 盘, and the folder 源 a second time
    // on 绑. Returns false if one of them could not be made.
    const auto mount = [&] {
        if (!MountOwnFileSystemOn(ToNativePath(at("盘"))))
            return false;
        // A bind mount needs an existing folder to be mounted on.
        QDir().mkpath(ToNativePath(at("绑")));
        return ::mount(QFile::encodeName(ToNativePath(at("源"))).constData(),
                   QFile::encodeName(ToNativePath(at("绑"))).constData(), nullptr, MS_BIND, nullptr)
            == 0;
    };
    CheckInChildWithOwnMounts(mount, [&] {
        ASSERT_TRUE(QFile::link(ToNativePath(at("盘")), ToNativePath(at("链"))));
        struct Case {
            const char* from;
            const char* to; // missing: counts by its nearest existing parent
            bool oneMount;
        };
        // 绑 shows the same file system as 源, yet a rename into it is refused, so comparing file
        // systems is not enough; the mounts themselves must be compared. For 源/新/乙.txt the folder
        // 新 is missing, so 源 decides and the answer is true.
        const Case cases[] = {
            { "甲.txt", "乙.txt", true }, { "甲.txt", "源/新/乙.txt", true },
            { "甲.txt", "盘/乙.txt", false }, { "甲.txt", "绑/乙.txt", false },
            { "甲.txt", "盘", false }, // the mount point itself is on the mount
            { "链", "链2", true }, // a link by its own place, not where it leads
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.from) + " to " + c.to);
            EXPECT_EQ(OnOneMount(at(c.from), at(c.to)), c.oneMount);
            // The answer must not depend on the direction, even where the first path does not
            // exist.
            EXPECT_EQ(OnOneMount(at(c.to), at(c.from)), c.oneMount);
        }
        // The rename agrees, and a refused one leaves the file where it was.
        EXPECT_FALSE(RenamePath(at("甲.txt"), at("盘/乙.txt"), false));
        EXPECT_FALSE(RenamePath(at("甲.txt"), at("绑/乙.txt"), false));
        EXPECT_TRUE(FileExists(at("甲.txt")));
        // Comes last because it takes 甲.txt away, which the checks above still need.
        EXPECT_TRUE(RenamePath(at("甲.txt"), at("源/乙.txt"), false));
    });
}

TEST(Files, TheFirstLinkBelowAFolderAndWhereAPathResolves)
{
    TempFolder temp;
    TempFolder outside;
    const QString root = temp.ProgramPath();
    ASSERT_TRUE(CreateFolderPath(root + QStringLiteral("\\甲\\乙")));
    ASSERT_TRUE(WriteFileAtomic(root + QStringLiteral("\\甲\\乙\\内.txt"), QByteArray("x")));
    ASSERT_TRUE(QFile::link(outside.NativePath(), temp.NativePathOf(QStringLiteral("甲/外"))));
    ASSERT_TRUE(QFile::link(temp.NativePathOf(QStringLiteral("甲/乙/内.txt")),
        temp.NativePathOf(QStringLiteral("甲/乙/里.txt"))));
    // link is the first link expected on the way, empty for none; inside tells whether the path
    // still ends up below the folder.
    struct Case {
        QString path;
        QString link;
        bool inside;
    };
    // The two answers are independent. 里.txt is a link, but its target lies below the folder, so
    // it is reported and still counts as inside. Below 外 the link itself is reported, not the path
    // asked about, and the missing parts after it do not change that it leads outside.
    const QList<Case> cases {
        { root + QStringLiteral("\\甲\\乙\\内.txt"), QString(), true },
        { root + QStringLiteral("\\甲\\乙\\新\\新.txt"), QString(), true }, // missing parts
        { root + QStringLiteral("\\甲\\乙\\里.txt"), root + QStringLiteral("\\甲\\乙\\里.txt"), true },
        { root + QStringLiteral("\\甲\\外"), root + QStringLiteral("\\甲\\外"), false },
        { root + QStringLiteral("\\甲\\外\\新\\a.json"), root + QStringLiteral("\\甲\\外"), false },
        { outside.ProgramPathOf(QStringLiteral("a.txt")), QString(), false }, // not below the folder
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstLinkBelow(root, c.path), c.link) << c.path.toStdString();
        EXPECT_EQ(ResolvesInside(root, c.path), c.inside) << c.path.toStdString();
    }
    // A trailing backslash on the folder makes no difference, and the result has no doubled
    // separator.
    EXPECT_EQ(
        FirstLinkBelow(root + u'\\', root + QStringLiteral("\\甲\\外")), root + QStringLiteral("\\甲\\外"));
}

TEST(Files, CheckedFoldersAreRememberedOnlyWhileTheScopeLives)
{
    // A load looks at each folder on the way once; a folder swapped for a
    // link afterwards is caught by the next look outside the scope, or
    // after the scope was told to forget.
    TempFolder temp;
    TempFolder outside;
    const QString root = temp.ProgramPath();
    const QString file = root + QStringLiteral("\\甲\\乙\\内.json");
    ASSERT_TRUE(CreateFolderPath(root + QStringLiteral("\\甲\\乙")));
    ASSERT_TRUE(WriteFileAtomic(file, QByteArray("x")));
    ASSERT_TRUE(WriteFileAtomic(outside.ProgramPathOf(QStringLiteral("内.json")), QByteArray("y")));
    // Moves the real folder aside and puts a link under its name, so the same path text now leads
    // outside.
    const auto swapForLink = [&] {
        ASSERT_TRUE(
            QDir(temp.NativePathOf(QStringLiteral("甲"))).rename(QStringLiteral("乙"), QStringLiteral("旧")));
        ASSERT_TRUE(QFile::link(outside.NativePath(), temp.NativePathOf(QStringLiteral("甲/乙"))));
    };
    const QString link = root + QStringLiteral("\\甲\\乙");
    {
        CheckedFoldersScope scope;
        EXPECT_EQ(FirstLinkBelow(root, file), Text());
        {
            // The end of an inner scope must not end the outer one, whose memory belongs to the
            // whole load.
            CheckedFoldersScope inner; // shares the outer scope
        }
        // Despite the variable's name, this path is still a real folder here; swapForLink turns it
        // into a link later.
        EXPECT_EQ(FirstLinkBelow(root, link), Text()); // a checked folder
        // The file itself is still looked at.
        ASSERT_TRUE(QFile::remove(ToNativePath(file)));
        ASSERT_TRUE(QFile::link(outside.NativePathOf(QStringLiteral("内.json")), ToNativePath(file)));
        EXPECT_EQ(FirstLinkBelow(root, file), file);
        swapForLink();
        // Without this the scope could still answer from its earlier look at 乙, taken before the
        // swap.
        ForgetCheckedFolders();
        EXPECT_EQ(FirstLinkBelow(root, file), link);
    }
    // With the scope gone, the folders are looked at afresh.
    EXPECT_EQ(FirstLinkBelow(root, file), link);
}

TEST(Files, CheckedFoldersSayNothingAboutTheWayFromAnotherFolder)
{
    // 甲 is a link; below it all is real. What was checked from 甲 down
    // does not hide 甲 from a walk that starts above it.
    TempFolder temp;
    const QString root = temp.ProgramPath();
    ASSERT_TRUE(CreateFolderPath(root + QStringLiteral("\\真\\乙")));
    ASSERT_TRUE(WriteFileAtomic(root + QStringLiteral("\\真\\乙\\内.json"), QByteArray("x")));
    ASSERT_TRUE(
        QFile::link(temp.NativePathOf(QStringLiteral("真")), temp.NativePathOf(QStringLiteral("甲"))));
    const QString file = root + QStringLiteral("\\甲\\乙\\内.json");
    // One scope spans all three calls, so the last one meets what the first two have remembered.
    CheckedFoldersScope scope;
    EXPECT_EQ(FirstLinkBelow(root + QStringLiteral("\\甲"), file), Text());
    // Asked again so that an answer drawn from memory is checked as well as the first look.
    EXPECT_EQ(FirstLinkBelow(root + QStringLiteral("\\甲"), file), Text());
    // Starts one level higher, where 甲 is itself part of the way and has to be found. Folders
    // remembered without the starting point would wrongly give no link here.
    EXPECT_EQ(FirstLinkBelow(root, file), root + QStringLiteral("\\甲"));
}

TEST(Files, APlainFileIsReadWithoutFollowingALinkOrWaitingOnAPipe)
{
    TempFolder temp;
    const QString file = temp.ProgramPathOf(QStringLiteral("文.json"));
    const QString empty = temp.ProgramPathOf(QStringLiteral("空.json"));
    ASSERT_TRUE(WriteFileAtomic(file, QByteArray("abc")));
    ASSERT_TRUE(WriteFileAtomic(empty, QByteArray()));
    ASSERT_TRUE(QFile::link(ToNativePath(file), temp.NativePathOf(QStringLiteral("链.json"))));
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a read that waited would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(temp.NativePathOf(QStringLiteral("管.json"))).constData(), 0644), 0);
    ASSERT_TRUE(CreateFolderPath(temp.ProgramPathOf(QStringLiteral("夹.json"))));

    EXPECT_EQ(ReadPlainFile(file), std::optional<ByteBuffer>(QByteArray("abc")));
    // An empty file gives a value that is empty, whereas no value means that there was no plain
    // file to read. The assertion guards the dereference on the next line.
    ASSERT_TRUE(ReadPlainFile(empty).has_value());
    EXPECT_TRUE(ReadPlainFile(empty)->isEmpty());
    for (const char* name : { "链.json", "管.json", "夹.json", "无.json" })
        EXPECT_FALSE(ReadPlainFile(temp.ProgramPathOf(QString::fromUtf8(name))).has_value()) << name;
    // The whole-file read follows the link as before, and reads nothing from
    // a folder.
    EXPECT_EQ(ReadWholeFile(temp.ProgramPathOf(QStringLiteral("链.json"))), QByteArray("abc"));
    EXPECT_TRUE(ReadWholeFile(temp.ProgramPathOf(QStringLiteral("夹.json"))).isEmpty());
}

TEST(Files, DeleteRemovesFilesOnly)
{
    TempFolder temp;
    const QString file = temp.ProgramPathOf(QStringLiteral("删除.txt"));
    ASSERT_TRUE(WriteFileAtomic(file, QByteArray("x")));
    EXPECT_TRUE(DeleteFilePath(file));
    EXPECT_FALSE(PathExists(file));
    // Deleting a file that is already gone counts as a failure, so a caller that only wants it
    // gone has to allow for false.
    EXPECT_FALSE(DeleteFilePath(file));
    const QString folder = temp.ProgramPathOf(QStringLiteral("目录"));
    ASSERT_TRUE(CreateFolderPath(folder));
    EXPECT_FALSE(DeleteFilePath(folder));
    EXPECT_TRUE(FolderExists(folder));
}

TEST(Files, CreateFolderPathMakesParentsAndAcceptsExisting)
{
    TempFolder temp;
    const QString deep = temp.ProgramPathOf(QStringLiteral("一\\二\\三"));
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(FolderExists(deep));
    // An existing folder counts as success, so callers need not look before they call.
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(CreateFolderPath(deep + QStringLiteral("\\"))); // a trailing separator
    EXPECT_FALSE(CreateFolderPath(QString()));
}

TEST(Files, LongPathsWorkWithAndWithoutThePrefix)
{
    TempFolder temp;
    // Callers put the long-path prefix before paths of 260 characters or more.
    QString deep = temp.ProgramPath();
    // The length is built from many names because one name may hold only 255 bytes on common Linux
    // file systems. Each round adds 19 characters, so the path ends between 300 and 318, well past
    // 260.
    while (deep.size() < 300)
        deep += QStringLiteral("\\长路径文件夹名称abcdefghij");
    // Put on by hand, as ToLongPath leaves paths that start with a backslash unchanged.
    const QString longFolder = QStringLiteral("\\\\?\\") + deep;
    ASSERT_TRUE(CreateFolderPath(longFolder));
    EXPECT_TRUE(FolderExists(deep));
    EXPECT_TRUE(FolderExists(longFolder));
    const QString file = longFolder + QStringLiteral("\\文.txt");
    ASSERT_TRUE(WriteFileAtomic(file, QByteArray("deep")));
    // Written with the prefix and read without it: both forms must name the same file.
    EXPECT_EQ(ReadWholeFile(deep + QStringLiteral("\\文.txt")), QByteArray("deep"));
    EXPECT_TRUE(DeleteFilePath(file));
}
