/*
 * Checks wildcard matching, folder searches, tree listings and path resolution against real
 * entries on disk. Each test that needs the disk builds its own TempFolder and then compares what
 * the listing calls report with what was put there. Folders and files with ordinary names are made
 * through program paths, whose parts are joined by "\"; links come from Qt, and pipes and names
 * that are not UTF-8 from POSIX calls on native bytes.
 */
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folder_search.h"
#include "tests/support/temp_folder.h"

#include <QFile>

#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(FolderSearch, WildcardMatching)
{
    // A pattern must cover the whole name, so "*.txt" refuses "a.txt.bak", and letter case is
    // ignored. A final ".*" also accepts a name without a dot, as on Windows: "noext.*" matches
    // "noext". "?" needs a character to stand for, so "a?" refuses "a", and an empty pattern
    // matches nothing here.
    const struct {
        const char* name;
        const char* pattern;
        bool want;
    } cases[] = {
        { "a.txt", "*.txt", true },
        { "A.TXT", "*.txt", true },
        { "a.txt.bak", "*.txt", false },
        { "noext", "*.*", true },
        { "noext", "*", true },
        { "noext", "noext.*", true },
        { "noext", "no*.*", true },
        { "a.b", "a.*", true },
        { "ab", "a?", true },
        { "a", "a?", false },
        { "abc", "a*c", true },
        { "abd", "a*c", false },
        { "语言包_中文.json", "语言包_*.JSON", true },
        { "x", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesWildcard(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.want)
            << c.name << " " << c.pattern;
}

TEST(FolderSearch, ReportsEntriesAndCanonicalPaths)
{
    TempFolder dir;
    ASSERT_TRUE(CreateFolderPath(dir.ProgramPathOf(QStringLiteral("real"))));
    ASSERT_TRUE(WriteFileAtomic(dir.ProgramPathOf(QStringLiteral(".dot")), "x"));
    ASSERT_TRUE(
        QFile::link(dir.NativePathOf(QStringLiteral("real")), dir.NativePathOf(QStringLiteral("link"))));
    // Keyed by name, so the checks don't depend on the order in which the folder is read.
    std::map<Text, FolderEntry> seen;
    EXPECT_TRUE(SearchFolder(
        dir.ProgramPath(), QStringLiteral("*"), [&](const FolderEntry& e) { seen[e.Name] = e; }));
    // Must stay ahead of the lookups below: operator[] would quietly add a default entry for a
    // name that was not reported. Three also means that "." and ".." are not passed on.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[QStringLiteral("real")].IsFolder);
    EXPECT_TRUE(seen[QStringLiteral("link")].IsFolder);
    EXPECT_FALSE(seen[QStringLiteral(".dot")].IsFolder);
    EXPECT_TRUE(seen[QStringLiteral(".dot")].IsHidden);
    EXPECT_FALSE(seen[QStringLiteral("real")].IsHidden);
    // A file in the folder's place makes the search fail, which differs from a search that
    // succeeds and finds nothing.
    EXPECT_FALSE(SearchFolder(
        dir.ProgramPathOf(QStringLiteral(".dot")), QStringLiteral("*"), [](const FolderEntry&) {}));
    EXPECT_EQ(CanonicalFolderPath(dir.ProgramPathOf(QStringLiteral("link"))),
        CanonicalFolderPath(dir.ProgramPathOf(QStringLiteral("real"))));
    // A path that leads nowhere gives an empty text.
    EXPECT_EQ(CanonicalFolderPath(dir.ProgramPathOf(QStringLiteral("missing"))), Text());
}

TEST(FolderSearch, ListsAWholeTreeWithoutFollowingLinks)
{
    TempFolder dir;
    const Text root = dir.ProgramPathOf(QStringLiteral("元库"));
    ASSERT_TRUE(CreateFolderPath(root + QStringLiteral("\\笔记\\子笔记")));
    ASSERT_TRUE(WriteFileAtomic(root + QStringLiteral("\\笔记.txt"), "a"));
    ASSERT_TRUE(WriteFileAtomic(root + QStringLiteral("\\笔记\\子笔记\\.hidden"), "b"));
    ASSERT_TRUE(CreateFolderPath(dir.ProgramPathOf(QStringLiteral("outside"))));
    ASSERT_TRUE(WriteFileAtomic(dir.ProgramPathOf(QStringLiteral("outside\\x.txt")), "c"));
    // The linked folder holds x.txt, so a listing that followed the link would report "link\x.txt"
    // as well.
    ASSERT_TRUE(QFile::link(ToNativePath(dir.ProgramPathOf(QStringLiteral("outside"))),
        ToNativePath(root + QStringLiteral("\\link"))));

    TextArray folders;
    TextArray files;
    ASSERT_TRUE(ListFolderTree(root, folders, files));
    // Sorted because the test asks for no particular order from the listing.
    folders.sort();
    files.sort();
    // Paths are relative to the root, and the root itself is not among them.
    EXPECT_EQ(folders, TextArray({ QStringLiteral("笔记"), QStringLiteral("笔记\\子笔记") }));
    // The link counts as a file even though it points to a folder, so a caller going through the
    // folders never leaves the tree by it.
    EXPECT_EQ(files,
        TextArray(
            { QStringLiteral("link"), QStringLiteral("笔记.txt"), QStringLiteral("笔记\\子笔记\\.hidden") }));

    EXPECT_FALSE(ListFolderTree(root + QStringLiteral("\\笔记.txt"), folders, files));
}

TEST(FolderSearch, NamesThatAreNotUtf8AreListedOnlyAsUndecodable)
{
    // The other listings cannot name such an entry; this one tells of it.
    TempFolder dir;
    ASSERT_TRUE(WriteFileAtomic(dir.ProgramPathOf(QStringLiteral("好.txt")), "x"));
    // Joined as bytes because 0xFF and 0xFE occur in no valid UTF-8, so the name can't be written
    // as a program path.
    const QByteArray raw = QFile::encodeName(dir.NativePath()) + "/b\xFF\xFE.txt";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Each undecodable byte becomes one U+FFFD, so two bytes give two marks. The text is fit for
    // showing but no longer leads back to the file.
    EXPECT_EQ(ListUndecodableNames(dir.ProgramPath()), TextArray({ QStringLiteral("b\uFFFD\uFFFD.txt") }));
    int listed = 0;
    SearchFolder(dir.ProgramPath(), QStringLiteral("*"), [&](const FolderEntry&) { ++listed; });
    // Only 好.txt is counted; the search passes over the other name.
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(ListUndecodableNames(dir.ProgramPathOf(QStringLiteral("missing"))).isEmpty());
    ::unlink(raw.constData());
}

TEST(FolderSearch, OneListingTellsWhatEachEntryIs)
{
    // Folders, files, links to either, a link that leads nowhere and a pipe,
    // each told apart from one read of the folder.
    TempFolder dir;
    ASSERT_TRUE(CreateFolderPath(dir.ProgramPathOf(QStringLiteral("夹"))));
    ASSERT_TRUE(WriteFileAtomic(dir.ProgramPathOf(QStringLiteral("文.txt")), "x"));
    ASSERT_TRUE(
        QFile::link(dir.NativePathOf(QStringLiteral("夹")), dir.NativePathOf(QStringLiteral("夹链"))));
    ASSERT_TRUE(QFile::link(
        dir.NativePathOf(QStringLiteral("文.txt")), dir.NativePathOf(QStringLiteral("文链.txt"))));
    ASSERT_TRUE(
        QFile::link(dir.NativePathOf(QStringLiteral("无")), dir.NativePathOf(QStringLiteral("悬空.json"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.NativePathOf(QStringLiteral("管.txt"))).constData(), 0644), 0);
    const QByteArray raw = QFile::encodeName(dir.NativePath()) + "/b\xFF.txt";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    FolderListing listing;
    ASSERT_TRUE(ListFolder(dir.ProgramPath(), listing));
    // The flags are independent: a link also carries the kind of what it leads to. A link to a
    // folder sets folder and link, a dangling one sets link alone, and the pipe sets none.
    struct Kind {
        bool folder;
        bool link;
        bool plainFile;
    };
    const std::map<Text, Kind> expected {
        { QStringLiteral("夹"), { true, false, false } },
        { QStringLiteral("文.txt"), { false, false, true } },
        { QStringLiteral("夹链"), { true, true, false } },
        { QStringLiteral("文链.txt"), { false, true, true } },
        { QStringLiteral("悬空.json"), { false, true, false } },
        { QStringLiteral("管.txt"), { false, false, false } },
    };
    ASSERT_EQ(listing.Entries.size(), expected.size());
    for (const FolderEntry& entry : listing.Entries) {
        const auto found = expected.find(entry.Name);
        // Fatal, since the lines below read through the iterator.
        ASSERT_NE(found, expected.end()) << entry.Name.toStdString();
        EXPECT_EQ(entry.IsFolder, found->second.folder) << entry.Name.toStdString();
        EXPECT_EQ(entry.IsLink, found->second.link) << entry.Name.toStdString();
        EXPECT_EQ(entry.IsPlainFile, found->second.plainFile) << entry.Name.toStdString();
        EXPECT_FALSE(entry.IsHidden);
    }
    EXPECT_EQ(listing.Undecodable, TextArray({ QStringLiteral("b\uFFFD.txt") }));

    EXPECT_FALSE(ListFolder(dir.ProgramPathOf(QStringLiteral("文.txt")), listing));
    EXPECT_FALSE(ListFolder(dir.ProgramPathOf(QStringLiteral("无")), listing));
    // The listing still held six entries from the first call, so a failed call has to empty it.
    EXPECT_TRUE(listing.Entries.empty());
    ::unlink(raw.constData());
}
